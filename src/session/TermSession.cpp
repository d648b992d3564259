#include "session/TermSession.h"

#include "base/TextUtil.h"
#include "link/SerialPorts.h"
#include "settings/Settings.h"
#include "testif/TestCommands.h"

#include <QFileInfo>

namespace orvel {

namespace {

void setUpTimer(QTimer &timer, int ms, bool singleShot)
{
    timer.setInterval(ms);
    timer.setSingleShot(singleShot);
}

} // namespace

LinkLoan::LinkLoan(TermSession &session, quint64 id) : m_session(session), m_id(id) {}

LinkLoan::~LinkLoan()
{
    emit m_session.loanGone(m_id);
    m_session.giveBack(m_id);
}

LinkChannel &LinkLoan::link() const
{
    return m_session.link();
}

void LinkLoan::holdJob(JobControl *control)
{
    if (m_session.loanActive(m_id))
        m_session.m_loanJob = control;
}

bool LinkLoan::active() const
{
    return m_session.loanActive(m_id);
}

TermSession::TermSession(Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_front(&m_defaultFront), m_link(settings),
      m_detector(m_link, settings),
      m_keys({[this] {
                  // A key for a closed link opens it; the key itself is not
                  // held back for that. Never while the session or a
                  // borrower is busy with the link.
                  if (!m_transition && !linkLent() && !m_link.linkIsOpen())
                      m_link.LinkOpen();
              },
              [this](const QByteArray &b) { m_link.LinkSend(b); }, [this] { m_link.RxDiscard(); },
              [this] {
                  m_refreshPending = true;
                  m_tmrRefresh.start();
              }},
             m_decoder.screen(), m_decoder.model())
{
    m_link.setHost(this);
    m_decoder.setSink(&m_outlet);

    setUpTimer(m_tmrStart, StartDelayMs, true);
    setUpTimer(m_tmrWatchdog, WatchdogMs, false);
    setUpTimer(m_tmrRefresh, RefreshMs, false);
    setUpTimer(m_tmrSpawnBook, PhoneBookDelayMs, true);
    connect(&m_tmrStart, &QTimer::timeout, this, [this] { FirstConnect(); });
    connect(&m_tmrWatchdog, &QTimer::timeout, this, &TermSession::watchdogTick);
    connect(&m_tmrRefresh, &QTimer::timeout, this, &TermSession::refreshTick);
    connect(&m_tmrSpawnBook, &QTimer::timeout, this, &TermSession::phoneBookRequested);
    setUpTimer(m_tmrReopen, ReopenMs, false);
    connect(&m_tmrReopen, &QTimer::timeout, this, &TermSession::reopenTick);
    connect(&m_link, &LinkChannel::serialLost, this, &TermSession::onSerialLost);

    connect(&m_detector, &ModemDetector::applicationTitleChanged, this, &TermSession::setApplicationTitle);
    connect(&m_detector, &ModemDetector::linkIndicatorBlanked, this,
            [this] { emit linkIndicatorChanged(QString(), QString()); });
    connect(&m_detector, &ModemDetector::upgradeEntryChanged, this, &TermSession::upgradeEntryChanged);
}

TermSession::~TermSession()
{
    m_decoder.setSink(nullptr);
    m_link.setHost(nullptr);
}

// The turn of one transition, given back however the coroutine leaves.
class TransitionTurn
{
public:
    explicit TransitionTurn(TermSession &session) : m_session(session) {}
    ~TransitionTurn() { m_session.endTurn(); }
    TransitionTurn(const TransitionTurn &) = delete;
    TransitionTurn &operator=(const TransitionTurn &) = delete;

private:
    TermSession &m_session;
};

QCoro::Task<bool> TermSession::takeTurn(bool evenWhenClosing)
{
    ++m_waitingTurns;
    bool mayRun = true;
    for (;;) {
        if (m_state == TerminalState::Closing && !evenWhenClosing) {
            mayRun = false;
            break;
        }
        if (m_transition) {
            detail::Wake ended;
            connect(this, &TermSession::transitionEnded, &ended, &detail::Wake::woken);
            co_await ended.next();
            continue;
        }
        if (m_loanId != 0 && m_loanJob) {
            // The borrower's job leaves the dialogue its own way; the link is
            // taken back first, so that its loan resumes nothing when it ends.
            const quint64 id = m_loanId;
            JobControl *job = m_loanJob.data();
            bool loanGoneNow = false;
            detail::Wake gone;
            connect(this, &TermSession::loanGone, &gone, [&loanGoneNow, &gone, id](quint64 goneId) {
                if (goneId != id)
                    return;
                loanGoneNow = true;
                emit gone.woken();
            });
            TakeBackLink();
            job->cancel();
            while (!loanGoneNow)
                co_await gone.next();
            continue;
        }
        break;
    }
    --m_waitingTurns;
    if (mayRun)
        m_transition = true;
    co_return mayRun;
}

void TermSession::endTurn()
{
    m_transition = false;
    emit transitionEnded();
}

void TermSession::setState(TerminalState state)
{
    // A transition of the session's own takes the link back from a borrower.
    TakeBackLink();
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void TermSession::setBusy(bool busy)
{
    m_busy += busy ? 1 : -1;
    if ((busy && m_busy == 1) || (!busy && m_busy == 0))
        emit busyChanged(busy);
}

void TermSession::setApplicationTitle(const QString &title)
{
    m_appTitle = title;
    emit applicationTitleChanged(title);
}

QString TermSession::caption() const
{
    const QString unitInfo = QString::fromLatin1(m_decoder.changes().unitInfoText);
    return unitInfo.isEmpty() ? m_appTitle : m_appTitle + QLatin1Char(' ') + unitInfo;
}

QCoro::Task<void> TermSession::Start()
{
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    TransitionTurn turn(*this);
    m_link.RxClear();
    setApplicationTitle(QString());
    m_settings.PreparePrintFile();
    ApplySerialSettings(m_link, m_settings);
    setState(TerminalState::Connecting);
    co_await m_link.LinkClose();
    m_decoder.screen().VtReset();
    m_tmrStart.start();
    m_detector.setTerminalModel(ModemDetector::UnknownModel);
}

QCoro::Task<void> TermSession::Close()
{
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    TransitionTurn turn(*this);
    setState(TerminalState::Closing);
    co_await m_link.LinkCancel();
    co_await Pause(0.2);
    co_await m_link.LinkCancel();
    co_await Pause(0.2);
    co_await m_link.LeaveFrontEnd();

    StopAllTimers();
    co_await m_link.LinkClose();
    co_await Pause(0.2);
    // A loan that a borrower kept without a job is over too.
    TakeBackLink();
}

void TermSession::StopAllTimers()
{
    for (QTimer *t : {&m_tmrStart, &m_tmrWatchdog, &m_tmrRefresh, &m_tmrSpawnBook, &m_tmrReopen})
        t->stop();
    emit timersStopped();
}

QCoro::Task<void> TermSession::FirstConnect()
{
    m_tmrStart.stop();
    if (!m_front->frontActive() || m_state == TerminalState::Closing)
        co_return; // detection then starts from the Mode menu
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    bool portSetup = false;
    {
        TransitionTurn turn(*this);
        // A transition that came first (a restart from the Mode menu,
        // "Offline", a borrower) has already decided what the session does.
        if (m_state == TerminalState::Connecting)
            portSetup = co_await firstConnectAnswer();
    }
    if (!portSetup)
        co_return;
    // Outside the turn: the connection settings borrow the link, a
    // transition of its own that the front end starts here.
    emit portSetupRequested();
    // Once they have it, the session counts as without contact, the line
    // parameters being wrong; that takes the link back, as after any
    // detection that found no unit.
    const bool afterLoan = co_await takeTurn();
    if (!afterLoan)
        co_return;
    TransitionTurn turn(*this);
    // Connecting: nobody borrowed the link for the settings. Any other state
    // came of something else meanwhile (the operator left the settings
    // again, "Offline"), which has decided what the session does.
    if (m_state == TerminalState::PortSetup || m_state == TerminalState::Connecting)
        setState(TerminalState::NoContact);
}

QCoro::Task<bool> TermSession::firstConnectAnswer()
{
    emit preparingDetection();
    co_await m_link.LinkClose();
    setBusy(true);
    m_lastDetection = co_await m_detector.DetectModem();
    setBusy(false);
    const QString &result = m_lastDetection;

    if (result == QLatin1String("ok")) {
        if (m_state == TerminalState::Offline || m_state == TerminalState::Closing)
            co_return false;
        // Over LAN access an unconfirmed first start leaves the window connecting.
        co_await startConfirmedSession(true);
    } else if (result == QLatin1String("busy")) {
        if (m_front->frontVisible() && m_state != TerminalState::Offline && m_state != TerminalState::Closing)
            portRefused();
    } else if (result == QLatin1String("none")) {
        if (m_front->frontVisible() && m_state != TerminalState::Offline &&
            m_state != TerminalState::Closing) {
            const bool refused = !m_link.login().refusal().isEmpty();
            // A unit left to another program was the operator's own choice,
            // not a lost contact; a refused login is the front end's word,
            // and the operator reads it.
            if (refused)
                emit popUp(refusedLoginText());
            else if (!m_link.login().unitInUse())
                m_front->tell(QStringLiteral("No contact - please check connections"));
            // The watchdog would log in again and again, each time asking
            // for the password the operator just declined.
            if (!refused)
                m_tmrWatchdog.start();
            setState(TerminalState::NoContact);
        }
    } else if (result == QLatin1String("check speed")) {
        if (!m_front->frontVisible() || m_state == TerminalState::Offline)
            co_return false;
        const bool autodetect =
            co_await m_front->ask(QStringLiteral("Bad response - try and autodetect modem?"));
        co_return autodetect;
    }
    co_return false;
}

QString TermSession::refusedLoginText() const
{
    return QStringLiteral("Login refused: \"%1\"|Mode > Terminal MMI logs in again")
        .arg(QuotedFromPeer(m_link.login().refusal()));
}

QString TermSession::busyText() const
{
    const QString text = m_link.openFailure().popUpText();
    return text.isEmpty() ? QStringLiteral("Port is busy - check running applications") : text;
}

QCoro::Task<void> TermSession::state_await_hml_intro()
{
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    TransitionTurn turn(*this);
    co_await awaitHmlIntro();
}

QCoro::Task<void> TermSession::awaitHmlIntro()
{
    if (m_state == TerminalState::TestInterface) {
        m_link.LinkSend(TestCommands::TestQuit());
        co_await m_link.LinkCancel();
        co_await Pause(0.005);
    }
    emit preparingDetection();
    co_await m_link.LinkClose();
    setState(TerminalState::Connecting);
    m_link.RxClear();

    setBusy(true);
    m_lastDetection = co_await m_detector.DetectModem();
    const QString &result = m_lastDetection;
    if (result == QLatin1String("ok")) {
        co_await startConfirmedSession(false);
    } else if (result == QLatin1String("none")) {
        if (!m_link.login().refusal().isEmpty()) {
            emit popUp(refusedLoginText());
            m_tmrWatchdog.stop(); // as at the first connect
        } else {
            emit popUp(m_link.login().unitInUse()
                           ? QStringLiteral("Unit in use by another program.|It was left to that program.")
                           : QStringLiteral("No response.|Check connection to modem"));
        }
        setState(TerminalState::NoContact);
    } else if (result == QLatin1String("check speed")) {
        emit popUp(QStringLiteral("Invalid response at ") + m_link.SerialSettings() +
                   QStringLiteral("|Check parameters and try again"));
    } else if (result == QLatin1String("busy")) {
        // Nothing else tells the operator why a restart found no port.
        portRefused();
    }
    setBusy(false);
}

// After an "ok" detection: the session starts if the unit confirms it; else
// offline with the link closed (with onlyOverSerial, only when the serial
// port is open: over LAN access the first connect stays connecting).
QCoro::Task<void> TermSession::startConfirmedSession(bool onlyOverSerial)
{
    m_dataSeen = false;
    const bool started = co_await m_detector.StartHmlSession();
    if (started) {
        co_await enterSession();
    } else if (!onlyOverSerial || m_link.serialOpen()) {
        emit popUp(QStringLiteral("No Valid Response"));
        co_await goOffline();
        co_await m_link.LinkClose();
    }
}

QString TermSession::unitPlace() const
{
    if (m_link.lanAccess())
        return m_settings.lanAddress();
    const QString device = m_link.serialDevice();
    return device.isEmpty() ? QStringLiteral("port %1").arg(m_link.CommPort()) : device;
}

void TermSession::loseContact()
{
    if (!m_contactLostAt.isValid())
        m_contactLostAt = QTime::currentTime();
    emit contactLost(m_contactLostAt,
                     QStringLiteral("No contact with the modem unit|on %1, retrying").arg(unitPlace()));
}

void TermSession::portRefused()
{
    const QString text = busyText();
    emit popUp(text);
    // A command-line mode reports it and ends; a window keeps the reason
    // shown and tries the port again as it does a lost one, so that the
    // session comes up as soon as the port is free.
    if (!m_front->frontVisible() || !seeksContact())
        return;
    if (!m_contactLostAt.isValid())
        m_contactLostAt = QTime::currentTime();
    m_refusedText = text;
    emit contactLost(m_contactLostAt, text);
    m_tmrReopen.start();
}

bool TermSession::seeksContact() const
{
    return m_state == TerminalState::Session || m_state == TerminalState::Connecting ||
           m_state == TerminalState::NoContact;
}

void TermSession::onSerialLost()
{
    // A borrower or a panel mode has the link: they see it themselves.
    if (!seeksContact())
        return;
    loseContact();
    // Noticed at once and tried again soon: the watchdog alone would take up
    // to two of its periods.
    m_tmrReopen.start();
}

void TermSession::reopenTick()
{
    if (!seeksContact()) {
        m_tmrReopen.stop();
        return;
    }
    // A transition or a borrower has the link: try on the next tick.
    if (m_transition || linkLent())
        return;
    m_link.ReopenSerial();
    if (!m_link.serialOpen()) {
        // Why the port stays shut may change meanwhile (the holder ended,
        // leaving its lock file behind): the operator sees the reason of now.
        if (!m_refusedText.isEmpty()) {
            if (const QString now = busyText(); now != m_refusedText) {
                m_refusedText = now;
                emit contactLost(m_contactLostAt, m_refusedText);
            }
        }
        return;
    }
    m_tmrReopen.stop();
    state_await_hml_intro();
}

QCoro::Task<void> TermSession::EnterSession()
{
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    TransitionTurn turn(*this);
    co_await enterSession();
}

QCoro::Task<void> TermSession::enterSession()
{
    m_tmrWatchdog.start();
    m_keys.RequestFullRedraw();
    setState(TerminalState::Session);
    m_resumeSession = true;
    m_tmrReopen.stop();
    m_refusedText.clear();
    if (m_contactLostAt.isValid()) {
        m_contactLostAt = QTime();
        emit contactRestored();
    }
    emit sessionEntered();
    co_await Pause(0.2);
    m_link.LinkSend(KeySender::FullRedrawSequence);
    const auto [caption, tooltip] = linkIndicator();
    emit linkIndicatorChanged(caption, tooltip);
}

QPair<QString, QString> TermSession::linkIndicator() const
{
    if (m_link.lanAccess()) {
        const LinkChannel::SocketEnds s = m_link.socketEnds();
        return {QStringLiteral("LAN"), QStringLiteral("Local address ") + s.localAddress +
                                           QStringLiteral(" server ") + s.peerAddress +
                                           QStringLiteral(" port ") + QString::number(s.peerPort)};
    }
    // A device named in the settings is shown by its name: there is no port
    // number to speak of.
    const QString device = m_settings.portDevice().trimmed();
    if (!device.isEmpty())
        return {QFileInfo(device).fileName(), device + QStringLiteral(" access is via serial port")};
    return {QStringLiteral("COM") + QString::number(m_link.CommPort()),
            QStringLiteral(" access is via serial port")};
}

QCoro::Task<void> TermSession::GoOffline()
{
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    TransitionTurn turn(*this);
    co_await goOffline();
}

QCoro::Task<void> TermSession::goOffline()
{
    m_decoder.screen().VtReset();
    StopAllTimers();
    m_resumeSession = false;
    if (m_state == TerminalState::Session)
        co_await m_link.LinkCancel();
    emit wentOffline();
    handOutRows();
    m_dataSeen = false;
    setState(TerminalState::Offline);
}

QCoro::Task<void> TermSession::OfflineAndClose()
{
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    TransitionTurn turn(*this);
    co_await m_link.LinkClose();
    co_await goOffline();
}

void TermSession::watchdogTick()
{
    // Its turn passes while a transition or a borrower works on the link;
    // what it saw counts at the next tick.
    if (m_transition || linkLent())
        return;
    if (!m_dataSeen)
        restartAfterSilence();
    m_dataSeen = false;
    emit captionChanged(caption());
}

QCoro::Task<void> TermSession::restartAfterSilence()
{
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    TransitionTurn turn(*this);
    loseContact();
    co_await m_link.LinkClose();
    // Open the serial port again (an unplugged adapter closed it) and drop
    // what waits in it; over LAN access too, as the unit may be on either.
    m_link.ReopenSerial();
    m_decoder.screen().VtReset();
    handOutRows();
    co_await awaitHmlIntro();
}

QCoro::Task<void> TermSession::shutDownByUnit()
{
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    TransitionTurn turn(*this);
    co_await goOffline();
    co_await m_link.LinkClose();
}

void TermSession::refreshTick()
{
    m_tmrRefresh.stop();
    m_refreshPending = false;
    if (m_state == TerminalState::Closing)
        return;
    m_keys.SendRefreshRequest();
    m_decoder.screen().VtMarkAllDirty();
    handOutRows();
}

void TermSession::InboundDispatch()
{
    switch (m_state) {
    case TerminalState::TestInterface:
    case TerminalState::AtMode:
        emit consoleText(m_link.RxTake());
        break;
    case TerminalState::Session:
        m_decoder.HmlFeed(m_link.RxTake());
        ApplyHmlChanges();
        break;
    default:
        break;
    }
}

void TermSession::ApplyHmlChanges()
{
    m_decoder.takeChanges([this](HmlChange change) { applyChange(change); });
}

// The changes that concern the session are handled here; every change then
// goes to the view, in the decoder's fixed order, for drawing.
void TermSession::applyChange(HmlChange change)
{
    const ScreenChanges &c = m_decoder.changes();
    switch (change) {
    case HmlChange::PrintStarted:
        emit printStarted();
        return;
    case HmlChange::PrintLine:
        emit printLine(m_decoder.TakePrintLine());
        return;
    case HmlChange::PrintFinished:
        emit printFinished(c.printJobText);
        return;
    case HmlChange::Time:
        m_dataSeen = true;
        break;
    case HmlChange::UnitInfo:
        emit captionChanged(m_appTitle + QLatin1Char(' ') + QString::fromLatin1(c.unitInfoText));
        return;
    case HmlChange::DspInfo:
        m_dsp.DspSend(c.dspInfoText);
        return;
    case HmlChange::UserInfo:
        // The detector keeps what detection found; the user's rights only
        // change what the menu offers now.
        emit upgradeEntryChanged(m_detector.upgradeVisible(),
                                 !Like(c.userInfoText.toUpper(), QByteArray("*USER*")));
        return;
    case HmlChange::Expired:
        emit captionChanged(m_appTitle + QStringLiteral(" (Modem version expired)"));
        return;
    case HmlChange::Shutdown:
        // Runs on from the event loop once the session has its turn.
        shutDownByUnit();
        return;
    case HmlChange::BookMode:
        m_tmrSpawnBook.start();
        return;
    case HmlChange::DisplayUnfreeze:
        m_displayFrozen = false;
        break;
    case HmlChange::Text:
        handOutRows();
        break;
    default:
        break;
    }
    emit screenChange(change, c);
}

void TermSession::handOutRows()
{
    if (m_refreshPending || m_displayFrozen)
        return;
    VtScreen &vt = m_decoder.screen();
    QList<DisplayRow> rows;
    // Display lines 0..6 are rows 2..8 of the character screen.
    for (int line = 0; line <= 6; ++line) {
        const int row = line + 2;
        if (vt.isShown(row))
            continue;
        DisplayRow shown;
        shown.line = line;
        shown.text = vt.VtTakeRow(row);
        shown.highlights = vt.VtReverseSpans(row);
        rows.append(std::move(shown));
    }
    if (!rows.isEmpty())
        emit displayRows(rows);
}

void TermSession::showWholeScreen()
{
    m_decoder.screen().VtMarkAllDirty();
    handOutRows();
}

void TermSession::menuDrawn()
{
    m_decoder.model().clearSoftKeyLabels();
}

QCoro::Task<void> TermSession::SwitchMub()
{
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    TransitionTurn turn(*this);
    const TerminalState before = m_state;
    m_decoder.ClearUnitInfo();
    co_await m_link.LinkCancel();
    co_await Pause(0.1);
    m_link.LinkSend(LinkChannel::TransparentModeCommand);
    co_await Pause(0.1);
    co_await goOffline();
    co_await m_link.LinkClose();
    // The front end has left the unit. Over the serial port the line stays,
    // so without this the next open would trust the old login and never
    // select the new unit.
    m_link.login().TelnetReset();
    emit captionChanged(m_appTitle + QLatin1Char(' '));
    if (before == TerminalState::Session)
        co_await awaitHmlIntro();
}

QCoro::Task<std::unique_ptr<LinkLoan>> TermSession::borrowLink(TerminalState state, LoanEnd end)
{
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return std::unique_ptr<LinkLoan>();
    TransitionTurn turn(*this);
    const TerminalState before = m_state;
    co_await leaveFor(state);
    // The watchdog is stopped in every borrowed state; activity seen before
    // the loan must not count for the session that follows it.
    m_dataSeen = false;
    setState(state);
    m_loanId = ++m_lastLoan;
    m_loanEnd = end;
    m_stateBeforeLoan = before;
    co_return std::unique_ptr<LinkLoan>(new LinkLoan(*this, m_loanId));
}

QCoro::Task<void> TermSession::leaveFor(TerminalState borrowed)
{
    // Every change of mode stops every timer, the watchdog first of all.
    StopAllTimers();
    switch (borrowed) {
    case TerminalState::PortSetup:
        if (m_state == TerminalState::Session)
            co_await m_link.LinkCancel();
        co_await m_link.LinkClose();
        m_decoder.ResetMailLabel();
        m_decoder.screen().VtReset();
        handOutRows();
        break;
    case TerminalState::AtMode:
    case TerminalState::TestInterface:
        if (m_state == TerminalState::Session) {
            co_await m_link.LinkCancel();
            m_decoder.screen().VtReset();
            handOutRows();
            co_await m_link.LinkCancel();
        }
        break;
    case TerminalState::DeviceManager:
        // The unit's caption belongs to the screen the Device Manager replaces.
        setApplicationTitle(QString());
        co_await goOffline();
        // The unit gets the cancel key once more before the Device Manager
        // talks to it; offline again leaves the screen as the first did.
        co_await m_link.LinkCancel();
        co_await goOffline();
        break;
    default:
        co_await goOffline();
        break;
    }
}

void TermSession::TakeBackLink()
{
    if (m_loanId == 0)
        return;
    m_loanId = 0;
    m_loanJob = nullptr;
    emit loanEnded();
}

void TermSession::giveBack(quint64 id)
{
    if (!loanActive(id))
        return;
    m_loanId = 0;
    m_loanJob = nullptr;
    emit loanEnded();
    // Runs on from the event loop, as the session's own transition.
    resumeAfterLoan(m_loanEnd, m_stateBeforeLoan);
}

QCoro::Task<void> TermSession::resumeAfterLoan(LoanEnd end, TerminalState before)
{
    const bool restart = end == LoanEnd::Restart || (end == LoanEnd::ResumeOrOffline && m_resumeSession) ||
                         (end == LoanEnd::RestartIfSessionBefore && before == TerminalState::Session);
    const bool offline = end == LoanEnd::ResumeOrOffline && !m_resumeSession;
    // The turn is taken as the loan ends, before the drain: what is asked for
    // after the loan's end (a mode, "Offline") comes after this resume, and
    // whoever waits for the session's transitions waits for the drain too.
    const bool turnTaken = co_await takeTurn();
    if (!turnTaken)
        co_return;
    TransitionTurn turn(*this);
    // What the borrower sent last (an interface's "quit") leaves the port
    // before anything may clear or close it.
    co_await m_link.LinkDrainSerial();
    if (!restart && !offline)
        co_return;
    // Another borrower or transition came first: the link is not this loan's to resume.
    if (linkLent())
        co_return;
    if (restart) {
        co_await awaitHmlIntro();
    } else {
        co_await goOffline();
        co_await m_link.LinkClose();
    }
}

} // namespace orvel
