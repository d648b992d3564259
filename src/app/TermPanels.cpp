/*
 * Switches the window between its panel modes, each made of a page in the auxiliary panel and a
 * loan of the session's link. A public Enter method checks for refusal and starts a coroutine,
 * which looks at the session's state: in its own mode it hides the page and ends the loan,
 * otherwise it clears away the previous mode, borrows the link and shows its page. m_panelLoan is
 * shared by the modes and decides whether bytes from the console pages go out. Because the
 * coroutines wait, the panels can be destroyed in between, so takePanelLoan reports whether they
 * are still there.
 */
#include "app/TermPanels.h"

#include "app/TermMenus.h"
#include "app/frmTerm.h"

#include "link/Await.h"
#include "link/ui/ConnectionPanel.h"
#include "session/TermSession.h"
#include "session/ui/TermScreen.h"
#include "settings/Settings.h"
#include "testif/ui/ConsoleBox.h"
#include "testif/ui/RawConsolePage.h"
#include "testif/ui/TestPage.h"
#include "trace/ui/TraceController.h"
#include "ui/OperatorDialogs.h"
#include "ui/Twips.h"

#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace orvel {

TermPanels::TermPanels(frmTerm &window, TermSession &session, Settings &settings, TermScreen &screen,
                       QWidget &aux, TermMenus &menus, TraceController &trace, OperatorDialogs &dialogs,
                       std::function<bool()> refused, std::function<void()> focusKeys)
    : QObject(&window), m_window(window), m_session(session), m_settings(settings), m_screen(screen),
      m_menus(menus), m_trace(trace), m_refused(std::move(refused))
{
    // The window owns this object, aux owns the pages and the screen owns the console box, so the
    // raw page pointers are never deleted here.
    setObjectName(QStringLiteral("panels"));
    m_pageConnection = new ConnectionPanel(m_session.link(), m_settings, &aux);
    m_pageConnection->setObjectName(QStringLiteral("connectionPanel"));
    m_pageConnection->move(TwipsToPixelsX(&window, 90), TwipsToPixelsY(&window, 60));
    // The console box takes the place of the display and the soft keys, which
    // the console modes hide.
    m_txtRx = new ConsoleBox(&m_screen);
    m_txtRx->setGeometry(m_screen.consoleArea());
    m_pageConsole = new RawConsolePage(m_txtRx, &aux);
    m_pageConsole->setObjectName(QStringLiteral("rawConsolePage"));
    m_pageConsole->move(TwipsToPixelsX(&window, 90), TwipsToPixelsY(&window, 60));
    m_pageTest = new TestPage(&aux);
    m_pageTest->setObjectName(QStringLiteral("testPage"));
    m_pageTest->move(TwipsToPixelsX(&window, 90), TwipsToPixelsY(&window, 60));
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
    const auto title = [w = &window] { return w->applicationTitle(); };
    connect(m_pageConsole, &RawConsolePage::sendBytes, this, sendOnLoan);
    // Quitting uses the same method as entering: called while the session is in AT mode, it takes
    // the branch that leaves it. The test page's quit and the connection page's save signals work
    // the same way.
    connect(m_pageConsole, &RawConsolePage::quitRequested, this, &TermPanels::EnterAtMode);
    connect(m_pageConsole, &RawConsolePage::autoSendChanged, this,
            [focusKeys = std::move(focusKeys)](bool on) {
                if (on)
                    focusKeys();
            });
    m_pageConsole->setDialogs(dialogs, title);
    connect(m_pageConsole, &RawConsolePage::beepRequested, this, [this] { m_screen.beep(0); });
    connect(m_pageTest, &TestPage::sendBytes, this, sendOnLoan);
    connect(m_pageTest, &TestPage::quitRequested, this, &TermPanels::EnterTestInterface);
    m_pageTest->setDialogs(dialogs, title);
    connect(m_pageTest, &TestPage::beepRequested, this, [this] { m_screen.beep(0); });
    for (QWidget *w : std::initializer_list<QWidget *>{m_pageConnection, m_pageTest, m_pageConsole, m_txtRx})
        w->hide();

    connect(m_pageConnection, &ConnectionPanel::serialSaved, this, &TermPanels::EnterPortSetup);
    connect(m_pageConnection, &ConnectionPanel::lanSaved, this, [this] {
        m_menus.TelnetMenuSync();
        EnterPortSetup();
    });
    // Only switching the access on acts at once; switching it off leaves the menu as it is until
    // its visibility is next set.
    connect(m_pageConnection, &ConnectionPanel::erbAccessChanged, this, [this](bool on) {
        if (on)
            m_menus.telnet->menuAction()->setVisible(true);
    });
}

TermPanels::~TermPanels() = default;

bool TermPanels::loanActive() const
{
    return m_panelLoan && m_panelLoan->active();
}

// Destroying the loan is what gives the link back. With no loan held this does nothing.
void TermPanels::leavePanel()
{
    m_panelLoan.reset();
}

void TermPanels::hidePages()
{
    for (QWidget *page : std::initializer_list<QWidget *>{m_pageConnection, m_pageTest, m_pageConsole})
        page->hide();
}

void TermPanels::hideConsole()
{
    m_txtRx->hide();
}

