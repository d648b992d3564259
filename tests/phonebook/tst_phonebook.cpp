// The phone book transfer against the simulated unit, over a pseudo-terminal
// and over loopback TCP: the file byte for byte, the lines on the wire, and
// what the unit holds afterwards; the time limit, cancel and the checks that
// keep the operator's file and the unit's book safe.

#include "common/SimFixture.h"
#include "devconf/DeviceConfig.h"
#include "link/LinkChannel.h"
#include "modemsim/SimPhoneBook.h"
#include "phonebook/PhoneBookEntry.h"
#include "phonebook/PhoneBookTransfer.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace orvel;

namespace {

// Stands in for the operator's side of configuration mode. It keeps the first text of every
// message, drops the second text and all status lines, and gives no password when asked, so a test
// can check whether anything was shown to the operator.
class RecordingFront : public ConfigFront
{
public:
    void message(const QString &text, const QString & = QString()) override { messages << text; }
    void status(const QString &) override {}
    // The co_return makes this a coroutine that finishes with an empty optional, so the caller's
    // co_await gets its answer without any dialog.
    QCoro::Task<std::optional<QString>> askOwnerPassword() override { co_return std::nullopt; }
    QStringList messages;
};

// One simulated unit with an open link, configuration mode entered and a transfer ready to run.
// Each test builds its own, so no book, file or wire record carries over to the next. The members
// are built in the order they are declared, and the later ones take the earlier ones as arguments.
struct Rig
{
    explicit Rig(const orvel::modemsim::SimOptions &options = {}, bool tcp = false)
        : fixture(options, tcp), link(fixture.settings), lan(tcp)
    {
        // The link has to be open before configuration mode can be entered over it. A failed check
        // here returns from the constructor, so the second step is not tried.
        QVERIFY(QCoro::waitFor(link.LinkOpen()));
        QVERIFY(QCoro::waitFor(config.EnterConfigMode()));
    }
    QString path() const { return fixture.dir.filePath(QStringLiteral("PhoneBook.txt")); }
    // Over the LAN the unit is the one behind the current connection.
    orvel::modemsim::SimUnit &unit() { return lan ? *fixture.sim.tcp()->currentUnit() : fixture.unit(); }
    // Asks for the unit anew on each call, so a test sees the book as it stands at that moment
    // and, over the LAN, the one behind the current connection.
    const orvel::modemsim::SimPhoneBook &book() { return unit().config().phoneBook(); }
    QByteArray received() { return unit().received(); }

    // Must stay ahead of the link, which is built from its settings. Being first it is also
    // destroyed last, after everything that talks to the unit.
    SimFixture fixture;
    LinkChannel link;
    bool lan;
    RecordingFront front;
    // Takes both the link and the front, so it has to be declared below them.
    DeviceConfig config{link, front};
    PhoneBookTransfer transfer{link};
};

// A file that cannot be opened reads as a marker text and not as empty bytes. The save of an empty
// book depends on this: it expects an existing file of zero bytes, which a missing file must not
// match.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opened without text mode, so the CR LF pairs reach the disk exactly as the test wrote them. The
// file is closed, and its data flushed, when the function returns, before any transfer reads it.
void writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// A job run to its end from the test's event loop.
template <typename T> T finish(QCoro::Task<T> task)
{
    // Waits in a local event loop, so timers the test started beforehand still fire while the job
    // runs. The cancel tests rely on that.
    return QCoro::waitFor(std::move(task));
}

// What the unit received after the phone book's way out: nothing, when the
// job left it as it should.
QByteArray afterQuit(const QByteArray &wire)
{
    // Looks for the last quit and skips its six bytes. "burnbk\r\n\r\nquit\r\n" gives an empty
    // result, while "quit\r\nabc" gives "abc". With no quit at all the marker text makes a
    // comparison with empty fail.
    const qsizetype quit = wire.lastIndexOf("quit\r\n");
    return quit < 0 ? QByteArray("<no quit>") : wire.mid(quit + 6);
}

// Every entry ends in CR LF, the last one too, and an empty list gives zero bytes.
QByteArray asFile(const QByteArrayList &entries)
{
    QByteArray data;
    for (const QByteArray &e : entries)
        data += e + "\r\n";
    return data;
}

} // namespace

