/*
 * Turns what the HML decoder reports into JSON text, one object per line, on the stream m_out.
 * Trace text, channel traces and compression changes are written the moment their methods are
 * called, while screen changes are written when printChanges drains them from the decoder.
 * printFinal adds a snapshot of the model and screen but takes no changes, so pending ones appear
 * only if printChanges runs too. All lines are built from the same small helpers, which join
 * finished JSON fragments as bytes.
 */
#include "hmldump/HmlEventPrinter.h"

#include "hml/HmlDecoder.h"
#include "trace/DspChannel.h"

namespace orvel {

namespace {

// JSON text of a byte string: each byte is the character with the same code.
QByteArray jsonString(const QByteArray &bytes)
{
    QByteArray out = "\"";
    for (const char ch : bytes) {
        // The cast matters where char is signed: a byte such as 0xE9 would be negative, pass the
        // test c < 0x20 and be escaped as a control character.
        const auto c = uchar(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f)
                out += "\\u00" + QByteArray::number(c, 16).rightJustified(2, '0');
            else if (c < 0x80)
                out += char(c);
            else
                out += QString(QChar(char16_t(c))).toUtf8();
        }
    }
    return out + '"';
}

QByteArray jsonBool(bool value)
{
    return value ? "true" : "false";
}

// The format callable must return finished JSON for an item, since its result is joined without
// quoting. An empty list gives [].
template <typename List, typename Format> QByteArray jsonArray(const List &list, Format format)
{
    QByteArrayList parts;
    for (const auto &item : list)
        parts << format(item);
    return '[' + parts.join(',') + ']';
}

// One JSON object, fields in the order they are added.
class JsonObject
{
public:
    // The value goes in verbatim, so it must already be valid JSON; only the name is quoted here.
    // Names are not checked for duplicates: adding one twice writes it twice.
    JsonObject &add(const char *name, const QByteArray &json)
    {
        m_fields << jsonString(name) + ':' + json;
        return *this;
    }
    JsonObject &text(const char *name, const QByteArray &value) { return add(name, jsonString(value)); }
    JsonObject &number(const char *name, qint64 value) { return add(name, QByteArray::number(value)); }
    QByteArray json() const { return '{' + m_fields.join(',') + '}'; }

private:
    QByteArrayList m_fields;
};

// Starts an output line, with the event name as its first field.
JsonObject event(const char *name)
{
    JsonObject o;
    o.text("event", name);
    return o;
}

// Appends to the caller's object instead of making one, so the same fields can sit directly in an
// event line or inside a nested object.
JsonObject &addRecord(JsonObject &o, const ScreenRecord &r)
{
    return o.text("title", r.title)
        .add("numbered", jsonBool(r.numbered))
        .number("selected", r.selectedId)
        .add("items", jsonArray(r.items, [](const ScreenItem &item) {
                 return JsonObject().number("id", item.id).text("text", item.text).json();
             }));
}

JsonObject &addSoftKeys(JsonObject &o, const ScreenModel &model)
{
    QByteArrayList labels, kinds;
    // Soft keys count from 1 but the arrays from 0: key 1 is at index 0 of both labels and kinds,
    // which stay parallel.
    for (int k = 1; k <= ScreenModel::SoftKeyCount; ++k) {
        labels << jsonString(model.softKeyLabel(k));
        kinds << QByteArray::number(model.softKeyKind(k));
    }
    return o.add("labels", '[' + labels.join(',') + ']').add("kinds", '[' + kinds.join(',') + ']');
}

// Builds a nested object with a helper that fills a JsonObject, and returns its text ready for
// add().
template <typename Fill> QByteArray objectOf(Fill fill)
{
    JsonObject o;
    fill(o);
    return o.json();
}

} // namespace

// The length is passed explicitly, so a zero byte would not cut the line. Line feeds inside values
// were escaped by jsonString, so the one added here is what separates objects.
void HmlEventPrinter::write(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), m_out);
    std::fputc('\n', m_out);
}

