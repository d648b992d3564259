/*
 * Drives VtScreen with escape sequences and text and checks the cursor, the stored rows, the marks
 * for rows already shown and the stretches in reverse video. All but the reset test work on a
 * Screen, whose constructor places the cursor with an escape sequence, so they rely on cursor
 * positioning. Rows and columns count from 1, and escape bodies are given without the ESC byte.
 * The reset test feeds an HmlDecoder instead, because clearing the screen also changes the screen
 * model.
 */
#include "hml/HmlTestSupport.h"

#include <QTest>

using namespace orvel;

// The character screen: escape sequences, text placement and reset.
class TestVtScreen : public QObject
{
    Q_OBJECT

private slots:
    void escapes_data();
    void escapes();
    void writeText_data();
    void writeText();
    void takeRowAndDirtyMarks();
    void resetClearsScreenState();
    void reverseVideoSpans_data();
    void reverseVideoSpans();
};

namespace {

struct Screen
{
    // vt is built from the other two members, so they come first: members are constructed in the
    // order of their declaration.
    ScreenChanges changes;
    ScreenModel model;
    VtScreen vt{changes, model};

    // Screen(5, 10) clears the rows and then sends "[5;10H"; row 0 would leave the cursor where it
    // is.
    Screen(int row, int column)
    {
        vt.VtClearRows();
        if (row > 0)
            QVERIFY(vt.VtApplyEscape(
                QByteArray("[" + QByteArray::number(row) + ';' + QByteArray::number(column) + 'H')));
    }
};

using Spans = QList<std::pair<int, int>>;

} // namespace

void TestVtScreen::escapes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("body");
    // The number of characters used up; 0 means that more input is needed before the sequence can
    // be decided.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("rowAfter");
    QTest::addColumn<int>("columnAfter");

    QTest::newRow("cursor position") << 2 << 2 << QByteArray("[5;10Hxyz") << 6 << 5 << 10;
    QTest::newRow("position beyond the screen") << 2 << 2 << QByteArray("[20;99H") << 7 << 20 << 99;
    // 300 does not fit a byte: the seven characters are used up, but the cursor stays at row 3,
    // column 4.
    QTest::newRow("position not fitting a byte") << 3 << 4 << QByteArray("[300;2H") << 7 << 3 << 4;
    QTest::newRow("position without column") << 3 << 4 << QByteArray("[12345H") << 7 << 3 << 4;
    QTest::newRow("row alone waits") << 3 << 4 << QByteArray("[5H") << 0 << 3 << 4;
    // Waiting ends at seven characters: the whole body is dropped, including the text abcd after
    // the H.
    QTest::newRow("row alone dropped at seven") << 3 << 4 << QByteArray("[5Habcd") << 7 << 3 << 4;
    // The first H does not complete the sequence, but a later one does: once ";2H" is there, row 5
    // and column 2 are read and all six characters are used up.
    QTest::newRow("row alone ended by later match") << 3 << 4 << QByteArray("[5H;2H") << 6 << 5 << 2;
    QTest::newRow("home") << 5 << 9 << QByteArray("[Habc") << 2 << 1 << 1;
    QTest::newRow("left") << 5 << 9 << QByteArray("[3D") << 3 << 5 << 6;
    // 4 - 10 would be -6, and the cursor stops at column 1; in the next row 4 - 4 = 0 ends there
    // too.
    QTest::newRow("left past column 1") << 5 << 4 << QByteArray("[10D") << 4 << 5 << 1;
    QTest::newRow("left by column") << 5 << 4 << QByteArray("[4D") << 3 << 5 << 1;
    QTest::newRow("down") << 5 << 4 << QByteArray("[1B") << 3 << 6 << 4;
    // Moving down stops at row 10, although positioning accepts row 20 above.
    QTest::newRow("down at bottom") << 10 << 4 << QByteArray("[1B") << 3 << 10 << 4;
    QTest::newRow("up") << 5 << 4 << QByteArray("[1A") << 3 << 4 << 4;
    QTest::newRow("up at top") << 1 << 4 << QByteArray("[1A") << 3 << 1 << 4;
    QTest::newRow("attribute 0") << 5 << 4 << QByteArray("[0m") << 3 << 5 << 4;
    QTest::newRow("attribute 1") << 5 << 4 << QByteArray("[1m") << 3 << 5 << 4;
    QTest::newRow("attribute 7") << 5 << 4 << QByteArray("[7mX") << 3 << 5 << 4;
    QTest::newRow("hide cursor") << 5 << 4 << QByteArray("[?25l") << 5 << 5 << 4;
    QTest::newRow("clear screen") << 5 << 4 << QByteArray("[2J") << 3 << 1 << 1;
    QTest::newRow("one character waits") << 5 << 4 << QByteArray("[") << 0 << 5 << 4;
    QTest::newRow("unknown waits") << 5 << 4 << QByteArray("[5n") << 0 << 5 << 4;
    QTest::newRow("unknown dropped at seven") << 5 << 4 << QByteArray("[5nabcdef") << 7 << 5 << 4;
}

