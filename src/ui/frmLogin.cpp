/*
 * Asks for a password and hands it to the caller. OK moves the text from the edit into m_password
 * and sets m_loginOk; the caller then checks LoginOk and collects the text with takePassword.
 * Cancel empties the edit and leaves the flag false.
 */
#include "ui/frmLogin.h"

#include "ui/CenterOver.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace orvel {

frmLogin::frmLogin(const QString &title, const QString &text, const QString &hint, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(text));
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Password:"));
    m_txtPassword = new QLineEdit;
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPassword->setToolTip(hint);
    // The buddy makes the label's Alt+P shortcut move the focus to the edit.
    label->setBuddy(m_txtPassword);
    row->addWidget(label);
    row->addWidget(m_txtPassword);
    layout->addLayout(row);
    auto *buttons = new QDialogButtonBox;
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Text and flag are set before accept, because accept ends a modal loop and emits signals
        // whose receivers may read both.
        m_password = m_txtPassword->text();
        m_txtPassword->clear();
        m_loginOk = true;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        m_txtPassword->clear();
        m_loginOk = false;
        reject();
    });
}

QString frmLogin::takePassword()
{
    // A second call without another OK in between returns an empty string.
    return std::exchange(m_password, QString());
}

void frmLogin::showEvent(QShowEvent *event)
{
    m_txtPassword->clear();
    // Escape rejects the dialog without passing through the Cancel handler, so this reset is what
    // LoginOk reports then.
    m_loginOk = false;
    CenterOnScreen(this, QGuiApplication::primaryScreen());
    QDialog::showEvent(event);
}

bool frmLogin::event(QEvent *event)
{
    // Text half typed is lost when the user switches to another window and comes back.
    if (event->type() == QEvent::WindowActivate) {
        m_txtPassword->clear();
        m_txtPassword->setFocus();
    }
    return QDialog::event(event);
}

} // namespace orvel
