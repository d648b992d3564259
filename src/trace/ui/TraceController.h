#pragma once
// The terminal window's trace capture: the "T&race" switch (TraceActive),
// the trace window, the channel windows of channels 1..10 and "Show Log".
// The window hands it the decoder's trace records and puts the control
// characters it emits on the link.

#include "trace/ui/frmTracer.h"
#include "ui/OperatorDialogs.h"

#include <QObject>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace orvel {

class Settings;

class frmTraceInstance;

class TraceController : public QObject
{
    Q_OBJECT

public:
    // Opens a log in a text editor; returns false when none could be started.
    using EditorLauncher = std::function<bool(const QString &path)>;

    // terminal: the terminal window, given the focus back when tracing starts,
    // beside which the channel windows open.
    TraceController(Settings &settings, QWidget *terminal, QObject *parent = nullptr);
    ~TraceController() override;

    // How far each channel window opens below the one before, in pixels.
    static constexpr int ChannelCascade = 28;
    // What the operator is told when no editor could show a log.
    static QString NoEditorMessage(const QString &path);

    // Tests replace the desktop's editor.
    void setEditorLauncher(EditorLauncher launcher) { m_launcher = std::move(launcher); }
    // How the operator is told (a message box with OK, left to the operator
    // while the program goes on) and under which title; the dialogs must
    // outlive this.
    void setDialogs(OperatorDialogs &dialogs, std::function<QString()> title);

    bool traceActive() const { return m_traceActive; }
    // A general trace record (the decoder hands them out only while active).
    void traceText(const QByteArray &text);
    // A per-channel record: channels outside 1..10 are dropped; the first
    // record of a channel, or the first after its window was closed, loads
    // the channel's window.
    void channelTraceText(int channel, const QByteArray &text);

    // "T&race". In AtMode and the test interface (consoleMode) the operator
    // is told it is not available and nothing changes.
    void ToggleTrace(bool consoleMode);
    // Every mode change: closes the trace window when tracing is on, which
    // switches tracing off at the unit.
    void CloseTrace();
    // Shutdown: every trace window closes.
    void closeAll();

    frmTracer *tracer() const { return m_tracer; }
    // The window of channel 1..10, or null when none was made yet.
    frmTraceInstance *channelWindow(int channel) const;

signals:
    // Control characters for the modem unit (3 on, 5 flush, 4 off).
    void sendToUnit(const QByteArray &bytes);
    // For the check mark of "T&race".
    void traceActiveChanged(bool on);
    void beepRequested();

private:
    void startTrace();
    // Shows a trace window; the terminal window keeps the keyboard when it had it.
    void keepingFocus(const std::function<void()> &show);
    void onTracerUnloaded();
    void onFlush();
    void showLog(const QString &path);
    // "Trace not available in this mode", or where the log is when no editor
    // could show it.
    void tell(const QString &text);

    Settings &m_settings;
    QWidget *m_terminal;
    EditorLauncher m_launcher;
    OperatorMessages m_messages;
    bool m_traceActive = false;
    QPointer<frmTracer> m_tracer;
    std::array<std::unique_ptr<frmTraceInstance>, 10> m_channels;
};

} // namespace orvel
