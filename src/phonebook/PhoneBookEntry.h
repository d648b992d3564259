#pragma once
// The phone book's entries as text, apart from the transfer: an entry cut out
// of the unit's answer, its progress field, and the lines of PhoneBook.txt
// with the check that every entry line can be sent back to the unit.

#include "devconf/DeviceRecord.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

namespace orvel {

// An entry is written as "wtbook " + entry + "|": the longest the unit takes
// is 8 less than its command line.
constexpr qsizetype MaxBookEntryBytes = UnitCommandLineBytes - 8;

// The entry of an answer to "gfbook" or "gnbook": seven characters frame it
// before and "</BK>" after; nothing when the answer is too short to hold them.
std::optional<QByteArray> BookEntryOfReply(const QByteArray &reply);
// The first "|" field as the transfer's progress: nothing when it is no
// number; the number itself otherwise (the caller checks its range).
std::optional<double> BookEntryProgress(const QByteArray &entry);
// The file the save writes: each entry on a line of its own, ended by CR LF.
QByteArray BookFileText(const QByteArrayList &entries);
// The lines of a phone book file without their line ends (LF or CR LF).
QByteArrayList BookFileLines(const QByteArray &data);
// What is wrong with the first bad line ("line 3: ..."), or empty. Lines
// without "|" are skipped when loading, so only entry lines are checked: a
// control character (CR included), a first field that is a number outside 0
// to 100, a line longer than MaxBookEntryBytes. A first field that is no
// number is taken: such an entry is sent without progress. A file without
// any entry line is refused too: replacing the book with it would only erase
// it.
QString BookFileProblem(const QByteArrayList &lines);
// The entry lines of a file (those with "|"), in order.
QByteArrayList BookEntriesOf(const QByteArrayList &lines);

} // namespace orvel
