#pragma once

#include <QByteArrayView>

namespace orvel {

// Where the next item of the stream starts. Positions are 0-based.
struct Marker
{
    enum Kind
    {
        None = 0,
        Trace = 1,
        Packet = 2,
        Escape = 3
    };
    Kind kind = None;
    qsizetype position = 0;     // first character of the marker
    qsizetype contentStart = 0; // first character after the marker's header
    int traceLength = 0;        // length field of a trace record (3..200)
    bool operator==(const Marker &) const = default;
};

// Finds the item that starts first in the decoder's pending plain text. It
// remembers how far it has searched in the stream, so text that grows in small
// pieces, or is consumed item by item, is not searched again from its start.
class MarkerScanner
{
public:
    // Escape and trace markers at or after this position count only when a packet
    // marker follows them.
    static constexpr qsizetype Horizon = 4999;

    // text lies at offset in the stream; every call sees the same stream, at the
    // same or a later offset.
    Marker find(QByteArrayView text, qint64 offset = 0);

private:
    struct Search
    {
        qint64 found = -1; // stream offsets
        qint64 from = 0;
    };
    static qsizetype advance(Search &search, QByteArrayView text, qint64 offset, QByteArrayView needle);

    Search m_packet;
    Search m_escape;
    Search m_trace;
};

} // namespace orvel
