/*
 * Checks the decoder by its visible effects: bytes go in through HmlFeed, then pending changes,
 * sink events, screen rows and the model are compared with expected values. The table-driven
 * decoding tests repeat their rows with several chunk sizes, since a stream may be cut at any byte
 * and must decode alike. Other tests feed the decoder again from inside its own callbacks, or
 * check how much undecoded input it may hold. The comma-locale tests reuse the rows and bodies of
 * the plain ones.
 */
#include "common/CommaLocale.h"
#include "hml/HmlTestSupport.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace orvel;

// Framing of the screen stream and the effects of each tag.
class TestHmlDecoder : public QObject
{
    Q_OBJECT

private slots:
    void framesAndDispatches_data();
    void framesAndDispatches();
    // Qt Test finds the rows of a test by its name plus _data, so the second run needs its own
    // slot that forwards to the shared rows.
    void framesAndDispatchesUnderCommaLocale_data() { framesAndDispatches_data(); }
    void framesAndDispatchesUnderCommaLocale();
    void packetSplitAnywhereGivesOneChange();
    void plainTextWaitsForMarker();
    void traceRecord_data();
    void traceRecord();
    void traceRecordUnderCommaLocale_data() { traceRecord_data(); }
    void traceRecordUnderCommaLocale();
    void incompleteTraceHeaderWaits();
    void findMarker_data();
    void findMarker();
    void tableScreenUnfreezeIsAnAssignment();
    void screenKindTransitions();
    void takeChangesOrderAndAwaitPaint();
    void flagSetAgainDuringApplyStaysPending();
    void feedFromInsideSinkIsDecodedInOrder();
    void finalStateIndependentOfChunking();
    void plainTextRunIsBounded();
    void unterminatedPacketIsBounded();
    void boundedGarbageIndependentOfChunking();
};

