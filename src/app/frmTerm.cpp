#include "app/frmTerm.h"
#include "app/TermKeyboard.h"
#include "app/TermMenus.h"
#include "app/TermPanels.h"
#include "devconf/ui/frmDev.h"
#include "upgrade/ui/frmUpgrade.h"

#include "base/Numbers.h"
#include "base/TextUtil.h"
#include "keycapture/KeyCapture.h"
#include "link/TelnetLogin.h"
#include "print/ui/PrintChoosers.h"
#include "print/ui/PrintSystem.h"
#include "print/ui/Printouts.h"
#include "session/ui/TermScreen.h"
#include "settings/Settings.h"
#include "trace/ui/TraceController.h"
#include "ui/CenterOver.h"
#include "ui/Twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

namespace orvel {

namespace {

QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

} // namespace

frmTerm::frmTerm(Settings &settings, TermSession &session, OperatorDialogs &dialogs, QWidget *parent)
    : QMainWindow(parent), m_settings(settings), m_session(session), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("frmTerm"));
    m_session.setFront(this);

    m_screen = new TermScreen(settings, m_session, this);
    // The screen on top, the auxiliary panel (panel modes) under it.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_screen, 1);
    setCentralWidget(central);
    buildAuxPanel();
    column->addWidget(m_aux, 0);

    m_tmrResize = new QTimer(this);
    m_tmrResize->setInterval(200);
    m_tmrResize->setSingleShot(true);
    // Once, shortly after start-up: the screen's controls are registered for
    // proportional resizing and zooming becomes possible.
    connect(m_tmrResize, &QTimer::timeout, this, [this] {
        m_tmrResize->stop();
        if (m_session.state() == TerminalState::Closing)
            return;
        m_rez.Register(m_screen);
        // At once, not at the first resize: the fonts take their registered
        // size from the start.
        m_rez.AdjustControls(m_screen, m_screen->height(), m_screen->width());
        m_menus->zoomIn->setEnabled(true);
        m_menus->zoomOut->setEnabled(true);
    });
    m_screen->installEventFilter(this);
    setPrintServices({}, {});
    openDeviceManager = [this](LinkLoan &loan) { return OpenDevices(loan); };
    openUpgradeDialog = [this](LinkLoan &loan) { OpenUpgrade(loan); };

    buildMenus();
    // The panels show or hide entries of the menus: they come after them.
    buildPanels();
    m_keyboard = new TermKeyboard(m_session, *m_screen, *this, [this] { return m_panels->consoleSends(); });
    wireSession();
    buildBulletinLog();
    m_sessionPasswordPrompt = m_session.link().loginPasswordPrompt;
    m_sessionTakeOverPrompt = m_session.link().takeOverPrompt;
    m_session.link().loginPasswordPrompt = [this](const QString &title, const QString &text) {
        return m_dialogs.passwordNow(this, {title, text, QString()});
    };
    m_session.link().takeOverPrompt = [this](const QString &mubSelect, const QByteArray &said) {
        return askTakeOver(mubSelect, said);
    };

    // The window's part of the start-up; the owner started the session.
    m_menus->syncSoundMenu();
    m_menus->ApplyMenuVisibility();
    RestoreWindowPosition();
    // What the session's start said before this window was there to draw it.
    setWindowTitle(m_session.applicationTitle());
    m_menus->UpdateModeMenu(m_session.state());
    m_session.showWholeScreen();
    m_screen->RedrawSoftKeys();
    m_panels->refreshPortPanel();
    CompactWindow();
    m_screen->ClearPopUp();
    m_screen->SetFramePositions();
    m_aux->hide();
    m_tmrResize->start();
    if (m_settings.brand() != QLatin1String("Hovra"))
        m_screen->setBrandLogo(m_settings.folder() + QLatin1Char('/') + m_settings.logo());
    m_screen->setGpsShown(m_settings.showGps());
    m_menus->TelnetMenuSync();
}

