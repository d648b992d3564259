/*
 * Finds a trace button's caption in a fixed table and returns the word to send with the caption
 * that follows it.
 */
#include "testif/TestCommands.h"

namespace orvel {

TestCommands::ShortCommand TestCommands::DspShort(const QString &caption)
{
    static const struct
    {
        const char *caption;
        const char *next;
    } buttons[] = {
        {"Debug", "NoDebug"}, {"NoDebug", "Debug"}, {"Trace", "NoTrace"},
        {"NoTrace", "Trace"}, {"Flush", "Flush"},   {"Stop", "Stop"},
    };
    for (const auto &b : buttons) {
        if (caption == QLatin1String(b.caption))
            return {QByteArray(b.caption).toLower() + "\r\n", QString::fromLatin1(b.next)};
    }
    // An unknown caption sends nothing and stays.
    return {{}, caption};
}

} // namespace orvel
