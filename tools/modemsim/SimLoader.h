#pragma once
// The simulated unit's software loader: the unit's side of loading new unit
// software, byte by byte and in lock step with the terminal. It checks every
// byte it gets and keeps a record of the load, so that tests can compare what
// arrived with the image that was sent.
//
// The load command puts the unit here. It sends loadLead, the sync byte and
// loadTail, then waits for the terminal's sync byte (anything before it is
// dropped). Then come records, each opened by a command byte that the unit
// echoes at once:
//
// - catalog: a header of 10 bytes (entry count 1, a value 4, a byte, a value
//   4), acknowledged; the entries, each opened by its segment type, which
//   decides its length (21 bytes for type 4, 20 for type 5, 11 for any
//   other); two closing zero bytes. Then the unit erases its previous
//   installation (eraseSeconds) and acknowledges. Closing bytes that are not
//   zero are refused at once.
// - data block (either of two command bytes): a header of 9 bytes (segment
//   type, segment id, bank, offset 4, word count 2), acknowledged; the body:
//   the data, a zero filler and the sum of the data bytes modulo 256. The
//   length of the data is not sent: the word count is half of it, rounded
//   half to even, so for an even word count w it may be 2w-1, 2w or 2w+1
//   and for an odd one only 2w. The unit takes the body as complete once the
//   longest possible body is in, or after loadQuietMs without a byte.
// - segment check: segment type and id; acknowledged when the accepted
//   catalog holds that segment, else refused.
// - boot: no answer; the unit restarts.
// Numbers are sent most significant byte first. A byte where a command
// belongs is dropped. A refused record may be sent again from its command.
//
// The record covers the load from the last load command on; faults count
// within it too. A refusal (SimOptions::loadRefuseAt) answers the refusal
// byte 0x15 where the acknowledgement, the echo or the sync byte belongs. With a flood
// (SimOptions::loadFlood) the sync byte never comes: the lead is followed by the flood, and then nothing.

#include "modemsim/SimOptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QTimer>

#include <compare>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace orvel::modemsim {

// The bytes of the load dialogue.
struct LoadByte
{
    static constexpr quint8 Sync = 0xAA;
    static constexpr quint8 Ack = 0x06;
    static constexpr quint8 Nak = 0x15;
    static constexpr quint8 Catalog = 0xA0;
    static constexpr quint8 DataBlockAF = 0xAF;
    static constexpr quint8 DataBlockB0 = 0xB0;
    static constexpr quint8 SegmentCheck = 0xAB;
    static constexpr quint8 Boot = 0xAD;
};

struct LoadCatalogEntry
{
    quint8 segType = 0;
    quint8 segId = 0;
    quint32 value1 = 0;
    quint32 value2 = 0;
    quint8 moduleType = 0;
    // Only in the entries of type 4 (CPM4) and 5 (SPM4).
    quint8 byte1 = 0;
    quint8 byte2 = 0;
    quint32 baseAddress = 0; // CPM4
    quint32 value3 = 0;      // CPM4
    quint32 value4 = 0;      // SPM4
    quint16 baseWord = 0;    // SPM4
    quint8 bank = 0;         // SPM4
    // The entry's bytes as received.
    QByteArray raw;

    // The length of an entry of that segment type.
    static qsizetype SizeFor(quint8 segType);
};

struct LoadCatalog
{
    quint8 entryCount = 0;
    quint32 headerValue1 = 0;
    quint8 headerByte = 0;
    quint32 headerValue2 = 0;
    QList<LoadCatalogEntry> entries; // as far as they came
    QByteArray end;                  // the two closing bytes, once in
    bool erased = false;             // the erase time passed and the unit acknowledged

    bool complete() const { return end.size() == 2; }
    bool accepted() const { return end == QByteArray(2, '\0'); }
};

enum class BlockVerdict
{
    Pending,   // the body is not complete
    Accepted,  // acknowledged (unless the unit fell silent or dropped the link there)
    BadLength, // the body's length fits no data length of the word count
    BadFiller, // the byte after the data is not zero
    BadSum,    // the sum does not match the data
    Refused    // a sound body refused by the fault option
};

struct LoadBlock
{
    quint8 command = 0;
    quint8 segType = 0;
    quint8 segId = 0;
    quint8 bank = 0;
    quint32 offset = 0;
    quint16 words = 0;
    // Everything taken as the body: the data, the filler and the sum.
    QByteArray body;
    int number = 0;  // in the order blocks first arrived in the load, from 1
    int attempt = 0; // 1 the first time, then counting the times it came again
    BlockVerdict verdict = BlockVerdict::Pending;
    bool answered = false; // the unit sent its answer to the body

    bool accepted() const { return verdict == BlockVerdict::Accepted; }
    QByteArray data() const { return body.size() >= 2 ? body.first(body.size() - 2) : QByteArray(); }
    quint8 filler() const { return body.size() >= 2 ? quint8(body.at(body.size() - 2)) : 0; }
    quint8 sum() const { return body.isEmpty() ? 0 : quint8(body.back()); }
};

