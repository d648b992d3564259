// The raw console's text rule and forms, the send history, the send line's
// bytes, the command file, and the channel test command with its checks.

#include "testif/ChannelTest.h"
#include "testif/CommandFile.h"
#include "testif/ConsoleBuffer.h"
#include "testif/RawConsole.h"
#include "testif/SendHistory.h"
#include "testif/TestCommands.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace orvel;

// QVariant carries the row values from a _data slot to QFETCH, so a type used in addColumn must be
// registered as a metatype. The macro specializes a Qt template, so it stands at global scope with
// the full name, outside any namespace.
Q_DECLARE_METATYPE(orvel::RawConsole::Base)
Q_DECLARE_METATYPE(orvel::ChannelTest::Refusal)
Q_DECLARE_METATYPE(orvel::ChannelTest::Settings)

namespace {

// Picks which of the three append calls a flood row goes through, in both the literal model and
// the real console.
enum class Form
{
    Ascii,
    Hex,
    Dec
};

// The console's rule as it reads: every piece appended on its own, the oldest
// 4096 characters removed first whenever the box holds more than 5000. `all`
// is everything appended, `text` what the box keeps.
struct LiteralConsole
{
    QString all;
    QString text;

    // The size is checked before the new piece goes in, and at most one removal is made. A box of
    // exactly 5000 is left alone, so a 4096-character piece can take it to 9096. A box of 5001
    // drops to 905 first, and a piece of 3 then makes it 908.
    void piece(const QString &p)
    {
        if (text.size() > 5000)
            text.remove(0, 4096);
        text += p;
        all += p;
    }
    // What counts as a piece depends on the form, and so does the moment of a removal. Ascii text
    // is cut every 4096 characters: 9096 arrive as 4096, 4096 and 904, and the third finds 8192 in
    // the box, cuts it to 4096 and leaves 5000. In the numeric forms one received character is one
    // piece, so the limit is tested far more often. An empty arrival makes no piece and so removes
    // nothing.
    void append(Form form, const QString &arrival)
    {
        if (form == Form::Ascii) {
            for (qsizetype at = 0; at < arrival.size(); at += 4096)
                piece(arrival.mid(at, 4096));
            return;
        }
        for (QChar c : arrival)
            piece(form == Form::Hex ? ConsoleBuffer::HexPiece(c.unicode())
                                    : ConsoleBuffer::DecPiece(c.unicode()));
    }
};

// Every line end of the unit shown as one line break: a run of CRs with or
// without an LF, or an LF alone.
QString ShownLineEnds(const QString &text)
{
    // The CR branch comes first and is greedy, so "\r\r\n" is one match and one break. A lone LF
    // is matched singly, so "\n\n" stays two breaks. The expression is static because compiling it
    // costs more than using it.
    static const QRegularExpression lineEnd(QStringLiteral("\r+\n?|\n"));
    return QString(text).replace(lineEnd, QStringLiteral("\n"));
}

// Lines as the unit sends them, of varying length, some ended by an echoed CR
// before the CR LF, up to `size` characters.
QString UnitText(qsizetype size, int seed)
{
    // The text depends on size and seed alone, so a failing row can be repeated. Line n has 10 + n
    // % 70 letters: seed 0 starts with ten A's and "\r\r\n", 13 characters in all.
    QString out;
    for (int n = seed; out.size() < size; ++n) {
        out += QString(10 + n % 70, QChar(u'A' + n % 26));
        out += n % 5 == 0 ? QStringLiteral("\r\r\n") : QStringLiteral("\r\n");
    }
    // The cut may fall inside a line end: size 11 with seed 0 gives ten A's and a single CR. This
    // brings unfinished line ends to the end of an arrival.
    out.truncate(size);
    return out;
}

} // namespace

// Form lives in the unnamed namespace, so its registration has to wait until that namespace is
// closed, yet come before the first addColumn<Form>.
Q_DECLARE_METATYPE(Form)

class TestTestIf : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs a slot with the one of the same name plus "_data": the data slot fills the
    // table, then the test slot runs once per row. Renaming one of a pair without the other breaks
    // the link, and QFETCH then finds no data.
    void consoleSizeRule_data();
    void consoleSizeRule();
    void consoleFloodStaysBounded();
    void consoleKeepsWhatTheRuleKeeps_data();
    void consoleKeepsWhatTheRuleKeeps();
    void numericForms_data();
    void numericForms();
    void historyKeepsTenEntries();
    void historyBrowsing();
    void sendLine_data();
    void sendLine();
    void refusedLineSendsNothing();
    void repeatFollowsAsciiSends();
    void commandFile_data();
    void commandFile();
    void commandFileMissingIsEmpty();
    void commandFileJob();
    void channelCommand_data();
    void channelCommand();
    void executeRefusedThenStop();
    void dspShortButtons_data();
    void dspShortButtons();
};

