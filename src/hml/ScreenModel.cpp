/*
 * Parses soft key packets into stored labels and kinds, parses title-and-entries packets into
 * screen records, and turns such records into rows for the menu and choice lists. ParseSoftKeys
 * stores the fields, has AssignAccelerators mark the labels and then looks for the mail key. The
 * record and list functions work only on their arguments, so a record has to be parsed before its
 * rows can be built.
 */
#include "hml/ScreenModel.h"

#include "base/Numbers.h"
#include "hml/HmlDecoder.h"
#include "hml/HmlText.h"

#include <QSet>

#include <iterator>

namespace orvel {

const char *screenKindName(ScreenKind kind)
{
    static const char *const names[] = {"None",    "Text",  "Menu",  "Choice",
                                        "Message", "Field", "Print", "Table"};
    // A value outside the table is named "None" instead of reading past its end.
    const int i = int(kind);
    return i >= 0 && i < int(std::size(names)) ? names[i] : "None";
}

void ScreenModel::clearSoftKeyLabels()
{
    for (QByteArray &label : m_labels)
        label.clear();
}

void ScreenModel::ParseSoftKeys(QByteArrayView packet, ScreenChanges &changes)
{
    // A packet holding byte 196 is ignored as a whole: labels, kinds and the pending flag stay as
    // they were.
    if (packet.contains(char(196)))
        return;
    // The fields below are views into this copy, so it must stay alive and unchanged after the
    // split.
    QByteArray payload = HmlDecoder::HmlPayload(packet).toByteArray();
    payload.replace(char(127), ' ');
    const QList<QByteArrayView> fields = HmlText::split(payload, '|');

    // Labels and kinds are stored pairwise in order; a short or broken set keeps
    // what was stored before the failure and is not redrawn.
    for (int key = 0; key < SoftKeyCount; ++key) {
        const int labelField = 2 * key;
        if (labelField >= fields.size()) {
            // This also takes back a redraw that an earlier, complete set left pending.
            changes.set(HmlChange::SoftKeys, false);
            return;
        }
        m_labels[size_t(key)] = fields[labelField].toByteArray();
        const std::optional<qint16> kind = labelField + 1 < fields.size()
                                               ? RoundTo<qint16>(LeadingNumber(fields[labelField + 1]))
                                               : std::nullopt;
        // The label of this key is already stored here, while its kind keeps the old value.
        if (!kind) {
            changes.set(HmlChange::SoftKeys, false);
            return;
        }
        m_kinds[size_t(key)] = *kind;
    }

    AssignAccelerators();

    // A set holding the mail key (kind 1) or a kind 11 key is stored but not redrawn.
    changes.set(HmlChange::SoftKeys);
    for (int key = 0; key < SoftKeyCount; ++key) {
        if (m_kinds[size_t(key)] == 1) {
            mailLabel = m_labels[size_t(key)];
            // AssignAccelerators has already run, so the label may hold an '&' that must come out:
            // "M&ail" is kept as "Mail".
            mailLabel.replace("&", "");
            changes.set(HmlChange::SoftKeys, false);
        } else if (m_kinds[size_t(key)] == 11) {
            changes.set(HmlChange::SoftKeys, false);
        }
    }
}

// Puts '&' before the first character of each label that no key further right has taken, dots and
// spaces excepted. With "Menu" rightmost and "Mail" beside it, the results are "&Menu" and
// "M&ail". Upper and lower case count as different characters, and a label without a free
// character stays unmarked. The walk ends at a label equal to the stored mail label, so keys to
// the left of it get no mark.
void ScreenModel::AssignAccelerators()
{
    QByteArray used;
    for (int key = SoftKeyCount - 1; key >= 0; --key) {
        QByteArray &label = m_labels[size_t(key)];
        if (label == mailLabel)
            return;
        for (qsizetype i = 0; i < label.size(); ++i) {
            const char c = label[i];
            if (c != '.' && c != ' ' && !used.contains(c)) {
                label.insert(i, '&');
                used.append(c);
                break;
            }
        }
    }
}

ScreenRecord ScreenModel::ParseScreenRecord(QByteArrayView packet)
{
    ScreenRecord record;
    const qsizetype title = HmlText::indexOfNoCase(packet, "Title");
    if (title < 0)
        return record;
    const qsizetype titleStart = title + 6; // after "Title" and the '>' of its tag
    // A packet that ends right after "Title" puts titleStart one past its size, hence the test
    // before searching.
    qsizetype open = titleStart <= packet.size() ? packet.indexOf('<', titleStart) : -1;
    if (open < 0)
        return record;
    record.title = packet.sliced(titleStart, open - titleStart).toByteArray();
    record.numbered = !record.title.isEmpty() && record.title[0] >= '0' && record.title[0] <= '9';

    // Entries: "<id>text" up to "<INDEXLINE>selected". When the packet ends without
    // INDEXLINE, the end tag is read as one last entry with id 0 and no text.
    // Entries beyond the 40th are skipped; the selected id is still read.
    for (;;) {
        const qsizetype close = packet.indexOf('>', open + 1);
        if (close < 0)
            return record;
        const QByteArrayView name = packet.sliced(open + 1, close - open - 1);
        const qsizetype next = packet.indexOf('<', close + 1);
        // Nine characters with a match at 0 mean the whole name is INDEXLINE, whatever its case.
        if (name.size() == 9 && HmlText::indexOfNoCase(name, "INDEXLINE") == 0) {
            if (next >= 0)
                record.selectedId =
                    RoundTo<qint32>(LeadingNumber(packet.sliced(close + 1, next - close - 1))).value_or(0);
            return record;
        }
        // Stays null once the record is full, so the loop can read on to INDEXLINE without storing
        // more entries.
        ScreenItem *item = nullptr;
        if (record.items.size() < ScreenRecord::MaxItems)
            item = &record.items.emplace_back();
        const std::optional<qint32> id = RoundTo<qint32>(LeadingNumber(name));
        // The entry was appended before its id was read, so it remains in the record when the id
        // cannot be converted.
        if (!id)
            return record;
        if (item)
            item->id = *id;
        if (next < 0)
            return record;
        if (item)
            item->text = packet.sliced(close + 1, next - close - 1).toByteArray();
        open = next;
    }
}

// The first entry with the selected id wins. The result is 0 both for no match and for an empty
// record, so a caller must check that there are items before using it.
int ScreenModel::SelectedItemIndex(const ScreenRecord &record)
{
    for (int i = 0; i < record.items.size(); ++i) {
        if (record.items[i].id == record.selectedId)
            return i;
    }
    return 0;
}

QList<ListRow> ScreenModel::FillMenuList(const ScreenRecord &menu, const QByteArray &mailLabel)
{
    QList<ListRow> rows{{"ESC", "Exit Menu", 53, false}};
    QSet<qint32> ids;
    for (const ScreenItem &item : menu.items) {
        const QByteArrayView s = item.text;
        const qsizetype bar = s.indexOf('|');
        // One entry without '|' or with a repeated id rejects the whole menu: the result is empty,
        // without even the ESC row.
        if (bar < 0 || ids.contains(item.id))
            return {};
        ids.insert(item.id);

        // The first three characters are the number field and leave the label even when they are
        // not a number. The min keeps the cut in range when '|' comes earlier.
        QByteArray label = s.first(bar).sliced(std::min<qsizetype>(3, bar)).toByteArray();
        if (const std::optional<double> number = WholeNumber(s.first(std::min<qsizetype>(3, s.size())))) {
            // "007Settings|4" reads "7. Settings"
            label = QByteArray::number(qint64(*number)) + ". " + label;
        }

        // The picture number ends at a second '|', if there is one: "007Settings|4|x" gives 4.
        QByteArrayView pictureField = s.sliced(bar + 1);
        if (const qsizetype second = pictureField.indexOf('|'); second >= 0)
            pictureField = pictureField.first(second);
        const std::optional<qint16> picture = RoundTo<qint16>(LeadingNumber(pictureField));
        if (!picture || *picture < 0)
            return {};
        // Picture 0 and those above 63 become 10, so 63 is kept and 64 is replaced; a negative one
        // has already rejected the menu.
        rows.append({"Men" + QByteArray::number(item.id), label,
                     (*picture == 0 || *picture > 63) ? 10 : *picture, item.id == menu.selectedId});
    }
    // A menu whose title starts with a digit gets no mail row.
    if (!menu.numbered)
        rows.append({"MAIL", mailLabel, 27, false});
    return rows;
}

QList<ListRow> ScreenModel::FillChoiceList(const ScreenRecord &choice)
{
    QList<ListRow> rows;
    qsizetype selected = -1;
    for (const ScreenItem &item : choice.items) {
        // With repeated ids the last match wins, and marking after the loop leaves at most one row
        // selected. Without a match no row is.
        if (item.id == choice.selectedId)
            selected = rows.size();
        rows.append({{}, item.text, 0, false});
    }
    if (selected >= 0)
        rows[selected].selected = true;
    return rows;
}

} // namespace orvel
