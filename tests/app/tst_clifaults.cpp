// The command-line modes that change the unit or replace a file, attacked
// with bad files, failing writes, a unit that falls silent and a link that
// drops. What the unit holds afterwards is read from the simulated unit, not
// from the program's own words.

#include "common/FileSizeLimit.h"
#include "common/RunProgram.h"
#include "common/SimFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvel;
using orvel::modemsim::SimOptions;
using orvel::modemsim::SimPhoneBook;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QByteArray asFile(const QByteArrayList &lines)
{
    QByteArray data;
    for (const QByteArray &line : lines)
        data += line + "\r\n";
    return data;
}

// n phone book entries with their progress running from 0 to 100.
QByteArrayList bookOf(int n)
{
    QByteArrayList entries;
    for (int i = 0; i < n; ++i)
        entries << QByteArray::number(i * 100 / std::max(n - 1, 1)) + "|Contact " + QByteArray::number(i) +
                       "|+8707731" + QByteArray::number(10000 + i) + "|";
    return entries;
}

// n distinct device lines the unit takes.
QByteArray configOf(int n)
{
    QByteArrayList lines;
    for (int id = 1; id <= n; ++id)
        lines << QByteArray::number(id) + " 0 0 2" + QByteArray::number(id) +
                     " 0 0 1 255 255 0 0 0 1 ffffff unset 0";
    return asFile(lines);
}

QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

SimOptions ownerUnit()
{
    SimOptions o;
    o.startOwner = true;
    return o;
}

} // namespace

class TestCliFaults : public QObject
{
    Q_OBJECT

private slots:
    void badInputFilesChangeNothing_data();
    void badInputFilesChangeNothing();
    void lostUnitDuringPhoneBookReplace_data();
    void lostUnitDuringPhoneBookReplace();
    void silentUnitDuringConfigLoad();
    void phoneBookClear();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void probeKeepsTheSettingsOnAFailedWrite();
    void unitTextReachesTheTerminalQuoted();
};

void TestCliFaults::badInputFilesChangeNothing_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("kind"); // "file" (with contents), "fifo", "folder", "device", "sparse"
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("reason"); // part of what standard error says

    const QString load = QStringLiteral("--config-load");
    const QString replace = QStringLiteral("--phonebook-replace");
    const QByteArray good = "17 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0\r\n";
    const auto row = [](const char *name, const QString &mode, const char *kind, const QByteArray &contents,
                        const char *reason) {
        QTest::newRow(name) << mode << QString::fromLatin1(kind) << contents << QString::fromLatin1(reason);
    };
    row("cfg: empty", load, "file", {}, "It holds no device.");
    row("cfg: blank lines only", load, "file", "\r\n\r\n\r\n", "It holds no device.");
    row("cfg: id 0", load, "file", good + "0 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n",
        "Line 2: the terminal id 0 ");
    row("cfg: id 300", load, "file", "300 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n",
        "Line 1: the terminal id 300 ");
    row("cfg: id -7", load, "file", "-7 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n",
        "Line 1: the terminal id -7 ");
    row("cfg: id twice", load, "file", good + good, "Line 2: the terminal id 17 (11h) is on line 1");
    row("cfg: service 99", load, "file", "17 0 99 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0\r\n",
        "the service code 99");
    row("cfg: interface 77", load, "file", "17 77 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0\r\n",
        "the interface code 77");
    row("cfg: FIFO", load, "fifo", {}, "FIFO");
    row("cfg: endless device", load, "device", {}, "device");
    row("cfg: folder", load, "folder", {}, "folder");
    row("cfg: 65 MiB", load, "sparse", {}, "larger than 64 MiB");
    row("book: empty", replace, "file", {}, "holds no phone book entry");
    row("book: notes", replace, "file", "Call the bridge at noon.\r\nAsk for the chief.\r\n",
        "holds no phone book entry");
    row("book: a .cfg file", replace, "file", good, "holds no phone book entry");
    QByteArray binary;
    for (int c = 0; c < 256; ++c)
        binary += c == '|' ? '\0' : char(c);
    row("book: binary without |", replace, "file", binary.repeated(4), "holds no phone book entry");
    row("book: a 10 MB line", replace, "file", "50|" + QByteArray(10 * 1000 * 1000, 'x') + "|\r\n",
        "line 1 is 10000004 bytes long, more than the terminal takes");
    row("book: FIFO", replace, "fifo", {}, "FIFO");
    row("book: endless device", replace, "device", {}, "device");
    row("book: folder", replace, "folder", {}, "folder");
}