// Each row gives the raw input, the changes in the order they are taken, and the sink events. An
// ignored tag shows as none in both lists.
void TestHmlDecoder::framesAndDispatches_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("changes");
    QTest::addColumn<QStringList>("sink");

    const QStringList none;
    QTest::newRow("signal") << packet("<Sig>-55") << strings({"Signal -55"}) << none;
    QTest::newRow("frame in capitals") << QByteArray("<HML><Sig>7</HmL>") << strings({"Signal 7"}) << none;
    QTest::newRow("tag in other case ignored") << packet("<SIG>7") << none << none;
    QTest::newRow("unknown tag") << packet("<Foo>bar") << none << none;
    QTest::newRow("battery has no effect") << packet("<Batt>3") << none << none;
    QTest::newRow("no closing bracket in tag") << QByteArray("<hml><Sig</hml>") << none << none;
    QTest::newRow("later value wins") << packet("<Sig>1") + packet("<Sig>2") << strings({"Signal 2"}) << none;
    // Temp arrives first but Tone is listed first: pending changes are taken in the order of
    // HmlChange, not of arrival.
    QTest::newRow("two items in apply order")
        << packet("<Temp>41") + packet("<STone>12") << strings({"Tone 12", "Temp 41"}) << none;
    // A tie goes to the even neighbour, so 2.5 gives 2 and 3.5 in the next row gives 4. Blanks
    // around the number are accepted.
    QTest::newRow("tone rounds half to even") << packet("<STone> 2.5 ") << strings({"Tone 2"}) << none;
    QTest::newRow("tone rounds half up to even") << packet("<STone>3.5") << strings({"Tone 4"}) << none;
    QTest::newRow("tone not a number ignored") << packet("<STone>loud") << none << none;
    // 40000 is above 32767, the largest signed 16-bit value; the tone is dropped, not wrapped or
    // clamped.
    QTest::newRow("tone beyond 16 bits ignored") << packet("<STone>40000") << none << none;
    QTest::newRow("time") << packet("<Time>12:30") << strings({"Time 12:30||"}) << none;
    QTest::newRow("date") << packet("<Date>12:30|2003.07.15|UTC+1")
                          << strings({"Time 12:30|2003-07-15|UTC+1"}) << none;
    // Month 14 of 2003 is February 2004, which has 29 days, so day 32 becomes 3 March.
    QTest::newRow("date carries over")
        << packet("<Date>1|2003.14.32") << strings({"Time 1|2004-03-03|"}) << none;
    // The second date has only two parts: the time moves on to 2 and the date becomes empty, but
    // the zone stays Z1 and does not become Z2.
    QTest::newRow("date unreadable keeps zone")
        << packet("<Date>1|2003.07.15|Z1") + packet("<Date>2|2003.15|Z2") << strings({"Time 2||Z1"}) << none;
    QTest::newRow("date without date field") << packet("<Date>12:30") << strings({"Time 12:30||"}) << none;
    QTest::newRow("date empty ignored") << packet("<Date>") << none << none;
    QTest::newRow("mail and sim") << packet("<Mail>") + packet("<NewMail>") + packet("<NoMail>") +
                                         packet("<Sim>") + packet("<NoSim>")
                                  << strings({"NoMail", "NewMail", "Mail", "SimIn", "SimOut"}) << none;
    QTest::newRow("texts") << packet("<gpshead>270") + packet("<GpsPos>N55 E12") + packet("<MUBinfo>unit 7") +
                                  packet("<DSPinfo>1,2") + packet("<PsuTemp>30") + packet("<Userinfo>user") +
                                  packet("<Spotinfo>GLOBAL")
                           << strings({"Heading 270", "Position N55 E12", "UnitInfo unit 7", "DspInfo 1,2",
                                       "PsuTemp 30", "UserInfo user", "SpotInfo GLOBAL"})
                           << none;
    QTest::newRow("end of session") << packet("<BookMode>") + packet("<Shutdown>") + packet("<Expired>")
                                    << strings({"Expired", "Shutdown", "BookMode"}) << none;
    QTest::newRow("message screen") << packet("<MsgScreen>Line one|Line two")
                                    << strings({"DisplayUnfreeze", "Message Line one|Line two", "Screen"})
                                    << none;
    QTest::newRow("menu screen") << packet("<MenuScreen><Title>Main<001>001Call|5<INDEXLINE>1")
                                 << strings({"DisplayUnfreeze", "ChoiceClosed", "Menu Main"}) << none;
    QTest::newRow("choice screen") << packet("<ChoiceScreen><Title>Pick<1>A<INDEXLINE>1")
                                   << strings({"Choice Pick", "Screen"}) << none;
    QTest::newRow("close screens") << packet("<CloseChoiceScreen>") + packet("<CloseMenuScreen>")
                                   << strings({"ChoiceClosed", "Screen"}) << none;
    // Text stays out of the list while a Paint is awaited; with the Paint in the next row it comes
    // out between DisplayUnfreeze and ChoiceClosed.
    QTest::newRow("text screen waits for paint")
        << packet("<TextScreen>") << strings({"DisplayUnfreeze", "ChoiceClosed", "Screen"}) << none;
    QTest::newRow("painted text screen")
        << packet("<TextScreen>") + "\x1b[3;2Hhello" + packet("<Paint>")
        << strings({"DisplayUnfreeze", "Text", "ChoiceClosed", "Screen"}) << none;
    QTest::newRow("table waits for paint")
        << packet("<TableScreen>") << strings({"DisplayUnfreeze", "ChoiceClosed", "Screen"}) << none;
    QTest::newRow("painted table") << packet("<TableScreen>") + packet("<Paint>")
                                   << strings({"DisplayUnfreeze", "ChoiceClosed", "Table", "Screen"}) << none;
    // Three characters are cut from the front of each piece, so "001first " and "002second" join
    // into one line.
    QTest::newRow("printout pieces joined")
        << packet("<StartPrint>") + packet("<Print>001first ") + packet("<Print>002second") +
               packet("<EndPrint>")
        << strings({"PrintStarted", "PrintLine first second", "PrintFinished"}) << none;
    // Two characters are fewer than the prefix, which leaves an empty line text; the blank after
    // PrintLine is the one takeChangeList puts before a value.
    QTest::newRow("print piece shorter than prefix")
        << packet("<Print>00") << strings({"PrintLine "}) << none;
    QTest::newRow("soft keys") << packet("<Sk>Call|2|Book|4|Back|7|OK|9") << strings({"SoftKeys"}) << none;
    QTest::newRow("soft keys with mail key not redrawn")
        << packet("<Sk1>Mail|1|Menu|3|Book|4|Back|7") << none << none;
    // The clear escape also blanks the signal text, so only blanks follow the name Signal.
    QTest::newRow("clear screen escape")
        << QByteArray("\x1b[2J") << strings({"Signal      ", "SoftKeys", "Text"}) << none;
    // The third tag hides the indicator: the caption turns to blanks and the payload x is not
    // handed on as tooltip.
    QTest::newRow("compression") << packet("<V42b>v.42bis on") + packet("<V44>v.44 on") + packet("<none>x")
                                 << none
                                 << strings({"compression 'v42bis' shown 'v.42bis on'",
                                             "compression 'v44' shown 'v.44 on'",
                                             "compression '   ' hidden ''"});
    QTest::newRow("channel") << packet("<Channel>3,abc,def") << none << strings({"channel 3 abc,def"});
    QTest::newRow("channel without text") << packet("<Channel>4") << none << strings({"channel 4 "});
    QTest::newRow("channel with fraction rounds")
        << packet("<Channel>2.6,x") << none << strings({"channel 3 x"});
    // Zero is a number but no valid channel, so it is dropped. A field that is no number, as in
    // the last row, reports a fixed text on channel 1 instead.
    QTest::newRow("channel zero") << packet("<Channel>0,x") << none << none;
    QTest::newRow("channel outside windows")
        << packet("<Channel>11,x") + packet("<Channel>-2,x") << none << none;
    QTest::newRow("channel not a number")
        << packet("<Channel>abc,x") << none << strings({"channel 1 lost some trace, very very sorry"});
}

