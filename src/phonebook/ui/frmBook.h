#pragma once
// The phone book dialog ("Book File Manager"): save the unit's phone book to
// PhoneBook.txt, replace it from that file, or clear it (after a question). It enters the configuration
// interface when it opens and leaves it when it closes, whichever way.

#include "devconf/ConfigFront.h"
#include "devconf/DeviceConfig.h"
#include "phonebook/PhoneBookTransfer.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

namespace orvel {

class LinkChannel;

class frmBook : public QDialog, public ConfigFront
{
    Q_OBJECT

public:
    // folder: where PhoneBook.txt lives.
    frmBook(LinkChannel &link, const QString &folder, QWidget *parent = nullptr);

    // The message boxes and the question before clearing the book; tests
    // record and answer them.
    std::function<void(const QString &)> showMessage;
    std::function<bool(const QString &)> confirm;

    // Enters the interface and runs the dialog modally; closes at once when
    // the interface does not answer.
    int run();

    // ConfigFront
    void message(const QString &text, const QString &title = QString()) override;
    void status(const QString &text) override;
    QCoro::Task<std::optional<QString>> askOwnerPassword() override { co_return std::nullopt; }

    QString filePath() const;
    QRadioButton *option(int i) const { return m_option[size_t(i)]; }
    QPushButton *okButton() const { return m_cmdOk; }
    QPushButton *cancelButton() const { return m_cmdCancel; }
    QPushButton *transferCancelButton() const { return m_cmdStop; }
    QPushButton *doneButton() const { return m_command2; }
    QLabel *label() const { return m_label1; }
    QProgressBar *progressBar() const { return m_pbwork; }
    bool transferring() const { return m_transferring; }

protected:
    void done(int result) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void start();
    void finish(const PhoneBookTransfer::Result &result);

    LinkChannel &m_link;
    QString m_folder;
    DeviceConfig m_config;
    PhoneBookTransfer m_transfer;
    QWidget *m_frmIntro;
    QWidget *m_frmWorking;
    std::array<QRadioButton *, 4> m_option{};
    QPushButton *m_cmdCancel;
    QPushButton *m_cmdOk;
    QLabel *m_label1;
    QProgressBar *m_pbwork;
    QPushButton *m_command2;
    QPushButton *m_cmdStop;
    bool m_transferring = false;
    bool m_quitSent = false;
};

} // namespace orvel