struct LoadCrcCheck
{
    quint8 segType = 0;
    quint8 segId = 0;
    bool accepted = false; // the segment is in the accepted catalog
    bool answered = false;
};

// Where a data block belongs; blocks with the same key are the same block.
struct LoadBlockKey
{
    quint8 command = 0;
    quint8 segType = 0;
    quint8 segId = 0;
    quint8 bank = 0;
    quint32 offset = 0;

    auto operator<=>(const LoadBlockKey &) const = default;
};

class SimLoader : public QObject
{
    Q_OBJECT

public:
    explicit SimLoader(const SimOptions &options, QObject *parent = nullptr);

    // The load command: a new load and a new record begin.
    void begin();
    // Bytes the unit took in while loading.
    void receive(QByteArrayView bytes);

    // Set by the unit: takes in what is due on its line now and tells whether
    // more bytes still wait there. The quiet pause of a body only counts once
    // nothing waits.
    std::function<bool()> catchUpInput;

    // The record of the last load.
    int loads() const { return m_loads; } // load commands so far
    bool synced() const { return m_synced; }
    // What came before the terminal's sync byte.
    const QByteArray &beforeSync() const { return m_beforeSync; }
    // The record command bytes, in order, repeats included.
    const QByteArray &commands() const { return m_commands; }
    const std::optional<LoadCatalog> &catalog() const { return m_catalog; }
    // In order of arrival, each attempt on its own.
    const QList<LoadBlock> &blocks() const { return m_blocks; }
    const QList<LoadCrcCheck> &crcChecks() const { return m_crcChecks; }
    bool booted() const { return m_booted; }
    // Bytes that came where a record command belongs.
    const QByteArray &unexpected() const { return m_unexpected; }
    // Every byte taken in since the load command.
    qint64 bytesReceived() const { return m_bytes; }
    LoadStep fellSilentAt() const { return m_silentAt; }
    // Bytes of the flood (SimOptions::loadFlood) sent so far in this load.
    qint64 flooded() const { return m_flooded; }
    // The flood's bytes from the nth on (the same text, repeated).
    static QByteArray FloodBytes(qint64 from, qsizetype n);
    LoadStep droppedAt() const { return m_droppedAt; }
    // Where the load was refused by SimOptions::loadRefuseAt (None: not yet).
    LoadStep refusedAt() const { return m_refusedAt; }
    // Wrong echoes sent in this load (SimOptions::wrongEchoAt).
    int wrongEchoes() const { return m_wrongEchoes; }
    // The data of the accepted blocks by where they belong; a block accepted
    // again replaces the earlier data.
    std::map<LoadBlockKey, QByteArray> receivedData() const;

signals:
    void output(const QByteArray &bytes);
    // The boot command came: the unit restarts.
    void boot();
    // A fault option stops the load here: silent for good, or the link drops.
    void fallSilent();
    void dropLink();

private:
    enum class State
    {
        Idle,
        WaitSync,
        Command,
        CatalogHeader,
        CatalogEntries,
        CatalogEnd,
        Erasing,
        BlockHeader,
        BlockBody,
        CrcRequest,
        Stopped
    };

    void consume(QByteArrayView bytes);
    void takeCommand(quint8 c);
    // The fixed-length piece the state collects is complete.
    void pieceComplete();
    void catalogHeader();
    void catalogEntry();
    void catalogEnd();
    void erased();
    void blockHeader();
    void decideBody();
    void onQuiet();
    void crcRequest();
    void floodTick();
    // True (and the load stops) when a fault option stops the load at step.
    bool stopsAt(LoadStep step);
    // True (and the refusal byte goes out) when the fault option refuses at
    // step and has not refused yet in this load.
    bool refusesAt(LoadStep step);
    void send(quint8 byte) { emit output(QByteArray(1, char(byte))); }
    // Bytes the fixed-length piece of the present state needs.
    qsizetype pieceSize() const;
    qsizetype bodyMaximum() const;

    SimOptions m_options;
    State m_state = State::Idle;
    QByteArray m_piece; // the piece being collected
    QByteArray m_held;  // taken in while erasing; read after it
    QTimer m_eraseTimer;
    QTimer m_quietTimer;
    QTimer m_floodTimer;
    int m_echoes = 0;    // record commands echoed in this load
    int m_wrongLeft = 0; // wrong echoes still to send in a row

    int m_loads = 0;
    bool m_synced = false;
    QByteArray m_beforeSync;
    QByteArray m_commands;
    std::optional<LoadCatalog> m_catalog;
    std::set<std::pair<quint8, quint8>> m_segments; // of the accepted catalog
    QList<LoadBlock> m_blocks;
    std::map<LoadBlockKey, std::pair<int, int>> m_blockSeen; // number, attempts
    QList<LoadCrcCheck> m_crcChecks;
    bool m_booted = false;
    QByteArray m_unexpected;
    qint64 m_bytes = 0;
    LoadStep m_silentAt = LoadStep::None;
    LoadStep m_droppedAt = LoadStep::None;
    LoadStep m_refusedAt = LoadStep::None;
    int m_wrongEchoes = 0;
    qint64 m_flooded = 0;
};

} // namespace orvel::modemsim