void TestHmlDecoder::framesAndDispatches()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, changes);
    QFETCH(QStringList, sink);

    // Each size starts with a fresh decoder, since pending bytes and changes would otherwise carry
    // over into the next round. Size 0 feeds the input whole.
    for (const qsizetype chunk : {0, 1, 2, 7}) {
        HmlDecoder decoder;
        RecordingSink recorder;
        decoder.setSink(&recorder);
        feedChunked(decoder, input, chunk);
        QCOMPARE(takeChangeList(decoder), changes);
        QCOMPARE(recorder.events, sink);
        // Changes may stay behind only while the decoder waits for a Paint.
        QVERIFY(!decoder.changes().any() || decoder.model().awaitPaint);
        QCOMPARE(decoder.state(), HmlDecoder::Scanning);
    }
}

// The modem unit writes numbers with '.', and the program runs in the user's
// locale: a decimal comma there must not cut "3.5" to 3.
void TestHmlDecoder::framesAndDispatchesUnderCommaLocale()
{
    // The expected strings are those of the plain run, so "3.5" must give Tone 4 here too.
    ORVEL_UNDER_COMMA_LOCALE();
    framesAndDispatches();
}

void TestHmlDecoder::packetSplitAnywhereGivesOneChange()
{
    const QByteArray input = packet("<Sig>-55");
    // The input is 19 bytes long, so the cuts run from 1 to 18 and also fall inside both frame
    // tags; neither part is ever empty.
    for (qsizetype cut = 1; cut < input.size(); ++cut) {
        HmlDecoder decoder;
        decoder.HmlFeed(input.first(cut));
        // Even with 18 of the 19 bytes in, no change may be set, since the closing tag is not
        // complete.
        QCOMPARE(takeChangeList(decoder), QStringList());
        decoder.HmlFeed(input.sliced(cut));
        QCOMPARE(takeChangeList(decoder), strings({"Signal -55"}));
        QCOMPARE(decoder.pendingSize(), 0);
    }
}

void TestHmlDecoder::plainTextWaitsForMarker()
{
    HmlDecoder decoder;
    decoder.HmlFeed("\x1b[4;3H");
    decoder.HmlFeed("abc");
    QCOMPARE(decoder.screen().row(4), QByteArray());
    QCOMPARE(decoder.pendingSize(), 3);
    // This escape releases the waiting text: abc fills columns 3 to 5 and leaves the cursor at
    // column 6, then the cursor goes one row down.
    decoder.HmlFeed("\x1b[1B");
    QCOMPARE(decoder.screen().row(4), QByteArray("  abc"));
    // The escape that follows the text is performed after it.
    QCOMPARE(decoder.screen().cursorRow(), 5);
    QCOMPARE(decoder.screen().cursorColumn(), 6);
}