class TestPhoneBook : public QObject
{
    Q_OBJECT

private slots:
    void save_data();
    void save();
    void replace_data();
    void replace();
    void progressOutOfRangeKeepsTheFile();
    void timeLimit();
    void cancel();
    void cancelledSaveKeepsTheOldFile();
    void cancelledReplaceStoresNothing();
    void badFileErasesNothing_data();
    void badFileErasesNothing();
    void entryLines_data();
    void entryLines();
    void entriesWithoutProgressAreSent();
    void countReadsAndChangesNothing_data();
    void countReadsAndChangesNothing();
    void cancelledEraseSaysTheBookIsEmpty();
    void refusedStoreIsAFailure();
    void clearEmptiesAndStores();
};

// The rows cover both transports with a filled book, and the empty book over serial.
void TestPhoneBook::save_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<bool>("lan");
    QTest::newRow("full book, serial") << false << false;
    QTest::newRow("empty book, serial") << true << false;
    QTest::newRow("full book, LAN") << false << true;
}

void TestPhoneBook::save()
{
    QFETCH(bool, empty);
    QFETCH(bool, lan);
    orvel::modemsim::SimOptions o;
    // Setting an empty list is not the same as leaving the option alone: untouched, the unit
    // starts with entries of its own.
    if (empty)
        o.phoneBook = QByteArrayList();
    Rig r(o, lan);
    QList<int> progress;
    r.transfer.progress = [&progress](int p) { progress << p; };
    const PhoneBookTransfer::Result result = finish(r.transfer.Save(r.path()));
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Done));
    // The expected bytes and count come from the unit's book itself, so this test does not depend
    // on what the simulator's own entries are.
    QCOMPARE(readFile(r.path()), asFile(r.book().entries()));
    QCOMPARE(result.entries, int(r.book().entries().size()));
    QCOMPARE(result.message,
             (empty ? QStringLiteral("No entries saved\r\n") : QStringLiteral("Saved to file: \r\n")) +
                 r.path());
    // The progress has to end at 100 for an empty book as well, where no entry could have supplied
    // a number.
    QCOMPARE(progress.last(), 100);
    // The outcome text travels in the result; the transfer must not also show it through the
    // front.
    QVERIFY(r.front.messages.isEmpty());
}

void TestPhoneBook::replace_data()
{
    QTest::addColumn<bool>("lan");
    QTest::newRow("serial") << false;
    QTest::newRow("LAN") << true;
}

void TestPhoneBook::replace()
{
    QFETCH(bool, lan);
    Rig r({}, lan);
    // The second line has no separator, so it is passed over without failing the load and is not
    // counted: four lines give three entries.
    writeFile(r.path(), "10|Bridge|+4721955000\r\nno separator here\r\n55|Engine room|+4721955001\r\n"
                        "100|Agent|+870772112233\r\n");
    const PhoneBookTransfer::Result result = finish(r.transfer.Replace(r.path()));
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Done));
    QCOMPARE(result.entries, 3);
    QCOMPARE(r.book().entries(), (QByteArrayList{"10|Bridge|+4721955000", "55|Engine room|+4721955001",
                                                 "100|Agent|+870772112233"}));
    QVERIFY(r.book().burned());
    const QByteArray wire = r.received();
    // Each command is followed by an empty line on the wire, so the search includes both line
    // ends.
    const qsizetype erase = wire.indexOf("rmallbook\r\n\r\n");
    const qsizetype first = wire.indexOf("wtbook 10|Bridge|+4721955000|\r\n\r\n");
    const qsizetype last = wire.indexOf("wtbook 100|Agent|+870772112233|\r\n\r\n");
    const qsizetype burn = wire.indexOf("burnbk\r\n\r\n");
    // Only the erase needs a check against -1. Each later position must exceed the one before it,
    // so a command that was not found fails the chain as well.
    QVERIFY(erase >= 0 && erase < first && first < last && last < burn);
    QVERIFY(!wire.contains("no separator"));

    // Saved again, the file comes back exactly.
    const QByteArray sent = readFile(r.path());
    // Removed first, so that the file compared below can only come from the save.
    QFile::remove(r.path());
    QCOMPARE(int(finish(r.transfer.Save(r.path())).outcome), int(PhoneBookTransfer::Outcome::Done));
    QCOMPARE(
        readFile(r.path()),
        QByteArray("10|Bridge|+4721955000\r\n55|Engine room|+4721955001\r\n100|Agent|+870772112233\r\n"));
    // The loaded file also held the line without a separator, so the two files are not equal as a
    // whole. The first 20 bytes, "10|Bridge|+472195500", must still be found in it.
    QVERIFY(sent.contains(readFile(r.path()).left(20)));
}

