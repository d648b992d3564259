// The simulated unit's phone book: entries framed so that the terminal's cut
// (seven characters off the front, five off the back) gives them back exactly,
// the end of the book, the writes the terminal sends, storing, the book file
// and each fault.

#include "modemsim/ConfigUnit.h"
#include "modemsim/SimConfig.h"
#include "modemsim/SimPhoneBook.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using orvel::modemsim::SimOptions;
using orvel::modemsim::SimPhoneBook;
using orvel::modemsim::SimUnit;

namespace {

// Drives a simulated unit through its configuration interface one command line at a time and
// compares the raw reply bytes with framing spelt out by hand. Most tests build a unit from an
// option set, enter the interface, send lines, then check the replies, the unit's own book and a
// full save read back as the terminal would read it. The save helper starts with gfbook, so it can
// follow any earlier reading. One test runs the simulator as a separate process and repeats the
// exchange over TCP.
const QByteArray A = "0|Bridge|+870773100101|";
const QByteArray B = "50|Chief Engineer|+870773100103|";
const QByteArray C = "100|Fleet Office|+4721955000|";

// An entry on the wire, spelt out here rather than taken from the unit.
QByteArray bk(const QByteArray &entry)
{
    // The front is two line-end bytes, four for the tag and one blank, which makes the seven cut
    // off; the closing tag is the five behind. No line end follows it, since that would shift the
    // cut. Entry A has 23 characters, so its reply has 35 bytes.
    return "\r\n<BK> " + entry + "</BK>";
}
const QByteArray End = "\r\n<BKNA>\r\n";
const QByteArray Taken = "\r\n<BKOK>\r\n";
const QByteArray Stored = "\r\n<BURNOK>\r\n";
// The same answer stands for a malformed write and for a refused store, so a test tells the two
// apart by the command it sent.
const QByteArray Failed = "\r\nUF\r\n";

SimOptions withBook(const QByteArrayList &book)
{
    SimOptions o;
    o.phoneBook = book;
    return o;
}

// Returns a reference into the unit, so it shows the book as it is at the moment of the check and
// must not outlive u.
const SimPhoneBook &bookOf(ConfigUnit &u)
{
    return u.unit.config().phoneBook();
}

// Reads the whole book the way the terminal saves it: collect until an entry
// end or the end of the book shows (in any letter case), cut an entry's text
// by seven characters in front and five behind, ask for the next. Nothing
// when a reply never ends or is too short for the cut.
std::optional<QByteArrayList> saveAsTerminal(ConfigUnit &u)
{
    QByteArrayList entries;
    u.say("gfbook");
    // The bound stops a unit that never reports the end. The end takes a round of its own, so at
    // most 999 entries can be saved this way.
    for (int guard = 0; guard < 1000; ++guard) {
        const auto ended = [&] {
            // Capitals are used only for finding the markers; the cut below works on the untouched
            // bytes, so an entry keeps its letter case.
            const QByteArray text = u.out.toUpper();
            return text.contains("<BKNA>") || text.contains("</BK>");
        };
        // Waiting runs the event loop, which lets a reply sent in pieces arrive. An unended reply
        // runs into the three seconds and gives nothing.
        if (!QTest::qWaitFor(ended, 3000))
            return std::nullopt;
        const QByteArray text = u.out;
        // The end has to be tested before the length: it is only 10 bytes long and would otherwise
        // count as a reply too short to cut.
        if (text.toUpper().contains("<BKNA>"))
            return entries;
        // Framing takes 12 bytes, so 13 is the shortest reply that still carries one character of
        // entry.
        if (text.size() < 13)
            return std::nullopt;
        // The cut takes u.out as a whole, so it is right only while u.out holds the latest reply
        // and nothing else. For entry A, 35 bytes give mid(7, 23), the entry exactly.
        entries << text.mid(7, text.size() - 12);
        u.say("gnbook");
    }
    return std::nullopt;
}

void writeFile(const QString &path, const QByteArray &content)
{
    // The file is closed when f goes out of scope, so the content can be read by others once this
    // returns.
    QFile f(path);
    // By default a failed check leaves only this helper; the calling test is marked as failed but
    // carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

// Qt Test runs each slot ending in _data first and then calls the slot of the same name once per
// row. Units are built inside the test functions, so no row inherits a book changed by another.
class TestSimPhoneBook : public QObject
{
    Q_OBJECT

private slots:
    void reading_data();
    void reading();
    void savedAsTheTerminalCutsIt_data();
    void savedAsTheTerminalCutsIt();
    void defaultBook();
    void changes_data();
    void changes();
    void replaceAsTheTerminalDoes();
    void menuEntryHandsTheBookToTheTerminal();
    void powerOn_data();
    void powerOn();
    void bookFile_data();
    void bookFile();
    void commandLine();
};

void TestSimPhoneBook::reading_data()
{
    QTest::addColumn<QByteArrayList>("book");
    // Counts entries from 1, with 0 for no fault; badProgressAt counts the same way.
    QTest::addColumn<int>("unendedFrom");
    QTest::addColumn<int>("badProgressAt");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArrayList>("replies"); // byte for byte; empty: no answer at all

    const QByteArrayList abc{A, B, C};
    QTest::newRow("entries, then the end, and the end again")
        << abc << 0 << 0 << QByteArrayList{"gfbook", "gnbook", "gnbook", "gnbook", "gnbook"}
        << QByteArrayList{bk(A), bk(B), bk(C), End, End};
    // With no entries, gfbook itself answers with the end.
    QTest::newRow("empty book") << QByteArrayList{} << 0 << 0 << QByteArrayList{"gfbook", "gnbook"}
                                << QByteArrayList{End, End};
    QTest::newRow("gfbook starts over")
        << abc << 0 << 0 << QByteArrayList{"gfbook", "gnbook", "gfbook", "gnbook"}
        << QByteArrayList{bk(A), bk(B), bk(A), bk(B)};
    QTest::newRow("any letter case") << QByteArrayList{A} << 0 << 0 << QByteArrayList{"GFBOOK", "GnBook"}
                                     << QByteArrayList{bk(A), End};

    // From the given position on, the closing tag is left out. The fourth request would bring the
    // end, and that is left out entirely.
    QTest::newRow("unended from the second entry")
        << abc << 2 << 0 << QByteArrayList{"gfbook", "gnbook", "gnbook", "gnbook"}
        << QByteArrayList{bk(A), "\r\n<BK> " + B, "\r\n<BK> " + C, QByteArray()};
    // The end counts as the position after the last entry: with two entries it is the third, so
    // both entries close properly and only the end is missing.
    QTest::newRow("unended past the last entry: the end never comes")
        << QByteArrayList{A, B} << 3 << 0 << QByteArrayList{"gfbook", "gnbook", "gnbook"}
        << QByteArrayList{bk(A), bk(B), QByteArray()};
    QTest::newRow("unended, empty book")
        << QByteArrayList{} << 1 << 0 << QByteArrayList{"gfbook"} << QByteArrayList{QByteArray()};
    // Only the first field is swapped, 50 for 150; the name and number go out unchanged.
    QTest::newRow("progress 150 on the second entry")
        << abc << 0 << 2 << QByteArrayList{"gfbook", "gnbook", "gnbook", "gnbook"}
        << QByteArrayList{bk(A), bk("150|Chief Engineer|+870773100103|"), bk(C), End};
    // Without a bar the whole entry is its first field, so all of it is replaced.
    QTest::newRow("progress 150 on an entry of one field")
        << QByteArrayList{"7"} << 0 << 1 << QByteArrayList{"gfbook"} << QByteArrayList{bk("150")};
}

void TestSimPhoneBook::reading()
{
    QFETCH(QByteArrayList, book);
    QFETCH(int, unendedFrom);
    QFETCH(int, badProgressAt);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArrayList, replies);
    SimOptions o = withBook(book);
    o.bookUnendedFrom = unendedFrom;
    o.bookBadProgressAt = badProgressAt;
    ConfigUnit u(o);
    QVERIFY(u.enter());
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(u.say(lines.at(i)), replies.at(i));
    // The faults change what goes out, never the book itself.
    QCOMPARE(bookOf(u).entries(), book);
}

void TestSimPhoneBook::savedAsTheTerminalCutsIt_data()
{
    QTest::addColumn<QByteArrayList>("book");
    QTest::addColumn<bool>("split");

    // Double blanks, blanks beside the bars, angle brackets and an ampersand have to pass through
    // as they are, because nothing on the wire is escaped.
    const QByteArrayList odd{"1|x|", "42|Radio  Officer | +870 773 100104|", "100|<lt>|&|"};
    for (const bool split : {false, true}) {
        const char *how = split ? ", replies split" : "";
        QTest::addRow("built-in book%s", how) << SimPhoneBook::DefaultBook() << split;
        QTest::addRow("empty%s", how) << QByteArrayList{} << split;
        QTest::addRow("short and odd entries%s", how) << odd << split;
    }
}

void TestSimPhoneBook::savedAsTheTerminalCutsIt()
{
    QFETCH(QByteArrayList, book);
    QFETCH(bool, split);
    SimOptions o = withBook(book);
    o.splitReplies = split;
    ConfigUnit u(o);
    // The entry command is sent by hand and its answer waited for, since with split replies it
    // need not be complete when say returns.
    u.say(ConfigEnter);
    QVERIFY(u.waitFor("<CONFIG ACTIVE>\r\n"));
    // A save that failed is an empty optional, which differs from an empty list, so the rows with
    // an empty book cannot pass by a timeout.
    QCOMPARE(saveAsTerminal(u), book);
}

// The built-in book is what a save shows without a prepared file: the
// progress rises from near 0 to 100, every entry names a contact and a
// number.
void TestSimPhoneBook::defaultBook()
{
    const QByteArrayList book = SimPhoneBook::DefaultBook();
    QVERIFY(book.size() > 2);
    // Starting below 0 lets the first entry have progress 0, while each later one must be strictly
    // higher.
    int previous = -1;
    for (const QByteArray &entry : book) {
        const QByteArrayList fields = entry.split('|');
        // Has to come before the fields are used, as at(1) and at(2) need three of them.
        QVERIFY2(fields.size() >= 3, entry.constData());
        bool number = false;
        const int progress = fields.at(0).toInt(&number);
        QVERIFY2(number && progress > previous && progress <= 100, entry.constData());
        previous = progress;
        QVERIFY2(!fields.at(1).trimmed().isEmpty(), entry.constData());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\+\\d{8,15}$"))
                     .match(QString::fromLatin1(fields.at(2)))
                     .hasMatch(),
                 entry.constData());
    }
    QVERIFY(book.first().split('|').first().toInt() <= 10);
    QCOMPARE(previous, 100);