frmTerm::~frmTerm()
{
    // Keys not sent yet go nowhere.
    m_keyboard->dropKeyQueue();
    // A window destroyed without being closed must not restart the session
    // when its panel mode's loan ends.
    m_session.TakeBackLink();
    m_panels->leavePanel();
    // The upgrade dialog ends its loan as it goes: it goes now, while the
    // window that holds the loan is still whole.
    delete m_upgrade.data();
    // The session outlives the window: nothing of it may call back here.
    m_session.link().loginPasswordPrompt = std::move(m_sessionPasswordPrompt);
    m_session.link().takeOverPrompt = std::move(m_sessionTakeOverPrompt);
    m_session.setFront(nullptr);
    m_session.setTraceActive(false);
}

// What the session reports, drawn.
void frmTerm::wireSession()
{
    TermSession *s = &m_session;
    connect(s, &TermSession::stateChanged, m_menus, &TermMenus::UpdateModeMenu);
    connect(s, &TermSession::popUp, m_screen, &TermScreen::ShowPopUp);
    connect(s, &TermSession::busyChanged, this, [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
    connect(s, &TermSession::preparingDetection, this, &frmTerm::prepareForDetection);
    // What the session told about a lost contact is stale once it runs again.
    const auto closeStaleBoxes = [this] {
        for (const QPointer<QWidget> &box : std::exchange(m_staleBoxes, {})) {
            if (box)
                box->close();
        }
    };
    connect(s, &TermSession::contactRestored, this, closeStaleBoxes);
    connect(s, &TermSession::sessionEntered, this, closeStaleBoxes);
    connect(s, &TermSession::sessionEntered, this, [this] {
        m_screen->ClearPopUp();
        if (isActiveWindow())
            m_keyboard->keyCapture()->setFocus();
    });
    connect(s, &TermSession::contactLost, this, [this](const QTime &since, const QString &text) {
        m_screen->setStale(true,
                           QStringLiteral("No contact since ") + since.toString(QStringLiteral("HH:mm")));
        m_screen->ShowSteadyMessage(text);
    });
    connect(s, &TermSession::contactRestored, this, [this] {
        m_screen->setStale(false);
        m_screen->ClearPopUp();
    });
    connect(s, &TermSession::wentOffline, this, &frmTerm::showOffline);
    connect(s, &TermSession::timersStopped, this, &frmTerm::StopTimers);
    // The screen stream, one way: the session hands out each change with its
    // values and the display lines that changed.
    connect(s, &TermSession::screenChange, m_screen, &TermScreen::applyChange);
    connect(s, &TermSession::displayRows, m_screen, &TermScreen::showRows);
    connect(s, &TermSession::traceText, m_trace, &TraceController::traceText);
    connect(s, &TermSession::channelTraceText, m_trace, &TraceController::channelTraceText);
    connect(s, &TermSession::compressionChanged, this,
            [this](const QByteArray &caption, bool visible, const QByteArray &tooltip) {
                m_screen->setCompression(latin1(caption), visible, latin1(tooltip));
            });
    connect(s, &TermSession::linkIndicatorChanged, m_screen, &TermScreen::setLinkIndicator);
    connect(s, &TermSession::applicationTitleChanged, this, &QWidget::setWindowTitle);
    connect(s, &TermSession::captionChanged, this, &QWidget::setWindowTitle);
    connect(s, &TermSession::upgradeEntryChanged, this, [this](bool visible, bool enabled) {
        m_menus->upgrade->setVisible(visible);
        m_menus->upgrade->setEnabled(enabled);
    });
    connect(s, &TermSession::consoleText, this,
            [this](const QByteArray &text) { m_panels->showConsoleText(latin1(text)); });
    connect(s, &TermSession::portSetupRequested, this, &frmTerm::EnterPortSetup);
    connect(s, &TermSession::phoneBookRequested, this, &frmTerm::OpenPhoneBook);
    // The print hooks, routed by [printer] always.
    connect(s, &TermSession::printStarted, this, [this] { m_printouts->router().StartPrintJob(); });
    connect(s, &TermSession::printLine, this,
            [this](const QByteArray &text) { m_printouts->router().AddPrintLine(text); });
    connect(s, &TermSession::printFinished, this,
            [this](const QByteArray &job) { m_printouts->router().EndPrintJob(job); });
}

void frmTerm::setPrintServices(std::unique_ptr<PrintChoosers> choosers, std::unique_ptr<PrintSystem> system)
{
    m_printouts = std::make_unique<Printouts>(
        m_settings, [this] { return applicationTitle(); }, this, m_dialogs, std::move(choosers),
        std::move(system));
}

PrintSink &frmTerm::printSink()
{
    return m_printouts->sink();
}

void frmTerm::tell(const QString &text)
{
    if (QWidget *box = m_dialogs.open(this, OperatorDialogs::message(applicationTitle(), text)))
        m_staleBoxes.append(box);
}

QCoro::Task<bool> frmTerm::ask(const QString &text)
{
    const OperatorDialogs::Answer answer =
        co_await m_dialogs.ask(this, OperatorDialogs::question(applicationTitle(), text));
    co_return answer == OperatorDialogs::Answer::Yes;
}

std::function<void(const QString &)>
frmTerm::settingsNoticeHandler(std::function<void(const QString &)> whenGone)
{
    return [window = QPointer<frmTerm>(this), whenGone = std::move(whenGone)](const QString &text) {
        if (!window) {
            if (whenGone)
                whenGone(text);
            return;
        }
        QMetaObject::invokeMethod(
            window,
            [window, text] {
                window->m_dialogs.askNow(window,
                                         OperatorDialogs::message(QCoreApplication::applicationName(), text,
                                                                  OperatorDialogs::Icon::Warning));
            },
            Qt::QueuedConnection);
    };
}

bool frmTerm::askTakeOver(const QString &mubSelect, const QByteArray &said)
{
    // A login that the watchdog starts while the question is open takes the
    // safe answer instead of a second question.
    if (m_unitLeftToOther || m_askingTakeOver)
        return false;
    m_askingTakeOver = true;
    const bool takeOver = m_dialogs.askNow(this, OperatorDialogs::question(applicationTitle(),
                                                                           UnitInUseQuestion(mubSelect, said),
                                                                           OperatorDialogs::Answer::No)) ==
                          OperatorDialogs::Answer::Yes;
    m_askingTakeOver = false;
    m_unitLeftToOther = !takeOver;
    return takeOver;
}

void frmTerm::connectAgain()
{
    if (refusedWhileJobHoldsLink()) {
        m_menus->UpdateModeMenu(m_session.state());
        return;
    }
    m_unitLeftToOther = false;
    m_session.state_await_hml_intro();
}

void frmTerm::RestoreWindowPosition()
{
    if (isMinimized())
        return;
    PlaceWindow(this,
                {TwipsToPixelsX(this, m_settings.termLeft()), TwipsToPixelsY(this, m_settings.termTop())});
}

void frmTerm::SaveWindowPosition()
{
    const QScreen *s = QWidget::screen();
    const int screenHeight = s ? s->geometry().height() : 0;
    if (isMinimized() || std::abs(y()) >= screenHeight)
        return;
    m_settings.setTermTop(PixelsToTwipsY(this, y()));
    m_settings.setTermLeft(PixelsToTwipsX(this, x()));
}

void frmTerm::CompactWindow()
{
    if (m_baseSize.isEmpty()) {
        m_baseSize = QSize(TwipsToPixelsX(this, TermScreen::BaseWidthTwips),
                           TwipsToPixelsY(this, TermScreen::BaseHeightTwips));
        resize(m_baseSize.width(), m_baseSize.height() + menuBar()->sizeHint().height());
        return;
    }
    if (m_grown) {
        m_aux->hide();
        // The window's least size still counts the panel until its layouts
        // have run; without this the resize stops at that size.
        centralWidget()->layout()->activate();
        layout()->activate();
        resize(width(), m_heightBeforeGrowing);
        m_grown = false;
    }
}

void frmTerm::FocusScreen()
{
    if (!isActiveWindow())
        return;
    if (m_screen->choiceShown())
        m_screen->choiceList()->setFocus();
    else
        m_screen->keyTarget()->setFocus();
}

// The window's own timers; the session stops its own before it asks for this.
void frmTerm::StopTimers()
{
    m_panels->stopRepeater();
    m_screen->popUpTimer()->stop();
    m_screen->ClearPopUp();
}

// The screen as detection leaves it: no panel page, no console, compact,
// focused, soft keys shown.
void frmTerm::prepareForDetection()
{
    // "Offline" gives way; a lost contact stays told while it is retried.
    if (!m_screen->stale())
        m_screen->ClearPopUp();
    m_panels->hidePages();
    m_panels->hideConsole();
    CompactWindow();
    FocusScreen();
    m_screen->navFrame()->raise();
    m_screen->keysFrame()->show();
}

void frmTerm::showOffline()
{
    m_panels->hideConnection();
    m_trace->CloseTrace();
    m_screen->HideIndicators();
    m_screen->HideMenu();
    // The text lines come from the session as it goes offline.
    m_screen->RedrawSoftKeys();
    m_aux->hide();
    CompactWindow();
    m_panels->hideConsole();
    m_screen->navFrame()->show();
    m_screen->navFrame()->raise();
    // An empty screen could be a unit that says nothing: the word says why.
    m_screen->setStale(false);
    m_screen->ShowSteadyMessage(QStringLiteral("Offline|Mode > Terminal MMI connects again"));
}

void frmTerm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        m_session.StopAllTimers();
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        SaveWindowPosition();
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        windowActivated();
    QMainWindow::changeEvent(event);
}

bool frmTerm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_screen && event->type() == QEvent::Resize && !isMinimized() && m_rez.HasRegistered()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_rez.AdjustControls(m_screen, m_screen->height(), m_screen->width());
        QApplication::restoreOverrideCursor();
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmTerm::closeEvent(QCloseEvent *event)
{
    // The session closes first, awaited; the window closes when it has.
    if (!m_closed) {
        event->ignore();
        if (m_closing)
            return;
        m_closing = true;
        QCoro::connect(closeTerminal(), this, [this](bool closing) {
            m_closing = false;
            if (!closing)
                return;
            m_closed = true;
            close();
        });
        return;
    }
    m_trace->closeAll();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible())
            w->close();
    }
    event->accept();
}

