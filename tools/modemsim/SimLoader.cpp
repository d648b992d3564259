/*
 * Answers a software load as a state machine driven by received bytes and by timers for the erase,
 * the end of a body and the flood. begin() resets the load and starts it; receive() holds bytes
 * back during an erase and otherwise passes them to consume(), which gathers a command, a
 * fixed-length piece or a body and calls the handler for it. stopsAt() and refusesAt() let a fault
 * option take the place of the normal answer at a step. Answers leave through the output signal,
 * and the record stays readable until the next begin().
 */
#include "modemsim/SimLoader.h"

#include <algorithm>

namespace orvel::modemsim {

namespace {

constexpr qsizetype CatalogHeaderSize = 10;
constexpr qsizetype CatalogEndSize = 2;
constexpr qsizetype BlockHeaderSize = 9;
constexpr qsizetype CrcRequestSize = 2;
constexpr quint8 Cpm4 = 4;
constexpr quint8 Spm4 = 5;
// A flood goes out in pieces this large, one each interval: at most a few
// MB a second.
constexpr qsizetype FloodChunk = 4096;
constexpr int FloodIntervalMs = 1;

// Reads numbers most significant byte first.
class Reader
{
public:
    // Keeps a reference, so the bytes must outlive the reader. The reads must add up to no more
    // than the piece holds: a new field needs the piece size changed with it.
    explicit Reader(const QByteArray &bytes) : m_bytes(bytes) {}
    quint8 u8() { return quint8(m_bytes.at(m_at++)); }
    quint16 u16()
    {
        // The high byte is read in a statement of its own because C++ does not fix the order in
        // which the operands of | are evaluated.
        const quint16 high = u8();
        return quint16(high << 8 | u8());
    }
    quint32 u32()
    {
        const quint32 high = u16();
        return high << 16 | u16();
    }

private:
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

// What the unit echoes instead of a command when the fault asks: the other
// data block command, so that the terminal cannot take it for a slip of
// its own.
quint8 wrongEcho(quint8 command)
{
    return command == LoadByte::DataBlockB0 ? LoadByte::DataBlockAF : LoadByte::DataBlockB0;
}

// The data lengths whose half, rounded half to even, is the word count.
bool lengthFits(quint16 words, qsizetype length)
{
    // Half of 7 is 3.5 and rounds to 4, half of 5 is 2.5 and rounds to 2: 4 words take 7, 8 or 9
    // bytes, 3 words only 6. A body too short for filler and sum gives a negative length, which
    // never fits.
    const qsizetype exact = 2 * qsizetype(words);
    if (length == exact)
        return true;
    return words % 2 == 0 && length >= 0 && (length == exact - 1 || length == exact + 1);
}

} // namespace

// Must match what catalogEntry() reads: 11 bytes common to all entries, then 2 + 4 + 4 more for
// type 4 and 2 + 4 + 2 + 1 for type 5.
qsizetype LoadCatalogEntry::SizeFor(quint8 segType)
{
    switch (segType) {
    case Cpm4:
        return 21;
    case Spm4:
        return 20;
    default:
        return 11;
    }
}

SimLoader::SimLoader(const SimOptions &options, QObject *parent) : QObject(parent), m_options(options)
{
    m_eraseTimer.setSingleShot(true);
    m_eraseTimer.setInterval(int(options.eraseSeconds * 1000));
    connect(&m_eraseTimer, &QTimer::timeout, this, &SimLoader::erased);
    m_quietTimer.setSingleShot(true);
    m_quietTimer.setInterval(options.loadQuietMs);
    connect(&m_quietTimer, &QTimer::timeout, this, &SimLoader::onQuiet);
    m_floodTimer.setInterval(FloodIntervalMs);
    connect(&m_floodTimer, &QTimer::timeout, this, &SimLoader::floodTick);
}

void SimLoader::begin()
{
    // The timers stop first, so that an erase, a quiet pause or a flood of the previous load does
    // not run on into this one.
    m_eraseTimer.stop();
    m_quietTimer.stop();
    m_floodTimer.stop();
    m_flooded = 0;
    m_piece.clear();
    m_held.clear();
    m_echoes = 0;
    m_wrongLeft = 0;
    ++m_loads;
    m_synced = false;
    m_beforeSync.clear();
    m_commands.clear();
    m_catalog.reset();
    m_segments.clear();
    m_blocks.clear();
    m_blockSeen.clear();
    m_crcChecks.clear();
    m_booted = false;
    m_unexpected.clear();
    m_bytes = 0;
    m_silentAt = LoadStep::None;
    m_droppedAt = LoadStep::None;
    m_refusedAt = LoadStep::None;
    m_wrongEchoes = 0;

    m_state = State::WaitSync;
    emit output(m_options.loadLead);
    if (m_options.loadFlood > 0) {
        floodTick();
        return;
    }
    // A refusal here sends Nak instead of the sync byte and the tail, but the state stays
    // WaitSync, so the terminal's sync byte still opens the dialogue.
    if (stopsAt(LoadStep::Sync) || refusesAt(LoadStep::Sync))
        return;
    emit output(char(LoadByte::Sync) + m_options.loadTail);
}

void SimLoader::receive(QByteArrayView bytes)
{
    // Counted here and not in consume(), because held bytes pass through consume() later and would
    // count twice.
    m_bytes += bytes.size();
    if (m_state == State::Erasing) {
        m_held += bytes;
        return;
    }
    consume(bytes);
}

void SimLoader::consume(QByteArrayView bytes)
{
    qsizetype i = 0;
    bool bodyGrew = false;
    while (i < bytes.size()) {
        switch (m_state) {
        case State::Idle:
        case State::Stopped:
            return;
        case State::Erasing:
            // The closing bytes of a catalog can start the erase in the middle of an arrival; what
            // follows them waits with the rest.
            m_held += bytes.sliced(i);
            return;
        case State::WaitSync: {
            const quint8 c = quint8(bytes.at(i++));
            if (c == LoadByte::Sync) {
                m_synced = true;
                m_state = State::Command;
            } else {
                m_beforeSync += char(c);
            }
            break;
        }
        case State::Command:
            takeCommand(quint8(bytes.at(i++)));
            break;
        case State::BlockBody: {
            QByteArray &body = m_blocks.last().body;
            // Takes no more than the longest body. With 4 words, 11 bytes at most: if 14 are
            // there, the last 3 are read as the next command and its piece.
            const qsizetype take = std::min(bodyMaximum() - body.size(), bytes.size() - i);
            body += bytes.sliced(i, take);
            i += take;
            bodyGrew = true;
            if (body.size() == bodyMaximum())
                decideBody();
            break;
        }
        case State::CatalogHeader:
        case State::CatalogEntries:
        case State::CatalogEnd:
        case State::BlockHeader:
        case State::CrcRequest: {
            // An entry's first byte tells its length.
            if (m_piece.isEmpty())
                m_piece += bytes.at(i++);
            // A piece may be spread over several arrivals; m_piece keeps the part already in until
            // the next call.
            const qsizetype take = std::min(pieceSize() - m_piece.size(), bytes.size() - i);
            m_piece += bytes.sliced(i, take);
            i += take;
            if (m_piece.size() == pieceSize()) {
                pieceComplete();
                m_piece.clear();
            }
            break;
        }
        }
    }
    // The quiet pause counts from the last byte of the body taken in.
    if (m_state == State::BlockBody && bodyGrew)
        m_quietTimer.start();
}

qsizetype SimLoader::pieceSize() const
{
    switch (m_state) {
    case State::CatalogHeader:
        return CatalogHeaderSize;
    case State::CatalogEntries:
        // consume() stores the type byte before it asks, so an entry that opens with 4 is known to
        // need 21 bytes.
        return m_piece.isEmpty() ? 1 : LoadCatalogEntry::SizeFor(quint8(m_piece.at(0)));
    case State::CatalogEnd:
        return CatalogEndSize;
    case State::BlockHeader:
        return BlockHeaderSize;
    case State::CrcRequest:
        return CrcRequestSize;
    default:
        return 0;
    }
}

qsizetype SimLoader::bodyMaximum() const
{
    // For 4 words this gives 8 + 2 + 1 = 11, for 3 words 6 + 2 = 8. A body one or two bytes short
    // of the maximum can still be valid, which is why the quiet pause is needed.
    const qsizetype words = m_blocks.last().words;
    // Data, filler and sum; an even word count leaves one more data byte open.
    return 2 * words + 2 + (words % 2 == 0 ? 1 : 0);
}

void SimLoader::takeCommand(quint8 c)
{
    State next = State::Command;
    switch (c) {
    case LoadByte::Catalog:
        next = State::CatalogHeader;
        break;
    case LoadByte::DataBlockAF:
    case LoadByte::DataBlockB0:
        next = State::BlockHeader;
        break;
    case LoadByte::SegmentCheck:
        next = State::CrcRequest;
        break;
    case LoadByte::Boot:
        m_commands += char(c);
        m_booted = true;
        m_state = State::Stopped;
        emit boot();
        return;
    default:
        m_unexpected += char(c);
        return;
    }
    // Recorded before the faults below, so refused and wrongly echoed commands are in the record
    // too.
    m_commands += char(c);
    // No echo has been counted yet, so this fault strikes the first command only. After a refusal
    // the state is still Command and the terminal can send the command again.
    if (m_echoes == 0 && (stopsAt(LoadStep::Echo) || refusesAt(LoadStep::Echo)))
        return;
    if (c == LoadByte::SegmentCheck && m_crcChecks.isEmpty() &&
        (stopsAt(LoadStep::Crc) || refusesAt(LoadStep::Crc)))
        return;
    // Wrong echoes count as well. With wrongEchoAt 3 and wrongEchoTimes 2, echoes 3 and 4 are
    // wrong and echo 5 is right.
    ++m_echoes;
    if (m_echoes == m_options.wrongEchoAt)
        m_wrongLeft = m_options.wrongEchoTimes;
    if (m_wrongLeft > 0) {
        // The terminal sends the command again; this one is void.
        if (m_wrongLeft != RefuseAlways)
            --m_wrongLeft;
        ++m_wrongEchoes;
        send(wrongEcho(c));
        return;
    }
    // Only a right echo opens the record; after a wrong one the next byte is read as a command
    // again.
    m_state = next;
    send(c);
}

void SimLoader::pieceComplete()
{
    switch (m_state) {
    case State::CatalogHeader:
        catalogHeader();
        break;
    case State::CatalogEntries:
        catalogEntry();
        break;
    case State::CatalogEnd:
        catalogEnd();
        break;
    case State::BlockHeader:
        blockHeader();
        break;
    case State::CrcRequest:
        crcRequest();
        break;
    default:
        break;
    }
}

void SimLoader::catalogHeader()
{
    Reader r(m_piece);
    LoadCatalog catalog;
    catalog.entryCount = r.u8();
    catalog.headerValue1 = r.u32();
    catalog.headerByte = r.u8();
    catalog.headerValue2 = r.u32();
    m_catalog = catalog;
    // A new header voids the segments of an earlier catalog at once; segment checks are refused
    // until the new catalog has been erased for.
    m_segments.clear();
    // Without entries the closing bytes come next; the entry state would take them for the start
    // of an entry. The state is set before the fault checks because stopsAt() overwrites it.
    m_state = catalog.entryCount > 0 ? State::CatalogEntries : State::CatalogEnd;
    if (stopsAt(LoadStep::Catalog))
        return;
    if (refusesAt(LoadStep::Catalog)) {
        // The entries and the end that follow a refused header are not
        // taken: the terminal goes on with its next record.
        m_state = State::Command;
        return;
    }
    send(LoadByte::Ack);
}

void SimLoader::catalogEntry()
{
    Reader r(m_piece);
    LoadCatalogEntry e;
    e.raw = m_piece;
    e.segType = r.u8();
    e.segId = r.u8();
    e.value1 = r.u32();
    e.value2 = r.u32();
    e.moduleType = r.u8();
    if (e.segType == Cpm4 || e.segType == Spm4) {
        e.byte1 = r.u8();
        e.byte2 = r.u8();
    }
    if (e.segType == Cpm4) {
        e.baseAddress = r.u32();
        e.value3 = r.u32();
    } else if (e.segType == Spm4) {
        e.value4 = r.u32();
        e.baseWord = r.u16();
        e.bank = r.u8();
    }
    m_catalog->entries << e;
    if (m_catalog->entries.size() == m_catalog->entryCount)
        m_state = State::CatalogEnd;
}

void SimLoader::catalogEnd()
{
    m_catalog->end = m_piece;
    if (!m_catalog->accepted()) {
        m_state = State::Command;
        send(LoadByte::Nak);
        return;
    }
    // No answer yet: the acknowledgement comes from erased() when the timer runs out.
    m_state = State::Erasing;
    m_eraseTimer.start();
}

void SimLoader::erased()
{
    if (m_state != State::Erasing)
        return;
    m_state = State::Command;
    if (stopsAt(LoadStep::Erase))
        return;
    if (refusesAt(LoadStep::Erase)) {
        // Nothing was erased and no segment is known: what came meanwhile
        // is read as the next records.
        consume(QByteArray(std::exchange(m_held, {})));
        return;
    }
    m_catalog->erased = true;
    for (const LoadCatalogEntry &e : std::as_const(m_catalog->entries))
        m_segments.insert({e.segType, e.segId});
    send(LoadByte::Ack);
    // The acknowledgement goes out first, so answers to the held records follow it in order.
    // m_held is emptied before the bytes are read, because a catalog among them can start another
    // erase that fills it again.
    consume(QByteArray(std::exchange(m_held, {})));
}

void SimLoader::blockHeader()
{
    Reader r(m_piece);
    LoadBlock b;
    // The header directly follows its echoed command, so the last recorded command is the one that
    // opened this block.
    b.command = quint8(m_commands.back());
    b.segType = r.u8();
    b.segId = r.u8();
    b.bank = r.u8();
    b.offset = r.u32();
    b.words = r.u16();
    const LoadBlockKey key{b.command, b.segType, b.segId, b.bank, b.offset};
    // The number belongs to the key, the attempt to each header that arrives. Headers for X, Y and
    // X again give number 1 attempt 1, number 2 attempt 1 and number 1 attempt 2. A refused header
    // counts as an attempt and stays in the record as Pending.
    auto seen = m_blockSeen.find(key);
    if (seen == m_blockSeen.end())
        seen = m_blockSeen.emplace(key, std::pair{int(m_blockSeen.size()) + 1, 0}).first;
    b.number = seen->second.first;
    b.attempt = ++seen->second.second;
    m_blocks << b;
    m_state = State::BlockBody;
    if (stopsAt(LoadStep::Header))
        return;
    if (m_blocks.size() == 1 && refusesAt(LoadStep::Header)) {
        // The body does not follow a refused header.
        m_state = State::Command;
        return;
    }
    send(LoadByte::Ack);
}

void SimLoader::onQuiet()
{
    if (m_state != State::BlockBody)
        return;
    const qsizetype before = m_blocks.last().body.size();
    // The timer can run out while bytes still wait on the line, so these are fetched before the
    // body is judged. Without a callback nothing counts as waiting.
    const bool waiting = catchUpInput && catchUpInput();
    // Taking in what was due may have completed the body or brought more.
    if (m_state != State::BlockBody || m_blocks.last().body.size() != before)
        return;
    if (waiting) {
        m_quietTimer.start();
        return;
    }
    decideBody();
}

void SimLoader::decideBody()
{
    // A body that reached its maximum comes here with the timer still running from an earlier
    // arrival.
    m_quietTimer.stop();
    LoadBlock &b = m_blocks.last();
    const QByteArray data = b.data();
    quint8 sum = 0;
    for (char c : data)
        sum = quint8(sum + quint8(c));
    // The length is judged first because filler and sum are found by their distance from the end
    // of the body. The fault options come last, so only a sound body is Refused. With refuseBlock
    // 2 and refuseBlockTimes 1, the second block is refused on attempt 1 and accepted on attempt
    // 2.
    if (!lengthFits(b.words, b.body.size() - 2))
        b.verdict = BlockVerdict::BadLength;
    else if (b.filler() != 0)
        b.verdict = BlockVerdict::BadFiller;
    else if (b.sum() != sum)
        b.verdict = BlockVerdict::BadSum;
    else if (b.number == m_options.refuseBlock && b.attempt <= m_options.refuseBlockTimes)
        b.verdict = BlockVerdict::Refused;
    else if (m_options.loadRefuseAt == LoadStep::Body && m_refusedAt == LoadStep::None)
        b.verdict = BlockVerdict::Refused;
    else
        b.verdict = BlockVerdict::Accepted;
    m_state = State::Command;
    // The verdict is already set, so the record tells how the body was judged even when no answer
    // goes out.
    if (stopsAt(LoadStep::Body))
        return;
    b.answered = true;
    // refusesAt() would send a Nak of its own besides the answer below, so the refusal is only
    // noted here. The note keeps this fault to one body in a load.
    if (b.verdict == BlockVerdict::Refused && m_options.loadRefuseAt == LoadStep::Body)
        m_refusedAt = LoadStep::Body;
    send(b.accepted() ? LoadByte::Ack : LoadByte::Nak);
}

void SimLoader::crcRequest()
{
    Reader r(m_piece);
    LoadCrcCheck check;
    check.segType = r.u8();
    check.segId = r.u8();
    // m_segments is filled when an erase succeeds, so a check before that is refused.
    check.accepted = m_segments.contains({check.segType, check.segId});
    m_crcChecks << check;
    m_state = State::Command;
    if (stopsAt(LoadStep::CrcAck))
        return;
    m_crcChecks.last().answered = true;
    if (m_crcChecks.size() == 1 && m_options.loadRefuseAt == LoadStep::CrcAck) {
        // The lookup result is overwritten so that the record agrees with the Nak sent by
        // refusesAt().
        m_crcChecks.last().accepted = false;
        refusesAt(LoadStep::CrcAck);
        return;
    }
    send(check.accepted ? LoadByte::Ack : LoadByte::Nak);
}

QByteArray SimLoader::FloodBytes(qint64 from, qsizetype n)
{
    // What a unit that never left its screen session would send: whole
    // screens, each clearing the terminal first.
    static const QByteArray screen = "\x1b[2J\x1b[H<hml><MenuScreen>Main menu|1 Calls|2 Phone book|3 Setup"
                                     "</MenuScreen></hml>\r\n";
    QByteArray out;
    out.reserve(n);
    // Starts inside the text where the previous chunk ended, so that chunks join without a seam;
    // later rounds copy from its start. from must not be negative.
    qsizetype at = qsizetype(from % screen.size());
    while (out.size() < n) {
        const qsizetype take = std::min(screen.size() - at, n - out.size());
        out += QByteArrayView(screen).sliced(at, take);
        at = 0;
    }
    return out;
}

void SimLoader::floodTick()
{
    // A flood of 10000 bytes goes out as 4096, 4096 and 1808. begin() sends the first chunk
    // directly, and the timer runs only if more is left.
    const qsizetype n = qsizetype(std::min<qint64>(FloodChunk, m_options.loadFlood - m_flooded));
    if (n <= 0) {
        m_floodTimer.stop();
        return;
    }
    const QByteArray chunk = FloodBytes(m_flooded, n);
    m_flooded += n;
    emit output(chunk);
    if (m_flooded < m_options.loadFlood && !m_floodTimer.isActive())
        m_floodTimer.start();
    else if (m_flooded >= m_options.loadFlood)
        m_floodTimer.stop();
}

bool SimLoader::stopsAt(LoadStep step)
{
    // Silence wins when both options name the same step. Callers must return on true and must not
    // set the state afterwards, or the load would go on.
    if (m_options.loadSilentAt == step) {
        m_silentAt = step;
        m_state = State::Stopped;
        emit fallSilent();
        return true;
    }
    if (m_options.loadDropAt == step) {
        m_droppedAt = step;
        m_state = State::Stopped;
        emit dropLink();
        return true;
    }
    return false;
}

bool SimLoader::refusesAt(LoadStep step)
{
    // Refuses once in a load, until begin() clears m_refusedAt. The state is left alone: the
    // caller decides where the dialogue goes on.
    if (m_options.loadRefuseAt != step || m_refusedAt != LoadStep::None)
        return false;
    m_refusedAt = step;
    send(LoadByte::Nak);
    return true;
}

std::map<LoadBlockKey, QByteArray> SimLoader::receivedData() const
{
    std::map<LoadBlockKey, QByteArray> out;
    // Goes in order of arrival, so the latest accepted attempt wins; a later attempt that was
    // refused leaves the earlier data in place.
    for (const LoadBlock &b : m_blocks) {
        if (b.accepted())
            out[{b.command, b.segType, b.segId, b.bank, b.offset}] = b.data();
    }
    return out;
}

} // namespace orvel::modemsim
