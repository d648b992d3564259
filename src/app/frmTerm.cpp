#include "app/frmTerm.h"

#include "app/TermScreen.h"
#include "base/Numbers.h"
#include "base/TextUtil.h"
#include "link/SerialPorts.h"
#include "link/Wait.h"
#include "link/ui/ConnectionPanel.h"
#include "settings/Settings.h"
#include "testif/TestCommands.h"
#include "testif/ui/ConsoleBox.h"
#include "testif/ui/RawConsolePage.h"
#include "trace/ui/TraceController.h"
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

QTimer *makeTimer(QObject *parent, int ms, bool singleShot = false)
{
    auto *t = new QTimer(parent);
    t->setInterval(ms);
    t->setSingleShot(singleShot);
    return t;
}

} // namespace

frmTerm::frmTerm(Settings &settings, QWidget *parent)
    : QMainWindow(parent), m_settings(settings), m_link(settings), m_detector(m_link, settings),
      m_keys({[this] { m_link.LinkOpen(); }, [this](const QByteArray &b) { m_link.LinkSend(b); },
              [this] { m_link.RxDiscard(); },
              [this] {
                  m_screen->RefreshPending = true;
                  m_tmrRefresh->start();
              }},
             m_decoder.screen(), m_decoder.model()),
      m_prompter(std::make_unique<Prompter>())
{
    setObjectName(QStringLiteral("frmTerm"));
    m_link.setHost(this);
    m_decoder.setSink(this);

    m_screen = new TermScreen(
        settings, m_decoder.model(), m_decoder.screen(), [this] { return m_state; }, this);
    // The screen on top, the auxiliary panel (panel modes) under it.
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_screen, 1);
    setCentralWidget(central);
    buildAuxPanel();
    column->addWidget(m_aux, 0);

    m_tmrStart = makeTimer(this, 100, true);
    m_tmrWatchdog = makeTimer(this, 8000);
    m_tmrRefresh = makeTimer(this, 800);
    m_tmrSpawnBook = makeTimer(this, 250, true);
    m_tmrResize = makeTimer(this, 200, true);
    connect(m_tmrStart, &QTimer::timeout, this, &frmTerm::FirstConnect);
    connect(m_tmrWatchdog, &QTimer::timeout, this, &frmTerm::watchdogTick);
    connect(m_tmrRefresh, &QTimer::timeout, this, &frmTerm::refreshTick);
    connect(m_tmrSpawnBook, &QTimer::timeout, this, &frmTerm::phoneBookRequested);
    // Once, shortly after start-up: the screen's controls are registered for
    // proportional resizing and zooming becomes possible.
    connect(m_tmrResize, &QTimer::timeout, this, [this] {
        m_tmrResize->stop();
        if (m_state == TerminalState::Closing)
            return;
        m_rez.Register(m_screen);
        m_mnuZoomIn->setEnabled(true);
        m_mnuZoomOut->setEnabled(true);
    });
    m_screen->installEventFilter(this);

    connect(&m_detector, &ModemDetector::applicationTitleChanged, this, &frmTerm::setApplicationTitle);
    connect(&m_detector, &ModemDetector::linkIndicatorBlanked, this,
            [this] { m_screen->setLinkIndicator(QString(), QString()); });
    connect(&m_detector, &ModemDetector::upgradeEntryChanged, this, [this](bool visible, bool enabled) {
        m_mnuUpgrade->setVisible(visible);
        m_mnuUpgrade->setEnabled(enabled);
    });

    buildMenus();
    wireKeyboard();

    // Start-up, in order.
    m_link.RxClear();
    syncSoundMenu();
    ApplyMenuVisibility();
    RestoreWindowPosition();
    setApplicationTitle(QString());
    m_settings.PreparePrintFile();
    ApplySerialSettings(m_link, m_settings);
    m_pageConnection->PortPanelRefresh();
    ResetToConnecting();
    m_screen->RefreshPending = false;
    m_tmrStart->start();
    m_tmrResize->start();
    m_detector.setTerminalModel(ModemDetector::UnknownModel);
    if (m_settings.brand() != QLatin1String("Hovra"))
        m_screen->setBrandLogo(m_settings.folder() + QLatin1Char('/') + m_settings.logo());
    m_screen->setGpsShown(m_settings.showGps());
    TelnetMenuSync();
}

frmTerm::~frmTerm()
{
    m_link.setHost(nullptr);
    m_decoder.setSink(nullptr);
}

void frmTerm::setApplicationTitle(const QString &title)
{
    m_appTitle = title;
    setWindowTitle(title);
}

