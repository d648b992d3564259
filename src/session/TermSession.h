#pragma once
// The terminal session: owner of the link to the modem unit, of the detector,
// of the screen stream decoder and of the key sender. It holds the session
// state, runs the transitions (first connect, restart, entering the session,
// going offline, the watchdog) and routes arriving data by state. It has no
// widgets: the terminal window is one of its views and draws what its signals
// report; "--probe" and the other command-line modes run it without a window.
//
// The link is lent to one borrower at a time (the panel modes, the Device
// Manager, the phone book, the upgrade) through borrowLink; the loan's end
// gives it back and the session resumes as the loan's terms say.
//
// Every transition is a coroutine that awaits its pauses on the one main
// event loop. The session runs one of them at a time, and none while a
// borrower's job holds the link: a transition asked for meanwhile waits for
// the running one (and cancels a borrower's job first); the watchdog and the
// reopen timer let their turn pass. The owner awaits Close() before it
// destroys the session, so that no transition outlives it.

#include "hml/HmlDecoder.h"
#include "hml/HmlSink.h"
#include "hml/KeySender.h"
#include "link/Await.h"
#include "link/LinkChannel.h"
#include "link/LinkHost.h"
#include "link/ModemDetector.h"
#include "session/TerminalState.h"
#include "trace/DspChannel.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QTimer>

#include <memory>
#include <utility>

namespace orvel {

class Settings;
class TermSession;

// What the session needs to know of, and ask through, its front end (the
// terminal window, or a command-line mode). The defaults suit a front end
// without a window: always active, nothing shown, every question answered No.
class SessionFront
{
public:
    virtual ~SessionFront() = default;
    // The terminal window is the active window (first connect runs only then).
    virtual bool frontActive() const { return true; }
    virtual bool frontVisible() const { return false; }
    // A message with OK; it does not wait for the operator.
    virtual void tell(const QString &text) { Q_UNUSED(text); }
    // A Yes/No question, awaited; true for Yes.
    virtual QCoro::Task<bool> ask(const QString &text)
    {
        Q_UNUSED(text);
        co_return false;
    }
};

// One display line (0..6) as the session hands it to its view: the text of
// its row of the character screen and the stretches drawn highlighted. A row
// is handed out once, when it changed; the character screen then counts it as
// shown.
struct DisplayRow
{
    int line = 0;
    QByteArray text;
    QList<std::pair<int, int>> highlights;
};

// How the session resumes when a loan of the link ends.
enum class LoanEnd
{
    // The panel modes: back to the session when one ran before the mode
    // (ResumeSession), else offline with the link closed.
    ResumeOrOffline,
    // Restart the session when it ran before the loan; else leave the state
    // as it is (the Device Manager, the phone book).
    RestartIfSessionBefore,
    // Restart the session.
    Restart,
    // Leave the state as it is (the borrower restarts the session itself, or
    // there was none to restart).
    Stay,
};

// The link, lent for a while. Ending the loan (destroying it) gives the link
// back; a loan that the session already took back (another mode was chosen
// meanwhile, "Offline", a restart) gives nothing back when it ends.
class LinkLoan
{
public:
    ~LinkLoan();
    LinkLoan(const LinkLoan &) = delete;
    LinkLoan &operator=(const LinkLoan &) = delete;

    LinkChannel &link() const;
    // False once the session has taken the link back.
    bool active() const;
    // The job that runs on the link during the loan: whoever would take the
    // link away (another borrower, closing the terminal window) cancels it
    // and waits for the loan to end.
    void holdJob(JobControl *control);

private:
    friend class TermSession;
    LinkLoan(TermSession &session, quint64 id);

    TermSession &m_session;
    quint64 m_id;
};

class TermSession : public QObject, public LinkHost
{
    Q_OBJECT

public:
    static constexpr int StartDelayMs = 100;
    static constexpr int WatchdogMs = 8000;
    static constexpr int RefreshMs = 800;
    static constexpr int PhoneBookDelayMs = 250;
    // How often a lost serial port is tried again, besides the watchdog.
    static constexpr int ReopenMs = 500;

    explicit TermSession(Settings &settings, QObject *parent = nullptr);
    ~TermSession() override;

    // The front end asked and told by the transitions; null: the defaults.
    void setFront(SessionFront *front) { m_front = front ? front : &m_defaultFront; }

    TerminalState state() const { return m_state; }
    bool dataSeen() const { return m_dataSeen; }
    bool resumeSession() const { return m_resumeSession; }
    const QString &applicationTitle() const { return m_appTitle; }
    // "ok", "none", "check speed" or "busy" from the last detection; empty before.
    const QString &lastDetection() const { return m_lastDetection; }

    Settings &settings() { return m_settings; }
    LinkChannel &link() { return m_link; }
    ModemDetector &detector() { return m_detector; }
    const ModemDetector &detector() const { return m_detector; }
    HmlDecoder &decoder() { return m_decoder; }
    KeySender &keys() { return m_keys; }
    // The unit's screen as the decoder keeps it, for the views to read; what
    // changed is handed out by screenChange and displayRows.
    const ScreenModel &screenModel() const { return m_decoder.model(); }

