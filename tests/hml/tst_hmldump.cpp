/*
 * Runs the hmldump program as a child process and judges it by its exit code, its standard error
 * and the JSON objects it prints, one per line. runDump collects all three into a Run, named picks
 * the events of one kind out of it, and the test functions compare them with what an input must
 * give. The memory test drives its own QProcess, since it has to limit the child before it starts
 * and feed it piece by piece.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <sys/resource.h>

// The capture decoder as operators run it.
class TestHmlDump : public QObject
{
    Q_OBJECT

private slots:
    void printsEventsOfCapture();
    void finalStateSameForEveryChunking();
    void readsStandardInputAsLatin1();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void longInputInBoundedMemory();
};

namespace {

struct Run
{
    // Stays -1 when the child does not finish within the time limit, so it matches none of the
    // codes 0, 1 and 2 the tests expect.
    int exitCode = -1;
    QList<QJsonObject> events;
    QByteArray err;
};

Run runDump(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess process;
    process.start(QStringLiteral(ORVEL_BIN_DIR "/hmldump"), arguments);
    process.write(input);
    // The channel closes once the queued input has gone out. Without that end of input, a dump
    // reading standard input would wait until the 30 seconds are over.
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(30000))
        return run;
    run.exitCode = process.exitCode();
    run.err = process.readAllStandardError();
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        // QVERIFY needs a function returning void, so a line that is no object ends the whole test
        // program here.
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            qFatal("not a JSON object: %s", line.constData());
        run.events << doc.object();
    }
    return run;
}

const QString Session = QStringLiteral(ORVEL_TEST_DATA "/session.hml");

QList<QJsonObject> named(const QList<QJsonObject> &events, const char *name)
{
    QList<QJsonObject> out;
    for (const QJsonObject &e : events) {
        if (e.value(QLatin1String("event")).toString() == QLatin1String(name))
            out << e;
    }
    return out;
}

} // namespace

void TestHmlDump::printsEventsOfCapture()
{
    const Run run = runDump({Session});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.events.first().value(QLatin1String("event")).toString(), QStringLiteral("Trace"));
    const QList<QJsonObject> dsp = named(run.events, "DspInfo");
    QCOMPARE(dsp.size(), 1);
    QCOMPARE(dsp.first().value(QLatin1String("words")).toArray(), (QJsonArray{4, 1, -2, 456, 0}));
    const QList<QJsonObject> text = named(run.events, "Text");
    QCOMPARE(text.size(), 1);
    const QJsonArray rows = text.first().value(QLatin1String("rows")).toArray();
    QCOMPARE(rows.size(), 7);
    QCOMPARE(rows.at(0).toString().left(15), QStringLiteral("Ch  Level  Lock"));
    // value(0) gives an empty object when there is no Choice event, and the checks below then fail
    // on 0 instead of reading past the list.
    const QJsonObject choice = named(run.events, "Choice").value(0);
    QCOMPARE(choice.value(QLatin1String("selected")).toInt(), 2);
    QCOMPARE(choice.value(QLatin1String("items")).toArray().size(), 3);

    // Fed one byte at a time, every piece is printed after its call.
    const Run bytewise = runDump({QStringLiteral("--chunk"), QStringLiteral("1"), Session});
    QCOMPARE(named(bytewise.events, "Trace"), named(run.events, "Trace"));
    QCOMPARE(named(bytewise.events, "Menu").size(), 2);
    QVERIFY(named(bytewise.events, "Signal").size() > 1);
}

void TestHmlDump::finalStateSameForEveryChunking()
{
    const Run whole = runDump({QStringLiteral("--final"), Session});
    QCOMPARE(whole.exitCode, 0);
    const QJsonObject final = whole.events.last();
    QCOMPARE(final.value(QLatin1String("event")).toString(), QStringLiteral("Final"));
    QCOMPARE(final.value(QLatin1String("rows")).toArray().size(), 10);
    QCOMPARE(final.value(QLatin1String("cursor")).toArray(), (QJsonArray{2, 2}));
    // A chunk of 1 cuts every tag and escape sequence apart, 5 and 64 cut at other places. The
    // whole Final object is compared, so fields not named here must agree as well.
    for (const char *chunk : {"1", "5", "64"}) {
        const Run run =
            runDump({QStringLiteral("--final"), QStringLiteral("--chunk"), QLatin1String(chunk), Session});
        QCOMPARE(run.events.last(), final);
    }
}

void TestHmlDump::readsStandardInputAsLatin1()
{
    // The lone byte E9 is not valid UTF-8, so it survives as é only if read as Latin-1. The quote,
    // the backslash and code 1 must be escaped for the line to parse as JSON.
    const Run run = runDump({QStringLiteral("-")}, "<hml><Sig>\xe9\"\\\x01</hml>");
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.events.size(), 1);
    QCOMPARE(run.events.first().value(QLatin1String("text")).toString(), QString::fromLatin1("\xe9\"\\\x01"));
}

void TestHmlDump::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Exit code 2 stands for arguments that are refused, 1 for a file that cannot be opened.
    QTest::addColumn<int>("exitCode");
    QTest::newRow("chunk zero") << QStringList{QStringLiteral("--chunk"), QStringLiteral("0")} << 2;
    QTest::newRow("chunk beyond one buffer")
        << QStringList{QStringLiteral("--chunk"), QStringLiteral("999999999999")} << 2;
    QTest::newRow("chunk not a number") << QStringList{QStringLiteral("--chunk"), QStringLiteral("x")} << 2;
    QTest::newRow("two files") << QStringList{Session, Session} << 2;
    QTest::newRow("missing file") << QStringList{QStringLiteral(ORVEL_TEST_DATA "/no-such-capture")} << 1;
}

void TestHmlDump::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run run = runDump(arguments);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY(run.events.isEmpty());
    QVERIFY(run.err.startsWith("hmldump: "));
}

QTEST_GUILESS_MAIN(TestHmlDump)
// An input far larger than the memory the dump may use is decoded as it is
// read: the dump neither runs out of memory nor stops early.
void TestHmlDump::longInputInBoundedMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    // The limit is on the data segment, and AddressSanitizer reserves its
    // shadow memory (terabytes of address space) as data when the program
    // starts; under it the dump cannot even start. The normal build runs
    // this test.
    QSKIP("AddressSanitizer's shadow memory does not fit under the data limit this test sets");
#endif
    // 256 MiB of text against 96 MiB of data: a dump that kept its input would hit the limit
    // before half of it was read.
    constexpr qint64 Limit = 96ll << 20;
    constexpr int Megabytes = 256;
    QProcess process;
    // Runs in the child between fork and exec, so the limit holds for the dump and not for the
    // test program.
    process.setChildProcessModifier([] {
        const rlimit limit{rlim_t(Limit), rlim_t(Limit)};
        setrlimit(RLIMIT_DATA, &limit);
    });
    process.start(QStringLiteral(ORVEL_BIN_DIR "/hmldump"), {QStringLiteral("--final")});
    QVERIFY(process.waitForStarted());
    // Plain text with a packet in every megabyte; the last one carries what
    // the final state must show.
    QByteArray megabyte(1 << 20, 'x');
    // Passes before the last send 0 to 9, so 42 in the final state can come from the last packet
    // alone.
    for (int i = 0; i < Megabytes && process.state() == QProcess::Running; ++i) {
        const QByteArray signal = QByteArray::number(i == Megabytes - 1 ? 42 : i % 10);
        process.write("<hml><Sig>" + signal + "</hml>\r\n" + megabyte);
        // QProcess buffers writes in the test's own memory, so each megabyte is drained before the
        // next is added. Checking the state ends the loop if the dump dies.
        while (process.bytesToWrite() > 0 && process.state() == QProcess::Running)
            process.waitForBytesWritten(30000);
    }
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    const QJsonObject final = QJsonDocument::fromJson(lines.last()).object();
    QCOMPARE(final.value(QStringLiteral("event")).toString(), QStringLiteral("Final"));
    QCOMPARE(final.value(QStringLiteral("signal")).toString(), QStringLiteral("42"));
}

#include "tst_hmldump.moc"