void TestTestIf::consoleSizeRule_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("appended");
    QTest::addColumn<int>("after");

    // The three numbers follow one sum: over 5000 before the append, 4096 go, then the new text is
    // added. So 5001 - 4096 + 3 = 908, while 5000 + 1 = 5001 loses nothing. The last row fixes
    // that an empty append does not trigger the removal although the box is over the limit.
    QTest::newRow("empty") << 0 << QStringLiteral("OK\r\n") << 4;
    QTest::newRow("at the limit nothing goes") << 5000 << QStringLiteral("x") << 5001;
    QTest::newRow("one over: 4096 go first") << 5001 << QStringLiteral("abc") << 908;
    QTest::newRow("nothing appended, nothing goes") << 5001 << QString() << 5001;
}

void TestTestIf::consoleSizeRule()
{
    QFETCH(int, before);
    QFETCH(QString, appended);
    QFETCH(int, after);

    ConsoleBuffer console;
    QString old;
    // Cycling letters, not one repeated letter, let the comparison at the end notice text kept
    // from the wrong place.
    for (int i = 0; i < before; ++i)
        old += QChar(u'a' + i % 26);
    // This first append sets up the box without losing anything: 5001 characters go in as 4096 and
    // 905, and the box holds only 4096 when the second piece is checked.
    console.ConsoleAppend(old);
    console.ConsoleAppend(appended);
    QCOMPARE(console.text().size(), after);
    // The newest text is always whole at the end, the rest is the old text's tail.
    const QString expected = (old + appended).right(after);
    QCOMPARE(console.text(), expected);
}

void TestTestIf::consoleFloodStaysBounded()
{
    // Big arrivals, in every form, never grow the box beyond its bound, and
    // what it shows is always the newest text.
    ConsoleBuffer console;
    QString all;
    for (int round = 0; round < 20; ++round) {
        // One chunk is several pieces long, so the removal has to happen within a single call.
        // From an empty box 20000 characters give 4096, 8192, 8192, 8192 and at last 7712.
        QString chunk(20000, QChar(u'0' + round % 10));
        all += chunk;
        console.ConsoleAppend(chunk);
        QVERIFY(console.text().size() <= ConsoleBuffer::MaxChars + ConsoleBuffer::DropChars);
        QVERIFY(all.endsWith(console.text()));
        // 3000 characters of 0xab become 12000 characters of "hAB ", so the numeric form also has
        // to remove text repeatedly during one call.
        console.ConsoleAppendHex(QString(3000, QChar(0xab)));
        QVERIFY(console.text().size() <= ConsoleBuffer::MaxChars + ConsoleBuffer::DropChars);
        QVERIFY(console.text().endsWith(QStringLiteral("hAB hAB ")));
        // The hex text was never added to `all`, so the record restarts from what the box shows
        // now. Without this the endsWith check of the next round would fail wherever the box still
        // held hex text.
        all = console.text();
    }
}

void TestTestIf::consoleKeepsWhatTheRuleKeeps_data()
{
    QTest::addColumn<Form>("form");
    QTest::addColumn<QList<qsizetype>>("arrivals"); // received characters per arrival

    // The sizes sit one below, on and one above the piece length and the limit, where an
    // off-by-one shows. Some rows matter for what the earlier arrival leaves: after 5000, one more
    // gives 5001, but after 5001, one more gives 906. In "full, then full again" the first arrival
    // leaves 5000, and the second climbs to 9096 twice before ending at 5904.
    const struct
    {
        const char *name;
        QList<qsizetype> arrivals;
    } floods[] = {
        {"one character", {1}},
        {"one piece less one", {4095}},
        {"one piece", {4096}},
        {"one piece and one", {4097}},
        {"up to the limit", {5000}},
        {"one over the limit", {5001}},
        {"two pieces", {8192}},
        {"the most the box holds", {9096}},
        {"one more than that", {9097}},
        {"three pieces and one", {12289}},
        {"1 MiB at once", {1 << 20}},
        {"limit, then one", {5000, 1}},
        {"one over, then one", {5001, 1}},
        {"one over, then a piece", {5001, 4096}},
        {"full, then full again", {9096, 9096}},
        {"a line at a time", QList<qsizetype>(400, 67)},
        {"bursts around the limits", {4999, 2, 4095, 4097, 1, 5000, 17, 9097, 3}},
        {"1 MiB in pipe-sized reads", QList<qsizetype>(256, 4096)},
    };
    for (const auto &f : floods) {
        QTest::addRow("ascii, %s", f.name) << Form::Ascii << f.arrivals;
        // The numeric forms append a piece per character: fewer characters reach the limits.
        if (f.arrivals.size() < 100 || f.arrivals.first() < 1000) {
            QTest::addRow("hex, %s", f.name) << Form::Hex << f.arrivals;
            QTest::addRow("dec, %s", f.name) << Form::Dec << f.arrivals;
        }
    }
}