    // The display lines wait while the display is frozen (the choice
    // highlight is moved one paced key at a time, until the unit unfreezes
    // it) or a table refresh is pending (for 800 ms after a table line was
    // chosen); what changed meanwhile is handed out afterwards.
    bool displayFrozen() const { return m_displayFrozen; }
    void setDisplayFrozen(bool frozen) { m_displayFrozen = frozen; }
    bool refreshPending() const { return m_refreshPending; }
    void setRefreshPending(bool pending) { m_refreshPending = pending; }
    // A menu was drawn over the soft keys: their labels are gone until the
    // unit sends new ones.
    void menuDrawn();
    // A new view draws the whole screen: every display line is handed out
    // again (unless the lines wait, see displayFrozen).
    void showWholeScreen();
    // General trace records are decoded only while the view traces.
    void setTraceActive(bool active) { m_traceActive = active; }
    QTimer &watchdogTimer() { return m_tmrWatchdog; }
    const QTimer &startTimer() const { return m_tmrStart; }

    // LinkHost
    bool readsSerialData() const override { return m_state != TerminalState::Closing; }
    void setDataSeen() override { m_dataSeen = true; }
    bool routesInbound() const override { return DispatchesInbound(m_state); }
    void InboundDispatch() override;

    // The start-up sequence: the link configured from the settings and closed,
    // state Connecting, the first connect 100 ms later.
    QCoro::Task<void> Start();
    // Shutdown: the unit's screen cancelled twice, the timers stopped, the
    // link closed. A borrower's job is cancelled and awaited first. Once it
    // returns, the session runs nothing more and may be destroyed.
    QCoro::Task<void> Close();
    // Close() has run (or runs): the session takes no new transition.
    bool closing() const { return m_state == TerminalState::Closing; }
    // One of the session's transitions runs now, or waits for its turn (a
    // transition that ended hands the turn on from the event loop).
    bool inTransition() const { return m_transition || m_waitingTurns > 0; }

    // Transitions.
    QCoro::Task<void> FirstConnect();
    QCoro::Task<void> state_await_hml_intro();
    QCoro::Task<void> EnterSession();
    QCoro::Task<void> GoOffline();
    // The Mode menu's "Offline": the link closed, then offline.
    QCoro::Task<void> OfflineAndClose();
    void StopAllTimers();
    void ApplyHmlChanges();
    // The Telnet menu chose another modem unit behind the front end.
    QCoro::Task<void> SwitchMub();

    // Takes the link back from its borrower without resuming anything, for a
    // front end that goes away while a borrower still holds the link.
    void TakeBackLink();
    // Lends the link to a borrower, which holds it in the given state until the
    // returned loan ends. The session first waits for its running transition,
    // and cancels the job of a borrower that still holds the link and waits
    // for that loan to end (it is taken back without resuming anything: the
    // new borrower follows it); a loan without a job is just taken back.
    // Then it leaves what it was doing as the state asks: the unit's screen
    // cancelled, the link closed for the connection settings, offline for
    // the Device Manager and the other borrowers. Null once the session is
    // closing.
    QCoro::Task<std::unique_ptr<LinkLoan>> borrowLink(TerminalState state, LoanEnd end);
    // Whether a borrower holds the link now, and the job it runs on it
    // (null when it named none).
    bool linkLent() const { return m_loanId != 0; }
    JobControl *loanJob() const { return m_loanJob.data(); }

    // The link indicator of the status line for the current link: caption and tooltip.
    QPair<QString, QString> linkIndicator() const;
    // The window caption: the application title with the unit information.
    QString caption() const;

signals:
    void stateChanged(TerminalState state);
    // The two-line pop-up message ("|" separates the lines).
    void popUp(const QString &text);
    // The busy mouse pointer while a transition waits for the unit.
    void busyChanged(bool busy);
    // The screen is made ready for detection: panel pages and console hidden,
    // the window compact, the soft keys shown.
    void preparingDetection();
    // The session runs: the keyboard goes to the screen.
    void sessionEntered();
    // The session went offline: the screen shows no session any more.
    void wentOffline();
    // The unit stopped answering or the port went away: what the screen shows
    // of it is stale since the given time; text says what the session does.
    void contactLost(const QTime &since, const QString &text);
    // The session runs again.
    void contactRestored();
    // Every timer stopped (the front end stops its own and clears the pop-up).
    void timersStopped();
    // Display lines that changed, handed out once each.
    void displayRows(const QList<orvel::DisplayRow> &rows);
    void linkIndicatorChanged(const QString &caption, const QString &tooltip);
    void applicationTitleChanged(const QString &title);
    void captionChanged(const QString &caption);
    void upgradeEntryChanged(bool visible, bool enabled);
    // A change of the screen stream for the view to draw, in the fixed order,
    // with the decoder's values (the view reads the model through
    // screenModel()).
    void screenChange(orvel::HmlChange change, const orvel::ScreenChanges &values);
    // Records of the trace stream as they arrive: the general trace (while
    // tracing) and a DSP channel's (1..10).
    void traceText(const QByteArray &text);
    void channelTraceText(int channel, const QByteArray &text);
    // The compression indicator; the tooltip is empty when it is hidden.
    void compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip);
    // Text for the console in the console modes.
    void consoleText(const QByteArray &text);
    // First connect found wrong line parameters and the operator wants the
    // connection settings.
    void portSetupRequested();
    // Pieces of a printout as the unit sends them.
    void printStarted();
    void printLine(const QByteArray &text);
    void printFinished(const QByteArray &job);
    // The unit asked for the phone book transfer.
    void phoneBookRequested();
    // The borrower gave the link back (the loan ended or was taken back).
    void loanEnded();
    // A transition of the session's own ended (the next may start).
    void transitionEnded();
    // A loan object went away (whether or not it was still active).
    void loanGone(quint64 id);

private:
    friend class LinkLoan;

