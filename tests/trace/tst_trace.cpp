// Trace capture without windows: the shown text's limit, the log files and
// the channel table.

#include "trace/TraceChannels.h"
#include "trace/TraceLog.h"
#include "trace/TraceText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace orvel;

namespace {

// A file that cannot be opened reads as a marker, so that a test expecting an empty log fails when
// the log is not there at all.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestTrace : public QObject
{
    Q_OBJECT

private slots:
    void shownTextLimit_data();
    void shownTextLimit();
    void loggingTwiceKeepsPrevious();
    void bufferedWritesAreNotLost();
    void unopenableLogIsPassedOver();
    void channels_data();
    void channels();
};

void TestTrace::shownTextLimit_data()
{
    QTest::addColumn<QList<int>>("records"); // lengths of the records appended
    QTest::addColumn<int>("shown");

    QTest::newRow("1200 at once: the last 200") << QList<int>{1200} << 200;
    QTest::newRow("exactly 1000 stays") << QList<int>{600, 400} << 1000;
    // 600 + 401 = 1001 is the first length over the limit of 1000 and cuts the text to its last
    // 200; 1000 itself is left alone.
    QTest::newRow("one over trims") << QList<int>{600, 401} << 200;
    // Only the first record causes a cut: 1001 becomes 200, and the next two just add to it, 200 +
    // 50 + 50 = 300.
    QTest::newRow("small records after a trim") << QList<int>{1001, 50, 50} << 300;
    // The 101st record brings the text to 1010, which is cut to 200; the 19 records after it add
    // 190, giving 390.
    QTest::newRow("many small records") << QList<int>(120, 10) << 390;
}

void TestTrace::shownTextLimit()
{
    QFETCH(QList<int>, records);
    QFETCH(int, shown);

    TraceText text;
    QString all;
    // Counts on across the records, so the letters run through their joins and a cut at the wrong
    // place shows against the end of all.
    int n = 0;
    for (int length : records) {
        QString record;
        for (int i = 0; i < length; ++i)
            record += QChar(u'a' + (n++ % 26));
        all += record;
        text.append(record);
    }
    QCOMPARE(text.text().size(), shown);
    QCOMPARE(text.text(), all.right(shown));
}

void TestTrace::loggingTwiceKeepsPrevious()
{
    QTemporaryDir dir;
    const QString log = TraceChannels::GeneralLogPath(dir.path());
    const QString prev = TraceChannels::PrevLogPath(dir.path());
    QCOMPARE(QFileInfo(log).fileName(), QStringLiteral("trace.log"));
    QCOMPARE(QFileInfo(prev).fileName(), QStringLiteral("prev.log"));

    TraceLog first(log, prev);
    // The result is the state switched to: true now, false for the second call below.
    QVERIFY(first.toggle());
    QVERIFY(!QFile::exists(prev)); // nothing to keep yet
    first.write("first run\r\n");
    QVERIFY(!first.toggle());

    // A new object on the same two paths: what it has to keep is the file left on disk, not
    // anything that first remembers.
    TraceLog second(log, prev);
    second.start();
    QCOMPARE(readAll(prev), QByteArray("first run\r\n"));
    QCOMPARE(readAll(log), QByteArray()); // started afresh
    second.write("second run\r\n");
    second.stop();
    // Must be dropped: the next start turns the log into prev.log, replacing the first run there,
    // and this line would show up in it.
    second.write("not logging\r\n");
    second.start();
    QCOMPARE(readAll(prev), QByteArray("second run\r\n"));
}

void TestTrace::bufferedWritesAreNotLost()
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("trace.log"));
    QByteArray expected;
    {
        TraceLog l(log, dir.filePath(QStringLiteral("prev.log")));
        l.start();
        for (int i = 0; i < 20000; ++i) {
            const QByteArray line = "record " + QByteArray::number(i) + "\r\n";
            l.write(line);
            expected += line;
        }
        l.flush();
        QCOMPARE(readAll(log), expected);
        // No flush follows this record, so it is left to the destructor to bring it to the file.
        l.write("tail\r\n");
        expected += "tail\r\n";
        // Destroyed while logging: the file is closed with everything in it.
    }
    QCOMPARE(readAll(log), expected);
}

void TestTrace::unopenableLogIsPassedOver()
{
    QTemporaryDir dir;
    TraceLog l(dir.filePath(QStringLiteral("no/such/folder/trace.log")),
               dir.filePath(QStringLiteral("prev.log")));
    l.start();
    // Logging counts as switched on although no file could be opened, so the write, flush and stop
    // below have to cope without one.
    QVERIFY(l.isLogging());
    l.write("goes nowhere");
    l.flush();
    l.stop();
    QVERIFY(!l.isLogging());
}

void TestTrace::channels_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<bool>("routed");
    QTest::addColumn<QString>("logName");

    QTest::newRow("0 dropped") << 0 << false << QString();
    QTest::newRow("1") << 1 << true << QStringLiteral("trace 1.log");
    QTest::newRow("3") << 3 << true << QStringLiteral("trace 3.log");
    QTest::newRow("10") << 10 << true << QStringLiteral("trace 10.log");
    QTest::newRow("11 dropped") << 11 << false << QString();
    QTest::newRow("negative dropped") << -2 << false << QString();
}

void TestTrace::channels()
{
    QFETCH(int, channel);
    QFETCH(bool, routed);
    QFETCH(QString, logName);

    QCOMPARE(TraceChannels::Routed(channel), routed);
    // The rows of dropped channels carry no log name, so there is no path to compare for them.
    if (routed)
        QCOMPARE(TraceChannels::ChannelLogPath(QStringLiteral("/x"), channel),
                 QStringLiteral("/x/") + logName);
}

QTEST_GUILESS_MAIN(TestTrace)
#include "tst_trace.moc"
