#pragma once

#include "hml/MarkerScanner.h"
#include "hml/ScreenChanges.h"
#include "hml/ScreenModel.h"
#include "hml/VtScreen.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace orvel {

class HmlSink;

// The screen stream decoder. The terminal session hands it the bytes it receives
// during a session (HmlFeed); the decoder cuts them into HML packets, escape
// sequences and trace records, keeps an unfinished item for the next call, and
// records the effects in the screen model, the character screen and the pending
// changes, which the session then takes in a fixed order (takeChanges).
class HmlDecoder
{
public:
    enum DecoderState
    {
        Scanning = 0,
        InTrace = 1,
        InPacket = 2,
        InEscape = 3
    };

    // Tag codes of HmlTagId; 0 is an unknown tag.
    enum Tag
    {
        TagUnknown = 0,
        TagSoftKeys = 2,
        TagTime = 3,
        TagNoCompression = 4,
        TagV42b = 5,
        TagV44 = 6,
        TagDate = 7,
        TagBattery = 8,
        TagSignal = 9,
        TagMail = 10,
        TagNoMail = 11,
        TagSim = 12,
        TagNoSim = 13,
        TagTextScreen = 14,
        TagFieldScreen = 15,
        TagMsgScreen = 16,
        TagChoiceScreen = 17,
        TagStartPrint = 18,
        TagPrint = 19,
        TagEndPrint = 20,
        TagCloseChoiceScreen = 21,
        TagNewMail = 22,
        TagMenuScreen = 24,
        TagCloseMenuScreen = 25,
        TagTableScreen = 26,
        TagTemp = 29,
        TagPsuTemp = 30,
        TagTone = 31,
        TagExpired = 32,
        TagPaint = 33,
        TagShutdown = 34,
        TagChannel = 35,
        TagBookMode = 36,
        TagGpsPosition = 37,
        TagGpsHeading = 38,
        TagUnitInfo = 39,
        TagDspInfo = 40,
        TagUserInfo = 41,
        TagSpotInfo = 42,
    };

    // Pending text is bounded: a packet whose end marker has not come within this
    // many bytes, or a run of this many bytes without any marker, is garbage. It is
    // dropped, and so is the plain text up to the next marker.
    static constexpr qsizetype MaxPendingText = 64 * 1024;
    static constexpr int ChannelCount = 10;
    static inline const QByteArray LostTraceText = QByteArrayLiteral("lost some trace, very very sorry");

    HmlDecoder();
    HmlDecoder(const HmlDecoder &) = delete;
    HmlDecoder &operator=(const HmlDecoder &) = delete;

    // The sink receives trace text and the compression indicator; may be null.
    void setSink(HmlSink *sink) { m_sink = sink; }

    // Decodes the received bytes as far as complete items allow. A call made while
    // the decoder runs (from inside the sink) queues its bytes for the running call.
    void HmlFeed(const QByteArray &bytes);
    void HmlDispatch(QByteArrayView packet);

    // Hands each pending change to apply, in the window's order, clearing its flag
    // just before. Text and Table stay pending while AwaitPaint is set.
    void takeChanges(const std::function<void(HmlChange)> &apply);

    static Marker FindMarker(QByteArrayView text);
    static int HmlTagId(QByteArrayView packet);
    static QByteArrayView HmlPayload(QByteArrayView packet);

    // The printout text that came since the last call, taken out of the pending changes.
    QByteArray TakePrintLine();
    // Forgets the unit information (another unit is chosen) and marks it
    // changed, so that the caption is drawn without it.
    void ClearUnitInfo();
    // The mail entry of the menus gets its default caption back.
    void ResetMailLabel();

    const ScreenChanges &changes() const { return m_changes; }
    ScreenChanges &changes() { return m_changes; }
    ScreenModel &model() { return m_model; }
    const ScreenModel &model() const { return m_model; }
    VtScreen &screen() { return m_screen; }
    const VtScreen &screen() const { return m_screen; }
    DecoderState state() const { return m_state; }
    qsizetype pendingSize() const { return m_buffer.size() - m_head; }

private:
    bool decodeStep();
    bool scanStep();
    bool escapeStep();
    bool packetStep();
    bool traceStep();
    void dispatchDate(QByteArrayView payload);
    void dispatchChannel(QByteArrayView payload);
    void dropGarbage(qsizetype length);

    ScreenChanges m_changes;
    ScreenModel m_model;
    VtScreen m_screen;
    HmlSink *m_sink = nullptr;

    bool m_busy = false;
    DecoderState m_state = Scanning;
    // Received text not decoded yet starts at m_head; what lies before it is
    // consumed and removed now and then. The marker scanner works in stream
    // positions, so it resumes where it stopped after an item or a removal.
    QByteArray m_buffer;
    qsizetype m_head = 0;
    qint64 m_bufferOffset = 0; // stream position of m_buffer[0]
    QByteArray m_queued;       // bytes handed in while decoding
    MarkerScanner m_scanner;
    qsizetype m_packetEndFrom = 0; // "</hml>" does not start before this
    bool m_skipText = false;
    int m_traceLength = 0;
};

} // namespace orvel
