/*
 * Answers the phone book's command lines from two copies of the book: m_entries, which commands
 * read and change, and m_stored, which powerOn copies back over it. A line enters through answer,
 * which splits off the first word and then moves the read position, edits the working copy or
 * stores it. Replies to reading come from entryReply, where the configured faults alter what goes
 * out but not the book.
 */
#include "modemsim/SimPhoneBook.h"

#include <QFile>

namespace orvel::modemsim {

namespace {

QByteArray framedLine(const QByteArray &text)
{
    return "\r\n" + text + "\r\n";
}

const QByteArray Taken = framedLine("<BKOK>");
const QByteArray Stored = framedLine("<BURNOK>");
const QByteArray Failed = framedLine("UF");

} // namespace

std::pair<QByteArray, QByteArray> SplitCommandLine(const QByteArray &line)
{
    // Trimming drops the line end, and with it blanks at either end of the line. "GFBOOK\r\n"
    // becomes "gfbook" with empty arguments.
    const QByteArray text = line.trimmed();
    const qsizetype blank = text.indexOf(' ');
    if (blank < 0)
        return {text.toLower(), {}};
    // The word alone is lowered, so names in an entry keep their capitals. A second blank after
    // the word stays in the arguments.
    return {text.left(blank).toLower(), text.mid(blank + 1)};
}

const QByteArray SimPhoneBook::EntryPrefix = "\r\n<BK> ";
const QByteArray SimPhoneBook::EntryEnd = "</BK>";
const QByteArray SimPhoneBook::EndOfBook = framedLine("<BKNA>");

SimPhoneBook::SimPhoneBook(const SimOptions &options)
    : m_unendedFrom(options.bookUnendedFrom), m_badProgressAt(options.bookBadProgressAt),
      m_refuseBurn(options.bookRefuseBurn), m_stored(options.phoneBook ? *options.phoneBook : DefaultBook())
{
    // m_stored has to be filled before this, because the working copy is taken from it.
    powerOn();
}

bool SimPhoneBook::IsCommand(const QByteArray &line)
{
    // These words have to match the branches of answer: one listed here without a branch there
    // would be answered with "ERROR".
    static const QByteArrayList words = {"gfbook", "gnbook", "wtbook", "rmallbook", "burnbk"};
    return words.contains(SplitCommandLine(line).first);
}

void SimPhoneBook::powerOn()
{
    // Changes since the last "burnbk" are lost here. m_received is left alone, so the record of
    // commands runs on across power-ons.
    m_entries = m_stored;
    m_next = 0;
    m_burned = false;
}

QByteArrayList SimPhoneBook::DefaultBook()
{
    // Name, then number; the trailing "|" leaves an empty last field, as the
    // unit's own entries have.
    return {
        "0|Bridge|+870773100101|",
        "14|Master|+870773100102|",
        "28|Chief Engineer|+870773100103|",
        "42|Fleet Office|+4721955000|",
        "57|Technical Superintendent|+4721955014|",
        "71|Crew Manager|+4721955020|",
        "85|Port Agent Rotterdam|+31102223344|",
        "100|Ship Chandler Singapore|+6565550123|",
    };
}

QByteArray SimPhoneBook::Framed(const QByteArray &entry)
{
    return EntryPrefix + entry + EntryEnd;
}

bool SimPhoneBook::ReadBookFile(const QString &path, QByteArrayList &entries, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    // Cleared after the file is open, so a failed open leaves the caller's list as it was.
    entries.clear();
    // A file that ends in a line feed yields an empty last piece, which the blank check below
    // drops.
    for (QByteArray line : file.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            entries << line;
    }
    return true;
}

QByteArray SimPhoneBook::entryReply(qsizetype index) const
{
    // Both faults count entries from 1, as a reader of the book does.
    const qsizetype position = index + 1;
    // With bookUnendedFrom set, the end is withheld even when the book is shorter than that entry
    // number.
    if (index >= m_entries.size())
        return m_unendedFrom > 0 ? QByteArray() : EndOfBook;
    QByteArray entry = m_entries.at(index);
    if (position == m_badProgressAt) {
        const qsizetype bar = entry.indexOf('|');
        // The rest of the entry is kept: "28|Chief Engineer|+870773100103|" goes out as "150|Chief
        // Engineer|+870773100103|". An entry without a bar goes out as "150" alone.
        entry = "150" + (bar < 0 ? QByteArray() : entry.mid(bar));
    }
    if (m_unendedFrom > 0 && position >= m_unendedFrom)
        return EntryPrefix + entry;
    return Framed(entry);
}

QByteArray SimPhoneBook::answer(const QByteArray &line)
{
    // Recorded before any check, so refused commands are in the list too.
    m_received << line;
    const auto [word, args] = SplitCommandLine(line);
    if (word == "gfbook" || word == "gnbook") {
        if (word == "gfbook")
            m_next = 0;
        // Past the end the reading stays there: every further request gets
        // the end of the book again.
        const QByteArray reply = entryReply(m_next);
        // m_next stops at the size of the book, so an entry appended after the end was reached is
        // what the next "gnbook" returns.
        if (m_next < m_entries.size())
            ++m_next;
        return reply;
    }
    if (word == "wtbook") {
        // "|" alone is refused, having nothing before the closing bar. "0|Bridge|+870773100101||"
        // is kept as "0|Bridge|+870773100101|".
        if (!args.endsWith('|') || args.size() < 2)
            return Failed;
        m_entries << args.chopped(1);
        m_burned = false;
        return Taken;
    }
    if (word == "rmallbook") {
        // m_stored is untouched, so a power-on before the next "burnbk" brings the entries back.
        m_entries.clear();
        m_next = 0;
        m_burned = false;
        return Taken;
    }
    if (word == "burnbk") {
        // The refusal shows only here: the terminal waits for no particular
        // reply, so it takes this one as success too.
        if (m_refuseBurn)
            return Failed;
        m_stored = m_entries;
        m_burned = true;
        return Stored;
    }
    return framedLine("ERROR");
}

} // namespace orvel::modemsim
