#pragma once
// The terminal window: a view of the terminal session. It draws what the
// session reports (the screen stream's changes in their fixed order, the
// pop-up, the status strip), takes the operator's keys and menu commands, and
// grows for the panel modes, which its panels show on a loan of the link.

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
class TermKeyboard;
class TermMenus;
class TermPanels;

class PrintChoosers;
class PrintSink;
class PrintSystem;
class Printouts;

class TraceController;
class Settings;
class TermScreen;

class frmTerm : public QMainWindow, public SessionFront
{
    Q_OBJECT

public:
    // The window draws the given session, which its owner created and
    // started, and which outlives the window. dialogs: how the window and
    // the windows it opens ask the operator (tests hand in scripted ones);
    // they must outlive the window.
    frmTerm(Settings &settings, TermSession &session, OperatorDialogs &dialogs = DefaultOperatorDialogs(),
            QWidget *parent = nullptr);
    ~frmTerm() override;

    // How the owner closes the session once the window's close was agreed to
    // (the operator was asked about a running job). Awaited: the window closes
    // after it. Unset, the window closes and leaves the session running.
    std::function<QCoro::Task<void>()> closeSession;

    OperatorDialogs &dialogs() const { return m_dialogs; }
    // What the settings must tell the operator (Settings::setNoticeHandler),
    // shown as a warning after the event that found it, never from inside a
    // settings read; once the window is gone, whenGone takes it.
    std::function<void(const QString &)> settingsNoticeHandler(std::function<void(const QString &)> whenGone);

    // The printout viewer, for every subsystem that writes into it.
    PrintSink &printSink();
    Printouts &printouts() { return *m_printouts; }
    // Replaces the print and font choosers and the system's print queues
    // (tests); before the first printout.
    void setPrintServices(std::unique_ptr<PrintChoosers> choosers, std::unique_ptr<PrintSystem> system);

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

    void CompactWindow();
    void ExtendWindowForPanel();

    // The panel modes (each toggles its own), handed to the panels.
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
    // The Telnet menu's entry mub (0..3) was chosen and stored. The number
    // itself is not used here: the login that follows reads the stored choice.
    void SwitchMub(int mub);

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
    void ShowPrintout();

    // The bulletin log: checked every 50 s, written when due.
    void LogCheck();
    // Opens the upgrade dialog (not modal) on the link the session lends in
    // the Upgrade state; the loan lasts as long as the dialog.
    std::function<void(LinkLoan &loan)> openUpgradeDialog;
    std::function<void(frmUpgrade &)> configureUpgrade;
    void OpenUpgrade(LinkLoan &loan);

    const QString &applicationTitle() const { return m_session.applicationTitle(); }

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
    void zoom(bool in);
    QCoro::Task<> growAfterZoom();
    void buildAuxPanel();
    void buildPanels();
    // Tells the operator why a menu command waits; true when a job holds the link.
    bool refusedWhileJobHoldsLink();
    // Whether the unit that another program holds is taken over: the
    // operator decides. No holds until the operator connects again by hand
    // (Terminal MMI, a unit in the Telnet menu): the watchdog's retries
    // would otherwise ask every few seconds.
    bool askTakeOver(const QString &mubSelect, const QByteArray &said);
    // The session restarted by the operator's own choice.
    void connectAgain();

    Settings &m_settings;
    TermSession &m_session;
    // The link's questions to the operator as they were before this window
    // asked them; given back when it goes.
    LinkChannel::PasswordPrompt m_sessionPasswordPrompt;
    LinkChannel::TakeOverPrompt m_sessionTakeOverPrompt;
    std::unique_ptr<LinkLoan> m_upgradeLoan;
    std::unique_ptr<BulletinLog> m_bulletin;
    QTimer *m_logCheck = nullptr;
    QPointer<frmUpgrade> m_upgrade;
    TermMenus *m_menus = nullptr;
    // The operator's keys: the key-capture control, soft keys, lists.
    TermKeyboard *m_keyboard = nullptr;
    // The panel modes and their loans of the link.
    TermPanels *m_panels = nullptr;
    OperatorDialogs &m_dialogs;
    // The session's messages still open, closed once the session runs again.
    QList<QPointer<QWidget>> m_staleBoxes;
    bool m_closing = false; // the close runs (the session is closing)
    bool m_closed = false;  // the session's close has ended: the window may go
    QCoro::Task<bool> closeTerminal();
    TermScreen *m_screen = nullptr;
    QWidget *m_aux = nullptr; // the auxiliary panel under the screen
    TraceController *m_trace = nullptr;
    std::unique_ptr<Printouts> m_printouts;
    bool m_phoneBookRunning = false;
    bool m_devMgrRunning = false;
    bool m_unitLeftToOther = false;
    bool m_askingTakeOver = false;

    QTimer *m_tmrResize = nullptr;

    Resizer m_rez;
    QSize m_baseSize; // client size of the compact window, set by the first CompactWindow
    bool m_grown = false;
    int m_heightBeforeGrowing = 0;
};

} // namespace orvel