void TestTestIf::consoleKeepsWhatTheRuleKeeps()
{
    QFETCH(Form, form);
    QFETCH(QList<qsizetype>, arrivals);

    ConsoleBuffer console;
    LiteralConsole literal;
    int seed = 0;
    for (qsizetype size : arrivals) {
        // The growing seed starts successive arrivals on different lines of the pattern, so text
        // kept from the wrong arrival is noticed.
        QString arrival = UnitText(size, seed++);
        // Bytes above 127 and a lone LF too, as a line noise would bring them.
        if (size > 3) {
            arrival[size / 2] = QChar(0xe9);
            arrival[size / 3] = QLatin1Char('\n');
        }
        // The model gets the same arrival, cut at the same places, before the console does. Both
        // must see the same split, because where an arrival ends decides where the next piece
        // begins and so what is removed.
        literal.append(form, arrival);
        switch (form) {
        case Form::Ascii:
            console.ConsoleAppend(arrival);
            break;
        case Form::Hex:
            console.ConsoleAppendHex(arrival);
            break;
        case Form::Dec:
            console.ConsoleAppendDec(arrival);
            break;
        }
        // Checking the size after each arrival stops the test at the first one where the two
        // differ; the full text is compared once, after the last.
        QCOMPARE(console.text().size(), literal.text.size());
    }
    QCOMPARE(console.text(), literal.text);
    // What is shown is the kept text's part of everything shown: a line end
    // cut by the removal at the front is not shown twice.
    const QString gone = literal.all.left(literal.all.size() - literal.text.size());
    const QString shownAll = ShownLineEnds(literal.all);
    const QString shownGone = ShownLineEnds(gone);
    // Has to hold before the next comparison, which cuts the shown text at the length of the
    // removed part's shown form.
    QVERIFY(shownAll.startsWith(shownGone));
    // Suppose "AB\r\nC" was appended and "AB\r" removed. The removed part already shows as "AB"
    // and a break, so the tail must show just "C". Converting the kept "\nC" by itself would give
    // a second break.
    QCOMPARE(console.tail().shown(), shownAll.mid(shownGone.size()));
    // shownEnd() counts from the first character ever shown, not from the start of the kept text,
    // so it goes on growing when the box is cut. The count is in shown characters: a CR LF adds
    // one.
    QCOMPARE(console.tail().shownEnd(), shownAll.size());
}

void TestTestIf::numericForms_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("dec");

    // Numbers are written without padding and the hex digits in capitals: 13 is "hD ", not "h0D ",
    // and in decimal "d 13 ". The closing blank belongs to the piece and so counts towards the
    // size of the box.
    QTest::newRow("A and T") << QStringLiteral("AT") << QStringLiteral("h41 h54 ")
                             << QStringLiteral("d 65 d 84 ");
    QTest::newRow("zero") << QString(QChar(0)) << QStringLiteral("h0 ") << QStringLiteral("d 0 ");
    QTest::newRow("line end") << QStringLiteral("\r\n") << QStringLiteral("hD hA ")
                              << QStringLiteral("d 13 d 10 ");
    QTest::newRow("top byte") << QString(QChar(0xff)) << QStringLiteral("hFF ") << QStringLiteral("d 255 ");
}

void TestTestIf::numericForms()
{
    QFETCH(QString, received);
    QFETCH(QString, hex);
    QFETCH(QString, dec);

    ConsoleBuffer h, d;
    h.ConsoleAppendHex(received);
    d.ConsoleAppendDec(received);
    QCOMPARE(h.text(), hex);
    QCOMPARE(d.text(), dec);
}

