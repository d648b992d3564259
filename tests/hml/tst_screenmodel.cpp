/*
 * Checks how ScreenModel turns packets into records and soft keys, and records into list rows,
 * with most results flattened into one byte string for comparison. Parsing and list building are
 * tested apart: ParseScreenRecord gets whole packets, while the fill functions get records made by
 * hand. Soft keys are parsed into a fresh model with a redraw request already set, which shows
 * whether the parse withdraws it. The last test goes through HmlDecoder, where a second packet
 * must leave the result of the first in place.
 */
#include "hml/HmlTestSupport.h"

#include <QTest>

using namespace orvel;

// Menu and choice records, the list rows made from them, and the soft keys.
class TestScreenModel : public QObject
{
    Q_OBJECT

private slots:
    void parseScreenRecord_data();
    void parseScreenRecord();
    void moreThanFortyEntries();
    void fillMenuList_data();
    void fillMenuList();
    void fillChoiceList();
    void parseSoftKeys_data();
    void parseSoftKeys();
    void softKeysWithCode196ChangeNothing();
};

namespace {

// "id=text;id=text" for comparison.
QByteArray itemList(const ScreenRecord &record)
{
    QByteArrayList parts;
    for (const ScreenItem &item : record.items)
        parts << QByteArray::number(item.id) + '=' + item.text;
    return parts.join(';');
}

// numbered is derived here because the parser does not run: a title starting with a digit, such as
// "1 Setup", makes it true. The size test keeps title[0] from being read on an empty title.
ScreenRecord record(const char *title, std::initializer_list<ScreenItem> items, qint32 selected)
{
    ScreenRecord r;
    r.title = title;
    r.numbered = r.title.size() > 0 && r.title[0] >= '0' && r.title[0] <= '9';
    r.items = items;
    r.selectedId = selected;
    return r;
}

QByteArray rowList(const QList<ListRow> &rows)
{
    QByteArrayList parts;
    for (const ListRow &row : rows)
        parts << row.key + ':' + row.text + ':' + QByteArray::number(row.picture) + (row.selected ? "*" : "");
    return parts.join(" / ");
}

} // namespace

void TestScreenModel::parseScreenRecord_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArray>("title");
    QTest::addColumn<bool>("numbered");
    QTest::addColumn<QByteArray>("items");
    QTest::addColumn<int>("selected");

    QTest::newRow("menu") << packet("<MenuScreen><Title>Main<001>001Call|5<17>017Book|4<INDEXLINE>17")
                          << QByteArray("Main") << false << QByteArray("1=001Call|5;17=017Book|4") << 17;
    // Without a title nothing else is read either: the entry and the index line are there, yet the
    // list is empty and the selection 0.
    QTest::newRow("no title") << packet("<MenuScreen><001>x<INDEXLINE>1") << QByteArray() << false
                              << QByteArray() << 0;
    QTest::newRow("title in any case, index line too")
        << packet("<MenuScreen><TITLE>Setup<2>b<indexline>2") << QByteArray("Setup") << false
        << QByteArray("2=b") << 2;
    QTest::newRow("numbered title") << packet("<MenuScreen><Title>3 Calls<INDEXLINE>0")
                                    << QByteArray("3 Calls") << true << QByteArray() << 0;
    // A name that is no number gives id 0 and keeps its entry; the blank before 4 in the index
    // line is skipped.
    QTest::newRow("name not a number") << packet("<ChoiceScreen><Title>T<abc>x<4>y<INDEXLINE> 4")
                                       << QByteArray("T") << false << QByteArray("0=x;4=y") << 4;
    // Entries run until the index line, so here the closing tag is taken for one, with id 0 and no
    // text.
    QTest::newRow("without index line the end tag is an entry")
        << packet("<MenuScreen><Title>T<1>a") << QByteArray("T") << false << QByteArray("1=a;0=") << 0;
    QTest::newRow("title without end")
        << QByteArray("<hml><MenuScreen><Title>T") << QByteArray() << false << QByteArray() << 0;
    // The number exceeds 2147483647: its entry stays with id 0 and no text, and neither entry 2
    // nor the index line is read.
    QTest::newRow("id beyond 32 bits ends the parse")
        << packet("<MenuScreen><Title>T<1>a<99999999999>b<2>c<INDEXLINE>2") << QByteArray("T") << false
        << QByteArray("1=a;0=") << 0;
}