// A save that fails while reading the book must leave the existing file alone, so the target may
// not be emptied or overwritten before the whole book has been read.
void TestPhoneBook::progressOutOfRangeKeepsTheFile()
{
    orvel::modemsim::SimOptions o;
    o.bookBadProgressAt = 2;
    Rig r(o);
    writeFile(r.path(), "old file\r\n");
    const PhoneBookTransfer::Result result = finish(r.transfer.Save(r.path()));
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Failed));
    QCOMPARE(result.message, QStringLiteral("Error opening book configuration file "));
    QCOMPARE(readFile(r.path()), QByteArray("old file\r\n"));
}

// Running out of time gives an outcome of its own, separate from a failure, and the old file
// survives it just the same.
void TestPhoneBook::timeLimit()
{
    orvel::modemsim::SimOptions o;
    o.bookUnendedFrom = 3;
    Rig r(o);
    writeFile(r.path(), "old file\r\n");
    const PhoneBookTransfer::Result result = finish(r.transfer.Save(r.path()));
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::TimedOut));
    QVERIFY2(result.message.contains(QLatin1String("did not answer within 10 seconds")),
             qPrintable(result.message));
    QCOMPARE(readFile(r.path()), QByteArray("old file\r\n"));
}

void TestPhoneBook::cancel()
{
    orvel::modemsim::SimOptions o;
    o.bookUnendedFrom = 1;
    Rig r(o);
    JobControl control;
    // Fires inside the event loop of the wait below. The control is the timer's context object, so
    // the call is dropped if the control is gone by then.
    QTimer::singleShot(300, &control, &JobControl::cancel);
    const PhoneBookTransfer::Result result = finish(r.transfer.Save(r.path(), &control));
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Cancelled));
    // No file existed before, so a cancelled save must not leave an empty or partial one behind.
    QVERIFY(!QFile::exists(r.path()));
}

// A save cancelled half way through the book: the old file stays as it was,
// the job leaves the interface itself, and nothing follows its "quit".
void TestPhoneBook::cancelledSaveKeepsTheOldFile()
{
    Rig r;
    writeFile(r.path(), "old file\r\n");
    JobControl control;
    // Cancelled once the unit has given a few entries, well before the end.
    QTimer watch;
    // Polls every 5 ms while the job runs. The condition stays true once met, so cancel may be
    // called more than once before the timer is stopped.
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &control, [&] {
        // The first entry is asked for with "gfbook" and the following ones with "gnbook", so at
        // two of these the read is past its start.
        if (r.received().count("gnbook") >= 2)
            control.cancel();
    });
    watch.start();
    const PhoneBookTransfer::Result result = finish(r.transfer.Save(r.path(), &control));
    watch.stop();
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Cancelled));
    QVERIFY(result.leftInterface);
    QCOMPARE(result.message, QStringLiteral("The save was cancelled; %1 was not changed.").arg(r.path()));
    QCOMPARE(readFile(r.path()), QByteArray("old file\r\n"));
    // Gives a stray late line time to arrive; without the wait the next check could pass too
    // early.
    QTest::qWait(300);
    QCOMPARE(afterQuit(r.received()), QByteArray());
    // The check above looks only behind the last quit, so a second one would go unnoticed there.
    // The count rules it out.
    QCOMPARE(r.received().count("quit\r\n"), 1);
}