void TestVtScreen::escapes()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QByteArray, body);
    QFETCH(int, length);
    QFETCH(int, rowAfter);
    QFETCH(int, columnAfter);

    Screen s(row, column);
    // VtEscapeLength also carries the sequence out, so the cursor can be checked right after it.
    QCOMPARE(int(s.vt.VtEscapeLength(body)), length);
    QCOMPARE(int(s.vt.cursorRow()), rowAfter);
    QCOMPARE(int(s.vt.cursorColumn()), columnAfter);
}

void TestVtScreen::writeText_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("rowText");
    QTest::addColumn<int>("columnAfter");
    QTest::addColumn<bool>("changed");

    const QByteArray blank(40, ' ');
    // Column 10 is index 9: 9 blanks, ABC and the 28 blanks from index 12 make up 40 characters
    // again, and the cursor goes to 10 + 3 = 13.
    QTest::newRow("inside") << 5 << 10 << QByteArray("ABC")
                            << QByteArray(blank.first(9) + "ABC" + blank.sliced(12)) << 13 << true;
    QTest::newRow("column 2") << 2 << 2 << QByteArray("x") << QByteArray(" x" + blank.sliced(2)) << 3 << true;
    // 34 blanks and 30 letters make 64 characters, so the row is not cut at 40. The cursor stays
    // at 35 and does not go to 65.
    QTest::newRow("past the end grows the row")
        << 8 << 35 << QByteArray(30, 'w') << QByteArray(blank.first(34) + QByteArray(30, 'w')) << 35 << true;
    // Outside rows 2..8 nothing happens, and the cursor stays.
    QTest::newRow("row 1 not stored") << 1 << 5 << QByteArray("abc") << blank << 5 << false;
    QTest::newRow("row 9 not stored") << 9 << 5 << QByteArray("abc") << blank << 5 << false;
    // Here the text is not stored but the cursor moves on, to 1 + 3 = 4 and below to 41 + 3 = 44,
    // unlike in the rows outside 2 to 8.
    QTest::newRow("column 1 not stored") << 4 << 1 << QByteArray("abc") << blank << 4 << false;
    QTest::newRow("column 41 not stored") << 4 << 41 << QByteArray("abc") << blank << 44 << false;
}

void TestVtScreen::writeText()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, rowText);
    QFETCH(int, columnAfter);
    QFETCH(bool, changed);

    Screen s(row, column);
    s.vt.VtWriteText(text);
    QCOMPARE(s.vt.row(row), rowText);
    QCOMPARE(int(s.vt.cursorColumn()), columnAfter);
    QCOMPARE(s.changes.isSet(HmlChange::Text), changed);
    QCOMPARE(s.vt.isShown(row), false);
}