void frmTerm::RestoreWindowPosition()
{
    if (isMinimized())
        return;
    move(TwipsToPixelsX(this, IntValue(m_settings.termLeft())),
         TwipsToPixelsY(this, IntValue(m_settings.termTop())));
}

void frmTerm::SaveWindowPosition()
{
    const QScreen *s = QWidget::screen();
    const int screenHeight = s ? s->geometry().height() : 0;
    if (isMinimized() || std::abs(y()) >= screenHeight)
        return;
    m_settings.setTermTop(QString::number(PixelsToTwipsY(this, y())));
    m_settings.setTermLeft(QString::number(PixelsToTwipsX(this, x())));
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
        resize(width(), m_heightBeforeGrowing);
        m_grown = false;
    }
}

void frmTerm::ResetToConnecting()
{
    m_state = TerminalState::Connecting;
    CompactWindow();
    m_screen->ClearPopUp();
    m_screen->SetFramePositions();
    m_aux->hide();
    m_link.LinkClose();
    m_decoder.screen().VtReset();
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

void frmTerm::StopAllTimers()
{
    for (QTimer *t : {m_tmrStart, m_tmrWatchdog, m_tmrRefresh, m_tmrSpawnBook, m_pageConsole->tmrRepeater()})
        t->stop();
    m_screen->popUpTimer()->stop();
    m_screen->ClearPopUp();
}

void frmTerm::UpdateModeMenu()
{
    m_mnuTerminal->setChecked(m_state == TerminalState::Session);
    m_mnuPort->setChecked(m_state == TerminalState::PortSetup);
    m_mnuAtMode->setChecked(m_state == TerminalState::AtMode);
    m_mnuTest->setChecked(m_state == TerminalState::TestInterface);
}

void frmTerm::FirstConnect()
{
    m_tmrStart->stop();
    if (!isActiveWindow() || m_state == TerminalState::Closing)
        return; // detection then starts from the Mode menu

    m_txtRx->hide();
    showScreenForDetection();
    m_link.LinkClose();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString result = m_detector.DetectModem();
    QApplication::restoreOverrideCursor();

    if (result == QLatin1String("ok")) {
        if (m_state == TerminalState::Offline || m_state == TerminalState::Closing)
            return;
        // Over LAN access an unconfirmed first start leaves the window connecting.
        startConfirmedSession(true);
    } else if (result == QLatin1String("busy")) {
        if (isVisible() && m_state != TerminalState::Offline && m_state != TerminalState::Closing)
            m_screen->ShowPopUp(QStringLiteral("Port is busy - check running applications"));
    } else if (result == QLatin1String("none")) {
        if (isVisible() && m_state != TerminalState::Offline && m_state != TerminalState::Closing) {
            m_prompter->message(this, m_appTitle, QStringLiteral("No contact - please check connections"));
            m_tmrWatchdog->start();
            m_state = TerminalState::NoContact;
        }
    } else if (result == QLatin1String("check speed")) {
        if (isVisible() && m_state != TerminalState::Offline &&
            m_prompter->question(this, m_appTitle,
                                 QStringLiteral("Bad response - try and autodetect modem?"))) {
            EnterPortSetup();
            m_state = TerminalState::NoContact;
        }
    }
}

void frmTerm::state_await_hml_intro()
{
    if (m_state == TerminalState::TestInterface) {
        m_link.LinkSend(TestCommands::TestQuit());
        m_link.LinkCancel();
        WaitSeconds(0.005);
    }
    hidePages();
    m_link.LinkClose();
    m_txtRx->hide();
    m_state = TerminalState::Connecting;
    m_link.RxClear();
    showScreenForDetection();
    UpdateModeMenu();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString result = m_detector.DetectModem();
    if (result == QLatin1String("ok")) {
        startConfirmedSession(false);
    } else if (result == QLatin1String("none")) {
        m_screen->ShowPopUp(QStringLiteral("No response.|Check connection to modem"));
        m_state = TerminalState::NoContact;
    } else if (result == QLatin1String("check speed")) {
        m_screen->ShowPopUp(QStringLiteral("Invalid response at ") + m_link.SerialSettings() +
                            QStringLiteral("|Check parameters and try again"));
    }
    QApplication::restoreOverrideCursor();
}

// The screen as detection leaves it: compact, focused, soft keys shown.
void frmTerm::showScreenForDetection()
{
    CompactWindow();
    FocusScreen();
    m_screen->navFrame()->raise();
    m_screen->keysFrame()->show();
}

// After an "ok" detection: the session starts if the unit confirms it; else
// the window goes offline with the link closed (with onlyOverSerial, only when
// the serial port is open).
void frmTerm::startConfirmedSession(bool onlyOverSerial)
{
    DataSeen = false;
    if (m_detector.StartHmlSession()) {
        EnterSession();
    } else if (!onlyOverSerial || m_link.serialOpen()) {
        m_screen->ShowPopUp(QStringLiteral("No Valid Response"));
        GoOffline();
        m_link.LinkClose();
    }
}

void frmTerm::EnterSession()
{
    m_tmrWatchdog->start();
    m_keys.RequestFullRedraw();
    if (isActiveWindow())
        m_screen->keyTarget()->setFocus();
    m_state = TerminalState::Session;
    ResumeSession = true;
    UpdateModeMenu();
    WaitSeconds(0.2);
    m_link.LinkSend(KeySender::FullRedrawSequence);
    showSessionLinkIndicator();
}

void frmTerm::showSessionLinkIndicator()
{
    if (m_link.lanAccess()) {
        const QTcpSocket &s = m_link.sock();
        m_screen->setLinkIndicator(QStringLiteral("LAN"),
                                   QStringLiteral("Local address ") + s.localAddress().toString() +
                                       QStringLiteral(" server ") + s.peerAddress().toString() +
                                       QStringLiteral(" port ") + QString::number(s.peerPort()));
    } else {
        m_screen->setLinkIndicator(QStringLiteral("COM") + QString::number(m_link.CommPort()),
                                   QStringLiteral(" access is via serial port"));
    }
}

void frmTerm::GoOffline()
{
    m_pageConnection->hide();
    m_trace->CloseTrace();
    m_decoder.screen().VtReset();
    StopAllTimers();
    m_screen->HideIndicators();
    ResumeSession = false;
    if (m_state == TerminalState::Session)
        m_link.LinkCancel();
    m_screen->HideMenu();
    m_screen->RedrawTextLines();
    m_screen->RedrawSoftKeys();
    m_aux->hide();
    CompactWindow();
    m_txtRx->hide();
    m_screen->navFrame()->show();
    m_screen->navFrame()->raise();
    DataSeen = false;
    m_state = TerminalState::Offline;
    UpdateModeMenu();
}

void frmTerm::watchdogTick()
{
    if (!DataSeen) {
        m_link.LinkClose();
        // Open the serial port again (an unplugged adapter closed it) and drop
        // what waits in it.
        m_link.ReopenSerial();
        m_screen->ShowPopUp(QStringLiteral("Trying to connect"));
        m_decoder.screen().VtReset();
        m_screen->RedrawTextLines();
        state_await_hml_intro();
    }
    DataSeen = false;
    const QString unitInfo = latin1(m_decoder.changes().unitInfoText);
    setWindowTitle(unitInfo.isEmpty() ? m_appTitle : m_appTitle + QLatin1Char(' ') + unitInfo);
}

void frmTerm::refreshTick()
{
    m_screen->RefreshPending = false;
    m_tmrRefresh->stop();
    if (m_state == TerminalState::Closing)
        return;
    m_keys.SendRefreshRequest();
    m_decoder.screen().VtMarkAllDirty();
    m_screen->RedrawTextLines();
}

void frmTerm::InboundDispatch()
{
    switch (m_state) {
    case TerminalState::TestInterface:
        m_txtRx->ConsoleAppend(latin1(m_link.RxTake()));
        break;
    case TerminalState::AtMode:
        m_pageConsole->showReceived(latin1(m_link.RxTake()));
        break;
    case TerminalState::Session:
        m_decoder.HmlFeed(m_link.RxTake());
        ApplyHmlChanges();
        break;
    default:
        break;
    }
}

void frmTerm::ApplyHmlChanges()
{
    m_decoder.takeChanges([this](HmlChange change) { applyChange(change); });
}

void frmTerm::beep(qint16 tone)
{
    if (!m_settings.soundIsBeep() || m_beeping)
        return;
    // The desktop's bell stands in for the PC beeper; its pitch cannot be set.
    Q_UNUSED(tone);
    m_beeping = true;
    QApplication::beep();
    QTimer::singleShot(100, this, [this] { m_beeping = false; });
}

void frmTerm::applyChange(HmlChange change)
{
    ScreenChanges &c = m_decoder.changes();
    TermScreen &s = *m_screen;
    switch (change) {
    case HmlChange::Tone:
        beep(c.toneValue);
        break;
    case HmlChange::DisplayUnfreeze:
        s.DisplayFrozen = false;
        break;
    case HmlChange::Signal:
        s.ShowSignal(latin1(c.signalText));
        break;
    case HmlChange::SoftKeys:
        s.RedrawSoftKeys();
        break;
    case HmlChange::Text:
        s.RedrawTextLines();
        break;
    case HmlChange::Message:
        s.ShowPopUp(latin1(c.messageText));
        break;
    case HmlChange::Choice:
        s.ReturnToDisplay();
        s.ShowChoice();
        break;
    case HmlChange::ChoiceClosed:
        s.HideChoice();
        break;
    case HmlChange::Menu:
        s.ShowMenu();
        s.SetMenuIconSpacing();
        break;
    case HmlChange::Table:
        s.ReturnToDisplay();
        break;
    case HmlChange::PrintStarted:
        emit printStarted();
        break;
    case HmlChange::PrintLine: {
        const QByteArray text = c.printLineText;
        c.printLineText.clear();
        emit printLine(text);
        break;
    }
    case HmlChange::PrintFinished:
        emit printFinished(c.printJobText);
        break;
    case HmlChange::NoMail:
        s.setMailShown(false);
        break;
    case HmlChange::NewMail:
    case HmlChange::Mail:
        s.setMailShown(true);
        break;
    case HmlChange::Time:
        s.showTime(latin1(c.timeText), latin1(c.zoneText), c.longDateText());
        DataSeen = true;
        break;
    case HmlChange::SimIn:
        s.setSimShown(true);
        break;
    case HmlChange::SimOut:
        s.setSimShown(false);
        break;
    case HmlChange::Heading:
        s.setHeading(latin1(c.headingText));
        break;
    case HmlChange::Position:
        s.setPosition(latin1(c.positionText));
        break;
    case HmlChange::UnitInfo:
        setWindowTitle(m_appTitle + QLatin1Char(' ') + latin1(c.unitInfoText));
        break;
    case HmlChange::DspInfo:
        m_dsp.DspSend(c.dspInfoText);
        break;
    case HmlChange::Screen:
        s.ReturnToDisplay();
        break;
    case HmlChange::Temp:
        s.ShowTemperature(c.tempText);
        break;
    case HmlChange::PsuTemp:
        s.ShowPsuTemperature(c.psuTempText);
        break;
    case HmlChange::UserInfo:
        m_mnuUpgrade->setEnabled(!Like(c.userInfoText.toUpper(), QByteArray("*USER*")));
        break;
    case HmlChange::SpotInfo:
        s.setSpotInfo(latin1(c.spotInfoText));
        break;
    case HmlChange::Expired:
        setWindowTitle(m_appTitle + QStringLiteral(" (Modem version expired)"));
        break;
    case HmlChange::Shutdown:
        GoOffline();
        m_link.LinkClose();
        break;
    case HmlChange::BookMode:
        m_tmrSpawnBook->start();
        break;
    }
}

bool frmTerm::traceActive() const
{
    return m_trace->traceActive();
}
void frmTerm::traceText(const QByteArray &text)
{
    m_trace->traceText(text);
}
void frmTerm::channelTraceText(int channel, const QByteArray &text)
{
    m_trace->channelTraceText(channel, text);
}

void frmTerm::compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip)
{
    m_screen->setCompression(latin1(caption), visible, latin1(tooltip));
}