void TestTestIf::historyKeepsTenEntries()
{
    SendHistory h;
    // An empty line is a valid entry and takes a place like others. It is the first to fall out
    // below, followed by cmd1: 12 entries went in and 10 stay.
    h.HistoryAdd(QString());
    // Entries are numbered from 1, the newest.
    QCOMPARE(h.entry(1), QString());
    for (int i = 1; i <= 11; ++i)
        h.HistoryCommit(QStringLiteral("cmd%1").arg(i));
    QCOMPARE(h.HistoryFirst(), QStringLiteral("cmd11"));
    QCOMPARE(h.entry(10), QStringLiteral("cmd2")); // cmd1 was dropped

    // Up from the newest goes back to the tenth entry and stays there.
    QStringList seen;
    // A commit leaves the browsing position on entry 1, so the first step back gives entry 2. Item
    // k of `seen` is thus entry k + 2: item 8 is entry 10, cmd2, and the three further steps
    // repeat it.
    for (int i = 0; i < 12; ++i)
        seen << h.HistoryOlder();
    QCOMPARE(seen.first(), QStringLiteral("cmd10"));
    QCOMPARE(seen.at(8), QStringLiteral("cmd2"));
    QCOMPARE(seen.last(), QStringLiteral("cmd2"));
    QCOMPARE(h.cursor(), 10);
}

void TestTestIf::historyBrowsing()
{
    SendHistory h;
    h.HistoryCommit(QStringLiteral("at"));
    h.HistoryCommit(QStringLiteral("ati"));
    // The operator types over the sent line, then browses: the typing is kept.
    h.HistoryEdit(QStringLiteral("at+g"));
    QCOMPARE(h.HistoryOlder(), QStringLiteral("at"));
    // An edit counts only while browsing stands on entry 1. Here it stands on entry 2, so "at+g"
    // must survive and come back below.
    h.HistoryEdit(QStringLiteral("ignored away from entry 1"));
    QCOMPARE(h.HistoryNewer(), QStringLiteral("ati"));
    QCOMPARE(h.cursor(), 1);
    QCOMPARE(h.HistoryNewer(), QStringLiteral("at+g"));
    // Showing the typed text does not move the cursor, so 1 covers both the newest entry and the
    // typing beyond it.
    QCOMPARE(h.cursor(), 1);
    // A plain add ends browsing.
    h.HistoryAdd(QStringLiteral("atz"));
    QCOMPARE(h.cursor(), 0);
    QCOMPARE(h.HistoryNewer(), QStringLiteral("at+g"));
}

void TestTestIf::sendLine_data()
{
    using B = RawConsole::Base;
    QTest::addColumn<B>("base");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refused");

    // The columns keep apart what goes out and what the edit line shows afterwards: in the number
    // bases an accepted line has its commas turned into blanks.
    QTest::newRow("hex with comma") << B::Hex << QStringLiteral("41,54 0d") << QByteArray("AT\r")
                                    << QStringLiteral("41 54 0d") << QString();
    // The line is split at each single blank, and an empty piece counts as 0. Two blanks give 41,
    // nothing, 54, hence a zero byte in the middle; a trailing blank gives one at the end. Such
    // expected bytes need an explicit length, since a plain literal would end at the zero.
    QTest::newRow("hex two blanks") << B::Hex << QStringLiteral("41  54") << QByteArray("A\0T", 3)
                                    << QStringLiteral("41  54") << QString();
    // A valid number that does not fit a byte is dropped without refusing the line: 100 hex is
    // 256, so only ff is sent. The same goes for -1, while -0 is 0 and is sent.
    QTest::newRow("hex out of range")
        << B::Hex << QStringLiteral("100 ff") << QByteArray("\xff") << QStringLiteral("100 ff") << QString();
    QTest::newRow("hex long but a number")
        << B::Hex << QStringLiteral("0000000041 FfFfFfFfFf") << QByteArray("A")
        << QStringLiteral("0000000041 FfFfFfFfFf") << QString();
    QTest::newRow("hex trailing blank")
        << B::Hex << QStringLiteral("41 ") << QByteArray("A\0", 2) << QStringLiteral("41 ") << QString();
    QTest::newRow("hex with a sign") << B::Hex << QStringLiteral("+41 -0 -1") << QByteArray("A\0", 2)
                                     << QStringLiteral("+41 -0 -1") << QString();
    QTest::newRow("dec") << B::Dec << QStringLiteral("65,84") << QByteArray("AT") << QStringLiteral("65 84")
                         << QString();
    QTest::newRow("dec out of range") << B::Dec << QStringLiteral("256 -1 255") << QByteArray("\xff")
                                      << QStringLiteral("256 -1 255") << QString();
    // Text that is not a number in the base refuses the whole line, which
    // stays as typed (its commas too).
    QTest::newRow("hex not a number")
        << B::Hex << QStringLiteral("zz") << QByteArray() << QStringLiteral("zz") << QStringLiteral("zz");
    // The refused column names the first piece that cannot be read. Nothing is sent for the good
    // pieces around it, so 41 and 42 do not go out either.
    QTest::newRow("hex, one piece of three") << B::Hex << QStringLiteral("41,4g 42") << QByteArray()
                                             << QStringLiteral("41,4g 42") << QStringLiteral("4g");
    QTest::newRow("hex with 0x") << B::Hex << QStringLiteral("0x41") << QByteArray() << QStringLiteral("0x41")
                                 << QStringLiteral("0x41");
    QTest::newRow("hex sign alone") << B::Hex << QStringLiteral("41 -") << QByteArray()
                                    << QStringLiteral("41 -") << QStringLiteral("-");
    QTest::newRow("dec with hex digits") << B::Dec << QStringLiteral("65 1f") << QByteArray()
                                         << QStringLiteral("65 1f") << QStringLiteral("1f");
    QTest::newRow("dec with a decimal comma read as a separator")
        << B::Dec << QStringLiteral("6,5") << QByteArray("\x06\x05") << QStringLiteral("6 5") << QString();
    QTest::newRow("dec with a point")
        << B::Dec << QStringLiteral("6.5") << QByteArray() << QStringLiteral("6.5") << QStringLiteral("6.5");
    QTest::newRow("dec, a number too long for any word still refused for its letter")
        << B::Dec << QStringLiteral("99999999999x") << QByteArray() << QStringLiteral("99999999999x")
        << QStringLiteral("99999999999x");
    // Ascii text is not split: its comma and blank are sent as they are, and one CR is added.
    QTest::newRow("ascii ends in CR") << B::Ascii << QStringLiteral("at, ok") << QByteArray("at, ok\r")
                                      << QStringLiteral("at, ok") << QString();
}