void TestScreenModel::parseScreenRecord()
{
    QFETCH(QByteArray, packet);
    QFETCH(QByteArray, title);
    QFETCH(bool, numbered);
    QFETCH(QByteArray, items);
    QFETCH(int, selected);

    const ScreenRecord r = ScreenModel::ParseScreenRecord(packet);
    QCOMPARE(r.title, title);
    QCOMPARE(r.numbered, numbered);
    QCOMPARE(itemList(r), items);
    QCOMPARE(r.selectedId, selected);
}

void TestScreenModel::moreThanFortyEntries()
{
    QByteArray body = "<MenuScreen><Title>Long";
    for (int i = 1; i <= 45; ++i)
        body += '<' + QByteArray::number(i) + '>' + QByteArray::number(i);
    body += "<INDEXLINE>44";
    const ScreenRecord r = ScreenModel::ParseScreenRecord(packet(body.constData()));
    QCOMPARE(r.items.size(), ScreenRecord::MaxItems);
    QCOMPARE(r.items.last(), (ScreenItem{40, "40"}));
    QCOMPARE(r.selectedId, 44); // read even though its entry is not kept
    QCOMPARE(ScreenModel::SelectedItemIndex(r), 0);
}

void TestScreenModel::fillMenuList_data()
{
    QTest::addColumn<ScreenRecord>("menu");
    QTest::addColumn<QByteArray>("rows");

    QTest::newRow("empty record") << ScreenRecord() << QByteArray("ESC:Exit Menu:53 / MAIL:Post:27");
    // Three leading characters are cut and a number is put in front: "001Call|5" becomes "1. Call"
    // with picture 5. "Msg|3" has nothing left after the cut and gets an empty text without a
    // number. What follows a second bar is ignored.
    QTest::newRow("entries") << record("Main", {{1, "001Call|5"}, {2, "Msg|3"}, {7, "007Settings|4|x"}}, 7)
                             << QByteArray(
                                    "ESC:Exit Menu:53 / Men1:1. Call:5 / Men2::3 / Men7:7. Settings:4* / "
                                    "MAIL:Post:27");
    QTest::newRow("numbered has no mail entry")
        << record("1 Setup", {{3, "003Time|9"}}, 0) << QByteArray("ESC:Exit Menu:53 / Men3:3. Time:9");
    // Pictures 0 and 64 are replaced by 10, while 63 is kept.
    QTest::newRow("pictures out of range")
        << record("2", {{1, "001a|0"}, {2, "002b|64"}, {3, "003c|63"}}, 0)
        << QByteArray("ESC:Exit Menu:53 / Men1:1. a:10 / Men2:2. b:10 / Men3:3. c:63");
    // One unusable entry empties the whole list, even the ESC and MAIL rows: here a missing bar,
    // below a negative picture and an id that would give the key Men4 twice.
    QTest::newRow("entry without bar") << record("T", {{1, "001Call|5"}, {2, "002Book"}}, 0) << QByteArray();
    QTest::newRow("negative picture") << record("T", {{1, "001Call|-1"}}, 0) << QByteArray();
    QTest::newRow("same id twice") << record("T", {{4, "001a|1"}, {4, "002b|1"}}, 0) << QByteArray();
}

void TestScreenModel::fillMenuList()
{
    QFETCH(ScreenRecord, menu);
    QFETCH(QByteArray, rows);
    QCOMPARE(rowList(ScreenModel::FillMenuList(menu, "Post")), rows);
}

void TestScreenModel::fillChoiceList()
{
    // Texts are shown unchanged; with several matching entries the last is selected.
    const ScreenRecord twice = record("C", {{1, "a|1"}, {2, "b"}, {2, "c"}}, 2);
    QCOMPARE(rowList(ScreenModel::FillChoiceList(twice)), QByteArray(":a|1:0 / :b:0 / :c:0*"));
    // The index is that of the first match, b at 1, although the list marks c at 2.
    QCOMPARE(ScreenModel::SelectedItemIndex(twice), 1);

    const ScreenRecord unmatched = record("C", {{1, "a"}, {2, "b"}}, 9);
    QCOMPARE(rowList(ScreenModel::FillChoiceList(unmatched)), QByteArray(":a:0 / :b:0"));
    // 0 also stands for no match, where the list marks no row.
    QCOMPARE(ScreenModel::SelectedItemIndex(unmatched), 0);
    QVERIFY(ScreenModel::FillChoiceList(ScreenRecord()).isEmpty());
}

