// The terminal window's panel modes (connection settings, test interface, AT
// mode), the lending of the link to the Device Manager and the upgrade, and
// the Telnet menu.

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
    m_pageConnection = new ConnectionPanel(m_link, m_settings, m_aux);
    m_pageConnection->move(TwipsToPixelsX(this, 90), TwipsToPixelsY(this, 60));
    // The console box takes the place of the display and the soft keys, which
    // the console modes hide.
    m_txtRx = new ConsoleBox(m_screen);
    m_txtRx->setGeometry(m_screen->consoleArea());
    m_pageConsole = new RawConsolePage(m_txtRx, m_aux);
    m_pageConsole->move(TwipsToPixelsX(this, 90), TwipsToPixelsY(this, 60));
    m_pageTest = new TestPage(m_aux);
    m_pageTest->move(TwipsToPixelsX(this, 90), TwipsToPixelsY(this, 60));
    const auto linkOpen = [this] { return m_link.LinkOpen(); };
    m_pageConsole->setLinkOpen(linkOpen);
    m_pageTest->setLinkOpen(linkOpen);
    connect(m_pageConsole, &RawConsolePage::sendBytes, &m_link, &LinkChannel::LinkSend);
    connect(m_pageConsole, &RawConsolePage::quitRequested, this, &frmTerm::EnterAtMode);
    connect(m_pageConsole, &RawConsolePage::autoSendChanged, this, [this](bool on) {
        if (on)
            m_keyCapture->setFocus();
    });
    connect(m_pageTest, &TestPage::sendBytes, &m_link, &LinkChannel::LinkSend);
    connect(m_pageTest, &TestPage::quitRequested, this, &frmTerm::EnterTestInterface);
    connect(m_pageTest, &TestPage::messageRequested, this,
            [this](const QString &text) { m_prompter->message(this, m_appTitle, text); });
    connect(m_pageTest, &TestPage::beepRequested, this, [this] { beep(0); });

    m_trace = new TraceController(m_settings, this, this);
    connect(m_trace, &TraceController::sendToUnit, &m_link, &LinkChannel::LinkSend);
    connect(m_trace, &TraceController::traceActiveChanged, this,
            [this](bool on) { m_mnuTrace->setChecked(on); });
    connect(m_trace, &TraceController::messageRequested, this,
            [this](const QString &text) { m_prompter->message(this, m_appTitle, text); });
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

// Leaves a panel mode: back to the session if one ran before, else offline.
void frmTerm::leavePanel()
{
    if (ResumeSession) {
        state_await_hml_intro();
    } else {
        GoOffline();
        m_link.LinkClose();
    }
}

void frmTerm::EnterPortSetup()
{
    m_trace->CloseTrace();
    m_pageConnection->fillFromSettings();
    m_mnuTelnet->menuAction()->setVisible(m_settings.lan());
    StopAllTimers();
    switch (m_state) {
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
    case TerminalState::Session:
        m_link.LinkCancel();
        QCoreApplication::processEvents();
        ResumeSession = true;
        break;
    default:
        break;
    }
    DataSeen = false;
    m_link.LinkClose();
    m_txtRx->hide();
    m_screen->navFrame()->show();
    m_screen->navFrame()->raise();
    m_pageConnection->PortPanelRefresh();
    m_screen->HideMenu();
    m_decoder.model().mailLabel = QByteArrayLiteral("Mail");
    showPage(m_pageConnection);
    m_state = TerminalState::PortSetup;
    UpdateModeMenu();
    m_decoder.screen().VtReset();
    m_screen->RedrawTextLines();
    m_screen->RedrawSoftKeys();
}

// The unit's screen is cancelled and the display blanked for a console mode.
void frmTerm::leaveSessionForConsole()
{
    m_link.LinkCancel();
    m_decoder.screen().VtReset();
    m_screen->RedrawTextLines();
    m_screen->RedrawSoftKeys();
    m_link.LinkCancel();
}

void frmTerm::EnterAtMode()
{
    if (!m_link.LinkOpen())
        return;
    m_pageConnection->hide();
    m_trace->CloseTrace();
    StopAllTimers();
    switch (m_state) {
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
    case TerminalState::Session:
        leaveSessionForConsole();
        break;
    default:
        break;
    }
    DataSeen = false;
    m_txtRx->clearConsole();
    m_txtRx->show();
    m_screen->HideKeysAndIndicators();
    m_txtRx->raise();
    m_screen->HideMenu();
    showPage(m_pageConsole);
    m_state = TerminalState::AtMode;
    UpdateModeMenu();
    WaitSeconds(0.1);
    if (isActiveWindow())
        m_pageConsole->focusSendLine();
}

void frmTerm::EnterTestInterface()
{
    if (!m_link.LinkOpen())
        return;
    StopAllTimers();
    m_trace->CloseTrace();
    m_pageConnection->hide();
    switch (m_state) {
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
    case TerminalState::Session:
        leaveSessionForConsole();
        break;
    default:
        break;
    }
    m_txtRx->clearConsole();
    m_txtRx->show();
    m_txtRx->raise();
    m_pageTest->EnableAeroControls();
    m_screen->HideKeysAndIndicators();
    showPage(m_pageTest);
    m_screen->HideMenu();
    m_pageTest->TestEnter();
    m_state = TerminalState::TestInterface;
    m_pageTest->EnableRxTx();
    UpdateModeMenu();
}

void frmTerm::EnterDeviceManager()
{
    if (m_devMgrRunning || !openDeviceManager)
        return;
    m_devMgrRunning = true;
    m_trace->CloseTrace();
    StopAllTimers();
    const TerminalState before = m_state;
    GoOffline();
    m_link.LinkCancel();
    UpdateModeMenu();
    GoOffline();
    m_state = TerminalState::DeviceManager;
    openDeviceManager();
    if (before == TerminalState::Session)
        state_await_hml_intro();
    m_devMgrRunning = false;
}

void frmTerm::EnterUpgrade()
{
    if (!openUpgradeDialog)
        return;
    GoOffline();
    m_state = TerminalState::Offline;
    UpdateModeMenu();
    m_state = TerminalState::Upgrade;
    openUpgradeDialog();
}

void frmTerm::cmdTopClick(int index)
{
    switch (index) {
    case 0:
        state_await_hml_intro();
        break;
    case 1:
        if (m_state != TerminalState::DeviceManager)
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
    const TerminalState before = m_state;
    m_decoder.changes().unitInfoText.clear();
    m_link.LinkCancel();
    WaitSeconds(0.1);
    m_link.LinkSend(LinkChannel::TransparentModeCommand);
    WaitSeconds(0.1);
    GoOffline();
    m_link.LinkClose();
    TelnetMenuSync();
    setWindowTitle(m_appTitle + QLatin1Char(' '));
    m_decoder.changes().set(HmlChange::UnitInfo);
    if (before == TerminalState::Session)
        state_await_hml_intro();
}

} // namespace orvel
