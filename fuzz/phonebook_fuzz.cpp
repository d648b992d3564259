// Fuzz target for the phone book's entries: the unit's answers cut into
// entries as the save does, the file the save writes from them, and the
// file's lines and check as the load reads them. A file the check accepts is
// taken whole by the simulated unit's phone book, entry by entry.

#include "FuzzCheck.h"
#include "modemsim/SimPhoneBook.h"
#include "phonebook/PhoneBookEntry.h"

#include <QRegularExpression>

using namespace orvel;

namespace {

bool hasControl(const QByteArray &text)
{
    for (const char c : text) {
        if (uchar(c) < 0x20 || c == 0x7f)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // The input read as a file: lines never hold a LF, they are the file's
    // lines in order, and the check names a line that holds an entry.
    const QByteArrayList lines = BookFileLines(bytes);
    qsizetype at = 0;
    for (const QByteArray &line : lines) {
        FUZZ_CHECK(!line.contains('\n') && bytes.sliced(at).startsWith(line));
        at += line.size();
        if (at < bytes.size() && bytes[at] == '\r')
            ++at;
        FUZZ_CHECK(at == bytes.size() || bytes[at] == '\n');
        ++at;
    }
    FUZZ_CHECK(at >= bytes.size());
    const QString problem = BookFileProblem(lines);
    const QByteArrayList fileEntries = BookEntriesOf(lines);
    if (!problem.isEmpty()) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^line (\\d+) ")).match(problem);
        // A file without entries is the one refusal that names no line.
        FUZZ_CHECK(m.hasMatch() || fileEntries.isEmpty());
        if (m.hasMatch()) {
            const qsizetype line = m.captured(1).toLongLong();
            FUZZ_CHECK(line >= 1 && line <= lines.size() && lines[line - 1].contains('|'));
        }
    } else {
        // Replaced into the unit as the transfer sends it: every entry is
        // taken, and the unit then holds exactly the file's entries.
        FUZZ_CHECK(!fileEntries.isEmpty());
        orvel::modemsim::SimOptions options;
        orvel::modemsim::SimPhoneBook unit(options);
        FUZZ_CHECK(!unit.answer("rmallbook").contains("UF"));
        for (const QByteArray &entry : fileEntries) {
            const QByteArray line = "wtbook " + entry + "|";
            FUZZ_CHECK(line.size() <= UnitCommandLineBytes);
            FUZZ_CHECK(!unit.answer(line).contains("UF"));
        }
        FUZZ_CHECK(unit.entries() == fileEntries);
    }

    // The input read as answers of the unit, one per line (the save's
    // framing: seven characters before the entry, five after).
    QByteArrayList entries;
    for (const QByteArray &reply : bytes.split('\n')) {
        const std::optional<QByteArray> entry = BookEntryOfReply(reply);
        FUZZ_CHECK(entry.has_value() == (reply.size() >= 13));
        if (!entry)
            continue;
        FUZZ_CHECK(entry->size() == reply.size() - 12 && reply.indexOf(*entry) <= 7);
        const std::optional<double> progress = BookEntryProgress(*entry);
        if (progress && (*progress < 0 || *progress > 100))
            continue; // the save stops at such an entry
        if (!entry->isEmpty() && !hasControl(*entry))
            entries << *entry;
    }
    // Entries without control characters come back from the saved file as
    // they were, and the file is good to load when each of its entry lines
    // is (lines without "|" are skipped) and there is at least one.
    const QByteArray file = BookFileText(entries);
    FUZZ_CHECK(BookFileLines(file) == entries);
    bool allGood = true;
    bool anyEntry = false;
    for (const QByteArray &entry : std::as_const(entries)) {
        if (!entry.contains('|'))
            continue;
        anyEntry = true;
        allGood = allGood && BookFileProblem({entry}).isEmpty();
    }
    FUZZ_CHECK(BookFileProblem(BookFileLines(file)).isEmpty() == (allGood && anyEntry));
    return 0;
}
