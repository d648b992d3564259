#pragma once
// The simulated unit's configuration interface: the device table the unit
// keeps (one entry per terminal id, one per analog port), the access level,
// and the short commands that read and change them. Like the test mode it
// only turns a line into a reply; SimUnit sends the reply, paces it and
// carries out leaving and restarting.
//
// Entries are kept as config lines: sixteen fields separated by single
// blanks, numbers in plain decimal, flags 1/0. Writes arrive with the
// program's own spacing (double blanks before non-negative numbers) and are
// stored normalised, so the listing always shows the config-line form.
//
// Rules the unit keeps that the program relies on:
// - reading (listing, level, liveness) works at either level; every write,
//   including the bulk commands and removing, needs the owner level and is
//   answered "UF" otherwise. Locking an entry ("lckd") is granted at either
//   level: it changes nothing, and the write that follows it is what the level
//   guards.
// - clearing ("cadd") and the factory table ("padd") are taken only inside a
//   bulk change opened by "ladd"; opening or closing twice is harmless.
// - a written entry needs all sixteen fields, numbers where numbers belong and
//   a terminal id from 1 to 255; "upta" takes analog ports only (port 0..3) and
//   "uphs" handset MSNs only (instance 1..254), "updd" any kind, as a file load
//   writes every line with it.
// - "upta" replaces the entry of its analog port, whatever id that entry had:
//   changing a port's service gives it a new id, and the port must not end up
//   listed twice. "updd" and "uphs" replace the entry of their id.
// - a wrong password leaves the level as it was.
//
// The phone book (SimPhoneBook) sits behind the same interface with rules of
// its own.

#include "modemsim/SimOptions.h"
#include "modemsim/SimPhoneBook.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>
#include <vector>

namespace orvel::modemsim {

class SimConfig
{
public:
    enum class Level
    {
        User,
        Owner
    };
    // What the unit does after sending the reply.
    enum class Then
    {
        Stay,
        Leave,  // back to command mode
        Restart // the unit restarts
    };
    struct Reply
    {
        // Bytes to send, each piece a transmission of its own.
        QByteArrayList pieces;
        Then then = Then::Stay;
    };

    explicit SimConfig(const SimOptions &options);

    Reply answer(const QByteArray &line);

    // The answer to entering the interface.
    static QByteArray ActiveReply();
    // True when the line's first word is a command of the interface.
    static bool IsConfigCommand(const QByteArray &line);

    // The unit as after power-on: the level it starts at, no bulk change, no
    // lock, the phone book as last stored. The table is the unit's stored
    // configuration and stays.
    void powerOn();

    Level level() const { return m_level; }
    void setLevel(Level level) { m_level = level; }
    // The device table as config lines, in listing order.
    QByteArrayList tableLines() const;
    bool bulkOpen() const { return m_bulkOpen; }
    // The terminal id of the last "lckd" (-1 when none since power-on).
    int lockedId() const { return m_lockedId; }
    // The handset test lines received ("tsths  17", ...), as received.
    const QByteArrayList &handsetTests() const { return m_handsetTests; }
    // The whole listing as the unit sends it, in its pieces.
    QByteArrayList listing() const;
    const SimPhoneBook &phoneBook() const { return m_book; }

    // Tables of a fresh unit: the realistic one it ships in the simulator,
    // holding only the devices a unit of that part number carries (so that
    // the terminal's views show all of it), and the smaller one "padd"
    // restores.
    static QByteArrayList DefaultTable(const QByteArray &partNumber = SimOptions{}.partNumber);
    static QByteArrayList FactoryTable();
    // The first sixteen fields (blanks of any count between them) as a config
    // line; nothing, with the reason in error, when one is missing or a number
    // field holds no number that fits it.
    static std::optional<QByteArray> NormalisedEntry(QByteArrayView text, QString *error = nullptr);
    // Why the unit refuses a device write ("updd", "upta", "uphs") with these
    // arguments, or empty when it stores it: fields that do not read, a
    // terminal id outside 1..255, a service or interface code it does not
    // know, an analog port or handset instance out of range.
    static QString WriteProblem(const QByteArray &word, QByteArrayView args);
    // A configuration file: one config line per line (CR LF or LF), blank
    // lines skipped. False with the line and the reason in error.
    static bool ReadTableFile(const QString &path, QByteArrayList &lines, QString &error);

private:
    struct Entry
    {
        int doid;
        QByteArray line;
    };

    Reply write(const QByteArray &word, const QByteArray &args);
    Reply writeEntry(const QByteArray &word, const QByteArray &args);
    void setTable(const QByteArrayList &lines);

    QByteArray m_ownerPassword;
    Level m_startLevel;
    bool m_listingEol;
    std::vector<Entry> m_table;
    Level m_level = Level::User;
    bool m_bulkOpen = false;
    int m_lockedId = -1;
    int m_failWritesLeft = 0;
    int m_loadDropsDevice = 0;
    int m_bulkWrites = 0;
    QByteArrayList m_handsetTests;
    SimPhoneBook m_book;
};

} // namespace orvel::modemsim