    // Where the decoder hands what does not wait for the fixed order: on to
    // the session's signals.
    class DecoderOutlet : public HmlSink
    {
    public:
        explicit DecoderOutlet(TermSession &session) : m_session(session) {}
        bool traceActive() const override { return m_session.m_traceActive; }
        void traceText(const QByteArray &text) override { emit m_session.traceText(text); }
        void channelTraceText(int channel, const QByteArray &text) override
        {
            emit m_session.channelTraceText(channel, text);
        }
        void compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip) override
        {
            emit m_session.compressionChanged(caption, visible, tooltip);
        }

    private:
        TermSession &m_session;
    };
    friend class TransitionTurn;

    // Waits for the session's turn: the running transition ended, a
    // borrower's job cancelled and its loan gone. False when the session is
    // closing (nothing may run then); true holds the turn until endTurn.
    QCoro::Task<bool> takeTurn(bool evenWhenClosing = false);
    void endTurn();
    // The transitions' steps, run while the session holds its turn.
    // The first connect's detection and what follows it; true when the
    // operator wants the connection settings.
    QCoro::Task<bool> firstConnectAnswer();
    QCoro::Task<void> awaitHmlIntro();
    QCoro::Task<void> enterSession();
    QCoro::Task<void> goOffline();
    QCoro::Task<void> restartAfterSilence();
    QCoro::Task<void> shutDownByUnit();
    QCoro::Task<void> resumeAfterLoan(LoanEnd end, TerminalState before);
    void setState(TerminalState state);
    void setBusy(bool busy);
    // The pop-up for a serial port that did not open: why, and what to do.
    QString busyText() const;
    // The pop-up for a login the front end refused, in its own words.
    QString refusedLoginText() const;
    // The session runs or is being brought up: a lost port is its business.
    bool seeksContact() const;
    // The serial port did not open: the operator is told why at once, and
    // (with a window) the port is tried again as a lost one is.
    void portRefused();
    void onSerialLost();
    void reopenTick();
    void loseContact();
    // The unit's device as the operator knows it: the serial device or the LAN address.
    QString unitPlace() const;
    void setApplicationTitle(const QString &title);
    QCoro::Task<void> startConfirmedSession(bool onlyOverSerial);
    void watchdogTick();
    void refreshTick();
    void applyChange(HmlChange change);
    // Hands out the display lines that changed, unless they wait.
    void handOutRows();
    QCoro::Task<void> leaveFor(TerminalState borrowed);
    void giveBack(quint64 id);
    bool loanActive(quint64 id) const { return id != 0 && id == m_loanId; }

    Settings &m_settings;
    SessionFront m_defaultFront;
    SessionFront *m_front = nullptr;
    LinkChannel m_link;
    ModemDetector m_detector;
    HmlDecoder m_decoder;
    DecoderOutlet m_outlet{*this};
    DspChannel m_dsp;
    KeySender m_keys;

    TerminalState m_state = TerminalState::None;
    bool m_dataSeen = false;
    bool m_resumeSession = false;
    QString m_appTitle;
    QString m_lastDetection;
    int m_busy = 0;
    bool m_displayFrozen = false;
    bool m_refreshPending = false;
    bool m_traceActive = false;

    quint64 m_loanId = 0; // the loan that holds the link now; 0: none
    quint64 m_lastLoan = 0;
    QPointer<JobControl> m_loanJob;
    LoanEnd m_loanEnd = LoanEnd::Stay;
    TerminalState m_stateBeforeLoan = TerminalState::None;
    bool m_transition = false; // a transition (or the lending itself) holds the turn
    int m_waitingTurns = 0;    // transitions waiting in takeTurn

    QTimer m_tmrStart;
    QTimer m_tmrWatchdog;
    QTimer m_tmrRefresh;
    QTimer m_tmrSpawnBook;
    QTimer m_tmrReopen;
    // When contact was lost; invalid while there is contact.
    QTime m_contactLostAt;
    // Why the serial port refused to open, as last told; empty when it did not.
    QString m_refusedText;
};

} // namespace orvel
