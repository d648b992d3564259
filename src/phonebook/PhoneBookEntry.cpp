/*
 * Takes phone book entries out of the unit's replies, turns them into file text and back, and
 * checks a file before it is sent. An entry is a line with a "|" in it; BookEntriesOf and
 * BookFileProblem both pass over other lines.
 */
#include "phonebook/PhoneBookEntry.h"

#include "base/Numbers.h"

namespace orvel {

namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as control
// characters.
bool isControl(char c)
{
    return (uchar(c) < 0x20) || c == 0x7f;
}

} // namespace

// Drops 7 bytes in front and 5 behind; 13 bytes is the shortest reply that leaves an entry, of one
// byte.
std::optional<QByteArray> BookEntryOfReply(const QByteArray &reply)
{
    if (reply.size() < 13)
        return std::nullopt;
    return reply.mid(7, reply.size() - 12);
}

// Reads the text before the first "|", or all of it without one: "42|Name" gives 42.
std::optional<double> BookEntryProgress(const QByteArray &entry)
{
    const qsizetype bar = entry.indexOf('|');
    return WholeNumber(QByteArrayView(entry).first(bar < 0 ? entry.size() : bar));
}

QByteArray BookFileText(const QByteArrayList &entries)
{
    QByteArray data;
    for (const QByteArray &entry : entries)
        data += entry + "\r\n";
    return data;
}

// Undoes BookFileText: "a|1\r\nb|2\r\n" splits into three pieces, the empty last one goes, and
// each line loses its CR.
QByteArrayList BookFileLines(const QByteArray &data)
{
    QByteArrayList lines = data.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

QByteArrayList BookEntriesOf(const QByteArrayList &lines)
{
    QByteArrayList entries;
    for (const QByteArray &line : lines) {
        if (line.contains('|'))
            entries << line;
    }
    return entries;
}

// Returns the first problem found, or an empty text for none. Line numbers start at 1 and count
// the skipped lines too.
QString BookFileProblem(const QByteArrayList &lines)
{
    bool anyEntry = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (!line.contains('|'))
            continue;
        anyEntry = true;
        if (line.size() > MaxBookEntryBytes)
            return QStringLiteral("line %1 is %2 bytes long, more than the terminal takes (%3)")
                .arg(i + 1)
                .arg(line.size())
                .arg(MaxBookEntryBytes);
        for (const char c : line) {
            if (isControl(c)) {
                return QStringLiteral("line %1 holds a control character (%2)")
                    .arg(i + 1)
                    .arg(c == '\r' ? QStringLiteral("CR") : QStringLiteral("code %1").arg(int(uchar(c))));
            }
        }
        // A first field that is no number is the unit's business: the entry
        // goes out as it is and only shows no progress. A number is shown as
        // the progress, so it must be one the bar can show.
        const std::optional<double> p = BookEntryProgress(line);
        if (p && (*p < 0 || *p > 100))
            return QStringLiteral("line %1 does not start with a number from 0 to 100").arg(i + 1);
    }
    if (!anyEntry)
        return QStringLiteral("it holds no phone book entry (no line with \"|\"); replacing the "
                              "terminal's phone book with it would only erase it");
    return {};
}

} // namespace orvel