void TestTestIf::sendLine()
{
    QFETCH(RawConsole::Base, base);
    QFETCH(QString, line);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(QString, refused);

    RawConsole console;
    console.setBase(base);
    // Send takes the line by reference and may rewrite it, so it works on a copy and `line`
    // remains for the history check.
    QString edited = line;
    const RawConsole::Encoded encoded = console.Send(edited);
    QCOMPARE(encoded.bytes, bytes);
    QCOMPARE(encoded.refused, refused);
    // QString's equality treats null and empty as the same, so the comparison above cannot tell
    // them apart. Null is the mark of an accepted line, and needs its own check.
    QCOMPARE(encoded.refused.isNull(), refused.isNull());
    QCOMPARE(edited, shown);
    // The history holds the line as typed, commas included, and a refused line is recorded too, so
    // it can be called back and corrected.
    QCOMPARE(console.history().HistoryFirst(), line);
}

void TestTestIf::refusedLineSendsNothing()
{
    QCOMPARE(RawConsole::RefusalMessage(QStringLiteral("zz"), RawConsole::Base::Hex),
             QStringLiteral("\"zz\" is not a hexadecimal number"));
    QCOMPARE(RawConsole::RefusalMessage(QStringLiteral("1f"), RawConsole::Base::Dec),
             QStringLiteral("\"1f\" is not a decimal number"));
    // A repetition (started in Ascii, going on in Hex) ends at a refused line,
    // so that the operator is not told again at every tick.
    RawConsole c;
    QString line = QStringLiteral("at");
    c.setRepeat(true);
    c.Send(line);
    QVERIFY(c.repeating());
    c.setBase(RawConsole::Base::Hex);
    line = QStringLiteral("41");
    // A line that can be read in the new base does not end the repetition; this makes sure that
    // the later stop comes from the refusal, not from the change of base.
    c.Send(line);
    QVERIFY(c.repeating());
    // The text that was sent as Ascii at the start is no number in Hex: "a" would be a digit, but
    // "t" is not.
    line = QStringLiteral("at");
    QVERIFY(c.Send(line).bytes.isEmpty());
    QVERIFY(!c.repeating());
}

