/*
 * Shows one channel's records in a trace window without Quit and Flush. It starts with an empty
 * log path, so NameInstance must run before logging can reach a file.
 */
#include "trace/ui/frmTraceInstance.h"

#include "base/TextUtil.h"
#include "trace/TraceChannels.h"

#include <QPushButton>

namespace orvel {

frmTraceInstance::frmTraceInstance(const QString &folder, QWidget *parent)
    : TraceWindow(QString(), TraceChannels::PrevLogPath(folder), parent), m_folder(folder)
{
    setObjectName(QStringLiteral("frmTraceInstance"));
    setWindowTitle(QStringLiteral("Trace Instance"));
    button(QuitButton)->hide();
    button(FlushButton)->hide();
}

void frmTraceInstance::Load()
{
    resetContent();
    show();
}

void frmTraceInstance::NameInstance(int channel)
{
    m_channel = channel;
    // A log already running keeps its file until the next start.
    m_log.setPath(TraceChannels::ChannelLogPath(m_folder, channel));
    // Several channels may trace at once: each window says which it shows.
    setWindowTitle(QStringLiteral("Trace Instance") + NumText(channel));
}

void frmTraceInstance::TraceText(const QByteArray &text)
{
    // Latin-1 maps each byte to one character, so any byte can be shown.
    appendRecord(QString::fromLatin1(text) + QStringLiteral("\r\n"), text + "\r\n\r\n");
}

void frmTraceInstance::loggingChanged(bool on)
{
    if (on)
        setWindowTitle(QStringLiteral("Logging to: ") + m_log.path());
}

} // namespace orvel
