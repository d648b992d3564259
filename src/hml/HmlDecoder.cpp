/*
 * Splits a byte stream that arrives in arbitrary pieces into screen text, escape sequences, tagged
 * packets and trace blocks. HmlFeed buffers the bytes and runs decodeStep, a four-state machine,
 * until it needs more; an unfinished item stays buffered from m_head on. Text and escapes go to
 * m_screen, trace text and compression notices straight to the sink if there is one, while most
 * packets update m_model or raise flags in m_changes. Those flags are collected afterwards through
 * takeChanges.
 */
#include "hml/HmlDecoder.h"

#include "base/Numbers.h"
#include "hml/HmlSink.h"
#include "hml/HmlText.h"

namespace orvel {

namespace {

constexpr QByteArrayView PacketEnd = "</hml>";
// Kept from a garbage run so that a marker cut at its end is still found.
constexpr qsizetype GarbageTail = 12;

struct TagName
{
    QByteArrayView name;
    HmlDecoder::Tag tag;
    // For tags whose whole effect is to store the payload as the item's text (if
    // the item has one) and to set the item's flag.
    std::optional<HmlChange> plain = std::nullopt;
};

using enum HmlDecoder::Tag;
const TagName Tags[] = {
    {"<Sk>", TagSoftKeys},
    {"<Sk1>", TagSoftKeys},
    {"<Time>", TagTime, HmlChange::Time},
    {"<none>", TagNoCompression},
    {"<V42b>", TagV42b},
    {"<V44>", TagV44},
    {"<Date>", TagDate},
    {"<Batt>", TagBattery},
    {"<Sig>", TagSignal, HmlChange::Signal},
    {"<Mail>", TagMail, HmlChange::Mail},
    {"<NoMail>", TagNoMail, HmlChange::NoMail},
    {"<Sim>", TagSim, HmlChange::SimIn},
    {"<NoSim>", TagNoSim, HmlChange::SimOut},
    {"<TextScreen>", TagTextScreen},
    {"<FieldScreen>", TagFieldScreen},
    {"<MsgScreen>", TagMsgScreen},
    {"<ChoiceScreen>", TagChoiceScreen},
    {"<StartPrint>", TagStartPrint},
    {"<Print>", TagPrint},
    {"<EndPrint>", TagEndPrint, HmlChange::PrintFinished},
    {"<CloseChoiceScreen>", TagCloseChoiceScreen},
    {"<NewMail>", TagNewMail, HmlChange::NewMail},
    {"<MenuScreen>", TagMenuScreen},
    {"<CloseMenuScreen>", TagCloseMenuScreen},
    {"<TableScreen>", TagTableScreen},
    {"<Temp>", TagTemp, HmlChange::Temp},
    {"<PsuTemp>", TagPsuTemp, HmlChange::PsuTemp},
    {"<STone>", TagTone},
    {"<Expired>", TagExpired, HmlChange::Expired},
    {"<Paint>", TagPaint},
    {"<Shutdown>", TagShutdown, HmlChange::Shutdown},
    {"<Channel>", TagChannel},
    {"<BookMode>", TagBookMode, HmlChange::BookMode},
    {"<GpsPos>", TagGpsPosition, HmlChange::Position},
    {"<gpshead>", TagGpsHeading, HmlChange::Heading},
    {"<MUBinfo>", TagUnitInfo, HmlChange::UnitInfo},
    {"<DSPinfo>", TagDspInfo, HmlChange::DspInfo},
    {"<Userinfo>", TagUserInfo, HmlChange::UserInfo},
    {"<Spotinfo>", TagSpotInfo, HmlChange::SpotInfo},
};

// The tag runs from the packet's sixth character to the first '>' from there on.
const TagName *findTag(QByteArrayView packet)
{
    // For "<hml><Time>12:30</hml>" the '>' is found at index 10, so the six bytes from index 5
    // give "<Time>". The comparison with the table is exact, so letter case counts.
    const qsizetype close = packet.size() > 5 ? packet.indexOf('>', 5) : -1;
    if (close < 0)
        return nullptr;
    const QByteArrayView tag = packet.sliced(5, close - 4);
    for (const TagName &t : Tags) {
        if (t.name == tag)
            return &t;
    }
    return nullptr;
}

// A calendar date from year, month and day; months and days beyond their range
// carry over. Two-digit years are read as 1930..2029.
QDate serialDate(int year, int month, int day)
{
    if (year >= 0 && year < 30)
        year += 2000;
    else if (year >= 30 && year < 100)
        year += 1900;
    if (year < 100 || year > 9999)
        return {};
    // Starting from the first of January keeps addMonths from clipping the day to a short month:
    // 2023, 2, 30 goes to 1 February and then 29 days on to 2 March. The carry can also leave the
    // accepted years, hence the second range check.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    return (date.year() >= 100 && date.year() <= 9999) ? date : QDate();
}

} // namespace

HmlDecoder::HmlDecoder() : m_screen(m_changes, m_model) {}

Marker HmlDecoder::FindMarker(QByteArrayView text)
{
    return MarkerScanner().find(text);
}

int HmlDecoder::HmlTagId(QByteArrayView packet)
{
    const TagName *t = findTag(packet);
    return t ? t->tag : TagUnknown;
}

// In "<hml><Time>12:30</hml>", 22 bytes long, the tag closes at 10 and the end marker starts at
// 16, which leaves the five bytes from 11. When the first '>' found is that of the end marker
// itself, the result is empty. The view lives no longer than the packet's bytes.
QByteArrayView HmlDecoder::HmlPayload(QByteArrayView packet)
{
    const qsizetype close = packet.size() > 6 ? packet.indexOf('>', 6) : -1;
    const qsizetype end = packet.size() - 6;
    if (close < 0 || end <= close)
        return {};
    return packet.sliced(close + 1, end - close - 1);
}

// A sink called during decoding may feed more bytes. The steps hold views into m_buffer at that
// time, so such bytes wait in m_queued and are decoded, in order, by the outer call's loop.
void HmlDecoder::HmlFeed(const QByteArray &bytes)
{
    if (m_busy) {
        m_queued.append(bytes);
        return;
    }
    m_busy = true;
    m_buffer.append(bytes);
    for (;;) {
        while (decodeStep()) {
        }
        if (m_queued.isEmpty())
            break;
        m_buffer.append(m_queued);
        m_queued.clear();
    }
    // Drop the consumed text once it is at least as long as what is kept, so
    // that each byte is moved a bounded number of times.
    if (m_head >= m_buffer.size() - m_head) {
        m_buffer.remove(0, m_head);
        // The offset grows by what is removed, so m_bufferOffset + m_head, the stream position
        // handed to the scanner, stays the same.
        m_bufferOffset += m_head;
        m_head = 0;
    }
    m_busy = false;
}

// Returns true after progress, which is a moved m_head or a new state, and false when the current
// state needs more bytes; HmlFeed's loop relies on the false to end.
bool HmlDecoder::decodeStep()
{
    switch (m_state) {
    case Scanning:
        return scanStep();
    case InEscape:
        return escapeStep();
    case InPacket:
        return packetStep();
    case InTrace:
        return traceStep();
    }
    return false;
}

void HmlDecoder::dropGarbage(qsizetype length)
{
    m_head += length;
    m_state = Scanning;
    m_skipText = true;
}

// Text reaches the screen only once a marker after it has been found; until then it waits in the
// buffer. An overlong run without a marker is dropped unshown.
bool HmlDecoder::scanStep()
{
    const QByteArrayView text = QByteArrayView(m_buffer).sliced(m_head);
    if (text.isEmpty())
        return false;
    // Markers are looked for only within the bound, so that where a garbage run is
    // cut does not depend on how the bytes arrived.
    const Marker m =
        m_scanner.find(text.first(std::min(text.size(), MaxPendingText + 1)), m_bufferOffset + m_head);
    if (m.kind == Marker::None) {
        if (text.size() <= MaxPendingText)
            return false;
        dropGarbage(MaxPendingText - GarbageTail);
        return true;
    }
    if (m.position > 0 && !m_skipText)
        m_screen.VtWriteText(text.first(m.position));
    switch (m.kind) {
    case Marker::Escape:
        m_head += m.contentStart;
        m_state = InEscape;
        break;
    case Marker::Packet:
        // m_head stays on the packet's first character, not on its content, because findTag and
        // HmlPayload count their offsets from there.
        m_head += m.position;
        m_packetEndFrom = 0;
        m_state = InPacket;
        break;
    case Marker::Trace:
        m_head += m.contentStart;
        m_traceLength = m.traceLength;
        m_state = InTrace;
        break;
    case Marker::None:
        break;
    }
    return true;
}

bool HmlDecoder::escapeStep()
{
    m_skipText = false;
    const quint8 length = m_screen.VtEscapeLength(QByteArrayView(m_buffer).sliced(m_head));
    // A length of zero is taken as an escape still incomplete. Nothing is consumed, so the next
    // feed offers the same escape again from its start.
    if (length < 1)
        return false;
    m_head += length;
    m_state = Scanning;
    return true;
}

bool HmlDecoder::packetStep()
{
    m_skipText = false;
    const QByteArrayView text = QByteArrayView(m_buffer).sliced(m_head);
    const QByteArrayView window = text.first(std::min(text.size(), MaxPendingText));
    const qsizetype end = HmlText::indexOfNoCase(window, PacketEnd, m_packetEndFrom);
    if (end < 0) {
        // A packet with no end within MaxPendingText is given up. dropGarbage sets m_skipText, so
        // its remains are not taken for screen text.
        if (text.size() >= MaxPendingText) {
            dropGarbage(MaxPendingText - GarbageTail);
            return true;
        }
        // The last five bytes may be the start of an end marker cut in two, so the next search
        // begins with them: after 100 bytes without a match, at 95.
        m_packetEndFrom = std::max<qsizetype>(0, window.size() - PacketEnd.size() + 1);
        return false;
    }
    const qsizetype length = end + PacketEnd.size();
    HmlDispatch(text.first(length));
    m_head += length;
    m_state = Scanning;
    return true;
}

bool HmlDecoder::traceStep()
{
    m_skipText = true;
    const QByteArrayView body = QByteArrayView(m_buffer).sliced(m_head);
    // The block takes m_traceLength + 1 bytes: for a length of 10 the step waits for 11, passes on
    // 9 and drops 2. They are consumed even if no sink wants them.
    if (body.size() <= m_traceLength)
        return false;
    // The two characters after the trace text are dropped.
    if (m_sink && m_sink->traceActive())
        m_sink->traceText(body.first(m_traceLength - 1).toByteArray());
    m_head += m_traceLength + 1;
    m_state = Scanning;
    return true;
}

void HmlDecoder::takeChanges(const std::function<void(HmlChange)> &apply)
{
    for (int i = 0; i < HmlChangeCount; ++i) {
        const auto change = HmlChange(i);
        if (!m_changes.isSet(change))
            continue;
        // While awaitPaint is set these two flags stay pending; the "<Paint>" packet releases them
        // for a later call.
        if ((change == HmlChange::Text || change == HmlChange::Table) && m_model.awaitPaint)
            continue;
        // Cleared before apply runs, so that a change raised again during the call stays pending
        // instead of being wiped.
        m_changes.set(change, false);
        apply(change);
    }
}

void HmlDecoder::HmlDispatch(QByteArrayView packet)
{
    const QByteArrayView payload = HmlPayload(packet);
    ScreenChanges &c = m_changes;
    ScreenModel &model = m_model;
    // The kind being replaced is saved, so that the packets that close a menu or a choice have one
    // to go back to.
    const auto startScreen = [&](ScreenKind kind) {
        model.previousScreenKind = model.screenKind;
        model.screenKind = kind;
    };
    // Common start of the text, field and table screens: the rows are emptied, and text and table
    // changes are held back until "<Paint>", so that a half-filled screen is not reported.
    const auto startPaintedScreen = [&] {
        m_screen.VtClearRows();
        model.awaitPaint = true;
        c.set(HmlChange::Screen);
        c.set(HmlChange::ChoiceClosed);
    };

    const TagName *tag = findTag(packet);
    if (!tag)
        return;
    if (tag->plain) {
        if (QByteArray *text = c.textOf(*tag->plain))
            *text = payload.toByteArray();
        c.set(*tag->plain);
        return;
    }
    switch (tag->tag) {
    case TagSoftKeys:
        model.ParseSoftKeys(packet, c);
        break;
    case TagNoCompression:
        if (m_sink)
            m_sink->compressionChanged("   ", false, {});
        break;
    case TagV42b:
        if (m_sink)
            m_sink->compressionChanged("v42bis", true, payload.toByteArray());
        break;
    case TagV44:
        if (m_sink)
            m_sink->compressionChanged("v44", true, payload.toByteArray());
        break;
    case TagDate:
        dispatchDate(payload);
        break;
    case TagTextScreen:
        startPaintedScreen();
        startScreen(ScreenKind::Text);
        c.set(HmlChange::DisplayUnfreeze);
        break;
    case TagFieldScreen:
        startPaintedScreen();
        startScreen(ScreenKind::Field);
        c.set(HmlChange::DisplayUnfreeze);
        break;
    case TagMsgScreen:
        c.messageText = payload.toByteArray();
        c.set(HmlChange::Message);
        startScreen(ScreenKind::Message);
        c.set(HmlChange::Screen);
        c.set(HmlChange::DisplayUnfreeze);
        break;
    case TagChoiceScreen:
        c.set(HmlChange::Screen);
        model.screenKind = ScreenKind::Choice;
        model.choiceRecord = ScreenModel::ParseScreenRecord(packet);
        c.set(HmlChange::Choice);
        break;
    case TagStartPrint:
        c.set(HmlChange::PrintStarted);
        model.screenKind = ScreenKind::Print;
        c.printJobText.clear();
        break;
    case TagPrint: {
        // The first three characters of the payload are left out; a shorter payload adds nothing
        // but still raises the flag.
        const QByteArrayView line = payload.size() > 3 ? payload.sliced(3) : QByteArrayView();
        // A flag still set means earlier lines have not been collected, so this one is appended to
        // them; otherwise the line text starts afresh. printJobText keeps growing until the next
        // "<StartPrint>".
        if (!c.isSet(HmlChange::PrintLine))
            c.printLineText.clear();
        c.printLineText.append(line);
        c.printJobText.append(line);
        c.set(HmlChange::PrintLine);
        break;
    }
    case TagCloseChoiceScreen:
        c.set(HmlChange::ChoiceClosed);
        model.screenKind = model.previousScreenKind;
        break;
    case TagMenuScreen:
        startScreen(ScreenKind::Menu);
        model.menuRecord = ScreenModel::ParseScreenRecord(packet);
        c.set(HmlChange::Menu);
        c.set(HmlChange::ChoiceClosed);
        c.set(HmlChange::DisplayUnfreeze);
        break;
    case TagCloseMenuScreen:
        c.set(HmlChange::Screen);
        model.screenKind = model.previousScreenKind;
        break;
    case TagTableScreen:
        startPaintedScreen();
        c.set(HmlChange::Table);
        // Set without startScreen, so previousScreenKind is still what the menu saved. Table,
        // menu, table finds Table there and clears the flag, even one the menu has just raised;
        // text, menu, table finds Text and sets it.
        model.screenKind = ScreenKind::Table;
        // An assignment: a table opened again from a menu over a table stays frozen.
        c.set(HmlChange::DisplayUnfreeze, model.previousScreenKind != ScreenKind::Table);
        break;
    case TagTone:
        // A tone that is not a 16-bit number is ignored.
        if (const std::optional<double> value = WholeNumber(payload)) {
            if (const std::optional<qint16> tone = RoundTo<qint16>(*value)) {
                c.toneValue = *tone;
                c.set(HmlChange::Tone);
            }
        }
        break;
    case TagPaint:
        model.awaitPaint = false;
        break;
    case TagChannel:
        dispatchChannel(payload);
        break;
    default: // "<Batt>" and the plain tags
        break;
    }
}

void HmlDecoder::dispatchDate(QByteArrayView payload)
{
    // "time|yyyy.mm.dd|zone". An empty payload carries nothing and is ignored.
    if (payload.isEmpty())
        return;
    const QList<QByteArrayView> fields = HmlText::split(payload, '|');
    m_changes.timeText = fields[0].toByteArray();
    m_changes.set(HmlChange::Time);

    const QList<QByteArrayView> pieces =
        fields.size() > 1 ? HmlText::split(fields[1], '.') : QList<QByteArrayView>();
    QDate date;
    if (pieces.size() >= 3) {
        // RoundTo gives nothing for numbers beyond 16 bits, which leaves the date invalid. Zero
        // passes the test below and carries back: month 0 is December of the year before.
        const auto year = RoundTo<qint16>(LeadingNumber(pieces[0]));
        const auto month = RoundTo<qint16>(LeadingNumber(pieces[1]));
        const auto day = RoundTo<qint16>(LeadingNumber(pieces[2]));
        if (year && month && day)
            date = serialDate(*year, *month, *day);
    }
    // An unreadable date keeps the old zone.
    m_changes.date = date;
    if (date.isValid())
        m_changes.zoneText = fields.size() > 2 ? fields[2].toByteArray() : QByteArray();
}

// "3,hello" gives channel 3 and "hello"; "3" alone gives an empty text. Where the part before the
// comma is not a number, LostTraceText goes to channel 1 in place of the text received. A number
// beyond 16 bits becomes 0 and is dropped.
void HmlDecoder::dispatchChannel(QByteArrayView payload)
{
    // "channel,text"
    const qsizetype comma = payload.indexOf(',');
    const QByteArrayView first = comma >= 0 ? payload.first(comma) : payload;
    int channel = 1;
    QByteArray text = LostTraceText;
    if (const std::optional<double> number = WholeNumber(first)) {
        channel = RoundTo<qint16>(*number).value_or(0);
        text = comma >= 0 ? payload.sliced(comma + 1).toByteArray() : QByteArray();
    }
    // Channel 0 and channels without a trace window are dropped.
    if (channel >= 1 && channel <= ChannelCount && m_sink)
        m_sink->channelTraceText(channel, text);
}

QByteArray HmlDecoder::TakePrintLine()
{
    QByteArray text;
    text.swap(m_changes.printLineText);
    return text;
}

// Raises the flag although the text is now empty, so that the next takeChanges reports the cleared
// text.
void HmlDecoder::ClearUnitInfo()
{
    m_changes.unitInfoText.clear();
    m_changes.set(HmlChange::UnitInfo);
}

void HmlDecoder::ResetMailLabel()
{
    m_model.mailLabel = ScreenModel::DefaultMailLabel;
}

} // namespace orvel