// A file the unit would refuse, or one that would only wipe it, is refused
// with its name before the unit is contacted: the unit receives nothing and
// keeps its configuration and its phone book.
void TestCliFaults::badInputFilesChangeNothing()
{
    QFETCH(QString, mode);
    QFETCH(QString, kind);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);

    SimFixture f(ownerUnit());
    const QByteArrayList table = f.unit().config().tableLines();
    const QByteArrayList book = f.unit().config().phoneBook().entries();
    QString path = f.dir.filePath(QStringLiteral("input"));
    if (kind == QLatin1String("file")) {
        QVERIFY(writeFile(path, contents));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("input")));
    } else if (kind == QLatin1String("device")) {
        path = QStringLiteral("/dev/zero");
    } else {
        QFile sparse(path);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        QVERIFY(sparse.resize(qint64(65) * 1024 * 1024));
    }

    const RunResult r = runProgram({QStringLiteral("--folder"), f.dir.path(), mode, path}, "hovra\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(path), qPrintable(r.err));
    QVERIFY2(r.err.contains(reason), qPrintable(r.err));
    QVERIFY2(r.err.size() < 2000, "a refusal is short, whatever the file holds");
    QVERIFY(r.out.isEmpty());
    QTest::qWait(100);
    QVERIFY(f.unit().received().isEmpty());
    QCOMPARE(f.unit().config().tableLines(), table);
    QCOMPARE(f.unit().config().phoneBook().entries(), book);
}

void TestCliFaults::lostUnitDuringPhoneBookReplace_data()
{
    QTest::addColumn<bool>("drop");
    QTest::newRow("link drops after 4 entries") << true;
    QTest::newRow("unit falls silent after 4 entries") << false;
}

// The unit is lost after four of forty entries: the mode fails within the
// wait for one entry, never has the book stored, and says how many entries
// the unit holds.
void TestCliFaults::lostUnitDuringPhoneBookReplace()
{
    QFETCH(bool, drop);
    SimOptions o;
    (drop ? o.dropAfterWrites : o.silentAfterWrites) = 4;
    SimFixture f(o);
    const QString path = f.dir.filePath(QStringLiteral("book.txt"));
    QVERIFY(writeFile(path, asFile(bookOf(40))));

    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--phonebook-replace"), path});
    QVERIFY(r.exitCode != 0);
    QVERIFY2(!r.out.contains(QLatin1String("entries sent")), qPrintable(r.out));
    const QByteArray received = f.unit().received();
    QVERIFY(received.contains("rmallbook"));
    QVERIFY(!received.contains("burnbk"));
    QVERIFY(!f.unit().config().phoneBook().burned());
    // What the unit holds is what the message says.
    const qsizetype held = f.unit().config().phoneBook().entries().size();
    QCOMPARE(f.unit().config().phoneBook().entries(), bookOf(40).mid(0, held));
    const QRegularExpression told(
        QStringLiteral("holds (\\d+) of the 40 entries; its phone book was not stored"));
    const QRegularExpressionMatch m = told.match(r.err);
    QVERIFY2(m.hasMatch(), qPrintable(r.err));
    const int acknowledged = m.captured(1).toInt();
    // A dropped link may take the last answer with it; a silent unit took
    // the fifth entry without answering.
    QVERIFY2(drop ? acknowledged == 3 || acknowledged == 4 : acknowledged == 4, qPrintable(r.err));
    QVERIFY(held == acknowledged || held == acknowledged + 1);
}

// Silent after nine of twenty devices: the load stops at the tenth instead
// of waiting out every remaining line, says so, and leaves the unit as it is
// (no "badd", no restart).
void TestCliFaults::silentUnitDuringConfigLoad()
{
    SimOptions o = ownerUnit();
    o.silentAfterWrites = 9;
    SimFixture f(o);
    const QString path = f.dir.filePath(QStringLiteral("twenty.cfg"));
    QVERIFY(writeFile(path, configOf(20)));
    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--config-load"), path});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("stopped answering at line 10")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QLatin1String("9 of 20 devices")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QLatin1String("was not restarted")), qPrintable(r.err));
    // No line of the unit's screen stream or any other control byte reaches
    // the operator's terminal.
    QVERIFY2(!r.err.contains(QLatin1Char('\x1b')), qPrintable(r.err));
    const QByteArray received = f.unit().received();
    QCOMPARE(received.count("updd"), 10);
    QVERIFY(!received.contains("badd"));
    QVERIFY(!received.contains("at+whovrareset"));
}

void TestCliFaults::phoneBookClear()
{
    SimFixture f;
    RunResult r = runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--phonebook-clear")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QLatin1String("--yes")), qPrintable(r.err));
    QVERIFY(f.unit().received().isEmpty());
    QCOMPARE(f.unit().config().phoneBook().entries(), SimPhoneBook::DefaultBook());

    r = runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--phonebook-clear"),
                    QStringLiteral("--yes")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("phone book was cleared")), qPrintable(r.out));
    QTRY_VERIFY(f.unit().config().phoneBook().burned());
    QVERIFY(f.unit().config().phoneBook().entries().isEmpty());
}

