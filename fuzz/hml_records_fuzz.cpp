// Fuzz target for the screen record and soft key parsers: a menu or choice
// packet read into its record and the lists the window fills from it, and a
// soft key packet read into the four keys with their accelerators.

#include "FuzzCheck.h"
#include "hml/ScreenModel.h"

#include <algorithm>

using namespace orvel;

namespace {

void checkRecord(QByteArrayView packet)
{
    const ScreenRecord record = ScreenModel::ParseScreenRecord(packet);
    FUZZ_CHECK(record.items.size() <= ScreenRecord::MaxItems);
    FUZZ_CHECK(record.title.size() <= packet.size());
    FUZZ_CHECK(record.numbered ==
               (!record.title.isEmpty() && record.title[0] >= '0' && record.title[0] <= '9'));

    const int selected = ScreenModel::SelectedItemIndex(record);
    FUZZ_CHECK(selected >= 0 && (selected == 0 || selected < record.items.size()));

    // A menu list is the exit row, one row per entry and the mail row on
    // unnumbered menus, or nothing at all when an entry cannot be shown.
    const QList<ListRow> menu = ScreenModel::FillMenuList(record, ScreenModel::DefaultMailLabel);
    if (!menu.isEmpty()) {
        FUZZ_CHECK(menu.size() == 1 + record.items.size() + (record.numbered ? 0 : 1));
        for (qsizetype i = 1; i <= record.items.size(); ++i) {
            FUZZ_CHECK(menu[i].picture >= 1 && menu[i].picture <= 63);
            FUZZ_CHECK(menu[i].selected == (record.items[i - 1].id == record.selectedId));
        }
    }
    const QList<ListRow> choice = ScreenModel::FillChoiceList(record);
    FUZZ_CHECK(choice.size() == record.items.size());
    qsizetype marked = 0;
    for (qsizetype i = 0; i < choice.size(); ++i) {
        FUZZ_CHECK(choice[i].text == record.items[i].text);
        marked += choice[i].selected ? 1 : 0;
    }
    // One row at most is marked, and only one with the selected id.
    FUZZ_CHECK(marked <= 1);
    for (qsizetype i = 0; i < choice.size(); ++i)
        FUZZ_CHECK(!choice[i].selected || record.items[i].id == record.selectedId);
    const bool any = std::any_of(record.items.begin(), record.items.end(),
                                 [&](const ScreenItem &item) { return item.id == record.selectedId; });
    FUZZ_CHECK(marked == (any ? 1 : 0));
    FUZZ_CHECK(!any || record.items[selected].id == record.selectedId);
}

void checkSoftKeys(QByteArrayView input)
{
    // Without "&" in the packet every "&" in a label is an accelerator.
    QByteArray packet = input.toByteArray();
    packet.replace('&', '+');
    ScreenModel model;
    ScreenChanges changes;
    model.ParseSoftKeys(packet, changes);
    // Each label gets at most one accelerator, on a character that is no dot
    // or blank, and no two keys share one.
    QByteArray accelerators;
    for (int k = 1; k <= ScreenModel::SoftKeyCount; ++k) {
        const QByteArray label = model.softKeyLabel(k);
        FUZZ_CHECK(label.size() <= packet.size() + 1);
        FUZZ_CHECK(label.count('&') <= 1);
        FUZZ_CHECK(model.softKeyPicture(k) != 0);
        const qsizetype amp = label.indexOf('&');
        if (amp < 0)
            continue;
        FUZZ_CHECK(amp + 1 < label.size());
        const char key = label[amp + 1];
        FUZZ_CHECK(key != '.' && key != ' ' && !accelerators.contains(key));
        accelerators += key;
    }
    FUZZ_CHECK(!model.mailLabel.contains('&'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView packet(data, qsizetype(size));
    checkRecord(packet);
    checkSoftKeys(packet);
    return 0;
}
