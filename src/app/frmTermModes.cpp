// The terminal window's panel modes (connection settings, test interface, AT
// mode), the Device Manager and the upgrade, each holding the link as a loan
// from the session, and the Telnet menu.

#include "app/frmTerm.h"

#include "app/TermScreen.h"
#include "keycapture/KeyCapture.h"
#include "link/Wait.h"
#include "link/ui/ConnectionPanel.h"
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
    m_pageConnection->move(TwipsToPixelsX(this, 90), TwipsToPixelsY(this, 60));
    // The console box takes the place of the display and the soft keys, which
    // the console modes hide.
    m_txtRx = new ConsoleBox(m_screen);
    m_txtRx->setGeometry(m_screen->consoleArea());
    m_pageConsole = new RawConsolePage(m_txtRx, m_aux);
    m_pageConsole->move(TwipsToPixelsX(this, 90), TwipsToPixelsY(this, 60));
    m_pageTest = new TestPage(m_aux);
    m_pageTest->move(TwipsToPixelsX(this, 90), TwipsToPixelsY(this, 60));
    LinkChannel *link = &m_session.link();
    const auto linkOpen = [link] { return QCoro::waitFor(link->LinkOpen()); };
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
            m_keyCapture->setFocus();
    });
    connect(m_pageConsole, &RawConsolePage::messageRequested, this,
            [this](const QString &text) { tell(text); });
    connect(m_pageConsole, &RawConsolePage::beepRequested, this, [this] { beep(0); });
    connect(m_pageTest, &TestPage::sendBytes, this, sendOnLoan);
    connect(m_pageTest, &TestPage::quitRequested, this, &frmTerm::EnterTestInterface);
    connect(m_pageTest, &TestPage::messageRequested, this, [this](const QString &text) { tell(text); });
    connect(m_pageTest, &TestPage::beepRequested, this, [this] { beep(0); });

    m_trace = new TraceController(m_settings, this, this);
    connect(m_trace, &TraceController::sendToUnit, link, &LinkChannel::LinkSend);
    connect(m_trace, &TraceController::traceActiveChanged, this,
            [this](bool on) { m_mnuTrace->setChecked(on); });
    connect(m_trace, &TraceController::messageRequested, this, [this](const QString &text) { tell(text); });
    connect(m_trace, &TraceController::beepRequested, this, [this] { beep(0); });
    for (QWidget *w : std::initializer_list<QWidget *>{m_pageConnection, m_pageTest, m_pageConsole, m_txtRx})
        w->hide();
    m_aux->hide();

    connect(m_pageConnection, &ConnectionPanel::serialSaved, this, &frmTerm::EnterPortSetup);
    connect(m_pageConnection, &ConnectionPanel::lanSaved, this, [this] {
        TelnetMenuSync();
        EnterPortSetup();
    });
    connect(m_pageConnection, &ConnectionPanel::erbAccessChanged, this, [this](bool on) {
        if (on)
            m_mnuTelnet->menuAction()->setVisible(true);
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

void frmTerm::EnterPortSetup()
{
    m_trace->CloseTrace();
    m_pageConnection->fillFromSettings();
    m_mnuTelnet->menuAction()->setVisible(m_settings.lan());
    m_session.StopAllTimers();
    switch (m_session.state()) {
    case TerminalState::PortSetup:
        m_pageConnection->hide();
        leavePanel();
        return;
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
    m_panelLoan = QCoro::waitFor(m_session.borrowLink(TerminalState::PortSetup, LoanEnd::ResumeOrOffline));
    m_pageConnection->PortPanelRefresh();
    m_screen->RedrawSoftKeys();
}

void frmTerm::EnterAtMode()
{
    // AT mode is not entered when the link does not open.
    if (!QCoro::waitFor(m_session.link().LinkOpen()))
        return;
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
        return;
    default:
        break;
    }
    m_panelLoan = QCoro::waitFor(m_session.borrowLink(TerminalState::AtMode, LoanEnd::ResumeOrOffline));
    m_txtRx->clearConsole();
    m_txtRx->show();
    m_screen->HideKeysAndIndicators();
    m_txtRx->raise();
    m_screen->HideMenu();
    showPage(m_pageConsole);
    WaitSeconds(0.1);
    if (isActiveWindow())
        m_pageConsole->focusSendLine();
}

void frmTerm::EnterTestInterface()
{
    // Nor is the test interface.
    if (!QCoro::waitFor(m_session.link().LinkOpen()))
        return;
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
        return;
    case TerminalState::AtMode:
        m_pageConsole->hide();
        break;
    default:
        break;
    }
    m_panelLoan =
        QCoro::waitFor(m_session.borrowLink(TerminalState::TestInterface, LoanEnd::ResumeOrOffline));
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
    if (m_devMgrRunning || !openDeviceManager)
        return;
    m_devMgrRunning = true;
    m_trace->CloseTrace();
    {
        // When the Device Manager closes, the session comes back only if it
        // ran before; otherwise the state stays DeviceManager until the
        // operator chooses a mode.
        const auto loan = QCoro::waitFor(
            m_session.borrowLink(TerminalState::DeviceManager, LoanEnd::RestartIfSessionBefore));
        openDeviceManager(*loan);
    }
    m_devMgrRunning = false;
}

void frmTerm::EnterUpgrade()
{
    if (m_upgrade) {
        m_upgrade->raise();
        m_upgrade->activateWindow();
        return;
    }
    if (!openUpgradeDialog)
        return;
    m_trace->CloseTrace();
    // The upgrade dialog restarts the session itself when it is done; the
    // loan ends with the dialog.
    m_upgradeLoan = QCoro::waitFor(m_session.borrowLink(TerminalState::Upgrade, LoanEnd::Stay));
    openUpgradeDialog(*m_upgradeLoan);
    if (!m_upgrade)
        m_upgradeLoan.reset();
}

void frmTerm::cmdTopClick(int index)
{
    switch (index) {
    case 0:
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

void frmTerm::ApplyMenuVisibility()
{
    const QString phone = m_settings.phone();
    if (phone != QLatin1String("M4") && phone != QLatin1String("F1"))
        return;
    if (!m_settings.testMode())
        m_mnuTest->setVisible(false);
    if (!m_settings.configMode())
        m_mnuDevMgr->setVisible(false);
    if (!m_settings.atMode())
        m_mnuAtMode->setVisible(false);
    if (!m_settings.traceMenu())
        m_mnuTrace->setVisible(false);
}

void frmTerm::TelnetMenuSync()
{
    m_mnuTelnet->menuAction()->setVisible(m_settings.lan() || m_settings.erbAccess());
    const QString mub = m_settings.mubSelect();
    for (int i = 0; i < 4; ++i)
        m_mnuMub[size_t(i)]->setChecked(mub == QString::number(i));
}

void frmTerm::SwitchMub(int)
{
    m_unitLeftToOther = false; // another unit, or the same one chosen again: ask anew
    TelnetMenuSync();
    m_session.SwitchMub();
}

} // namespace orvel
