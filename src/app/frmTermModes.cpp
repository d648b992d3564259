// The terminal window's panel modes (connection settings, test interface, AT
// mode), the Device Manager and the upgrade, each holding the link as a loan
// from the session, and the Telnet menu.

#include "app/TermKeyboard.h"
#include "app/TermMenus.h"
#include "app/frmTerm.h"

#include "keycapture/KeyCapture.h"
#include "link/Await.h"
#include "link/ui/ConnectionPanel.h"
#include "session/ui/TermScreen.h"
#include "settings/Settings.h"
#include "testif/ui/ConsoleBox.h"
#include "testif/ui/RawConsolePage.h"
#include "testif/ui/TestPage.h"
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
    m_pageConnection = new ConnectionPanel(m_session.link(), m_settings, m_aux);
    m_pageConnection->setObjectName(QStringLiteral("connectionPanel"));
    m_pageConnection->move(TwipsToPixelsX(this, 90), TwipsToPixelsY(this, 60));
    // The console box takes the place of the display and the soft keys, which
    // the console modes hide.
    m_txtRx = new ConsoleBox(m_screen);
    m_txtRx->setGeometry(m_screen->consoleArea());
    m_pageConsole = new RawConsolePage(m_txtRx, m_aux);
    m_pageConsole->setObjectName(QStringLiteral("rawConsolePage"));
    m_pageConsole->move(TwipsToPixelsX(this, 90), TwipsToPixelsY(this, 60));
    m_pageTest = new TestPage(m_aux);
    m_pageTest->setObjectName(QStringLiteral("testPage"));
    m_pageTest->move(TwipsToPixelsX(this, 90), TwipsToPixelsY(this, 60));
    LinkChannel *link = &m_session.link();
    // A page's command goes out when the link is open; a link that went
    // away is opened again meanwhile, and the operator sends again once it is.
    const auto linkOpen = [link] {
        if (link->linkIsOpen())
            return true;
        QCoro::connect(link->LinkOpen(), link, [](bool) {});
        return false;
    };
    m_pageConsole->setLinkOpen(linkOpen);
    m_pageTest->setLinkOpen(linkOpen);
    // The console pages talk to the unit only while their mode holds the link.
    const auto sendOnLoan = [this](const QByteArray &bytes) {
        if (m_panelLoan && m_panelLoan->active())
            m_panelLoan->link().LinkSend(bytes);
    };
    connect(m_pageConsole, &RawConsolePage::sendBytes, this, sendOnLoan);
    connect(m_pageConsole, &RawConsolePage::quitRequested, this, &frmTerm::EnterAtMode);
    connect(m_pageConsole, &RawConsolePage::autoSendChanged, this, [this](bool on) {
        if (on)
            m_keyboard->keyCapture()->setFocus();
    });
    m_pageConsole->setDialogs(m_dialogs, [this] { return applicationTitle(); });
    connect(m_pageConsole, &RawConsolePage::beepRequested, this, [this] { m_screen->beep(0); });
    connect(m_pageTest, &TestPage::sendBytes, this, sendOnLoan);
    connect(m_pageTest, &TestPage::quitRequested, this, &frmTerm::EnterTestInterface);
    m_pageTest->setDialogs(m_dialogs, [this] { return applicationTitle(); });
    connect(m_pageTest, &TestPage::beepRequested, this, [this] { m_screen->beep(0); });

    m_trace = new TraceController(m_settings, this, this);
    m_trace->setObjectName(QStringLiteral("trace"));
    connect(m_trace, &TraceController::sendToUnit, link, &LinkChannel::LinkSend);
    connect(m_trace, &TraceController::traceActiveChanged, this, [this](bool on) {
        m_menus->trace->setChecked(on);
        m_session.setTraceActive(on);
    });
    m_trace->setDialogs(m_dialogs, [this] { return applicationTitle(); });
    connect(m_trace, &TraceController::beepRequested, this, [this] { m_screen->beep(0); });
    for (QWidget *w : std::initializer_list<QWidget *>{m_pageConnection, m_pageTest, m_pageConsole, m_txtRx})
        w->hide();
    m_aux->hide();

    connect(m_pageConnection, &ConnectionPanel::serialSaved, this, &frmTerm::EnterPortSetup);
    connect(m_pageConnection, &ConnectionPanel::lanSaved, this, [this] {
        m_menus->TelnetMenuSync();
        EnterPortSetup();
    });
    connect(m_pageConnection, &ConnectionPanel::erbAccessChanged, this, [this](bool on) {
        if (on)
            m_menus->telnet->menuAction()->setVisible(true);
    });
}

void frmTerm::hidePages()
{
    for (QWidget *page : std::initializer_list<QWidget *>{m_pageConnection, m_pageTest, m_pageConsole})
        page->hide();
}