void TestVtScreen::takeRowAndDirtyMarks()
{
    Screen s(5, 10);
    s.vt.VtWriteText("ABC");
    // Display line 3 shows row 5 from column 2: ABC starts at its ninth character.
    const QByteArray line = s.vt.VtTakeRow(5);
    QCOMPARE(line.indexOf("ABC"), 8);
    QCOMPARE(line.size(), 39);
    QVERIFY(s.vt.isShown(5));
    QVERIFY(!s.vt.isShown(4));
    s.vt.VtMarkAllDirty();
    QVERIFY(!s.vt.isShown(5));
    // Takes the row again to set its mark, so that the next check shows VtClearRows removing it.
    s.vt.VtTakeRow(5);
    s.vt.VtClearRows();
    QVERIFY(!s.vt.isShown(5));
    QCOMPARE(s.vt.row(5), QByteArray(40, ' '));
    QCOMPARE(int(s.vt.cursorRow()), 5); // clearing does not move the cursor
}

void TestVtScreen::resetClearsScreenState()
{
    HmlDecoder decoder;
    // Everything goes in with one feed; the closing "[2J" must undo the labels, signal, screen
    // kind and text set before it.
    decoder.HmlFeed(packet("<Sk>a|2|b|3|c|4|d|5") + packet("<Sig>12") + packet("<TextScreen>") +
                    "\x1b[4;6Hxyz\x1b[2J");
    const ScreenModel &model = decoder.model();
    for (int k = 1; k <= ScreenModel::SoftKeyCount; ++k)
        QCOMPARE(model.softKeyLabel(k), QByteArray());
    QCOMPARE(model.softKeyKind(4), 5); // kinds stay
    QCOMPARE(model.screenKind, ScreenKind::None);
    QCOMPARE(decoder.changes().signalText, QByteArray("     "));
    QCOMPARE(decoder.screen().row(4), QByteArray(40, ' '));
    QCOMPARE(int(decoder.screen().cursorRow()), 1);
    QCOMPARE(int(decoder.screen().cursorColumn()), 1);
    QVERIFY(decoder.changes().isSet(HmlChange::SoftKeys));
    QVERIFY(decoder.changes().isSet(HmlChange::Signal));
    QVERIFY(decoder.changes().isSet(HmlChange::Text));
}

void TestVtScreen::reverseVideoSpans_data()
{
    // Pieces written on row 4 from column 2: text, or an escape body
    // (starting with "["). Spans count from the row's second character.
    QTest::addColumn<QByteArrayList>("pieces");
    // A span is a start and a length: after "ab", the reversed "cd" gives {2, 2}.
    QTest::addColumn<Spans>("spans");
    QTest::newRow("none") << QByteArrayList{"plain"} << Spans{};
    QTest::newRow("a whole line") << QByteArrayList{"[7m", "Ch 2", "[0m"} << Spans{{0, 4}};
    QTest::newRow("between normal text") << QByteArrayList{"ab", "[7m", "cd", "[0m", "ef"} << Spans{{2, 2}};
    QTest::newRow("two stretches") << QByteArrayList{"[7m", "a", "[0m", "b", "[7m", "cd"}
                                   << Spans{{0, 1}, {2, 2}};
    QTest::newRow("bold leaves it on") << QByteArrayList{"[7m", "a", "[1m", "b"} << Spans{{0, 2}};
    // x replaces the reversed a at column 2, so of the span {0, 3} the part {1, 2} is left.
    QTest::newRow("overwritten in normal video")
        << QByteArrayList{"[7m", "abc", "[0m", "[4;2H", "x"} << Spans{{1, 2}};
    QTest::newRow("cleared screen") << QByteArrayList{"[7m", "abc", "[2J"} << Spans{};
}

void TestVtScreen::reverseVideoSpans()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(Spans, spans);
    Screen s(4, 2);
    for (const QByteArray &piece : pieces) {
        // A leading bracket decides what a piece is, so plain text in the rows must not begin with
        // one.
        if (piece.startsWith('['))
            QVERIFY(s.vt.VtApplyEscape(piece));
        else
            s.vt.VtWriteText(piece);
    }
    QCOMPARE(s.vt.VtReverseSpans(4), spans);
    // The text itself is as without the attribute.
    QCOMPARE(s.vt.VtReverseSpans(3), Spans{});
}

QTEST_GUILESS_MAIN(TestVtScreen)
#include "tst_vtscreen.moc"
