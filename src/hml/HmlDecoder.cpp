#include "HmlDecoder.h"

#include "HmlSink.h"
#include "HmlText.h"

#include <iterator>

namespace {

constexpr QByteArrayView PacketEnd = "</hml>";
// Kept from a garbage run so that a marker cut at its end is still found.
constexpr qsizetype GarbageTail = 12;

struct TagName
{
    QByteArrayView name;
    HmlDecoder::Tag tag;
};

constexpr TagName Tags[] = {
    {"<Sk>", HmlDecoder::TagSoftKeys},
    {"<Sk1>", HmlDecoder::TagSoftKeys},
    {"<Time>", HmlDecoder::TagTime},
    {"<none>", HmlDecoder::TagNoCompression},
    {"<V42b>", HmlDecoder::TagV42b},
    {"<V44>", HmlDecoder::TagV44},
    {"<Date>", HmlDecoder::TagDate},
    {"<Batt>", HmlDecoder::TagBattery},
    {"<Sig>", HmlDecoder::TagSignal},
    {"<Mail>", HmlDecoder::TagMail},
    {"<NoMail>", HmlDecoder::TagNoMail},
    {"<Sim>", HmlDecoder::TagSim},
    {"<NoSim>", HmlDecoder::TagNoSim},
    {"<TextScreen>", HmlDecoder::TagTextScreen},
    {"<FieldScreen>", HmlDecoder::TagFieldScreen},
    {"<MsgScreen>", HmlDecoder::TagMsgScreen},
    {"<ChoiceScreen>", HmlDecoder::TagChoiceScreen},
    {"<StartPrint>", HmlDecoder::TagStartPrint},
    {"<Print>", HmlDecoder::TagPrint},
    {"<EndPrint>", HmlDecoder::TagEndPrint},
    {"<CloseChoiceScreen>", HmlDecoder::TagCloseChoiceScreen},
    {"<NewMail>", HmlDecoder::TagNewMail},
    {"<MenuScreen>", HmlDecoder::TagMenuScreen},
    {"<CloseMenuScreen>", HmlDecoder::TagCloseMenuScreen},
    {"<TableScreen>", HmlDecoder::TagTableScreen},
    {"<Temp>", HmlDecoder::TagTemp},
    {"<PsuTemp>", HmlDecoder::TagPsuTemp},
    {"<STone>", HmlDecoder::TagTone},
    {"<Expired>", HmlDecoder::TagExpired},
    {"<Paint>", HmlDecoder::TagPaint},
    {"<Shutdown>", HmlDecoder::TagShutdown},
    {"<Channel>", HmlDecoder::TagChannel},
    {"<BookMode>", HmlDecoder::TagBookMode},
    {"<GpsPos>", HmlDecoder::TagGpsPosition},
    {"<gpshead>", HmlDecoder::TagGpsHeading},
    {"<MUBinfo>", HmlDecoder::TagUnitInfo},
    {"<DSPinfo>", HmlDecoder::TagDspInfo},
    {"<Userinfo>", HmlDecoder::TagUserInfo},
    {"<Spotinfo>", HmlDecoder::TagSpotInfo},
};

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
    if (packet.size() <= 5)
        return TagUnknown;
    const qsizetype close = packet.indexOf('>', 5);
    if (close < 0)
        return TagUnknown;
    const QByteArrayView tag = packet.sliced(5, close - 4);
    for (const TagName &t : Tags) {
        if (t.name == tag)
            return t.tag;
    }
    return TagUnknown;
}

QByteArrayView HmlDecoder::HmlPayload(QByteArrayView packet)
{
    const qsizetype close = packet.size() > 6 ? packet.indexOf('>', 6) : -1;
    const qsizetype end = packet.size() - 6;
    if (close < 0 || end <= close)
        return {};
    return packet.sliced(close + 1, end - close - 1);
}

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
    if (m_head == m_buffer.size() || m_head >= m_buffer.size() - m_head) {
        m_buffer.remove(0, m_head);
        m_bufferOffset += m_head;
        m_head = 0;
    }
    m_busy = false;
}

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
        if (text.size() >= MaxPendingText) {
            dropGarbage(MaxPendingText - GarbageTail);
            return true;
        }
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
        if ((change == HmlChange::Text || change == HmlChange::Table) && m_model.awaitPaint)
            continue;
        m_changes.set(change, false);
        apply(change);
    }
}