    ConfigUnit u;
    QCOMPARE(bookOf(u).entries(), book);
    QVERIFY(!bookOf(u).burned());
}

void TestSimPhoneBook::changes_data()
{
    QTest::addColumn<bool>("refuseBurn");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArrayList>("replies");
    QTest::addColumn<QByteArrayList>("book");
    QTest::addColumn<bool>("burned");

    const QByteArrayList ab{A, B};
    // C ends in a bar of its own, so the line carries two; the unit drops just the last and the
    // entry keeps its own.
    QTest::newRow("wtbook appends without the terminal's closing |")
        << false << QByteArrayList{"wtbook " + C + "|"} << QByteArrayList{Taken} << QByteArrayList{A, B, C}
        << false;
    QTest::newRow("blanks inside an entry are kept")
        << false << QByteArrayList{"wtbook 7|Radio  Officer | +870 773 100104||"} << QByteArrayList{Taken}
        << QByteArrayList{A, B, "7|Radio  Officer | +870 773 100104|"} << false;
    QTest::newRow("keyword in capitals")
        << false << QByteArrayList{"WTBOOK 5|Agent|+31102223344||"} << QByteArrayList{Taken}
        << QByteArrayList{A, B, "5|Agent|+31102223344|"} << false;
    QTest::newRow("rmallbook empties")
        << false << QByteArrayList{"rmallbook"} << QByteArrayList{Taken} << QByteArrayList{} << false;
    QTest::newRow("replaced and stored")
        << false << QByteArrayList{"rmallbook", "wtbook " + C + "|", "burnbk"}
        << QByteArrayList{Taken, Taken, Stored} << QByteArrayList{C} << true;
    // Being stored describes the book as it stands, so any later change takes it back, even though
    // the earlier store succeeded.
    QTest::newRow("a write after storing")
        << false << QByteArrayList{"burnbk", "wtbook " + C + "|"} << QByteArrayList{Stored, Taken}
        << QByteArrayList{A, B, C} << false;
    QTest::newRow("emptied after storing") << false << QByteArrayList{"burnbk", "rmallbook"}
                                           << QByteArrayList{Stored, Taken} << QByteArrayList{} << false;
    QTest::newRow("a write without its closing |")
        << false << QByteArrayList{"wtbook 5|Agent|+31102223344"} << QByteArrayList{Failed} << ab << false;
    // Once the closing bar is taken off nothing is left, and that is refused like a line with no
    // argument; the book stays as it was.
    QTest::newRow("a write of nothing")
        << false << QByteArrayList{"wtbook |", "wtbook"} << QByteArrayList{Failed, Failed} << ab << false;
    // A refused store undoes nothing: the added entry stays in the working book, which just does
    // not count as stored.
    QTest::newRow("storing refused") << true << QByteArrayList{"wtbook " + C + "|", "burnbk"}
                                     << QByteArrayList{Taken, Failed} << QByteArrayList{A, B, C} << false;
}

