// The terminal window's auxiliary panel, which it grows for the panel modes
// (their pages and loans are the panels'), the Device Manager and the upgrade,
// each holding the link as a loan from the session, and the Telnet menu.

#include "app/TermKeyboard.h"
#include "app/TermMenus.h"
#include "app/TermPanels.h"
#include "app/frmTerm.h"

#include "keycapture/KeyCapture.h"
#include "link/Await.h"
#include "session/ui/TermScreen.h"
#include "settings/Settings.h"
#include "trace/ui/TraceController.h"
#include "ui/Twips.h"
#include "upgrade/ui/frmUpgrade.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace orvel {

namespace {
constexpr int AuxHeightTwips = 3200; // the tallest page, the test interface's
}

void frmTerm::buildAuxPanel()
{
    m_aux = new QWidget(this);
    m_aux->setObjectName(QStringLiteral("frmAux"));
    m_aux->setFixedHeight(TwipsToPixelsY(this, AuxHeightTwips));

    LinkChannel *link = &m_session.link();
    m_trace = new TraceController(m_settings, this, this);
    m_trace->setObjectName(QStringLiteral("trace"));
    connect(m_trace, &TraceController::sendToUnit, link, &LinkChannel::LinkSend);
    connect(m_trace, &TraceController::traceActiveChanged, this, [this](bool on) {
        m_menus->trace->setChecked(on);
        m_session.setTraceActive(on);
    });
    m_trace->setDialogs(m_dialogs, [this] { return applicationTitle(); });
    connect(m_trace, &TraceController::beepRequested, this, [this] { m_screen->beep(0); });
    m_aux->hide();
}

void frmTerm::buildPanels()
{
    m_panels = new TermPanels(
        *this, m_session, m_settings, *m_screen, *m_aux, *m_menus, *m_trace, m_dialogs,
        [this] { return refusedWhileJobHoldsLink(); }, [this] { m_keyboard->keyCapture()->setFocus(); });
}

void frmTerm::ExtendWindowForPanel()
{
    if (m_grown)
        return;
    // Resizing stops first: the screen keeps its controls while the window grows.
    m_rez.DisableRez();
    m_heightBeforeGrowing = height();
    resize(width(), height() + m_aux->height());
    m_aux->show();
    m_grown = true;
}

bool frmTerm::linkHeldByJob() const
{
    return m_session.linkLent() && !m_panels->loanActive();
}

bool frmTerm::refusedWhileJobHoldsLink()
{
    if (!linkHeldByJob())
        return false;
    m_menus->UpdateModeMenu(m_session.state()); // a checked entry shows the mode that stays
    // Taking the link now would cut the job's dialogue with the unit short.
    tell(QStringLiteral("The modem unit is busy with a job (the Device Manager, the phone book or the "
                        "software upgrade).\n\nFinish or close it first, then choose again."));
    return true;
}

void frmTerm::EnterPortSetup()
{
    m_panels->EnterPortSetup();
}

void frmTerm::EnterAtMode()
{
    m_panels->EnterAtMode();
}

void frmTerm::EnterTestInterface()
{
    m_panels->EnterTestInterface();
}

void frmTerm::EnterDeviceManager()
{
    if (m_devMgrRunning || !openDeviceManager || refusedWhileJobHoldsLink())
        return;
    m_devMgrRunning = true;
    m_trace->CloseTrace();
    QCoro::connect(runDeviceManager(), this, [this] { m_devMgrRunning = false; });
}

QCoro::Task<> frmTerm::runDeviceManager()
{
    // When the Device Manager closes, the session comes back only if it ran
    // before; otherwise the state stays DeviceManager until the operator
    // chooses a mode.
    const std::unique_ptr<LinkLoan> loan =
        co_await m_session.borrowLink(TerminalState::DeviceManager, LoanEnd::RestartIfSessionBefore);
    if (loan)
        co_await openDeviceManager(*loan);
}

void frmTerm::EnterUpgrade()
{
    if (m_upgrade) {
        m_upgrade->raise();
        m_upgrade->activateWindow();
        return;
    }
    if (!openUpgradeDialog || refusedWhileJobHoldsLink())
        return;
    m_trace->CloseTrace();
    QCoro::connect(runUpgrade(), this, [] {});
}

QCoro::Task<> frmTerm::runUpgrade()
{
    // The upgrade dialog restarts the session itself when it is done; the
    // loan ends with the dialog.
    std::unique_ptr<LinkLoan> loan = co_await m_session.borrowLink(TerminalState::Upgrade, LoanEnd::Stay);
    if (!loan || m_upgrade)
        co_return;
    m_upgradeLoan = std::move(loan);
    openUpgradeDialog(*m_upgradeLoan);
    if (!m_upgrade)
        m_upgradeLoan.reset();
}

void frmTerm::cmdTopClick(int index)
{
    switch (index) {
    case 0:
        if (!refusedWhileJobHoldsLink())
            m_session.state_await_hml_intro();
        break;
    case 1:
        if (m_session.state() != TerminalState::DeviceManager)
            EnterDeviceManager();
        break;
    case 2:
        EnterAtMode();
        break;
    default:
        break;
    }
}

void frmTerm::SwitchMub(int)
{
    if (refusedWhileJobHoldsLink()) {
        m_menus->TelnetMenuSync();
        return;
    }
    m_unitLeftToOther = false; // another unit, or the same one chosen again: ask anew
    m_menus->TelnetMenuSync();
    m_session.SwitchMub();
}

} // namespace orvel
