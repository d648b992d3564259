#pragma once
// The owner password dialog: masked, emptied every time it is shown, hidden
// (not destroyed) after use.

#include <QCoro/QCoroTask>
#include <QDialog>

class QLineEdit;

namespace orvel {

class frmLogin : public QDialog
{
    Q_OBJECT

public:
    explicit frmLogin(QWidget *parent = nullptr);

    // Shows the dialog window-modal and awaits it: the typed password, or
    // nothing on Cancel. The rest of the program, a waiting job included,
    // goes on meanwhile.
    QCoro::Task<std::optional<QString>> askLater();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    QLineEdit *m_txtPassword;
    bool m_loginOk = false;
    QString m_password;
};

} // namespace orvel