// A replace cancelled after some entries: the message says how many the unit
// holds, "burnbk" never goes out, and nothing follows the "quit".
void TestPhoneBook::cancelledReplaceStoresNothing()
{
    Rig r;
    writeFile(r.path(), "10|A|1\r\n20|B|2\r\n30|C|3\r\n40|D|4\r\n50|E|5\r\n60|F|6\r\n");
    JobControl control;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, &control, [&] {
        if (r.book().entries().size() >= 2)
            control.cancel();
    });
    watch.start();
    const PhoneBookTransfer::Result result = finish(r.transfer.Replace(r.path(), &control));
    watch.stop();
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Cancelled));
    QVERIFY(result.leftInterface);
    // Keeps the number between 1 and 5: some entries went, but not all. The index into the lines
    // further down depends on it being at least 1.
    QVERIFY2(result.entries >= 1 && result.entries < 6, qPrintable(result.message));
    QVERIFY2(result.message.contains(
                 QStringLiteral("The terminal holds %1 of the 6 entries; its phone book was not stored")
                     .arg(result.entries)),
             qPrintable(result.message));
    // What is on the unit now, by the file's own lines.
    const QByteArrayList lines{"10|A|1", "20|B|2", "30|C|3", "40|D|4", "50|E|5", "60|F|6"};
    // With one entry held the text reads "the first entry of" the file, up to "10|A|1"; with three
    // it reads "the first 3 entries of" it, up to "30|C|3". The three values go in through one arg
    // call, so a percent sign in the path is not taken for a placeholder.
    const QString heldText =
        QStringLiteral("Its phone book is now incomplete: it holds the first %1 of %2, up to "
                       "\"%3\", and nothing else.")
            .arg(result.entries == 1 ? QStringLiteral("entry")
                                     : QStringLiteral("%1 entries").arg(result.entries),
                 r.path(), QString::fromLatin1(lines[result.entries - 1]));
    QVERIFY2(result.message.contains(heldText), qPrintable(result.message));
    // Compares only the entries the result counts, because the unit may hold one more.
    QCOMPARE(r.book().entries().mid(0, result.entries), lines.mid(0, result.entries));
    // The entry in flight when the cancel came may have been taken too; the
    // message says so when it was.
    const qsizetype held = r.book().entries().size();
    const bool inFlight = result.message.contains(QLatin1String("may be there too"));
    // If the result says 2, the unit must hold 2, or 3 provided the message warns of the extra
    // one. An extra entry without the warning fails.
    QVERIFY2(held == result.entries || (inFlight && held == result.entries + 1), qPrintable(result.message));
    QVERIFY(!r.book().burned());
    QTest::qWait(500);
    const QByteArray wire = r.received();
    QVERIFY(!wire.contains("burnbk"));
    QCOMPARE(afterQuit(wire), QByteArray());
    QCOMPARE(wire.count("quit\r\n"), 1);
}

void TestPhoneBook::badFileErasesNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("why");
    QTest::newRow("bare CR") << QByteArray("10|A|1\r\n20|B\r|2\r\n")
                             << "line 2 holds a control character (CR)";
    QTest::newRow("control byte") << QByteArray("10|A|1\x01\r\n") << "line 1 holds a control character";
    QTest::newRow("progress 150") << QByteArray("10|A|1\r\n150|B|2\r\n")
                                  << "line 2 does not start with a number";
    // The null byte array tells the test to write no file at all.
    QTest::newRow("missing file") << QByteArray() << "Error opening book configuration file:  ";
    // Neither the text line nor the blank one has a separator, so both are passed over and nothing
    // is left to load.
    QTest::newRow("no entry at all") << QByteArray("notes\r\n\r\n") << "holds no phone book entry";
    // The length is three bytes for "10|", the filler, and one for the closing separator, hence
    // the limit plus 4. The line end is not counted.
    QTest::newRow("longer than the unit takes")
        << QByteArray("10|" + QByteArray(MaxBookEntryBytes, 'x') + "|\r\n")
        << QStringLiteral("line 1 is %1 bytes long").arg(MaxBookEntryBytes + 4);
}

void TestPhoneBook::badFileErasesNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, why);
    Rig r;
    // Tests for null and not for empty, since only the missing-file row means that no file should
    // exist.
    if (!file.isNull())
        writeFile(r.path(), file);
    const QByteArrayList before = r.book().entries();
    const PhoneBookTransfer::Result result = finish(r.transfer.Replace(r.path()));
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Failed));
    QVERIFY2(result.message.contains(why), qPrintable(result.message));
    QVERIFY(!r.received().contains("rmallbook"));
    QVERIFY(!r.received().contains("wtbook"));
    QCOMPARE(r.book().entries(), before);
}

