#pragma once
// The phone book dialog ("Book File Manager"): save the unit's phone book to
// PhoneBook.txt, replace it from that file (after a question naming what goes
// and what comes), or clear it (after a question). It enters the configuration
// interface when it opens and leaves it when it closes, whichever way.
//
// The transfer runs as a job of the phone book's core while the dialog stays
// responsive; closing the dialog (Cancel or the window manager) during the
// job asks the operator first, and a Yes stops the job its own way
// and closes the dialog once it has ended. Escape closes it only when it is
// released over one of the choices; anywhere else it does nothing.

#include "devconf/ConfigFront.h"
#include "devconf/DeviceConfig.h"
#include "link/Await.h"
#include "phonebook/PhoneBookTransfer.h"
#include "ui/OperatorDialogs.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>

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

    // How the dialog asks the operator; it must outlive the dialog. A
    // message box is opened without a loop of its own (openedBox() then holds
    // it until it closes); the question whether to stop a running transfer is
    // answered later, while the transfer goes on.
    void setDialogs(OperatorDialogs &dialogs) { m_dialogs = &dialogs; }

    // Enters the interface and shows the dialog window-modal; ends with the
    // dialog's result when it closes, at once when the interface does not
    // answer.
    QCoro::Task<int> run();

    // The running transfer's cancel switch, for whoever lends the link.
    JobControl &control() { return m_control; }

    // ConfigFront
    void message(const QString &text, const QString &title = QString()) override;
    void status(const QString &text) override;
    QCoro::Task<std::optional<QString>> askOwnerPassword() override { co_return std::nullopt; }

    QString filePath() const;
    bool transferring() const { return m_transferring; }
    QDialog *openedBox() const { return m_box; }

protected:
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void start();
    void showWorking();
    // Back to the choices after a declined replace; nothing was changed.
    void showChoice();
    // The replace from the dialog: the file checked, the unit's entries
    // counted, then the operator asked, naming both counts. Nothing when the
    // operator declined (nothing is erased or sent then).
    QCoro::Task<std::optional<PhoneBookTransfer::Result>> replaceAfterAsking();
    bool optionHasFocus() const;
    QCoro::Task<void> finish(PhoneBookTransfer::Result result);
    // Asks whether to stop the running transfer; a Yes cancels it, and the
    // dialog closes when it has ended.
    void askToStop();
    void showMessage(const QString &text);

    LinkChannel &m_link;
    QString m_folder;
    DeviceConfig m_config;
    PhoneBookTransfer m_transfer;
    QWidget *m_frmIntro;
    QWidget *m_frmWorking;
    std::array<QRadioButton *, 4> m_option{};
    QPushButton *m_cmdCancel;
    QPushButton *m_cmdOk;
    QLabel *m_status;
    QProgressBar *m_pbwork;
    QPushButton *m_doneButton;
    QPushButton *m_cmdStop;
    JobControl m_control;
    OperatorDialogs *m_dialogs = &DefaultOperatorDialogs();
    QPointer<QDialog> m_box;
    QString m_stopQuestion;
    bool m_transferring = false;
    bool m_asking = false;
    bool m_closeWhenDone = false;
    bool m_quitSent = false;
};

} // namespace orvel