QCoro::Task<bool> frmTerm::closeTerminal()
{
    if (m_upgrade && m_upgrade->uploading()) {
        // Yes can leave the unit without software: Enter pressed in passing answers No.
        const OperatorDialogs::Answer closeAnyway = co_await m_dialogs.ask(
            this,
            OperatorDialogs::question(
                applicationTitle(),
                QStringLiteral("New software is being loaded into the modem unit. Stopping now can leave "
                               "the unit without working software.\n\nClose the terminal anyway?"),
                OperatorDialogs::Answer::No, OperatorDialogs::Icon::Warning));
        if (closeAnyway != OperatorDialogs::Answer::Yes)
            co_return false;
    } else if (m_session.linkLent() && m_session.loanJob()) {
        // The job talks to the unit through this window's session: it is
        // stopped its own way first (the session's close does that), and the
        // window closes after it.
        const bool stop = co_await ask(
            QStringLiteral("A job is running on the modem unit.\n\nStop the job and close the terminal?"));
        if (!stop)
            co_return false;
    }
    // A Device Manager left open without a job leaves its interface its own
    // way before the session closes.
    if (auto *dev = findChild<frmDev *>(); dev && dev->isVisible() && !m_session.loanJob())
        dev->close();
    SaveWindowPosition();
    // The owner's close cancels a borrower's job and awaits its end before
    // the session closes.
    if (closeSession)
        co_await closeSession();
    co_return true;
}

} // namespace orvel
