#pragma once
// The password dialog: a masked box under a line that says what the password
// is for, OK as the default button, centred on the screen. Emptied every time
// it is shown or comes to the front, so that no password stays in it.

#include <QDialog>

class QLineEdit;

namespace orvel {

class frmLogin : public QDialog
{
    Q_OBJECT

public:
    // caption, the line above the box, and the box's tooltip.
    frmLogin(const QString &title, const QString &text, const QString &hint, QWidget *parent = nullptr);

    bool LoginOk() const { return m_loginOk; }
    // What was typed, handed over once: the dialog keeps no copy.
    QString takePassword();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    QLineEdit *m_txtPassword;
    bool m_loginOk = false;
    QString m_password;
};

} // namespace orvel