void HmlDecoder::HmlDispatch(QByteArrayView packet)
{
    const QByteArrayView payload = HmlPayload(packet);
    ScreenChanges &c = m_changes;
    ScreenModel &model = m_model;
    const auto startScreen = [&](ScreenKind kind) {
        model.previousScreenKind = model.screenKind;
        model.screenKind = kind;
    };
    const auto startPaintedScreen = [&] {
        m_screen.VtClearRows();
        model.awaitPaint = true;
        c.set(HmlChange::Screen);
        c.set(HmlChange::ChoiceClosed);
    };

    switch (HmlTagId(packet)) {
    case TagSoftKeys:
        model.ParseSoftKeys(packet, c);
        break;
    case TagTime:
        c.timeText = payload.toByteArray();
        c.set(HmlChange::Time);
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
    case TagSignal:
        c.signalText = payload.toByteArray();
        c.set(HmlChange::Signal);
        break;
    case TagMail:
        c.set(HmlChange::Mail);
        break;
    case TagNoMail:
        c.set(HmlChange::NoMail);
        break;
    case TagSim:
        c.set(HmlChange::SimIn);
        break;
    case TagNoSim:
        c.set(HmlChange::SimOut);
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
        const QByteArrayView line = payload.size() > 3 ? payload.sliced(3) : QByteArrayView();
        if (!c.isSet(HmlChange::PrintLine))
            c.printLineText.clear();
        c.printLineText.append(line);
        c.printJobText.append(line);
        c.set(HmlChange::PrintLine);
        break;
    }
    case TagEndPrint:
        c.set(HmlChange::PrintFinished);
        break;
    case TagCloseChoiceScreen:
        c.set(HmlChange::ChoiceClosed);
        model.screenKind = model.previousScreenKind;
        break;
    case TagNewMail:
        c.set(HmlChange::NewMail);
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
        model.screenKind = ScreenKind::Table;
        // An assignment: a table opened again from a menu over a table stays frozen.
        c.set(HmlChange::DisplayUnfreeze, model.previousScreenKind != ScreenKind::Table);
        break;
    case TagTemp:
        c.tempText = payload.toByteArray();
        c.set(HmlChange::Temp);
        break;
    case TagPsuTemp:
        c.psuTempText = payload.toByteArray();
        c.set(HmlChange::PsuTemp);
        break;
    case TagTone:
        // A tone that is not a 16-bit number is ignored.
        if (const std::optional<double> value = HmlText::wholeNumber(payload)) {
            if (const std::optional<qint16> tone = HmlText::toInt16(*value)) {
                c.toneValue = *tone;
                c.set(HmlChange::Tone);
            }
        }
        break;
    case TagExpired:
        c.set(HmlChange::Expired);
        break;
    case TagPaint:
        model.awaitPaint = false;
        break;
    case TagShutdown:
        c.set(HmlChange::Shutdown);
        break;
    case TagChannel:
        dispatchChannel(payload);
        break;
    case TagBookMode:
        c.set(HmlChange::BookMode);
        break;
    case TagGpsPosition:
        c.positionText = payload.toByteArray();
        c.set(HmlChange::Position);
        break;
    case TagGpsHeading:
        c.headingText = payload.toByteArray();
        c.set(HmlChange::Heading);
        break;
    case TagUnitInfo:
        c.unitInfoText = payload.toByteArray();
        c.set(HmlChange::UnitInfo);
        break;
    case TagDspInfo:
        c.dspInfoText = payload.toByteArray();
        c.set(HmlChange::DspInfo);
        break;
    case TagUserInfo:
        c.userInfoText = payload.toByteArray();
        c.set(HmlChange::UserInfo);
        break;
    case TagSpotInfo:
        c.spotInfoText = payload.toByteArray();
        c.set(HmlChange::SpotInfo);
        break;
    default: // unknown tags and "<Batt>"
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
        const auto year = HmlText::toInt16(HmlText::leadingNumber(pieces[0]));
        const auto month = HmlText::toInt16(HmlText::leadingNumber(pieces[1]));
        const auto day = HmlText::toInt16(HmlText::leadingNumber(pieces[2]));
        if (year && month && day)
            date = serialDate(*year, *month, *day);
    }
    // An unreadable date keeps the old zone.
    m_changes.date = date;
    if (date.isValid())
        m_changes.zoneText = fields.size() > 2 ? fields[2].toByteArray() : QByteArray();
}

void HmlDecoder::dispatchChannel(QByteArrayView payload)
{
    // "channel,text"
    const qsizetype comma = payload.indexOf(',');
    const QByteArrayView first = comma >= 0 ? payload.first(comma) : payload;
    int channel = 1;
    QByteArray text = LostTraceText;
    if (const std::optional<double> number = HmlText::wholeNumber(first)) {
        channel = HmlText::toInt16(*number).value_or(0);
        text = comma >= 0 ? payload.sliced(comma + 1).toByteArray() : QByteArray();
    }
    // Channel 0 and channels without a trace window are dropped.
    if (channel >= 1 && channel <= ChannelCount && m_sink)
        m_sink->channelTraceText(channel, text);
}