// Which entry lines a file may hold. A first field that is a number is the
// transfer's progress and must be one from 0 to 100; one that is no number is
// the unit's business and is sent without progress. Control characters (a CR
// inside a line among them) are refused anywhere in an entry.
void TestPhoneBook::entryLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("problem"); // empty: taken
    QTest::addColumn<int>("progress");    // -1: none shown

    QTest::newRow("number") << QByteArray("42|Fleet Office|+4721955000|") << QString() << 42;
    QTest::newRow("bounds 0") << QByteArray("0|A|") << QString() << 0;
    QTest::newRow("bounds 100") << QByteArray("100|A|") << QString() << 100;
    QTest::newRow("name first") << QByteArray("Bridge|+870773100101|") << QString() << -1;
    QTest::newRow("empty first field") << QByteArray("|Bridge|+870773100101|") << QString() << -1;
    // The field has to be a number as a whole: "12a" counts as text and is sent without progress,
    // although it begins with digits.
    QTest::newRow("digits and text") << QByteArray("12a|Bridge|") << QString() << -1;
    QTest::newRow("blank first field") << QByteArray(" |Bridge|") << QString() << -1;
    QTest::newRow("150") << QByteArray("150|A|") << "does not start with a number from 0 to 100" << -1;
    // A sign does not turn the field into text. It reads as the number -1, which is out of range
    // and refused. The last column is not looked at in refused rows.
    QTest::newRow("-1") << QByteArray("-1|A|") << "does not start with a number from 0 to 100" << -1;
    QTest::newRow("CR inside, text first") << QByteArray("Bridge\r|A|") << "control character (CR)" << -1;
    QTest::newRow("tab, text first") << QByteArray("Bridge|\tA|") << "control character (code 9)" << -1;
    QTest::newRow("DEL, text first") << QByteArray("Bridge|A\x7f|") << "control character (code 127)" << -1;
}

void TestPhoneBook::entryLines()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, problem);
    QFETCH(int, progress);
    // A line without a separator goes in front, so the reported number must be 2. This shows that
    // passed-over lines still count and the operator is pointed to the right line of the file.
    const QString found = BookFileProblem({QByteArray("notes"), line});
    if (problem.isEmpty()) {
        QCOMPARE(found, QString());
    } else {
        QVERIFY2(found.startsWith(QLatin1String("line 2 ")) && found.contains(problem), qPrintable(found));
        return;
    }
    const std::optional<double> p = BookEntryProgress(line);
    QCOMPARE(p ? int(*p) : -1, progress);
}

// A file whose entries mostly start with no number: each goes out as written,
// the progress shows only the numbers, and the unit holds every entry.
void TestPhoneBook::entriesWithoutProgressAreSent()
{
    Rig r;
    writeFile(r.path(), "Bridge|+870773100101|\r\n30|Master|+870773100102|\r\n|Chief|+870773100103|\r\n"
                        "Agent Rotterdam|+31102223344|\r\n");
    QList<int> progress;
    r.transfer.progress = [&progress](int p) { progress << p; };
    const PhoneBookTransfer::Result result = finish(r.transfer.Replace(r.path()));
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Done));
    QCOMPARE(result.entries, 4);
    const QByteArrayList entries{"Bridge|+870773100101|", "30|Master|+870773100102|", "|Chief|+870773100103|",
                                 "Agent Rotterdam|+31102223344|"};
    QCOMPARE(r.book().entries(), entries);
    QVERIFY(r.book().burned());
    const QByteArray wire = r.received();
    qsizetype at = wire.indexOf("rmallbook\r\n\r\n");
    for (const QByteArray &entry : entries) {
        // The separator is added even when the entry already ends in one, so the first goes out as
        // "wtbook Bridge|+870773100101||".
        const qsizetype next = wire.indexOf("wtbook " + entry + "|\r\n\r\n");
        // Each entry must lie behind the one before it. A missing entry gives -1 and fails too,
        // and the message names it.
        QVERIFY2(next > at, entry.constData());
        at = next;
    }
    QVERIFY(wire.indexOf("burnbk\r\n\r\n") > at);
    // Only the second entry supplies a number, 30. The other three add nothing, not even a repeat,
    // and 99 and 100 close the job.
    QCOMPARE(progress, (QList<int>{30, 99, 100}));
}

void TestPhoneBook::countReadsAndChangesNothing_data()
{
    QTest::addColumn<QByteArrayList>("book");
    QTest::newRow("built-in book") << orvel::modemsim::SimPhoneBook::DefaultBook();
    QTest::newRow("empty book") << QByteArrayList();
    QTest::newRow("one entry without progress") << QByteArrayList{"Bridge|+870773100101|"};
}

