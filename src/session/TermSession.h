#pragma once
// The terminal session: owner of the link to the modem unit, of the detector,
// of the screen stream decoder and of the key sender. It holds the session
// state, runs the transitions (first connect, restart, entering the session,
// going offline, the watchdog) and routes arriving data by state. It has no
// widgets: the terminal window is one of its views and draws what its signals
// report; "--probe" and the other command-line modes run it without a window.
//
// The link is lent to one borrower at a time (the panel modes, the Device
// Manager, the phone book, the upgrade) through LendLink; the loan's end gives
// it back and the session resumes as the loan's terms say.

#include "hml/HmlDecoder.h"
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
    // A message box with OK.
    virtual void tell(const QString &text) { Q_UNUSED(text); }
    // A Yes/No question; true for Yes.
    virtual bool ask(const QString &text)
    {
        Q_UNUSED(text);
        return false;
    }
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
    HmlDecoder &decoder() { return m_decoder; }
    KeySender &keys() { return m_keys; }
    QTimer &watchdogTimer() { return m_tmrWatchdog; }
    const QTimer &startTimer() const { return m_tmrStart; }

    // LinkHost
    bool readsSerialData() const override { return m_state != TerminalState::Closing; }
    void setDataSeen() override { m_dataSeen = true; }
    bool routesInbound() const override { return DispatchesInbound(m_state); }
    void InboundDispatch() override;

    // The start-up sequence: the link configured from the settings and closed,
    // state Connecting, the first connect 100 ms later.
    void Start();
    // Shutdown: the unit's screen cancelled twice, the timers stopped, the link closed.
    void Close();

    // Transitions.
    void FirstConnect();
    void state_await_hml_intro();
    void EnterSession();
    void GoOffline();
    // The Mode menu's "Offline": the link closed, then offline.
    void OfflineAndClose();
    void StopAllTimers();
    void ApplyHmlChanges();
    // The Telnet menu chose another modem unit behind the front end.
    void SwitchMub();

    // Lends the link to a borrower, which holds it in the given state until the
    // returned loan ends. The session first leaves what it was doing as that
    // state asks: the unit's screen cancelled, the link closed for the
    // connection settings, offline for the Device Manager and the other
    // borrowers. A loan still held by someone else is taken back first,
    // without resuming anything: the new borrower follows it.
    std::unique_ptr<LinkLoan> LendLink(TerminalState state, LoanEnd end);
    // Takes the link back from its borrower without resuming anything, for a
    // front end that goes away while a borrower still holds the link.
    void TakeBackLink();
    // The link lent as LendLink lends it, awaited: the session leaves what
    // it was doing without stopping the main event loop.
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
    // The character screen was reset or marked dirty: redraw the text lines.
    void textLinesChanged();
    void linkIndicatorChanged(const QString &caption, const QString &tooltip);
    void applicationTitleChanged(const QString &title);
    void captionChanged(const QString &caption);
    void upgradeEntryChanged(bool visible, bool enabled);
    // A change of the screen stream for the view to draw, in the fixed order.
    void screenChange(HmlChange change);
    // Text for the console in the console modes.
    void consoleText(const QByteArray &text);
    // A table refresh was asked for; it ends 800 ms later (refreshEnded).
    void refreshStarted();
    void refreshEnded();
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

private:
    friend class LinkLoan;

    void setState(TerminalState state);
    void setBusy(bool busy);
    // The pop-up for a serial port that did not open: why, and what to do.
    QString busyText() const;
    // The session runs or is being brought up: a lost port is its business.
    bool seeksContact() const;
    void onSerialLost();
    void reopenTick();
    void loseContact();
    // The unit's device as the operator knows it: the serial device or the LAN address.
    QString unitPlace() const;
    void setApplicationTitle(const QString &title);
    void startConfirmedSession(bool onlyOverSerial);
    void watchdogTick();
    void refreshTick();
    void applyChange(HmlChange change);
    void leaveFor(TerminalState borrowed);
    void giveBack(quint64 id);
    bool loanActive(quint64 id) const { return id != 0 && id == m_loanId; }

    Settings &m_settings;
    SessionFront m_defaultFront;
    SessionFront *m_front = nullptr;
    LinkChannel m_link;
    ModemDetector m_detector;
    HmlDecoder m_decoder;
    DspChannel m_dsp;
    KeySender m_keys;

    TerminalState m_state = TerminalState::None;
    bool m_dataSeen = false;
    bool m_resumeSession = false;
    QString m_appTitle;
    QString m_lastDetection;
    int m_busy = 0;

    quint64 m_loanId = 0; // the loan that holds the link now; 0: none
    quint64 m_lastLoan = 0;
    QPointer<JobControl> m_loanJob;
    LoanEnd m_loanEnd = LoanEnd::Stay;
    TerminalState m_stateBeforeLoan = TerminalState::None;

    QTimer m_tmrStart;
    QTimer m_tmrWatchdog;
    QTimer m_tmrRefresh;
    QTimer m_tmrSpawnBook;
    QTimer m_tmrReopen;
    // When contact was lost; invalid while there is contact.
    QTime m_contactLostAt;
};

} // namespace orvel