void frmTerm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        StopAllTimers();
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        SaveWindowPosition();
    QMainWindow::changeEvent(event);
}

bool frmTerm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this && w->isActiveWindow() && w == QApplication::focusWidget()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (event->type() == QEvent::ShortcutOverride) {
                // A soft key's Alt accelerator is the window's to handle, not
                // the button's own shortcut.
                if (softKeyForAlt(key->key(), key->modifiers()) > 0)
                    event->accept();
                return false;
            }
            if (WindowKeyDown(key->key(), key->modifiers()))
                return true;
            if (listKeyPress(watched, key->key()))
                return true;
        }
    }
    if (watched == m_screen && event->type() == QEvent::Resize && !isMinimized() && m_rez.HasRegistered()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_rez.AdjustControls(m_screen, m_screen->height(), m_screen->width());
        QApplication::restoreOverrideCursor();
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmTerm::closeEvent(QCloseEvent *event)
{
    m_state = TerminalState::Closing;
    m_link.LinkCancel();
    WaitSeconds(0.2);
    m_link.LinkCancel();
    SaveWindowPosition();
    WaitSeconds(0.2);

    StopAllTimers();
    m_link.LinkClose();
    WaitSeconds(0.2);
    m_state = TerminalState::Closing;
    m_trace->closeAll();
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w != this && w->isVisible())
            w->close();
    }
    event->accept();
}

} // namespace orvel
