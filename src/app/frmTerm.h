#pragma once
// The terminal window: a view of the terminal session. It draws what the
// session reports (the screen stream's changes in their fixed order, the
// pop-up, the status strip), takes the operator's keys and menu commands, and
// shows the panel modes, for which it borrows the link from the session.

#include "hml/HmlSink.h"
#include "session/BulletinLog.h"
#include "session/TermSession.h"
#include "ui/OperatorDialogs.h"
#include "ui/Resizer.h"
#include "upgrade/ui/frmUpgrade.h"

#include <QMainWindow>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <array>
#include <deque>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QMenu;
class QPlainTextEdit;
class QTimer;

namespace orvel {

class frmBook;
class frmDev;

class KeyCapture;

class PrintChoosers;
class PrintSink;
class PrintSystem;
class Printouts;

class ConnectionPanel;
class ConsoleBox;
class RawConsolePage;
class TestPage;
class TraceController;
class Settings;
class TermScreen;

class frmTerm : public QMainWindow, public HmlSink, public SessionFront
{
    Q_OBJECT

public:
    // dialogs: how the window and the windows it opens ask the operator
    // (tests hand in scripted ones); they must outlive the window.
    explicit frmTerm(Settings &settings, OperatorDialogs &dialogs = DefaultOperatorDialogs(),
                     QWidget *parent = nullptr);
    ~frmTerm() override;

    OperatorDialogs &dialogs() const { return m_dialogs; }
    // What the settings must tell the operator (Settings::setNoticeHandler),
    // shown as a warning after the event that found it, never from inside a
    // settings read; once the window is gone, whenGone takes it.
    std::function<void(const QString &)> settingsNoticeHandler(std::function<void(const QString &)> whenGone);

    TermSession &session() { return m_session; }

    // The printout viewer, for every subsystem that writes into it.
    PrintSink &printSink();
    Printouts &printouts() { return *m_printouts; }
    // Replaces the print and font choosers and the system's print queues
    // (tests); before the first printout.
    void setPrintServices(std::unique_ptr<PrintChoosers> choosers, std::unique_ptr<PrintSystem> system);
    TerminalState terminalState() const { return m_session.state(); }

    // HmlSink
    bool traceActive() const override;
    void traceText(const QByteArray &text) override;
    void channelTraceText(int channel, const QByteArray &text) override;
    void compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip) override;

    // SessionFront
    bool frontActive() const override { return isActiveWindow(); }
    bool frontVisible() const override { return isVisible(); }
    // A message box that waits for no one; closed by itself once the
    // session runs again, when what it said is no longer true.
    void tell(const QString &text) override;
    QCoro::Task<bool> ask(const QString &text) override;
    // The window has closed: the session's close has run to its end. Until
    // then the window must not be destroyed.
    bool closed() const { return m_closed; }

    void UpdateModeMenu();
    void CompactWindow();
    void ExtendWindowForPanel();

    // Panel modes and the lending of the link (each toggles its mode).
    void EnterPortSetup();
    void EnterAtMode();
    void EnterTestInterface();
    void EnterDeviceManager();
    void EnterUpgrade();
    QCoro::Task<> runDeviceManager();
    QCoro::Task<> runUpgrade();
    // The hidden command buttons: 0 restarts the session, 1 opens the Device
    // Manager, 2 toggles AT mode.
    void cmdTopClick(int index);
    void ApplyMenuVisibility();
    void TelnetMenuSync();
    // The Telnet menu's entry mub (0..3) was chosen and stored. The number
    // itself is not used here: the login that follows reads the stored choice.
    void SwitchMub(int mub);

    // Keyboard, soft keys and list navigation. What the operator's keys send
    // goes out in the order they were given: a key given while a paced
    // sequence (the choice list's cursor keys, the menu's display) runs waits
    // behind it.
    void ActOnMenuEntry();
    // Returns true when the key is swallowed (the focused control does not get it).
    bool WindowKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void TableLineClick(int line);
    void softKeyClick(int index);
    void escClick();
    KeySender &keys() { return m_session.keys(); }
    KeyCapture *keyCapture() const { return m_keyCapture; }
    // Whether a paced sequence of keys or the menu's display runs now.
    bool keysPacing() const { return !m_keyJob.isNull(); }
    // Whether a job holds the link (the Device Manager, the phone book, the
    // upgrade): what would take the link from it or start another dialogue
    // on it is refused meanwhile. The panel mode shown now is not such a job.
    bool linkHeldByJob() const;