void TestTestIf::repeatFollowsAsciiSends()
{
    RawConsole c;
    QString line = QStringLiteral("at");
    c.setRepeat(true);
    QVERIFY(!c.repeating()); // checking alone starts nothing
    c.Send(line);
    QVERIFY(c.repeating());
    // A repetition started in Ascii goes on in another base.
    c.setBase(RawConsole::Base::Hex);
    QString hexLine = QStringLiteral("41");
    c.Send(hexLine);
    QVERIFY(c.repeating());
    // Clearing the option ends a running repetition at once, without waiting for another send.
    c.setRepeat(false);
    QVERIFY(!c.repeating());
    // An Ascii send without "repeat" stops it too.
    c.setRepeat(true);
    // The repetition is started again by an Ascii send, so the base has to go back first.
    c.setBase(RawConsole::Base::Ascii);
    c.Send(line);
    QVERIFY(c.repeating());
    c.setRepeat(false);
    c.Send(line);
    QVERIFY(!c.repeating());
}

void TestTestIf::commandFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<QByteArray>>("sent");

    // CR ends a command and LF is skipped wherever it stands. That makes "a\nb\r" the single
    // command "ab", and two CRs in a row two empty commands. Text after the last CR is read but
    // never sent.
    QTest::newRow("two lines CR LF") << QByteArray("at\r\nati\r\n")
                                     << QList<QByteArray>{"command at\r\n", "command ati\r\n"};
    QTest::newRow("last line without CR is not sent")
        << QByteArray("at\rlast") << QList<QByteArray>{"command at\r\n"};
    QTest::newRow("LF alone ends nothing") << QByteArray("a\nb\r") << QList<QByteArray>{"command ab\r\n"};
    QTest::newRow("empty lines are sent")
        << QByteArray("\r\r") << QList<QByteArray>{"command \r\n", "command \r\n"};
    QTest::newRow("8-bit kept") << QByteArray("\xe9\r") << QList<QByteArray>{"command \xe9\r\n"};
    QTest::newRow("empty file") << QByteArray() << QList<QByteArray>{};
}

void TestTestIf::commandFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<QByteArray>, sent);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cmds.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closing writes out the buffered bytes; CommandFile opens the path by itself and would
    // otherwise find the file empty.
    f.close();

    CommandFile file;
    QVERIFY(file.open(path));
    QList<QByteArray> out;
    int steps = 0;
    for (;;) {
        const CommandFile::Step s = file.step();
        if (s.finished)
            break;
        ++steps;
        // An empty `send` means that this step completed no command. An empty line is not mistaken
        // for that, since it still sends "command \r\n".
        if (!s.send.isEmpty())
            out << s.send;
        // Ends the test if the finished step never comes; the loop has no other exit.
        QVERIFY(steps <= content.size());
    }
    // One character per step: the pacing of the caller's timer is the pacing of the file.
    QCOMPARE(steps, content.size());
    QCOMPARE(out, sent);
    QVERIFY(!file.isRunning());
}

// The file sent as a job: one step per pause, and nothing more once cancelled.
void TestTestIf::commandFileJob()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cmds.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("at\r\nati\r\nato\r\n");
    f.close();

    // Records what the job reports. The hook runs inside send(), so a test can act while the job
    // is in the middle of a step.
    struct Front : CommandFileFront
    {
        QStringList lines;
        QList<QByteArray> sent;
        std::function<void()> afterSend;
        void lineRead(const QString &line) override { lines << line; }
        void send(const QByteArray &command) override
        {
            sent << command;
            if (afterSend)
                afterSend();
        }
    };

    // To its end: 14 characters, a pause before each and before the end.
    {
        CommandFile file;
        QVERIFY(file.open(path));
        Front front;
        JobControl control;
        QElapsedTimer clock;
        clock.start();
        // waitFor runs an event loop until the task is done, which lets the job's pauses elapse.
        // The job works on references to file, front and control, and all three outlive it because
        // the call does not return earlier.
        const JobResult result = QCoro::waitFor(SendCommandFile(file, front, control));
        QVERIFY(result.ok);
        // 14 pauses before characters and one before the end make 15. The 20 ms allow for timers
        // that fire slightly early.
        QVERIFY(clock.elapsed() >= 15 * CommandFile::PaceMs - 20);
        // The inner parentheses keep the commas of the list from being taken as separators of the
        // macro's arguments.
        QCOMPARE(front.sent, (QList<QByteArray>{"command at\r\n", "command ati\r\n", "command ato\r\n"}));
        QCOMPARE(front.lines.first(), QStringLiteral("a"));
        // One report per character, those for CR and LF included: 4 + 5 + 5 = 14.
        QCOMPARE(front.lines.size(), 14);
        QVERIFY(!file.isRunning());
    }
    // Cancelled after its first command: nothing more is read or sent.
    {
        CommandFile file;
        QVERIFY(file.open(path));
        Front front;
        JobControl control;
        // The cancel comes from within the first send, the earliest moment after a command went
        // out.
        front.afterSend = [&control] { control.cancel(); };
        const JobResult result = QCoro::waitFor(SendCommandFile(file, front, control));
        QVERIFY(!result.ok);
        QVERIFY(result.cancelled);
        QCOMPARE(front.sent, QList<QByteArray>{"command at\r\n"});
        // The last report is that of the CR which completed the command: it has already emptied
        // the line.
        QCOMPARE(front.lines.last(), QString());
        // Gives a job that had ignored the cancel time for about three more characters. The steps
        // below would then start further on than the LF.
        QTest::qWait(3 * CommandFile::PaceMs);
        QCOMPARE(front.sent.size(), 1);
        // The file is left to whoever cancelled: the job did not read on.
        QVERIFY(file.isRunning());
        QCOMPARE(file.step().line, QString()); // the LF after the first CR
        QCOMPARE(file.step().line, QStringLiteral("a"));
    }
}