// A record is the marker, four characters of length and then length + 1 bytes: the first length -
// 1 are the trace text, the last two are dropped. With 0005 and "hello!!rest" the sink gets
// "hell", "o!" is dropped, and "!rest" is skipped up to the next escape instead of being written
// to the screen.
void TestHmlDecoder::traceRecord_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QStringList>("sink");
    QTest::addColumn<QByteArray>("row3");

    // The screen tag fills the rows with 40 blanks, while those of a fresh decoder are empty. The
    // escape then puts the cursor at row 3, column 2.
    const QByteArray setup = QByteArray(packet("<TextScreen>")) + "\x1b[3;2H";
    const QByteArray blankRow(40, ' ');
    QTest::newRow("record, dropped pair, skipped text")
        << setup + "x<Trace>0005hello!!rest\x1b[H" << true << strings({"trace hell"})
        << QByteArray(" x" + blankRow.sliced(2));
    // The record is still consumed in full; only the sink call is left out, so the screen must
    // look the same as in the row above.
    QTest::newRow("trace capture off") << setup + "x<Trace>0005hello!!rest\x1b[H" << false << QStringList()
                                       << QByteArray(" x" + blankRow.sliced(2));
    QTest::newRow("marker in any case")
        << setup + "<tRACE>0005hello!!rest\x1b[H" << true << strings({"trace hell"}) << blankRow;
    // The lengths 0001, 0999 and abcd all count as 3: "ab" is traced, "cd" dropped and "rest"
    // skipped.
    QTest::newRow("length 0001 is 3")
        << setup + "<Trace>0001abcdrest\x1b[H" << true << strings({"trace ab"}) << blankRow;
    QTest::newRow("length 0999 is 3")
        << setup + "<Trace>0999abcdrest\x1b[H" << true << strings({"trace ab"}) << blankRow;
    // 4.6 rounds to 5, which gives four bytes of trace text. The blank belongs to the
    // four-character length field.
    QTest::newRow("length with fraction rounds")
        << setup + "<Trace>4.6 hello!!rest\x1b[H" << true << strings({"trace hell"}) << blankRow;
    QTest::newRow("length not a number is 3")
        << setup + "<Trace>abcdabcdrest\x1b[H" << true << strings({"trace ab"}) << blankRow;
    // The escape ends the skip, so Z is painted at row 3, column 5.
    QTest::newRow("text after the skip is written again")
        << setup + "<Trace>0003abcd\x1b[3;5HZ\x1b[H" << true << strings({"trace ab"})
        << QByteArray(blankRow.first(4) + "Z" + blankRow.sliced(5));
}

void TestHmlDecoder::traceRecord()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, active);
    QFETCH(QStringList, sink);
    QFETCH(QByteArray, row3);

    for (const qsizetype chunk : {0, 1, 5}) {
        HmlDecoder decoder;
        RecordingSink recorder;
        recorder.active = active;
        decoder.setSink(&recorder);
        feedChunked(decoder, input, chunk);
        QCOMPARE(recorder.events, sink);
        QCOMPARE(decoder.screen().row(3), row3);
        QCOMPARE(decoder.screen().cursorRow(), 1); // the home sequence was performed
        QCOMPARE(decoder.pendingSize(), 0);
    }
}

void TestHmlDecoder::traceRecordUnderCommaLocale()
{
    ORVEL_UNDER_COMMA_LOCALE();
    traceRecord();
}

void TestHmlDecoder::incompleteTraceHeaderWaits()
{
    HmlDecoder decoder;
    RecordingSink recorder;
    decoder.setSink(&recorder);
    // 7 bytes of marker, 4 of length and 2 of data: one short of the 14 needed before the decoder
    // enters the trace.
    decoder.HmlFeed("<Trace>0004ab");
    QCOMPARE(decoder.state(), HmlDecoder::Scanning);
    QCOMPARE(decoder.pendingSize(), 13);
    decoder.HmlFeed("c");
    QCOMPARE(decoder.state(), HmlDecoder::InTrace);
    QVERIFY(recorder.events.isEmpty());
    // Length 4 means three text bytes, here abc, and two to drop. The sink is called only when
    // these two are in as well.
    decoder.HmlFeed("de");
    QCOMPARE(recorder.events, strings({"trace abc"}));
    QCOMPARE(decoder.pendingSize(), 0);
}