void HmlEventPrinter::traceText(const QByteArray &text)
{
    write(event("Trace").text("text", text).json());
}

void HmlEventPrinter::channelTraceText(int channel, const QByteArray &text)
{
    write(event("Channel").number("channel", channel).text("text", text).json());
}

void HmlEventPrinter::compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip)
{
    write(event("Compression")
              .text("caption", caption)
              .add("visible", jsonBool(visible))
              .text("tooltip", tooltip)
              .json());
}

// Writes one line for each change that takeChanges hands to the lambda, in that order. The change
// only selects the fields; their values are read from the decoder's changes, model and screen.
void HmlEventPrinter::printChanges(HmlDecoder &decoder)
{
    const ScreenChanges &c = decoder.changes();
    const ScreenModel &model = decoder.model();
    decoder.takeChanges([&](HmlChange change) {
        JsonObject o = event(hmlChangeName(change));
        switch (change) {
        case HmlChange::Tone:
            o.number("value", c.toneValue);
            break;
        case HmlChange::SoftKeys:
            addSoftKeys(o, model);
            break;
        case HmlChange::Text: {
            QByteArrayList rows;
            // Only rows 2 to 8 are reported, so the array has seven entries and index 0 is screen
            // row 2.
            for (int r = 2; r <= 8; ++r)
                rows << jsonString(decoder.screen().VtTakeRow(r));
            o.add("rows", '[' + rows.join(',') + ']');
            break;
        }
        case HmlChange::Choice:
            addRecord(o, model.choiceRecord);
            break;
        case HmlChange::Menu:
            addRecord(o, model.menuRecord);
            break;
        case HmlChange::PrintFinished:
            o.text("job", c.printJobText);
            break;
        case HmlChange::Time:
            // An invalid date converts to an empty string, so the field is still present but
            // empty.
            o.text("time", c.timeText)
                .text("date", c.date.toString(Qt::ISODate).toLatin1())
                .text("zone", c.zoneText);
            break;
        case HmlChange::Screen:
            o.text("kind", screenKindName(model.screenKind));
            break;
        default:
            // A change without a text gives a null pointer here and is written with its event name
            // alone.
            if (const QByteArray *text = c.textOf(change))
                o.text("text", *text);
            // The words come in addition to the raw text above. When DspWords yields no value, the
            // array is empty but the field remains.
            if (change == HmlChange::DspInfo)
                o.add("words", jsonArray(DspChannel::DspWords(c.dspInfoText).value_or(QList<qint16>()),
                                         [](qint16 w) { return QByteArray::number(w); }));
            break;
        }
        write(o.json());
    });
}

void HmlEventPrinter::printFinal(HmlDecoder &decoder)
{
    const ScreenModel &model = decoder.model();
    const VtScreen &vt = decoder.screen();
    QByteArrayList rows;
    // Unlike the Text event, this covers the whole screen from row 1, so index 0 is row 1.
    for (int r = 1; r <= VtScreen::Rows; ++r)
        rows << jsonString(vt.row(r));
    // Menu, choice and soft keys are written whatever the current screen kind, so the set of
    // fields is the same on each call.
    write(event("Final")
              .text("kind", screenKindName(model.screenKind))
              .text("previous_kind", screenKindName(model.previousScreenKind))
              .add("await_paint", jsonBool(model.awaitPaint))
              .add("rows", '[' + rows.join(',') + ']')
              .add("cursor", '[' + QByteArray::number(vt.cursorRow()) + ',' +
                                 QByteArray::number(vt.cursorColumn()) + ']')
              .add("menu", objectOf([&](JsonObject &o) { addRecord(o, model.menuRecord); }))
              .add("choice", objectOf([&](JsonObject &o) { addRecord(o, model.choiceRecord); }))
              .add("softkeys", objectOf([&](JsonObject &o) { addSoftKeys(o, model); }))
              .text("mail_label", model.mailLabel)
              .text("signal", decoder.changes().signalText)
              .json());
}

} // namespace orvel