void TestScreenModel::parseSoftKeys_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("labels");
    QTest::addColumn<QByteArray>("kinds");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QByteArray>("mailLabel");

    // Beside "&Back", Book is marked at its o, so the two keys do not share the letter B. Kind 1
    // with the text Mail gets no mark at all.
    QTest::newRow("mail key stops marking")
        << QByteArray("Mail|1|Menu|3|Book|4|Back|7") << QByteArray("Mail|&Menu|B&ook|&Back")
        << QByteArray("1,3,4,7") << false << QByteArray("Mail");
    QTest::newRow("plain set") << QByteArray("Call|2|Book|4|Back|7|OK|9")
                               << QByteArray("&Call|B&ook|&Back|&OK") << QByteArray("2,4,7,9") << true
                               << QByteArray("Mail");
    // A kind 1 key with another text is marked, and its text becomes mailLabel. ".xb" is marked at
    // b beside the fourth key's x, and " . " has no letter to mark.
    QTest::newRow("renamed mail key")
        << QByteArray("Post|1|.xb|0| . |0|x|0") << QByteArray("&Post|.x&b| . |&x") << QByteArray("1,0,0,0")
        << false << QByteArray("Post");
    QTest::newRow("kind 11 not redrawn") << QByteArray("A|11|B|0|C|0|D|0") << QByteArray("&A|&B|&C|&D")
                                         << QByteArray("11,0,0,0") << false << QByteArray("Mail");
    QTest::newRow("code 127 is a blank")
        << QByteArray("\x7f"
                      "Go|5|x|0|y|0|z|0")
        << QByteArray(" &Go|&x|&y|&z") << QByteArray("5,0,0,0") << true << QByteArray("Mail");
    // With fewer than eight fields, the labels and kinds present are stored, missing ones are
    // empty or 0, and no label is marked.
    QTest::newRow("seven fields") << QByteArray("a|2|b|3|c|4|d") << QByteArray("a|b|c|d")
                                  << QByteArray("2,3,4,0") << false << QByteArray("Mail");
    QTest::newRow("three fields") << QByteArray("a|2|b") << QByteArray("a|b||") << QByteArray("2,0,0,0")
                                  << false << QByteArray("Mail");
}

void TestScreenModel::parseSoftKeys()
{
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, labels);
    QFETCH(QByteArray, kinds);
    QFETCH(bool, changed);
    QFETCH(QByteArray, mailLabel);

    ScreenModel model;
    ScreenChanges changes;
    changes.set(HmlChange::SoftKeys); // an earlier redraw request in the same arrival
    model.ParseSoftKeys(QByteArray("<hml><Sk>" + payload + "</hml>"), changes);

    QByteArrayList gotLabels, gotKinds;
    for (int k = 1; k <= ScreenModel::SoftKeyCount; ++k) {
        gotLabels << model.softKeyLabel(k);
        gotKinds << QByteArray::number(model.softKeyKind(k));
    }
    QCOMPARE(gotLabels.join('|'), labels);
    QCOMPARE(gotKinds.join(','), kinds);
    QCOMPARE(changes.isSet(HmlChange::SoftKeys), changed);
    QCOMPARE(model.mailLabel, mailLabel);
}

void TestScreenModel::softKeysWithCode196ChangeNothing()
{
    HmlDecoder decoder;
    decoder.HmlFeed(packet("<Sk>a|2|b|3|c|4|d|5"));
    // Without taking the first packet's changes here, the any() check below would see them.
    takeChangeList(decoder);
    decoder.HmlFeed(packet("<Sk>x|1|y|1|z|1|\xc4|1"));
    QCOMPARE(decoder.model().softKeyLabel(1), QByteArray("&a"));
    QCOMPARE(decoder.model().softKeyKind(4), 5);
    // Key 1 of the second packet has kind 1 and the text x, which would have renamed the mail
    // label had the packet been accepted.
    QCOMPARE(decoder.model().mailLabel, QByteArray("Mail"));
    QVERIFY(!decoder.changes().any());
    QCOMPARE(decoder.model().softKeyPicture(1), 2);
}

QTEST_GUILESS_MAIN(TestScreenModel)
#include "tst_screenmodel.moc"