void TestTestIf::commandFileMissingIsEmpty()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.txt"));
    CommandFile file;
    // Opening a path that does not exist succeeds and creates an empty file, so the very first
    // step is the finished one.
    QVERIFY(file.open(path));
    QVERIFY(QFile::exists(path));
    QVERIFY(file.step().finished);
    // The line so far is shown while it is read.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ab\r");
    f.close();
    QVERIFY(file.open(path));
    QCOMPARE(file.step().line, QStringLiteral("a"));
    QCOMPARE(file.step().line, QStringLiteral("ab"));
    // The step at the CR both hands over the command and starts a new line, so the shown line is
    // empty while `send` holds the complete text.
    const CommandFile::Step end = file.step();
    QCOMPARE(end.line, QString());
    QCOMPARE(end.send, QByteArray("command ab\r\n"));

    // A pipe dropped on the page would block the program for ever: refused
    // at once, with the reason.
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    // A FIFO opened for reading normally waits until some process opens it for writing, and here
    // none does: an open that did not check the kind of file would hang the test instead of
    // failing it.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QString why;
    QVERIFY(!file.open(pipe, &why));
    QVERIFY2(why.contains(QLatin1String("FIFO")), qPrintable(why));
    // The file opened before had not reached its finished step, so this also fixes that a refused
    // open leaves no earlier file running.
    QVERIFY(!file.isRunning());
}

void TestTestIf::channelCommand_data()
{
    using R = ChannelTest::Refusal;
    using T = ChannelTest::ChannelType;
    QTest::addColumn<ChannelTest::Settings>("settings");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<R>("refusal");

    const ChannelTest::Settings defaults;
    QTest::newRow("defaults") << defaults << QByteArray("tdm 12800 12800 1.0 3 1 0 12.0\r\n") << R::None;

    // Changes the settings together, so one line shows them all: the first word becomes hsd128,
    // the channels 100 and 200, and the three numbers after the level turn from 3 1 0 into 1 0 1.
    // Level and gain keep their defaults.
    ChannelTest::Settings k128 = defaults;
    k128.type = T::K128;
    k128.rxChannel = QStringLiteral("100");
    k128.txChannel = QStringLiteral("200");
    k128.rxAndTx = false;
    k128.modulation = ChannelTest::Modulation::Cw;
    k128.interleavingOff = true;
    QTest::newRow("128K rx 100 tx 200") << k128 << QByteArray("hsd128 100 200 1.0 1 0 1 12.0\r\n") << R::None;

    // Range checks use the rounded value: the level must round to 0 to 63 and the gain to 12 to
    // 17. So 63.4 passes as 63 and 11.5 as 12, while 63.5 and 17.5 round up out of range. Text
    // that is not a plain decimal number is refused as unreadable, before any range is considered.
    const struct
    {
        const char *name, *rfb, *gain;
        R refusal;
    } checks[] = {
        {"rfb 63.4 accepted", "63.4", "12.0", R::None},
        {"rfb 63.5 rounds to 64", "63.5", "12.0", R::RfbOutOfRange},
        {"rfb -0.4 rounds to 0", "-0.4", "12.0", R::None},
        {"rfb -0.6 below 0", "-0.6", "12.0", R::RfbOutOfRange},
        {"gain 17.4 accepted", "1.0", "17.4", R::None},
        {"gain 17.5 rounds to 18", "1.0", "17.5", R::GainOutOfRange},
        {"gain 11.5 rounds to 12", "1.0", "11.5", R::None},
        {"gain 11.4 below 12", "1.0", "11.4", R::GainOutOfRange},
        {"rfb not a number", "x", "12.0", R::Unreadable},
        {"rfb with decimal comma", "1,5", "12.0", R::Unreadable},
        {"rfb with exponent", "1e1", "12.0", R::Unreadable},
        {"rfb with trailing text", "5dB", "12.0", R::Unreadable},
        {"rfb with blanks", " 5 ", "12.0", R::None},
        {"gain empty", "1.0", "", R::Unreadable},
        {"rfb checked before gain", "99", "99", R::RfbOutOfRange},
    };
    for (const auto &c : checks) {
        ChannelTest::Settings s = defaults;
        s.rfbLevel = QString::fromLatin1(c.rfb);
        s.antennaGain = QString::fromLatin1(c.gain);
        // Rounding serves the check alone; the command carries the text as typed. 63.4 is sent as
        // 63.4, and " 5 " keeps its blanks, which stand next to the separators. A refused row
        // expects no command at all.
        const QByteArray command = c.refusal == R::None
                                       ? "tdm 12800 12800 " + QByteArray(c.rfb) + " 3 1 0 " + c.gain + "\r\n"
                                       : QByteArray();
        QTest::newRow(c.name) << s << command << c.refusal;
    }
}

