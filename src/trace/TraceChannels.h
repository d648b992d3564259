#pragma once
// Where trace records go: the control characters that switch the modem
// unit's general trace on, flush it and switch it off, and the channels 1..10
// of per-channel records with their log files.

#include <QByteArray>
#include <QString>

namespace orvel {

class TraceChannels
{
public:
    static constexpr int Count = 10;

    static QByteArray TraceOn() { return QByteArray(1, char(3)); }
    static QByteArray TraceFlush() { return QByteArray(1, char(5)); }
    static QByteArray TraceOff() { return QByteArray(1, char(4)); }

    // Whether a record for this channel has a window; others are dropped.
    static bool Routed(int channel) { return channel >= 1 && channel <= Count; }

    // The general log, the copy of the previous log, and a channel's log
    // ("trace 3.log": the number in the program's number form).
    static QString GeneralLogPath(const QString &folder);
    static QString PrevLogPath(const QString &folder);
    static QString ChannelLogPath(const QString &folder, int channel);
};

} // namespace orvel
