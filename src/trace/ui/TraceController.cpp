/*
 * Switches the unit's trace on and off and brings its records to the windows. A general record
 * goes to the one trace window, a channel record to a window made on that channel's first record.
 * Tracing starts by showing the trace window and then sending the on character; it ends through
 * that window's close, whose unloaded signal leads to the flush and off characters. A window's
 * request to show its log comes back here and goes to the launcher.
 */
#include "trace/ui/TraceController.h"

#include "settings/Settings.h"
#include "trace/TraceChannels.h"
#include "trace/ui/DesktopEditor.h"
#include "trace/ui/frmTraceInstance.h"
#include "trace/ui/frmTracer.h"
#include "ui/CenterOver.h"

#include <QDir>
#include <QWidget>

namespace orvel {

TraceController::TraceController(Settings &settings, QWidget *terminal, QObject *parent)
    : QObject(parent), m_settings(settings), m_terminal(terminal), m_launcher(&DesktopEditor::Open)
{
}

// Closing here, while this object and its connections still exist, lets the trace window's
// unloaded signal reach onTracerUnloaded.
TraceController::~TraceController()
{
    closeAll();
}

void TraceController::traceText(const QByteArray &text)
{
    if (m_tracer)
        m_tracer->TraceText(text);
}

frmTraceInstance *TraceController::channelWindow(int channel) const
{
    return TraceChannels::Routed(channel) ? m_channels[std::size_t(channel - 1)].get() : nullptr;
}

void TraceController::channelTraceText(int channel, const QByteArray &text)
{
    if (!TraceChannels::Routed(channel))
        return;
    // Channel 1 uses slot 0 and channel 10 slot 9; a new window for channel 3 opens 2 * 28 = 56
    // pixels down.
    std::unique_ptr<frmTraceInstance> &w = m_channels[std::size_t(channel - 1)];
    if (!w) {
        w = std::make_unique<frmTraceInstance>(m_settings.folder());
        connect(w.get(), &frmTraceInstance::showLogRequested, this, &TraceController::showLog);
        // Beside the terminal window, so that it hides none of the operator's
        // work; each channel a little lower, so that every caption stays in sight.
        PlaceBeside(w.get(), m_terminal, (channel - 1) * ChannelCascade);
        keepingFocus([&] { w->Load(); });
        // The window is built without a log path, which this call gives it; a later reload keeps
        // it.
        w->NameInstance(channel);
    } else if (w->isHidden()) {
        keepingFocus([&] { w->Load(); });
    }
    w->TraceText(text);
}

void TraceController::ToggleTrace(bool consoleMode)
{
    if (consoleMode) {
        tell(QStringLiteral("Trace not available in this mode"));
        return;
    }
    if (m_traceActive)
        CloseTrace();
    else
        startTrace();
}

void TraceController::startTrace()
{
    m_traceActive = true;
    emit traceActiveChanged(true);
    // The window deletes itself on close, which clears the QPointer, so a later start builds and
    // connects a new one.
    if (!m_tracer) {
        m_tracer = new frmTracer(m_settings);
        connect(m_tracer, &frmTracer::unloaded, this, &TraceController::onTracerUnloaded);
        connect(m_tracer, &frmTracer::quitRequested, m_tracer, &QWidget::close);
        connect(m_tracer, &frmTracer::flushRequested, this, &TraceController::onFlush);
        connect(m_tracer, &frmTracer::showLogRequested, this, &TraceController::showLog);
    }
    keepingFocus([this] { m_tracer->show(); });
    emit sendToUnit(TraceChannels::TraceOn());
}

void TraceController::keepingFocus(const std::function<void()> &show)
{
    // The trace windows show without activating, but not every platform
    // honours that: the terminal window then takes the keyboard back.
    const bool terminalActive = m_terminal && m_terminal->isActiveWindow();
    show();
    if (terminalActive)
        m_terminal->activateWindow();
}

// Closing the window runs onTracerUnloaded through its unloaded signal; without a window it is
// called directly, and with neither window nor tracing nothing is sent.
void TraceController::CloseTrace()
{
    if (m_tracer)
        m_tracer->close();
    else if (m_traceActive)
        onTracerUnloaded();
}

void TraceController::onTracerUnloaded()
{
    // Remembered before the reset, so that traceActiveChanged(false) is emitted only when tracing
    // was on.
    const bool wasActive = m_traceActive;
    m_traceActive = false;
    emit sendToUnit(TraceChannels::TraceFlush());
    emit sendToUnit(TraceChannels::TraceOff());
    if (wasActive)
        emit traceActiveChanged(false);
}

void TraceController::onFlush()
{
    emit sendToUnit(TraceChannels::TraceFlush());
    if (m_tracer)
        m_tracer->clearShownText();
    emit beepRequested();
    emit sendToUnit(TraceChannels::TraceFlush());
}

void TraceController::showLog(const QString &path)
{
    if (!m_launcher(path))
        tell(NoEditorMessage(path));
}

QString TraceController::NoEditorMessage(const QString &path)
{
    return QStringLiteral("No text editor could be started to show the log.\nThe log file is ") +
           QDir::toNativeSeparators(path);
}

void TraceController::closeAll()
{
    if (m_tracer) {
        // Unloading at shutdown still tells the unit that tracing ends.
        m_tracer->close();
    }
    for (std::unique_ptr<frmTraceInstance> &w : m_channels) {
        // Closed before being destroyed, so that closeEvent still flushes and ends the log.
        if (w)
            w->close();
        w.reset();
    }
}

void TraceController::setDialogs(OperatorDialogs &dialogs, std::function<QString()> title)
{
    m_messages = {&dialogs, std::move(title)};
}

void TraceController::tell(const QString &text)
{
    m_messages.tell(m_terminal, text);
}

} // namespace orvel