// All at user level: the terminal never logs in for the phone book.
void TestSimPhoneBook::changes()
{
    QFETCH(bool, refuseBurn);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArrayList, replies);
    QFETCH(QByteArrayList, book);
    QFETCH(bool, burned);
    SimOptions o = withBook({A, B});
    o.bookRefuseBurn = refuseBurn;
    ConfigUnit u(o);
    QVERIFY(u.enter());
    QCOMPARE(u.unit.config().level(), orvel::modemsim::SimConfig::Level::User);
    for (qsizetype i = 0; i < lines.size(); ++i)
        QCOMPARE(u.say(lines.at(i)), replies.at(i));
    QCOMPARE(bookOf(u).entries(), book);
    QCOMPARE(bookOf(u).burned(), burned);
    QCOMPARE(saveAsTerminal(u), book);
    // The device table is no part of it.
    QCOMPARE(u.unit.config().tableLines(), orvel::modemsim::SimConfig::DefaultTable());
}

// A saved book written back with the terminal's bytes (every command line
// followed by two line ends) is stored as it was read.
void TestSimPhoneBook::replaceAsTheTerminalDoes()
{
    ConfigUnit reader;
    QVERIFY(reader.enter());
    const std::optional<QByteArrayList> saved = saveAsTerminal(reader);
    QVERIFY(saved);
    QCOMPARE(*saved, SimPhoneBook::DefaultBook());

    // Starts with a different book, so leftovers from a failed erase would show in the comparison.
    ConfigUnit u(withBook({A, B}));
    QVERIFY(u.enter());
    QByteArrayList sent{"rmallbook"};
    for (const QByteArray &line : *saved)
        sent << "wtbook " + line + "|";
    sent << "burnbk";
    // The line end added here is the first of the two; say supplies the other. The empty line
    // between them must not count as a command, or the received list would differ from the one
    // sent.
    for (const QByteArray &line : sent)
        u.say(line + "\r\n");
    QCOMPARE(bookOf(u).received(), sent);
    QCOMPARE(bookOf(u).entries(), *saved);
    QVERIFY(bookOf(u).burned());
    QCOMPARE(saveAsTerminal(u), *saved);
}