// position is where the marker starts and contentStart where its data begin. In the first trace
// row these are 1 and 1 + 7 + 4 = 12.
void TestHmlDecoder::findMarker_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("contentStart");
    QTest::addColumn<int>("traceLength");

    const QByteArray plain5k(5000, 'a');
    // The kind is cast to int because QFETCH needs the exact type the column was declared with.
    QTest::newRow("none") << QByteArray("plain") << int(Marker::None) << 0 << 0 << 0;
    QTest::newRow("packet") << QByteArray("ab<HmL>") << int(Marker::Packet) << 2 << 7 << 0;
    QTest::newRow("escape before packet") << QByteArray("a\x1b[H<hml>") << int(Marker::Escape) << 1 << 2 << 0;
    QTest::newRow("packet before escape") << QByteArray("<hml>\x1b") << int(Marker::Packet) << 0 << 5 << 0;
    QTest::newRow("trace") << QByteArray("z<Trace>0042abc") << int(Marker::Trace) << 1 << 12 << 42;
    QTest::newRow("trace rounds its length")
        << QByteArray("<Trace>12.5abc") << int(Marker::Trace) << 0 << 11 << 12;
    QTest::newRow("trace needs 14 characters")
        << QByteArray("<Trace>0042ab") << int(Marker::None) << 0 << 0 << 0;
    // The marker and all that follows it make 12 characters, too few for a trace, so the escape at
    // 9 is reported instead.
    QTest::newRow("short trace yields to later escape")
        << QByteArray("<Trace>00\x1b[H") << int(Marker::Escape) << 9 << 10 << 0;
    // An escape at 5000 is too far out to count by itself. Once a packet follows, as in the next
    // row, the escape is reported and not the packet. At 4998 it is found without one.
    QTest::newRow("escape far out needs a packet") << plain5k + "\x1b[H" << int(Marker::None) << 0 << 0 << 0;
    QTest::newRow("escape far out before packet")
        << plain5k + "\x1b[H<hml>" << int(Marker::Escape) << 5000 << 5001 << 0;
    QTest::newRow("escape just inside")
        << plain5k.first(4998) + "\x1b" << int(Marker::Escape) << 4998 << 4999 << 0;
}

void TestHmlDecoder::findMarker()
{
    QFETCH(QByteArray, text);
    QFETCH(int, kind);
    QFETCH(int, position);
    QFETCH(int, contentStart);
    QFETCH(int, traceLength);

    const Marker m = HmlDecoder::FindMarker(text);
    QCOMPARE(int(m.kind), kind);
    QCOMPARE(m.position, position);
    QCOMPARE(m.contentStart, contentStart);
    QCOMPARE(m.traceLength, traceLength);

    // Searching the text as it grows byte by byte ends with the same result.
    MarkerScanner scanner;
    Marker grown;
    // In "ab" plus a packet tag, 7 bytes in all, the lengths 1 to 6 find nothing and length 7
    // finds the packet. The same scanner sees each length in turn.
    for (qsizetype n = 1; n <= text.size(); ++n) {
        grown = scanner.find(QByteArrayView(text).first(n));
        if (grown.kind != Marker::None)
            break;
    }
    if (grown.kind == Marker::None || kind != int(Marker::Trace))
        QCOMPARE(grown, m);
}

void TestHmlDecoder::tableScreenUnfreezeIsAnAssignment()
{
    HmlDecoder decoder;
    // A menu opened from a table: the table that comes back stays frozen, even
    // though the menu in the same arrival asked to unfreeze.
    decoder.HmlFeed(packet("<TableScreen>") + packet("<Paint>"));
    // Empties the pending changes, so the flag checked below can only come from the next arrival.
    takeChangeList(decoder);
    // The menu saves Table as the previous kind and sets the flag; the table tag then has a table
    // to come back to and writes false over it.
    decoder.HmlFeed(packet("<MenuScreen><Title>M<INDEXLINE>0") + packet("<TableScreen>"));
    QVERIFY(!decoder.changes().isSet(HmlChange::DisplayUnfreeze));
    QCOMPARE(decoder.model().previousScreenKind, ScreenKind::Table);

    // Here the screen before is a text, so the same tag leaves the flag set.
    HmlDecoder fresh;
    fresh.HmlFeed(packet("<TextScreen>") + packet("<TableScreen>"));
    QVERIFY(fresh.changes().isSet(HmlChange::DisplayUnfreeze));
}