    // Windows that borrow the link, set by their subsystems: each runs its
    // window (the Device Manager modally) and returns when it has closed.
    std::function<QCoro::Task<>(LinkLoan &loan)> openDeviceManager;
    // Called with the Device Manager before it shows (tests answer its
    // questions through it).
    std::function<void(frmDev &)> configureDeviceManager;
    QCoro::Task<> OpenDevices(LinkLoan &loan);
    // "<BookMode>" from the unit: the phone book dialog on the borrowed link.
    void OpenPhoneBook();
    // The dialog's life on the awaited loan: ends when the dialog has closed.
    QCoro::Task<void> RunPhoneBook();
    std::function<void(frmBook &)> configurePhoneBook;
    void ShowPrintoutModal();

    // The bulletin log: checked every 50 s, written when due.
    void LogCheck();
    BulletinLog &bulletinLog() { return *m_bulletin; }
    QTimer *logCheckTimer() const { return m_logCheck; }
    QAction *showGpsAction() const { return m_mnuShowGps; }
    // Opens the upgrade dialog (not modal) on the link the session lends in
    // the Upgrade state; the loan lasts as long as the dialog.
    std::function<void(LinkLoan &loan)> openUpgradeDialog;
    std::function<void(frmUpgrade &)> configureUpgrade;
    void OpenUpgrade(LinkLoan &loan);
    frmUpgrade *upgradeDialog() const { return m_upgrade; }