void TermPanels::hideConnection()
{
    m_pageConnection->hide();
}

void TermPanels::refreshPortPanel()
{
    m_pageConnection->PortPanelRefresh();
}

void TermPanels::showConsoleText(const QString &text)
{
    if (m_session.state() == TerminalState::AtMode)
        m_pageConsole->showReceived(text);
    else
        m_txtRx->ConsoleAppend(text);
}

bool TermPanels::consoleSends() const
{
    return m_pageConsole->autoSend();
}

void TermPanels::stopRepeater()
{
    m_pageConsole->tmrRepeater()->stop();
}

// The other pages are hidden first, so that one page at a time is visible, and the window is
// extended before the page appears in it.
void TermPanels::showPage(QWidget *page)
{
    hidePages();
    m_window.ExtendWindowForPanel();
    page->show();
    page->raise();
}

// Callers must return at once on false, without touching a member: this object is gone by then.
// The QPointer is a local of the coroutine, so it can still be read after the wait.
QCoro::Task<bool> TermPanels::takePanelLoan(TerminalState state)
{
    QPointer<TermPanels> self(this);
    std::unique_ptr<LinkLoan> loan = co_await m_session.borrowLink(state, LoanEnd::ResumeOrOffline);
    if (!self) {
        // The session went with the window: there is nothing to give back to.
        (void)loan.release();
        co_return false;
    }
    // When one mode follows another directly, the old loan is still held during the borrowing and
    // is destroyed only here, once the new one exists.
    m_panelLoan = std::move(loan);
    co_return true;
}

void TermPanels::EnterPortSetup()
{
    if (m_refused())
        return;
    // With this object as the context, the callback is dropped if the panels are destroyed before
    // the coroutine ends.
    QCoro::connect(enterPortSetup(), this, [] {});
}

// Unlike the other two modes, this one does not wait for the link to open, so the port can be set
// up while the link cannot be opened. The state read in the switch is the one before borrowing; it
// tells leaving from entering.
QCoro::Task<> TermPanels::enterPortSetup()
{
    m_trace.CloseTrace();
    m_pageConnection->fillFromSettings();
    m_menus.telnet->menuAction()->setVisible(m_settings.lan());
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
    m_screen.navFrame()->show();
    m_screen.navFrame()->raise();
    m_screen.HideMenu();
    showPage(m_pageConnection);
    // The page is already visible while the link is being borrowed; the refresh below waits for
    // the loan.
    const bool lent = co_await takePanelLoan(TerminalState::PortSetup);
    if (!lent)
        co_return;
    m_pageConnection->PortPanelRefresh();
    m_screen.RedrawSoftKeys();
}

void TermPanels::EnterAtMode()
{
    if (m_refused())
        return;
    QCoro::connect(enterAtMode(), this, [] {});
}

QCoro::Task<> TermPanels::enterAtMode()
{
    // AT mode is not entered when the link does not open.
    const bool opened = co_await m_session.link().LinkOpen();
    if (!opened)
        co_return;
    m_pageConnection->hide();
    m_trace.CloseTrace();
    m_session.StopAllTimers();
    // The state is read after the wait for the link, as it may have changed in the meantime.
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
        m_screen.keysFrame()->show();
        leavePanel();
        co_return;
    default:
        break;
    }
    const bool lent = co_await takePanelLoan(TerminalState::AtMode);
    if (!lent)
        co_return;
    // The console is cleared only once the loan is granted, so text from the previous mode stays
    // until then.
    m_txtRx->clearConsole();
    m_txtRx->show();
    m_screen.HideKeysAndIndicators();
    m_txtRx->raise();
    m_screen.HideMenu();
    showPage(m_pageConsole);
    // The page gets the focus once the window system has shown it.
    QPointer<TermPanels> self(this);
    co_await Pause(0.1);
    // During the pause the window may have been closed, lost the focus to another window or left
    // AT mode. The pointer has to be tested first, since the other conditions read members.
    if (self && m_window.isActiveWindow() && m_session.state() == TerminalState::AtMode)
        m_pageConsole->focusSendLine();
}

void TermPanels::EnterTestInterface()
{
    if (m_refused())
        return;
    QCoro::connect(enterTestInterface(), this, [] {});
}

QCoro::Task<> TermPanels::enterTestInterface()
{
    // Nor is the test interface.
    const bool opened = co_await m_session.link().LinkOpen();
    if (!opened)
        co_return;
    m_session.StopAllTimers();
    m_trace.CloseTrace();
    m_pageConnection->hide();
    switch (m_session.state()) {
    case TerminalState::PortSetup:
        m_txtRx->show();
        break;
    case TerminalState::TestInterface:
        m_pageTest->hide();
        // The page leaves before the loan ends, so that bytes it may send on leaving still have a
        // link to go out on.
        m_pageTest->TestLeave();
        m_screen.keysFrame()->show();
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
    m_screen.HideKeysAndIndicators();
    showPage(m_pageTest);
    m_screen.HideMenu();
    // The page is entered after the loan is in place, because sendOnLoan drops whatever it sends
    // without one.
    m_pageTest->TestEnter();
    m_pageTest->EnableRxTx();
}

} // namespace orvel