// The main menu's "Phone book" puts "<BookMode>" into the screen stream and
// leaves the session running; the terminal's cancel key ends it, and the book
// is then read over the configuration interface as usual.
void TestSimPhoneBook::menuEntryHandsTheBookToTheTerminal()
{
    SimOptions o;
    o.timeInterval = 0;
    ConfigUnit u(o);
    u.unit.receive("AT+WHOVRASTARTHMLB\r");
    QCOMPARE(u.unit.mode(), SimUnit::Mode::HmlSession);
    QVERIFY(u.out.contains("<MenuScreen><Title>Main menu"));
    QVERIFY(u.out.contains("<6>006Phone book|5"));
    // Emptied so that the exact comparison below covers only what the key brought.
    u.out.clear();
    u.unit.receive("6");
    QCOMPARE(u.out, QByteArray("<hml><BookMode></hml>"));
    QCOMPARE(u.unit.mode(), SimUnit::Mode::HmlSession);
    u.out.clear();
    u.unit.receive("\x18\x18");
    QCOMPARE(u.unit.mode(), SimUnit::Mode::Command);
    QVERIFY(u.enter());
    QCOMPARE(saveAsTerminal(u), SimPhoneBook::DefaultBook());
}

void TestSimPhoneBook::powerOn_data()
{
    QTest::addColumn<bool>("refuseBurn");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArrayList>("book"); // after the restart

    // A restart brings back the last stored book, here the one the unit was started with.
    QTest::newRow("changed, not stored")
        << false << QByteArrayList{"rmallbook", "wtbook " + C + "|"} << QByteArrayList{A, B};
    QTest::newRow("changed and stored")
        << false << QByteArrayList{"rmallbook", "wtbook " + C + "|", "burnbk"} << QByteArrayList{C};
    QTest::newRow("storing refused") << true << QByteArrayList{"rmallbook", "wtbook " + C + "|", "burnbk"}
                                     << QByteArrayList{A, B};
}

