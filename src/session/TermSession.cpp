#include "session/TermSession.h"

#include "base/TextUtil.h"
#include "link/SerialPorts.h"
#include "link/Wait.h"
#include "settings/Settings.h"
#include "testif/TestCommands.h"

#include <QCoreApplication>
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
      m_keys({[this] { m_link.LinkOpen(); }, [this](const QByteArray &b) { m_link.LinkSend(b); },
              [this] { m_link.RxDiscard(); },
              [this] {
                  emit refreshStarted();
                  m_tmrRefresh.start();
              }},
             m_decoder.screen(), m_decoder.model())
{
    m_link.setHost(this);

    setUpTimer(m_tmrStart, StartDelayMs, true);
    setUpTimer(m_tmrWatchdog, WatchdogMs, false);
    setUpTimer(m_tmrRefresh, RefreshMs, false);
    setUpTimer(m_tmrSpawnBook, PhoneBookDelayMs, true);
    connect(&m_tmrStart, &QTimer::timeout, this, &TermSession::FirstConnect);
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
    m_link.setHost(nullptr);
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

void TermSession::Start()
{
    m_link.RxClear();
    setApplicationTitle(QString());
    m_settings.PreparePrintFile();
    ApplySerialSettings(m_link, m_settings);
    setState(TerminalState::Connecting);
    m_link.LinkClose();
    m_decoder.screen().VtReset();
    m_tmrStart.start();
    m_detector.setTerminalModel(ModemDetector::UnknownModel);
}

void TermSession::Close()
{
    setState(TerminalState::Closing);
    m_link.LinkCancel();
    WaitSeconds(0.2);
    m_link.LinkCancel();
    WaitSeconds(0.2);
    m_link.LeaveFrontEnd();

    StopAllTimers();
    m_link.LinkClose();
    WaitSeconds(0.2);
    // Again: a menu command run during the waits may have restarted something.
    setState(TerminalState::Closing);
}

void TermSession::StopAllTimers()
{
    for (QTimer *t : {&m_tmrStart, &m_tmrWatchdog, &m_tmrRefresh, &m_tmrSpawnBook, &m_tmrReopen})
        t->stop();
    emit timersStopped();
}

void TermSession::FirstConnect()
{
    m_tmrStart.stop();
    if (!m_front->frontActive() || m_state == TerminalState::Closing)
        return; // detection then starts from the Mode menu

    emit preparingDetection();
    m_link.LinkClose();
    setBusy(true);
    m_lastDetection = m_detector.DetectModem();
    setBusy(false);
    const QString &result = m_lastDetection;

    if (result == QLatin1String("ok")) {
        if (m_state == TerminalState::Offline || m_state == TerminalState::Closing)
            return;
        // Over LAN access an unconfirmed first start leaves the window connecting.
        startConfirmedSession(true);
    } else if (result == QLatin1String("busy")) {
        if (m_front->frontVisible() && m_state != TerminalState::Offline && m_state != TerminalState::Closing)
            emit popUp(busyText());
    } else if (result == QLatin1String("none")) {
        if (m_front->frontVisible() && m_state != TerminalState::Offline &&
            m_state != TerminalState::Closing) {
            // A unit left to another program was the operator's own choice,
            // not a lost contact.
            if (!m_link.login().unitInUse())
                m_front->tell(QStringLiteral("No contact - please check connections"));
            m_tmrWatchdog.start();
            setState(TerminalState::NoContact);
        }
    } else if (result == QLatin1String("check speed")) {
        if (m_front->frontVisible() && m_state != TerminalState::Offline &&
            m_front->ask(QStringLiteral("Bad response - try and autodetect modem?"))) {
            emit portSetupRequested();
            setState(TerminalState::NoContact);
        }
    }
}

QString TermSession::busyText() const
{
    const QString text = m_link.openFailure().popUpText();
    return text.isEmpty() ? QStringLiteral("Port is busy - check running applications") : text;
}

void TermSession::state_await_hml_intro()
{
    if (m_state == TerminalState::TestInterface) {
        m_link.LinkSend(TestCommands::TestQuit());
        m_link.LinkCancel();
        WaitSeconds(0.005);
    }
    emit preparingDetection();
    m_link.LinkClose();
    setState(TerminalState::Connecting);
    m_link.RxClear();

    setBusy(true);
    m_lastDetection = m_detector.DetectModem();
    const QString &result = m_lastDetection;
    if (result == QLatin1String("ok")) {
        startConfirmedSession(false);
    } else if (result == QLatin1String("none")) {
        emit popUp(m_link.login().unitInUse()
                       ? QStringLiteral("Unit in use by another program.|It was left to that program.")
                       : QStringLiteral("No response.|Check connection to modem"));
        setState(TerminalState::NoContact);
    } else if (result == QLatin1String("check speed")) {
        emit popUp(QStringLiteral("Invalid response at ") + m_link.SerialSettings() +
                   QStringLiteral("|Check parameters and try again"));
    } else if (result == QLatin1String("busy")) {
        // Nothing else tells the operator why a restart found no port.
        emit popUp(busyText());
    }
    setBusy(false);
}

// After an "ok" detection: the session starts if the unit confirms it; else
// offline with the link closed (with onlyOverSerial, only when the serial
// port is open: over LAN access the first connect stays connecting).
void TermSession::startConfirmedSession(bool onlyOverSerial)
{
    m_dataSeen = false;
    if (m_detector.StartHmlSession()) {
        EnterSession();
    } else if (!onlyOverSerial || m_link.serialOpen()) {
        emit popUp(QStringLiteral("No Valid Response"));
        GoOffline();
        m_link.LinkClose();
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
    // A transition is waiting for the unit: try on the next tick.
    if (m_busy > 0)
        return;
    m_link.ReopenSerial();
    if (!m_link.serialOpen())
        return;
    m_tmrReopen.stop();
    state_await_hml_intro();
}

void TermSession::EnterSession()
{
    m_tmrWatchdog.start();
    m_keys.RequestFullRedraw();
    setState(TerminalState::Session);
    m_resumeSession = true;
    m_tmrReopen.stop();
    if (m_contactLostAt.isValid()) {
        m_contactLostAt = QTime();
        emit contactRestored();
    }
    emit sessionEntered();
    WaitSeconds(0.2);
    m_link.LinkSend(KeySender::FullRedrawSequence);
    const auto [caption, tooltip] = linkIndicator();
    emit linkIndicatorChanged(caption, tooltip);
}

QPair<QString, QString> TermSession::linkIndicator() const
{
    if (m_link.lanAccess()) {
        const QTcpSocket &s = m_link.sock();
        return {QStringLiteral("LAN"), QStringLiteral("Local address ") + s.localAddress().toString() +
                                           QStringLiteral(" server ") + s.peerAddress().toString() +
                                           QStringLiteral(" port ") + QString::number(s.peerPort())};
    }
    // A device named in the settings is shown by its name: there is no port
    // number to speak of.
    const QString device = m_settings.portDevice().trimmed();
    if (!device.isEmpty())
        return {QFileInfo(device).fileName(), device + QStringLiteral(" access is via serial port")};
    return {QStringLiteral("COM") + QString::number(m_link.CommPort()),
            QStringLiteral(" access is via serial port")};
}

void TermSession::GoOffline()
{
    m_decoder.screen().VtReset();
    StopAllTimers();
    m_resumeSession = false;
    if (m_state == TerminalState::Session)
        m_link.LinkCancel();
    emit wentOffline();
    m_dataSeen = false;
    setState(TerminalState::Offline);
}

void TermSession::OfflineAndClose()
{
    m_link.LinkClose();
    GoOffline();
}

void TermSession::watchdogTick()
{
    if (!m_dataSeen) {
        loseContact();
        m_link.LinkClose();
        // Open the serial port again (an unplugged adapter closed it) and drop
        // what waits in it; over LAN access too, as the unit may be on either.
        m_link.ReopenSerial();
        m_decoder.screen().VtReset();
        emit textLinesChanged();
        state_await_hml_intro();
    }
    m_dataSeen = false;
    emit captionChanged(caption());
}

void TermSession::refreshTick()
{
    m_tmrRefresh.stop();
    emit refreshEnded();
    if (m_state == TerminalState::Closing)
        return;
    m_keys.SendRefreshRequest();
    m_decoder.screen().VtMarkAllDirty();
    emit textLinesChanged();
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
        GoOffline();
        m_link.LinkClose();
        return;
    case HmlChange::BookMode:
        m_tmrSpawnBook.start();
        return;
    default:
        break;
    }
    emit screenChange(change);
}

void TermSession::SwitchMub()
{
    const TerminalState before = m_state;
    m_decoder.ClearUnitInfo();
    m_link.LinkCancel();
    WaitSeconds(0.1);
    m_link.LinkSend(LinkChannel::TransparentModeCommand);
    WaitSeconds(0.1);
    GoOffline();
    m_link.LinkClose();
    // The front end has left the unit. Over the serial port the line stays,
    // so without this the next open would trust the old login and never
    // select the new unit.
    m_link.login().TelnetReset();
    emit captionChanged(m_appTitle + QLatin1Char(' '));
    if (before == TerminalState::Session)
        state_await_hml_intro();
}

std::unique_ptr<LinkLoan> TermSession::LendLink(TerminalState state, LoanEnd end)
{
    const TerminalState before = m_state;
    leaveFor(state);
    // The watchdog is stopped in every borrowed state; activity seen before
    // the loan must not count for the session that follows it.
    m_dataSeen = false;
    setState(state);
    m_loanId = ++m_lastLoan;
    m_loanEnd = end;
    m_stateBeforeLoan = before;
    return std::unique_ptr<LinkLoan>(new LinkLoan(*this, m_loanId));
}

void TermSession::leaveFor(TerminalState borrowed)
{
    // Every change of mode stops every timer, the watchdog first of all.
    StopAllTimers();
    switch (borrowed) {
    case TerminalState::PortSetup:
        if (m_state == TerminalState::Session) {
            m_link.LinkCancel();
            QCoreApplication::processEvents();
        }
        m_link.LinkClose();
        m_decoder.ResetMailLabel();
        m_decoder.screen().VtReset();
        emit textLinesChanged();
        break;
    case TerminalState::AtMode:
    case TerminalState::TestInterface:
        if (m_state == TerminalState::Session) {
            m_link.LinkCancel();
            m_decoder.screen().VtReset();
            emit textLinesChanged();
            m_link.LinkCancel();
        }
        break;
    case TerminalState::DeviceManager:
        // The unit's caption belongs to the screen the Device Manager replaces.
        setApplicationTitle(QString());
        GoOffline();
        // Offline a second time after the cancel: the cancel's wait lets
        // arriving data and timers run, and whatever they started is undone
        // again before the Device Manager takes the link.
        m_link.LinkCancel();
        GoOffline();
        break;
    default:
        GoOffline();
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

QCoro::Task<std::unique_ptr<LinkLoan>> TermSession::borrowLink(TerminalState state, LoanEnd end)
{
    co_return LendLink(state, end);
}

void TermSession::giveBack(quint64 id)
{
    if (!loanActive(id))
        return;
    m_loanId = 0;
    m_loanJob = nullptr;
    emit loanEnded();
    switch (m_loanEnd) {
    case LoanEnd::ResumeOrOffline:
        if (m_resumeSession) {
            state_await_hml_intro();
        } else {
            GoOffline();
            m_link.LinkClose();
        }
        break;
    case LoanEnd::RestartIfSessionBefore:
        if (m_stateBeforeLoan == TerminalState::Session)
            state_await_hml_intro();
        break;
    case LoanEnd::Restart:
        state_await_hml_intro();
        break;
    case LoanEnd::Stay:
        break;
    }
}

} // namespace orvel
