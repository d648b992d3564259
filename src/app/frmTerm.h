#pragma once
// The terminal window: owner of the link to the modem unit, of the stream
// decoder and of the screen area. It runs the session states (connecting,
// session, offline, no contact, closing, the panel modes), routes arriving
// data by state, and applies the decoder's pending changes to the screen in
// their fixed order.

#include "DspChannel.h"
#include "HmlDecoder.h"
#include "HmlSink.h"
#include "LinkChannel.h"
#include "ModemDetector.h"
#include "Prompter.h"
#include "Resizer.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QActionGroup;
class QPlainTextEdit;
class QTimer;

namespace orvel {

class Settings;
class TermScreen;

class frmTerm : public QMainWindow, public LinkHost, public HmlSink
{
    Q_OBJECT

public:
    explicit frmTerm(Settings &settings, QWidget *parent = nullptr);
    ~frmTerm() override;

    // The operator's message boxes (tests replace them).
    void setPrompter(std::unique_ptr<Prompter> prompter) { m_prompter = std::move(prompter); }

    // LinkHost
    TerminalState terminalState() const override { return m_state; }
    void setDataSeen() override { DataSeen = true; }
    void InboundDispatch() override;

    // HmlSink
    bool traceActive() const override { return TraceActive; }
    void traceText(const QByteArray &text) override;
    void channelTraceText(int channel, const QByteArray &text) override;
    void compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip) override;

    // Session states.
    void state_await_hml_intro();
    void FirstConnect();
    void EnterSession();
    void GoOffline();
    void ApplyHmlChanges();
    void StopAllTimers();
    void UpdateModeMenu();
    void CompactWindow();

    // Window flags.
    bool DataSeen = false;
    bool ResumeSession = false;
    bool TraceActive = false;

    const QString &applicationTitle() const { return m_appTitle; }
    LinkChannel &link() { return m_link; }
    ModemDetector &detector() { return m_detector; }
    HmlDecoder &decoder() { return m_decoder; }
    TermScreen *screen() const { return m_screen; }
    QTimer *watchdogTimer() const { return m_tmrWatchdog; }
    QAction *upgradeAction() const { return m_mnuUpgrade; }
    QAction *terminalAction() const { return m_mnuTerminal; }
    QAction *offlineAction() const { return m_mnuOffline; }
    QAction *zoomInAction() const { return m_mnuZoomIn; }
    QAction *zoomOutAction() const { return m_mnuZoomOut; }
    const Resizer &resizer() const { return m_rez; }

signals:
    // Pieces of a printout as the unit sends them.
    void printStarted();
    void printLine(const QByteArray &text);
    void printFinished(const QByteArray &job);
    // The unit asked for the phone book transfer.
    void phoneBookRequested();
    // The operator chose "Modem Software Upgrade".
    void upgradeRequested();
    // Arriving data in the console states.
    void consoleText(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    void ResetToConnecting();
    void RestoreWindowPosition();
    void SaveWindowPosition();
    void FocusScreen();
    void watchdogTick();
    void refreshTick();
    void applyChange(HmlChange change);
    void beep(qint16 tone);
    void setApplicationTitle(const QString &title);
    void syncSoundMenu();
    void showSessionLinkIndicator();
    void zoom(bool in);

    Settings &m_settings;
    LinkChannel m_link;
    ModemDetector m_detector;
    HmlDecoder m_decoder;
    DspChannel m_dsp;
    std::unique_ptr<Prompter> m_prompter;
    TermScreen *m_screen = nullptr;
    QPlainTextEdit *m_txtRx = nullptr;

    TerminalState m_state = TerminalState::None;
    QString m_appTitle;
    bool m_beeping = false;

    QTimer *m_tmrStart = nullptr;
    QTimer *m_tmrWatchdog = nullptr;
    QTimer *m_tmrRefresh = nullptr;
    QTimer *m_tmrSpawnBook = nullptr;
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
    QAction *m_mnuZoomOut = nullptr;
};

} // namespace orvel