void TestTestIf::channelCommand()
{
    QFETCH(ChannelTest::Settings, settings);
    QFETCH(QByteArray, command);
    QFETCH(ChannelTest::Refusal, refusal);

    const ChannelTest::Built built = ChannelTest::BuildChannelCommand(settings);
    QCOMPARE(built.command, command);
    QCOMPARE(built.refusal, refusal);
}

void TestTestIf::executeRefusedThenStop()
{
    ChannelTest test;
    ChannelTest::Settings bad;
    // 20 is a readable number but above the highest gain, 17, so the command is refused for its
    // range.
    bad.antennaGain = QStringLiteral("20");
    const ChannelTest::Built first = test.Execute(bad);
    QVERIFY(first.command.isEmpty());
    // The button changes over even when the command was refused and nothing was sent.
    QCOMPARE(test.caption(), QStringLiteral("Stop"));
    // While the caption is Stop, the settings are not checked: the same bad gain now gives the
    // stop command. The third call is a start again and uses the default settings.
    QCOMPARE(test.Execute(bad).command, QByteArray("stop\r\n"));
    QCOMPARE(test.caption(), QStringLiteral("Execute"));
    QCOMPARE(test.Execute({}).command, QByteArray("tdm 12800 12800 1.0 3 1 0 12.0\r\n"));
    QVERIFY(test.running());
}

void TestTestIf::dspShortButtons_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("next");

    // Debug and Trace each alternate between two captions, and the caption on the button at the
    // time of the click decides what is sent. Flush and Stop keep theirs. An unknown caption sends
    // nothing and is returned unchanged.
    QTest::newRow("Debug") << QStringLiteral("Debug") << QByteArray("debug\r\n") << QStringLiteral("NoDebug");
    QTest::newRow("NoDebug") << QStringLiteral("NoDebug") << QByteArray("nodebug\r\n")
                             << QStringLiteral("Debug");
    QTest::newRow("Trace") << QStringLiteral("Trace") << QByteArray("trace\r\n") << QStringLiteral("NoTrace");
    QTest::newRow("NoTrace") << QStringLiteral("NoTrace") << QByteArray("notrace\r\n")
                             << QStringLiteral("Trace");
    QTest::newRow("Flush") << QStringLiteral("Flush") << QByteArray("flush\r\n") << QStringLiteral("Flush");
    QTest::newRow("Stop") << QStringLiteral("Stop") << QByteArray("stop\r\n") << QStringLiteral("Stop");
    QTest::newRow("unknown") << QStringLiteral("Other") << QByteArray() << QStringLiteral("Other");
}

void TestTestIf::dspShortButtons()
{
    QFETCH(QString, caption);
    QFETCH(QByteArray, sent);
    QFETCH(QString, next);

    const TestCommands::ShortCommand c = TestCommands::DspShort(caption);
    QCOMPARE(c.send, sent);
    QCOMPARE(c.caption, next);
}

// No window is needed, so the tests also run without a display. The macro still creates an
// application object, which the event loops behind waitFor and qWait depend on.
QTEST_GUILESS_MAIN(TestTestIf)
#include "tst_testif.moc"