void TestCliFaults::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("fullDisk"); // a full tmpfs; otherwise a file size limit
    for (const char *mode : {"--config-save", "--phonebook-save"}) {
        QTest::addRow("%s, file size limit", mode) << QString::fromLatin1(mode) << false;
        QTest::addRow("%s, full filesystem", mode) << QString::fromLatin1(mode) << true;
    }
}

// The save fails part way: the old file stays whole, nothing is left beside
// it, and the mode fails naming the file instead of reporting a count.
void TestCliFaults::failedWriteKeepsTheOldFile()
{
    QFETCH(QString, mode);
    QFETCH(bool, fullDisk);
    SimOptions o;
    o.phoneBook = bookOf(60);
    SimFixture f(o);

    QString folder = f.dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("out")));
    struct Unmount
    {
        QByteArray at;
        ~Unmount()
        {
            if (!at.isEmpty())
                ::umount2(at.constData(), MNT_DETACH);
        }
    } unmount;
    if (fullDisk) {
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root; the file size limit rows cover the failing write");
        const QByteArray at = QFile::encodeName(folder);
        if (::mount("orvel-full", at.constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
            QSKIP(qPrintable(QStringLiteral("tmpfs cannot be mounted here: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
        unmount.at = at;
    }
    const QString path = folder + QStringLiteral("/kept.txt");
    const QByteArray old = "the operator's earlier backup\r\n";
    QVERIFY(writeFile(path, old));
    if (fullDisk) {
        QFile filler(folder + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(1024, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    const QStringList before = namesIn(folder);

    RunResult r;
    {
        std::optional<FileSizeLimit> limit;
        if (!fullDisk) {
            // Below either file (seventeen devices, sixty entries), above the
            // settings file the program may write.
            limit.emplace(600);
            QVERIFY(limit->set());
        }
        r = runProgram({QStringLiteral("--folder"), f.dir.path(), mode, path});
    }
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(path), qPrintable(r.err));
    QVERIFY2(!r.out.contains(QLatin1String("written")) && !r.out.contains(QLatin1String("saved")),
             qPrintable(r.out));
    QCOMPARE(readFile(path), old);
    QCOMPARE(namesIn(folder), before);
    // The unit was left as the mode leaves it after a save.
    QVERIFY(f.unit().received().contains("quit\r\n"));
}

// --probe stores what it learns in the settings file; when that write fails
// part way, the file keeps every key it had (once it was left as a
// fragment, and the next write made a new file of one key).
void TestCliFaults::probeKeepsTheSettingsOnAFailedWrite()
{
    SimFixture f;
    QVERIFY(
        f.settings.WriteSetting(QStringLiteral("port"), QStringLiteral("username"), QStringLiteral("root")));
    QVERIFY(f.settings.WriteSetting(QStringLiteral("port"), QStringLiteral("lanaddress"),
                                    QStringLiteral("192.0.2.10")));
    const QString ini = f.settings.filePath();
    const QByteArray before = readFile(ini);
    QVERIFY(before.contains("device=") && before.contains("username=root"));
    RunResult r;
    {
        const FileSizeLimit limit(rlim_t(before.size()));
        QVERIFY(limit.set());
        r = runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--probe")});
    }
    const QByteArray after = readFile(ini);
    for (const QByteArray key : {"device=", "username=root", "lanaddress=192.0.2.10"})
        QVERIFY2(after.contains(key), after.constData());
    QVERIFY2(after == before || after.size() > before.size(), after.constData());
    // The probe itself still ran on the link the settings name.
    QVERIFY2(r.out.contains(QLatin1String("session: started")), qPrintable(r.out + r.err));
}

// The configuration interface does not answer; what the unit sent instead
// is quoted in the failure, short and with its control bytes escaped, so the
// operator's terminal shows it and is not driven by it.
void TestCliFaults::unitTextReachesTheTerminalQuoted()
{
    SimOptions o;
    o.configSilent = true;
    SimFixture f(o);
    const QString path = f.dir.filePath(QStringLiteral("unit.cfg"));
    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--config-save"), path});
    QCOMPARE(r.exitCode, 1);
    // The unit's echo of the command, its line end escaped.
    QVERIFY2(r.err.contains(QLatin1String("AT+WHOVRACONFIG\\x0d")), qPrintable(r.err));
    for (const QChar c : r.err)
        QVERIFY2(c == QLatin1Char('\n') || (c >= QLatin1Char(' ') && c.unicode() < 0x7f), qPrintable(r.err));
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestCliFaults)
#include "tst_clifaults.moc"