void frmTerm::showPage(QWidget *page)
{
    hidePages();
    ExtendWindowForPanel();
    page->show();
    page->raise();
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

void frmTerm::leavePanel()
{
    m_panelLoan.reset();
}

QCoro::Task<bool> frmTerm::takePanelLoan(TerminalState state)
{
    QPointer<frmTerm> self(this);
    std::unique_ptr<LinkLoan> loan = co_await m_session.borrowLink(state, LoanEnd::ResumeOrOffline);
    if (!self) {
        // The session went with the window: there is nothing to give back to.
        (void)loan.release();
        co_return false;
    }
    m_panelLoan = std::move(loan);
    co_return true;
}

bool frmTerm::linkHeldByJob() const
{
    return m_session.linkLent() && !(m_panelLoan && m_panelLoan->active());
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
    if (refusedWhileJobHoldsLink())
        return;
    QCoro::connect(enterPortSetup(), this, [] {});
}

QCoro::Task<> frmTerm::enterPortSetup()
{
    m_trace->CloseTrace();
    m_pageConnection->fillFromSettings();
    m_menus->telnet->menuAction()->setVisible(m_settings.lan());
    m_session.StopAllTimers();
    switch (m_session.state()) {
    case TerminalState::PortSetup:
        m_pageConnection->hide();
        leavePanel();
        co_return;
    case TerminalState::TestInterface:
        m_pageTest->hide();
        m_pageTest->TestLeave(); // opens the link itself
        break;
    case TerminalState::AtMode:
        m_pageConsole->hide();
        break;
    default:
        break;
    }
    m_txtRx->hide();
    m_screen->navFrame()->show();
    m_screen->navFrame()->raise();
    m_screen->HideMenu();
    showPage(m_pageConnection);
    const bool lent = co_await takePanelLoan(TerminalState::PortSetup);
    if (!lent)
        co_return;
    m_pageConnection->PortPanelRefresh();
    m_screen->RedrawSoftKeys();
}

void frmTerm::EnterAtMode()
{
    if (refusedWhileJobHoldsLink())
        return;
    QCoro::connect(enterAtMode(), this, [] {});
}

QCoro::Task<> frmTerm::enterAtMode()
{
    // AT mode is not entered when the link does not open.
    const bool opened = co_await m_session.link().LinkOpen();
    if (!opened)
        co_return;
    m_pageConnection->hide();
    m_trace->CloseTrace();
    m_session.StopAllTimers();
    switch (m_session.state()) {
    case TerminalState::PortSetup:
        m_txtRx->show();
        m_txtRx->raise();
        break;
    case TerminalState::TestInterface:
        m_pageTest->hide();
        m_pageTest->TestLeave();
        break;
    case TerminalState::AtMode:
        m_pageConsole->hide();
        m_screen->keysFrame()->show();
        leavePanel();
        co_return;
    default:
        break;
    }
    const bool lent = co_await takePanelLoan(TerminalState::AtMode);
    if (!lent)
        co_return;
    m_txtRx->clearConsole();
    m_txtRx->show();
    m_screen->HideKeysAndIndicators();
    m_txtRx->raise();
    m_screen->HideMenu();
    showPage(m_pageConsole);
    // The page gets the focus once the window system has shown it.
    QPointer<frmTerm> self(this);
    co_await Pause(0.1);
    if (self && isActiveWindow() && m_session.state() == TerminalState::AtMode)
        m_pageConsole->focusSendLine();
}

void frmTerm::EnterTestInterface()
{
    if (refusedWhileJobHoldsLink())
        return;
    QCoro::connect(enterTestInterface(), this, [] {});
}

QCoro::Task<> frmTerm::enterTestInterface()
{
    // Nor is the test interface.
    const bool opened = co_await m_session.link().LinkOpen();
    if (!opened)
        co_return;
    m_session.StopAllTimers();
    m_trace->CloseTrace();
    m_pageConnection->hide();
    switch (m_session.state()) {
    case TerminalState::PortSetup:
        m_txtRx->show();
        break;
    case TerminalState::TestInterface:
        m_pageTest->hide();
        m_pageTest->TestLeave();
        m_screen->keysFrame()->show();
        leavePanel();
        co_return;
    case TerminalState::AtMode:
        m_pageConsole->hide();
        break;
    default:
        break;
    }
    const bool lent = co_await takePanelLoan(TerminalState::TestInterface);
    if (!lent)
        co_return;
    m_txtRx->clearConsole();
    m_txtRx->show();
    m_txtRx->raise();
    m_pageTest->EnableAeroControls();
    m_screen->HideKeysAndIndicators();
    showPage(m_pageTest);
    m_screen->HideMenu();
    m_pageTest->TestEnter();
    m_pageTest->EnableRxTx();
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