void TestSimPhoneBook::powerOn()
{
    QFETCH(bool, refuseBurn);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArrayList, book);
    SimOptions o = withBook({A, B});
    o.bookRefuseBurn = refuseBurn;
    o.restartSeconds = 0.05;
    ConfigUnit u(o);
    QVERIFY(u.enter());
    for (const QByteArray &line : lines)
        u.say(line);
    u.say("gfbook"); // reading under way across the restart
    // The spy has to exist before the reset goes out, or the signal could be missed.
    QSignalSpy back(&u.unit, &SimUnit::restarted);
    u.say("at+whovrareset");
    QVERIFY(back.wait());
    QCOMPARE(bookOf(u).entries(), book);
    // Holds for the stored row too: after a restart the flag is down although the book came from a
    // store.
    QVERIFY(!bookOf(u).burned());
    QVERIFY(u.enter());
    // The restart also puts the reading position back to the start. In the stored row gfbook had
    // already given C, the only entry, so without that gnbook would report the end.
    QCOMPARE(u.say("gnbook"), bk(book.first()));
}

void TestSimPhoneBook::bookFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArrayList>("book");

    QTest::newRow("CR LF, as the terminal saves it")
        << QByteArray(A + "\r\n" + B + "\r\n") << QByteArrayList{A, B};
    // A line of blanks and tabs counts as blank and is skipped.
    QTest::newRow("LF, blank lines, no final line end")
        << QByteArray("\n" + A + "\n\r\n  \t\n" + B) << QByteArrayList{A, B};
    // Entries are neither trimmed nor checked for bars on reading; blanks at both ends survive.
    QTest::newRow("lines kept as they are") << QByteArray(" 7|Radio Officer |+1| \r\nno bars\r\n")
                                            << QByteArrayList{" 7|Radio Officer |+1| ", "no bars"};
    QTest::newRow("empty") << QByteArray() << QByteArrayList{};
}

