#pragma once
// The simulated unit's phone book, reached through its configuration
// interface: read one entry at a time ("gfbook" the first, "gnbook" the
// next), appended to ("wtbook"), emptied ("rmallbook") and stored ("burnbk").
//
// An entry is one text line of "|"-separated fields. The first field is a
// number from 0 to 100 that the terminal shows as the progress of a transfer;
// the unit keeps entries exactly as written and reads none of their fields.
//
// An entry goes out as EntryPrefix (seven characters) + entry + EntryEnd and
// nothing else: the terminal collects until it sees the end tag and then cuts
// exactly seven characters from the front and five from the back, so a line
// end after the tag would land inside the entry. Past the last entry, and for
// an empty book, the answer is EndOfBook.
//
// Rules the unit keeps:
// - reading and writing work at either access level; the terminal never logs
//   in for the phone book.
// - "wtbook" takes the entry with the "|" the terminal adds to every line; the
//   unit drops that one "|", so a saved book written back is stored as it was.
//   A write without that closing "|", or with nothing before it, is refused
//   ("UF") and changes nothing.
// - changes live in working memory: a power-on brings back the book as last
//   stored with "burnbk".

#include "modemsim/SimOptions.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <utility>

namespace orvel::modemsim {

// A command line of the configuration interface: its first word in lower case
// and what follows the first blank, kept as it is (blanks inside a phone book
// entry belong to it).
std::pair<QByteArray, QByteArray> SplitCommandLine(const QByteArray &line);

class SimPhoneBook
{
public:
    static const QByteArray EntryPrefix; // CR LF "<BK>" blank
    static const QByteArray EntryEnd;    // "</BK>"
    static const QByteArray EndOfBook;   // CR LF "<BKNA>" CR LF

    explicit SimPhoneBook(const SimOptions &options);

    // True when the line's first word is a command of the phone book.
    static bool IsCommand(const QByteArray &line);
    // The reply to a phone book command line (empty: no reply at all).
    QByteArray answer(const QByteArray &line);

    // Working memory lost: the stored book comes back, reading starts over.
    void powerOn();

    // The entries in reading order.
    const QByteArrayList &entries() const { return m_entries; }
    // True once "burnbk" was taken since power-on and nothing changed the
    // book after it.
    bool burned() const { return m_burned; }
    // The phone book command lines received, in order, as received.
    const QByteArrayList &received() const { return m_received; }

    // The book of a fresh simulated unit: a ship's contacts, progress rising
    // from 0 to 100.
    static QByteArrayList DefaultBook();
    // EntryPrefix + entry + EntryEnd.
    static QByteArray Framed(const QByteArray &entry);
    // A phone book file: one entry per line (CR LF or LF), blank lines
    // skipped, every other line taken as it is. False with the reason in
    // error when the file cannot be read.
    static bool ReadBookFile(const QString &path, QByteArrayList &entries, QString &error);

private:
    // The answer for the entry at index (the end of the book past the last).
    QByteArray entryReply(qsizetype index) const;

    int m_unendedFrom;
    int m_badProgressAt;
    bool m_refuseBurn;
    QByteArrayList m_stored;
    QByteArrayList m_entries;
    qsizetype m_next = 0;
    bool m_burned = false;
    QByteArrayList m_received;
};

} // namespace orvel::modemsim