void TestHmlDecoder::screenKindTransitions()
{
    HmlDecoder decoder;
    ScreenModel &model = decoder.model();
    const auto feed = [&](const char *tag) { decoder.HmlFeed(packet(tag)); };

    feed("<TextScreen>");
    QCOMPARE(model.screenKind, ScreenKind::Text);
    QVERIFY(model.awaitPaint);
    feed("<Paint>");
    QVERIFY(!model.awaitPaint);
    feed("<MenuScreen><Title>M<INDEXLINE>0");
    QCOMPARE(model.screenKind, ScreenKind::Menu);
    QCOMPARE(model.previousScreenKind, ScreenKind::Text);
    feed("<ChoiceScreen><Title>C<INDEXLINE>0");
    QCOMPARE(model.screenKind, ScreenKind::Choice);
    QCOMPARE(model.previousScreenKind, ScreenKind::Text); // choices do not save the kind
    // The choice was opened over a menu, yet closing it goes back to the saved kind, Text, and not
    // to Menu.
    feed("<CloseChoiceScreen>");
    QCOMPARE(model.screenKind, ScreenKind::Text);
    feed("<FieldScreen>");
    QCOMPARE(model.screenKind, ScreenKind::Field);
    // The saved kind is still Text afterwards, although a Field screen was showing.
    feed("<StartPrint>");
    QCOMPARE(model.screenKind, ScreenKind::Print);
    QCOMPARE(model.previousScreenKind, ScreenKind::Text);
    feed("<MsgScreen>hi");
    QCOMPARE(model.screenKind, ScreenKind::Message);
    QCOMPARE(model.previousScreenKind, ScreenKind::Print);
    // Goes back to the kind that the message saved, which is Print.
    feed("<CloseMenuScreen>");
    QCOMPARE(model.screenKind, ScreenKind::Print);
    decoder.HmlFeed("\x1b[2J");
    QCOMPARE(model.screenKind, ScreenKind::None);
}

void TestHmlDecoder::takeChangesOrderAndAwaitPaint()
{
    HmlDecoder decoder;
    QList<HmlChange> expected;
    // Sets every flag in the order of the enumeration, which is also the order they must be taken
    // in.
    for (int i = 0; i < HmlChangeCount; ++i) {
        decoder.changes().set(HmlChange(i));
        expected << HmlChange(i);
    }
    // Holds Text and Table back: the pass must skip them and leave their flags set, so that they
    // are not lost.
    decoder.model().awaitPaint = true;
    QList<HmlChange> taken;
    decoder.takeChanges([&](HmlChange change) {
        QVERIFY(!decoder.changes().isSet(change)); // cleared before it is applied
        taken << change;
    });
    expected.removeAll(HmlChange::Text);
    expected.removeAll(HmlChange::Table);
    QCOMPARE(taken, expected);
    QVERIFY(decoder.changes().isSet(HmlChange::Text));
    QVERIFY(decoder.changes().isSet(HmlChange::Table));

    // After "<Paint>" the held rows and table come out.
    decoder.HmlFeed(packet("<Paint>"));
    QCOMPARE(takeChangeList(decoder), (strings({"Text", "Table"})));
    QVERIFY(!decoder.changes().any());
}

void TestHmlDecoder::flagSetAgainDuringApplyStaysPending()
{
    HmlDecoder decoder;
    decoder.HmlFeed(packet("<Sig>1") + packet("<MenuScreen><Title>M<INDEXLINE>0"));
    QStringList applied;
    decoder.takeChanges([&](HmlChange change) {
        applied << QString::fromLatin1(hmlChangeName(change));
        // While the menu is shown the window pumps events: new data arrive.
        if (change == HmlChange::Menu)
            decoder.HmlFeed(packet("<Sig>2") + packet("<Temp>40"));
    });
    // A later item set during the pass is applied in the same pass; an earlier
    // one waits for the next pass.
    QCOMPARE(applied, (strings({"DisplayUnfreeze", "Signal", "ChoiceClosed", "Menu", "Temp"})));
    // The flag left behind by the first pass carries the newer value, and Temp does not come a
    // second time.
    QCOMPARE(takeChangeList(decoder), strings({"Signal 2"}));
}

