/*
 * Asks for a password in a small fixed-size dialog and hands the typed text to the one awaiting
 * caller. askLater() resets the stored answer, opens the dialog and suspends until finished is
 * emitted. The OK and Cancel handlers store the outcome before they close the dialog, because the
 * coroutine reads it as soon as it resumes. The edit box is emptied on show and on activation, so
 * only an accepted OK carries text out.
 */
#include "devconf/ui/frmLogin.h"

#include <QCoro/QCoroSignal>

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <optional>

namespace orvel {

frmLogin::frmLogin(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Owner Level Operation"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Modem owner password is required for this operation")));
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("&Password:"));
    m_txtPassword = new QLineEdit;
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPassword->setToolTip(QStringLiteral("Owner Level Password on the Modem unit"));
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
        m_password = m_txtPassword->text();
        m_loginOk = true;
        hide();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        m_loginOk = false;
        hide();
        reject();
    });
}

QCoro::Task<std::optional<QString>> frmLogin::askLater()
{
    // Reset first: Escape reaches reject() without running the Cancel handler, so an OK left from
    // an earlier use would otherwise still count.
    m_loginOk = false;
    m_password.clear();
    open();
    co_await qCoro(this, &QDialog::finished);
    if (!m_loginOk)
        co_return std::nullopt;
    // Kept no longer than needed: the caller takes it.
    co_return std::exchange(m_password, QString());
}

void frmLogin::showEvent(QShowEvent *event)
{
    m_txtPassword->clear();
    // Screen centre minus the dialog's own: for 300 by 120 on a 1920 by 1080 area at the origin,
    // (959, 539) less (149, 59) gives (810, 480).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

bool frmLogin::event(QEvent *event)
{
    // Coming back from another window also empties the box, so a half-typed password has to be
    // started again.
    if (event->type() == QEvent::WindowActivate) {
        m_txtPassword->clear();
        m_txtPassword->setFocus();
    }
    return QDialog::event(event);
}

} // namespace orvel
