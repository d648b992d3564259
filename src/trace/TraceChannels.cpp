/*
 * Joins a folder and a fixed or numbered name into a log path.
 */
#include "trace/TraceChannels.h"

#include "base/TextUtil.h"

namespace orvel {

QString TraceChannels::GeneralLogPath(const QString &folder)
{
    return folder + QStringLiteral("/trace.log");
}

// The general log and the channel logs share this one copy.
QString TraceChannels::PrevLogPath(const QString &folder)
{
    return folder + QStringLiteral("/prev.log");
}

QString TraceChannels::ChannelLogPath(const QString &folder, int channel)
{
    return folder + QStringLiteral("/trace") + NumText(channel) + QStringLiteral(".log");
}

} // namespace orvel