// A feed made from inside a sink call must only queue its bytes. The nested packet therefore comes
// after "outer", which was already waiting.
void TestHmlDecoder::feedFromInsideSinkIsDecodedInOrder()
{
    class FeedingSink : public RecordingSink
    {
    public:
        HmlDecoder *decoder = nullptr;
        void compressionChanged(const QByteArray &caption, bool visible, const QByteArray &tooltip) override
        {
            RecordingSink::compressionChanged(caption, visible, tooltip);
            // Only this caption feeds, and the nested Channel packet makes no compression call, so
            // the feed cannot trigger itself again.
            if (caption == "v44")
                decoder->HmlFeed(packet("<Channel>2,nested"));
        }
    };
    HmlDecoder decoder;
    FeedingSink sink;
    sink.decoder = &decoder;
    decoder.setSink(&sink);
    decoder.HmlFeed(packet("<V44>x") + packet("<Channel>1,outer"));
    QCOMPARE(sink.events, (strings({"compression 'v44' shown 'x'", "channel 1 outer", "channel 2 nested"})));
    QCOMPARE(decoder.pendingSize(), 0);
}

namespace {

// Everything the window can read after a feed, as one text.
QByteArray snapshot(HmlDecoder &decoder)
{
    // The change flags are not part of the text: finalStateIndependentOfChunking takes changes at
    // random moments, so flags may differ where the values must not.
    QByteArray s;
    const ScreenModel &m = decoder.model();
    const ScreenChanges &c = decoder.changes();
    for (int r = 1; r <= VtScreen::Rows; ++r)
        s += decoder.screen().row(r) + '\n';
    s += QByteArray::number(decoder.screen().cursorRow()) + ',' +
         QByteArray::number(decoder.screen().cursorColumn());
    s += QByteArray("|kind ") + screenKindName(m.screenKind) + ' ' + screenKindName(m.previousScreenKind) +
         ' ' + QByteArray::number(m.awaitPaint);
    for (const ScreenRecord *r : {&m.menuRecord, &m.choiceRecord}) {
        s += '|' + r->title + QByteArray::number(r->selectedId);
        for (const ScreenItem &item : r->items)
            s += ';' + QByteArray::number(item.id) + '=' + item.text;
    }
    for (int k = 1; k <= ScreenModel::SoftKeyCount; ++k)
        s += '|' + m.softKeyLabel(k) + '/' + QByteArray::number(m.softKeyKind(k));
    s += '|' + m.mailLabel + '|' + c.signalText + '|' + c.timeText + '|' + c.zoneText + '|' + c.printJobText;
    // State and pending size reveal bytes left undecoded, which the rows and texts above would not
    // show.
    s += '|' + QByteArray::number(decoder.state()) + '|' + QByteArray::number(decoder.pendingSize());
    return s;
}

QByteArray readSession()
{
    // ORVEL_TEST_DATA must be a string literal, since it is joined with the file name at compile
    // time.
    QFile file(QStringLiteral(ORVEL_TEST_DATA "/session.hml"));
    // Ends the whole run: QVERIFY cannot be used in a function that returns a value, and going on
    // with an empty session would compare nothing.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data");
    return file.readAll();
}

} // namespace

void TestHmlDecoder::finalStateIndependentOfChunking()
{
    const QByteArray input = readSession();
    HmlDecoder whole;
    RecordingSink wholeSink;
    whole.setSink(&wholeSink);
    whole.HmlFeed(input);
    const QByteArray expected = snapshot(whole);
    // Guards against a session without sink events, for which the comparison below would be
    // between two empty lists.
    QVERIFY(wholeSink.events.size() > 0);

    // The fixed seed gives the same cuts in each run, so a failure can be repeated.
    QRandomGenerator random(17);
    for (int round = 0; round < 40; ++round) {
        HmlDecoder decoder;
        RecordingSink sink;
        decoder.setSink(&sink);
        for (qsizetype i = 0; i < input.size();) {
            // Round 0 goes byte by byte; the others use 1 to 63 bytes, as the upper limit is
            // exclusive.
            const qsizetype n = round == 0 ? 1 : random.bounded(1, 64);
            decoder.HmlFeed(input.mid(i, n));
            // Taking changes clears flags but must not alter the values, the screen or the
            // decoding of what follows.
            if (random.bounded(2))
                takeChangeList(decoder);
            i += n;
        }
        QCOMPARE(snapshot(decoder), expected);
        QCOMPARE(sink.events, wholeSink.events);
    }
}

