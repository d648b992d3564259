#pragma once

#include <QByteArrayView>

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
// remembers how far it has searched, so text that grows in small pieces is not
// searched again from its start; reset() when the text is replaced.
class MarkerScanner
{
public:
    // Escape and trace markers at or after this position count only when a packet
    // marker follows them.
    static constexpr qsizetype Horizon = 4999;

    // text starts with the text of the previous call since reset().
    Marker find(QByteArrayView text);
    void reset() { *this = MarkerScanner(); }

private:
    struct Search
    {
        qsizetype found = -1;
        qsizetype from = 0;
    };
    static void advance(Search &search, QByteArrayView text, QByteArrayView needle);

    Search m_packet;
    Search m_escape;
    Search m_trace;
};