    const QString &applicationTitle() const { return m_session.applicationTitle(); }
    LinkChannel &link() { return m_session.link(); }
    TermScreen *screen() const { return m_screen; }
    QTimer *watchdogTimer() { return &m_session.watchdogTimer(); }
    QAction *upgradeAction() const { return m_mnuUpgrade; }
    QAction *terminalAction() const { return m_mnuTerminal; }
    QAction *offlineAction() const { return m_mnuOffline; }
    QAction *zoomInAction() const { return m_mnuZoomIn; }
    QAction *portAction() const { return m_mnuPort; }
    QAction *atModeAction() const { return m_mnuAtMode; }
    QAction *testAction() const { return m_mnuTest; }
    QAction *deviceManagerAction() const { return m_mnuDevMgr; }
    QAction *printHandlingAction() const { return m_mnuPrintHandling; }
    QMenu *telnetMenu() const { return m_mnuTelnet; }
    QAction *telnetEntry(int mub) const { return m_mnuMub[size_t(mub)]; }
    ConnectionPanel *connectionPanel() const { return m_pageConnection; }
    RawConsolePage *rawConsolePage() const { return m_pageConsole; }
    TestPage *testPage() const { return m_pageTest; }
    ConsoleBox *console() const { return m_txtRx; }
    TraceController *trace() const { return m_trace; }
    QAction *traceAction() const { return m_mnuTrace; }
    QWidget *auxPanel() const { return m_aux; }
    bool isGrown() const { return m_grown; }
    QAction *zoomOutAction() const { return m_mnuZoomOut; }
    const Resizer &resizer() const { return m_rez; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void wireSession();
    void RestoreWindowPosition();
    void SaveWindowPosition();
    void FocusScreen();
    void StopTimers();
    void buildBulletinLog();
    // The window came to the front: the trace and GPS entries follow their
    // settings, the log check runs.
    void windowActivated();
    void prepareForDetection();
    void showOffline();
    void applyChange(HmlChange change);
    void beep(qint16 tone);
    void syncSoundMenu();
    void zoom(bool in);
    QCoro::Task<> growAfterZoom();
    void buildAuxPanel();
    void wireKeyboard();
    // One step of the keyboard's queue: true to go on with the next; false
    // when the queue was dropped meanwhile (the step then touched nothing
    // more of the window).
    using KeyStep = std::function<QCoro::Task<bool>(JobControl &control)>;
    void queueKeys(KeyStep step);
    // A step that sends at once.
    void queueKeysNow(std::function<void()> send);
    QCoro::Task<> runKeyQueue();
    // Forgets the keys not sent yet and stops the paced sequence that runs
    // (the screen they were meant for is gone).
    void dropKeyQueue();
    // Moves the unit's highlight to the row chosen in the choice list, one
    // paced cursor key at a time.
    QCoro::Task<bool> moveChoiceHighlight(JobControl &control);
    // The choice list's row taken (Enter, a double click): the highlight
    // moved there, then confirmed.
    void takeChoice();
    void sendTableLine(int line);
    QCoro::Task<bool> showMenuStep(JobControl &control, quint64 hides);
    // Tells the operator why a menu command waits; true when a job holds the link.
    bool refusedWhileJobHoldsLink();
    void onOutFromFocus(QString &rx);
    bool listKeyPress(QObject *list, int key);
    // The soft key (1..4) an Alt key stands for in the session, else 0.
    int softKeyForAlt(int key, Qt::KeyboardModifiers modifiers);
    // Ends the panel mode's loan of the link: the session resumes or goes offline.
    void leavePanel();
    // The panel modes, each toggling its own; started by the commands above.
    QCoro::Task<> enterPortSetup();
    QCoro::Task<> enterAtMode();
    QCoro::Task<> enterTestInterface();
    // Borrows the link for the panel mode; false when the window went meanwhile.
    QCoro::Task<bool> takePanelLoan(TerminalState state);
    // Whether the unit that another program holds is taken over: the
    // operator decides. No holds until the operator connects again by hand
    // (Terminal MMI, a unit in the Telnet menu): the watchdog's retries
    // would otherwise ask every few seconds.
    bool askTakeOver(const QString &mubSelect, const QByteArray &said);
    // The session restarted by the operator's own choice.
    void connectAgain();
    void hidePages();
    void showPage(QWidget *page);

    Settings &m_settings;
    TermSession m_session;
    // The link as the panel mode shown now holds it.
    std::unique_ptr<LinkLoan> m_panelLoan;
    std::unique_ptr<LinkLoan> m_upgradeLoan;
    std::unique_ptr<BulletinLog> m_bulletin;
    QTimer *m_logCheck = nullptr;
    QPointer<frmUpgrade> m_upgrade;
    KeyCapture *m_keyCapture = nullptr;
    OperatorDialogs &m_dialogs;
    // The session's messages still open, closed once the session runs again.
    QList<QPointer<QWidget>> m_staleBoxes;
    bool m_closing = false; // the close runs (the session is closing)
    bool m_closed = false;  // the session's close has ended: the window may go
    QCoro::Task<bool> closeTerminal();
    TermScreen *m_screen = nullptr;
    ConsoleBox *m_txtRx = nullptr;
    QWidget *m_aux = nullptr; // the auxiliary panel under the screen
    ConnectionPanel *m_pageConnection = nullptr;
    TestPage *m_pageTest = nullptr;
    RawConsolePage *m_pageConsole = nullptr;
    TraceController *m_trace = nullptr;
    std::unique_ptr<Printouts> m_printouts;
    bool m_phoneBookRunning = false;
    bool m_devMgrRunning = false;
    bool m_unitLeftToOther = false;
    bool m_askingTakeOver = false;

    bool m_beeping = false;

    std::deque<KeyStep> m_keyQueue;
    QPointer<JobControl> m_keyJob; // the running queue's, null when none runs

    QTimer *m_tmrResize = nullptr;

    Resizer m_rez;
    QSize m_baseSize; // client size of the compact window, set by the first CompactWindow
    bool m_grown = false;
    int m_heightBeforeGrowing = 0;

    QAction *m_mnuTerminal = nullptr;
    QAction *m_mnuUpgrade = nullptr;
    QAction *m_mnuOffline = nullptr;
    QAction *m_mnuSoundBeep = nullptr;
    QAction *m_mnuSoundOff = nullptr;
    QAction *m_mnuShowGps = nullptr;
    QAction *m_mnuZoomIn = nullptr;
    QAction *m_mnuPort = nullptr;
    QAction *m_mnuAtMode = nullptr;
    QAction *m_mnuTest = nullptr;
    QAction *m_mnuDevMgr = nullptr;
    QAction *m_mnuPrintHandling = nullptr;
    QAction *m_mnuTrace = nullptr;
    QMenu *m_mnuTelnet = nullptr;
    std::array<QAction *, 4> m_mnuMub{};
    QAction *m_mnuZoomOut = nullptr;
};

} // namespace orvel