void TestSimPhoneBook::bookFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, book);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("PhoneBook.txt"));
    writeFile(path, content);

    // Filled beforehand to show that reading replaces the list instead of adding to it, also when
    // the file is empty.
    QByteArrayList entries{"left over"};
    QString error;
    QVERIFY2(SimPhoneBook::ReadBookFile(path, entries, error), qPrintable(error));
    QCOMPARE(entries, book);
    ConfigUnit u(withBook(entries));
    QVERIFY(u.enter());
    QCOMPARE(saveAsTerminal(u), book);

    const QString missing = dir.filePath(QStringLiteral("none.txt"));
    QVERIFY(!SimPhoneBook::ReadBookFile(missing, entries, error));
    QVERIFY2(error.contains(missing), qPrintable(error));
}

// The options on the command line, over the TCP port: a book from a file
// with every fault at once; bad values stop the start.
void TestSimPhoneBook::commandLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.txt"));
    writeFile(path, A + "\r\n" + B + "\r\n" + C + "\r\n");
    const QString program = QStringLiteral(ORVEL_BIN_DIR "/modemsim");

    // Positions on the command line start at 1: 0 is refused here, although in the options it
    // means no fault.
    const QList<QStringList> refusedArgs = {
        {QStringLiteral("--phonebook"), dir.filePath(QStringLiteral("none.txt"))},
        {QStringLiteral("--book-unended"), QStringLiteral("x")},
        {QStringLiteral("--book-bad-progress"), QStringLiteral("0")},
    };
    for (const QStringList &args : refusedArgs) {
        QProcess refused;
        QSignalSpy finished(&refused, &QProcess::finished);
        // Port 0 lets the system choose a free one, so runs side by side do not collide.
        refused.start(program, QStringList{QStringLiteral("--tcp"), QStringLiteral("0")} + args);
        QVERIFY(finished.wait(10000));
        QCOMPARE(refused.exitCode(), 2);
    }

    QProcess sim;
    sim.start(program,
              {QStringLiteral("--tcp"), QStringLiteral("0"), QStringLiteral("--phonebook"), path,
               QStringLiteral("--book-bad-progress"), QStringLiteral("1"), QStringLiteral("--book-unended"),
               QStringLiteral("3"), QStringLiteral("--book-refuse-burn")});
    // Waits for a whole line, because the chosen port is read from it and a partial line could cut
    // the number short.
    QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, 10000));
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^tcp: 127.0.0.1:(\\d+)"))
                                          .match(QString::fromLatin1(sim.readLine()));
    QVERIFY(m.hasMatch());
    QTcpSocket socket;
    QByteArray in;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { in += socket.readAll(); });
    socket.connectToHost(QStringLiteral("127.0.0.1"), m.captured(1).toUShort());
    // Clears the buffer before sending, so each comparison sees one exchange. It returns as soon
    // as the marker shows, which for an entry is its last bytes.
    const auto exchange = [&](const QByteArray &line, const QByteArray &until) {
        in.clear();
        socket.write(line);
        return QTest::qWaitFor([&] { return in.contains(until); }, 5000);
    };

    QVERIFY(exchange(ConfigEnter, "<CONFIG ACTIVE>"));
    QVERIFY(exchange("gfbook\r\n", "</BK>"));
    // The fault at position 1 turns Bridge's progress from 0 into 150.
    QCOMPARE(in, bk("150|Bridge|+870773100101|"));
    QVERIFY(exchange("gnbook\r\n", "</BK>"));
    QCOMPARE(in, bk(B));
    // The third goes out unended: the next reply follows it directly.
    QVERIFY(exchange("gnbook\r\nburnbk\r\n", "UF"));
    QCOMPARE(in, "\r\n<BK> " + C + Failed);
    sim.terminate();
    QSignalSpy finished(&sim, &QProcess::finished);
    // A process that has already ended sends no further finished signal, so its state is looked at
    // before waiting.
    QVERIFY(sim.state() == QProcess::NotRunning || finished.wait(5000));
}

// Timers, sockets and child processes need an event loop but no display, so the application is
// created without a GUI.
QTEST_GUILESS_MAIN(TestSimPhoneBook)
#include "tst_simphonebook.moc"