void TestHmlDecoder::plainTextRunIsBounded()
{
    HmlDecoder decoder;
    decoder.HmlFeed(packet("<TextScreen>") + "\x1b[3;2H");
    const QByteArray chunk(64, 'g');
    // 1 MiB in 16384 pieces without a single marker. After each feed the limit may be exceeded by
    // one piece at most.
    for (int i = 0; i < 1024 * 1024 / 64; ++i) {
        decoder.HmlFeed(chunk);
        QVERIFY(decoder.pendingSize() <= HmlDecoder::MaxPendingText + chunk.size());
    }
    // The garbage run is dropped, not painted; the stream goes on.
    decoder.HmlFeed(packet("<Sig>9") + "\x1b[3;2HZ\x1b[H");
    QCOMPARE(decoder.screen().row(3), QByteArray(" Z" + QByteArray(38, ' ')));
    QCOMPARE(decoder.changes().signalText, QByteArray("9"));

    // Text within the bound is painted as usual.
    HmlDecoder below;
    // No screen tag is fed here, so the row starts empty: one blank before column 2 and 1000
    // letters make 1001, not cut at 40.
    below.HmlFeed("\x1b[3;2H" + QByteArray(1000, 'k') + "\x1b[H");
    QCOMPARE(below.screen().row(3).size(), 1001);
}

void TestHmlDecoder::unterminatedPacketIsBounded()
{
    HmlDecoder decoder;
    // The packet is opened here and stays open for 1 MiB, 256 pieces of 4096 bytes.
    decoder.HmlFeed("<hml><Sig>");
    const QByteArray chunk(4096, 's');
    for (int i = 0; i < 256; ++i) {
        decoder.HmlFeed(chunk);
        QVERIFY(decoder.pendingSize() <= HmlDecoder::MaxPendingText + chunk.size());
    }
    // The closing tag arrives after the content was given up. It must end the packet without
    // setting Signal, so that the next packet is read as usual.
    decoder.HmlFeed("</hml>" + packet("<Temp>20"));
    // The oversized packet is dropped; the one after it is decoded.
    QCOMPARE(takeChangeList(decoder), strings({"Temp 20"}));
    QCOMPARE(decoder.pendingSize(), 0);

    // The largest packet that fits is still decoded.
    HmlDecoder large;
    // The opening frame and Sig tags take 10 bytes and the closing tag 6, so with this body the
    // packet is exactly MaxPendingText long.
    const QByteArray body(HmlDecoder::MaxPendingText - 16, 'b');
    // This packet closes before the body, which is therefore plain text in front of the full-size
    // packet of the next feed.
    large.HmlFeed(packet("<Sig>") + body + "</hml>");
    large.HmlFeed(QByteArray("<hml><Sig>") + body + "</hml>");
    QCOMPARE(large.changes().signalText.size(), body.size());
}

void TestHmlDecoder::boundedGarbageIndependentOfChunking()
{
    // The runs of q and r start at the same cell, so what remains in row 3 depends on whether the
    // long run was painted. The packet with 100000 bytes of payload is followed by ordinary input.
    const QByteArray garbage = "\x1b[3;2H" + QByteArray(70000, 'q') + "\x1b[3;2H" + QByteArray(3000, 'r') +
                               "\x1b[4;2H" + QByteArray("<hml><Sig>") + QByteArray(100000, 'p') + "</hml>" +
                               "ok" + packet("<Sig>5");
    HmlDecoder whole;
    whole.HmlFeed(garbage);
    for (const qsizetype chunk : {1, 64, 4096, 65536}) {
        HmlDecoder decoder;
        feedChunked(decoder, garbage, chunk);
        // The other decoder got everything in one call, so the limits must act on the content and
        // not on how much arrives at once.
        QCOMPARE(snapshot(decoder), snapshot(whole));
    }
    // Equal snapshots alone could also mean that the decoders all got stuck alike; this shows that
    // the last packet was decoded.
    QCOMPARE(whole.changes().signalText, QByteArray("5"));
}

// Runs on a QCoreApplication, so no display is needed. The moc file has to come after the class,
// because Q_OBJECT is used in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHmlDecoder)
#include "tst_hmldecoder.moc"