// Counting reads the book as the save does and sends nothing that changes it.
void TestPhoneBook::countReadsAndChangesNothing()
{
    QFETCH(QByteArrayList, book);
    orvel::modemsim::SimOptions o;
    o.phoneBook = book;
    Rig r(o);
    const PhoneBookTransfer::Result result = finish(r.transfer.Count());
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Done));
    QCOMPARE(result.entries, int(book.size()));
    QCOMPARE(r.book().entries(), book);
    QByteArrayList words;
    // Keeps just the command word of each line the book received, so the comparison below is about
    // which commands were sent and in what order.
    for (const QByteArray &line : r.book().received())
        words << orvel::modemsim::SplitCommandLine(line).first;
    // One more request goes out than there are entries, the last one finding the end. A single
    // entry gives "gfbook" and "gnbook"; an empty book is recognised from the answer to "gfbook"
    // alone.
    QCOMPARE(words, QByteArrayList{"gfbook"} + QByteArrayList(book.size(), "gnbook"));
}

// Cancelled once the unit took "rmallbook": the unit's book is empty, and the
// message says so, naming the file none of whose entries went.
void TestPhoneBook::cancelledEraseSaysTheBookIsEmpty()
{
    Rig r;
    writeFile(r.path(), "10|A|1\r\n20|B|2\r\n");
    JobControl control;
    // The cancel comes from inside the transfer's own status call, which pins it to the erase step
    // without a timer. It depends on the exact text: with other wording the load would run to its
    // end.
    r.transfer.status = [&control](const QString &text) {
        if (text == QLatin1String("Erasing..."))
            control.cancel();
    };
    const PhoneBookTransfer::Result result = finish(r.transfer.Replace(r.path(), &control));
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Cancelled));
    QVERIFY(result.leftInterface);
    QVERIFY2(result.message.startsWith(QLatin1String("The load was cancelled during the erase.\n")),
             qPrintable(result.message));
    QVERIFY2(result.message.contains(QStringLiteral("Its phone book is now empty: the entries it held were "
                                                    "erased, and none of %1 was written.")
                                         .arg(r.path())),
             qPrintable(result.message));
    QVERIFY(r.book().entries().isEmpty());
    QTest::qWait(300);
    QCOMPARE(afterQuit(r.received()), QByteArray());
    QVERIFY(!r.received().contains("wtbook"));
}

// The unit refuses to store the book: that is a failure, with what the unit
// holds, not "Loaded terminal from file".
void TestPhoneBook::refusedStoreIsAFailure()
{
    orvel::modemsim::SimOptions o;
    // The erase and the writes still succeed, so the entries are in the unit when storing them is
    // refused.
    o.bookRefuseBurn = true;
    Rig r(o);
    writeFile(r.path(), "10|A|1\r\n20|B|2\r\n30|C|3\r\n");
    const PhoneBookTransfer::Result result = finish(r.transfer.Replace(r.path()));
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Failed));
    QVERIFY2(result.message.startsWith(QLatin1String("Burning failed\n")), qPrintable(result.message));
    QVERIFY2(
        result.message.contains(QLatin1String("holds 3 of the 3 entries; its phone book was not stored")),
        qPrintable(result.message));
    QVERIFY2(result.message.contains(QStringLiteral("It holds every entry of %1.").arg(r.path())),
             qPrintable(result.message));
    // A failed result still carries the number of entries the unit took, so the caller can tell
    // what is there now.
    QCOMPARE(result.entries, 3);
    QCOMPARE(r.book().entries(), (QByteArrayList{"10|A|1", "20|B|2", "30|C|3"}));
    QVERIFY(!r.book().burned());
}

// Emptying the book on purpose: erased, then stored, each acknowledged.
void TestPhoneBook::clearEmptiesAndStores()
{
    Rig r;
    // Without entries to begin with, finding the book empty afterwards would prove nothing.
    QVERIFY(!r.book().entries().isEmpty());
    const PhoneBookTransfer::Result result = finish(r.transfer.Clear());
    QCOMPARE(int(result.outcome), int(PhoneBookTransfer::Outcome::Done));
    QVERIFY(r.book().entries().isEmpty());
    QVERIFY(r.book().burned());
    const QByteArray wire = r.received();
    QVERIFY(wire.indexOf("rmallbook\r\n\r\n") >= 0);
    // The line above has shown that the erase is present, so this also fails when the store
    // command is missing and its position is -1.
    QVERIFY(wire.indexOf("rmallbook") < wire.indexOf("burnbk\r\n\r\n"));
    QVERIFY(!wire.contains("wtbook"));
}

// Supplies a main with a core application and no GUI, which is enough for the event loop that
// timers and waiting coroutines need.
QTEST_GUILESS_MAIN(TestPhoneBook)
#include "tst_phonebook.moc"
