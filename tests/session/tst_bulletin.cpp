// The bulletin log: when it is due, its file name, and the keys it sends and
// the lines it prints, against a scripted display.

#include "common/CommaLocale.h"
#include "hml/KeySender.h"
#include "hml/ScreenChanges.h"
#include "hml/ScreenModel.h"
#include "hml/VtScreen.h"
#include "print/PrintSink.h"
#include "session/BulletinLog.h"
#include "settings/Settings.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace orvel;

namespace {

// Keeps the printed lines in the order they arrive. The other print calls do nothing, so a test
// sees just the text handed to PrintLine.
struct RecordingSink : PrintSink
{
    void NewPrintJob() override {}
    void PrintLine(const QString &text) override { lines << text; }
    void PrintJobComplete() override {}
    void SaveLogToFile(const QString &) override {}
    QStringList lines;
};

// Members are built in the order they are declared, not in the order of the initialiser list. The
// directory must exist before the settings take its path, changes and model before the screen, and
// the keys before the log, so a moved member could hand over an object that is not built yet.
struct Rig
{
    Rig() : settings(dir.path()), keys(hooks(), screen, model), log(settings, keys, display()) {}

    KeySender::Hooks hooks()
    {
        KeySender::Hooks h;
        h.send = [this](const QByteArray &b) { sent += b; };
        return h;
    }
    BulletinScreen display()
    {
        BulletinScreen s;
        // Each line's text carries its own number, so a printed line shows which display line it
        // was read from. The text does not depend on the keys sent, so every page reads the same.
        s.displayLine = [](int n) { return QStringLiteral("line %1 text").arg(n); };
        s.positionText = [] { return QStringLiteral("56N 10E"); };
        s.popUp = [this](const QString &text) { popUps << text; };
        return s;
    }

    QTemporaryDir dir;
    Settings settings;
    ScreenChanges changes;
    ScreenModel model;
    VtScreen screen{changes, model};
    QByteArray sent;
    QStringList popUps;
    KeySender keys;
    BulletinLog log;
};

// Half past the minute on purpose: passed minute boundaries and full elapsed minutes then give
// different counts.
const QDateTime Noon(QDate(2026, 7, 15), QTime(12, 0, 30));

} // namespace

class TestBulletin : public QObject
{
    Q_OBJECT

private slots:
    void logDue_data();
    void logDue();
    void fileName();
    void keysAndLines();

private:
    CommaLocale m_locale;
};

void TestBulletin::logDue_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("interval");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("due");
    // True when LogDue replaces the stored time with now; otherwise the stored text must stay as
    // it was.
    QTest::addColumn<bool>("recorded");

    const QString iso = QStringLiteral("2026-07-15T12:00:30");
    // With nothing stored there is no interval to measure, so the check stores a starting point
    // and prints nothing yet.
    QTest::newRow("first check only records") << QString() << "5" << Noon << false << true;
    // 12:00:30 to 12:04:30 passes 12:01, 12:02, 12:03 and 12:04: four boundaries, one short of the
    // interval of five.
    QTest::newRow("interval not reached") << iso << "5" << Noon.addSecs(4 * 60) << false << false;
    QTest::newRow("reached") << iso << "5" << Noon.addSecs(5 * 60) << true << true;
    // Minute boundaries count, not minutes: 12:00:30 to 12:05:00 passes five.
    QTest::newRow("boundaries passed")
        << iso << "5" << QDateTime(QDate(2026, 7, 15), QTime(12, 5, 0)) << true << true;
    // The stored 12:00:30 lies ten minutes after now, 11:50:30. That is further than the interval
    // of five, so the log is due and the time is replaced; three minutes ahead, as in the next
    // row, is left alone.
    QTest::newRow("in the future beyond the interval")
        << iso << "5" << Noon.addSecs(-10 * 60) << true << true;
    QTest::newRow("in the future within it") << iso << "5" << Noon.addSecs(-3 * 60) << false << false;
    QTest::newRow("unreadable") << QStringLiteral("soon") << "5" << Noon << true << true;
    // The short form may drop the seconds. Distances of 60 and 10 minutes are far enough from the
    // interval of 30 that this cannot change the outcome.
    QTest::newRow("the locale's own form")
        << QLocale::system().toString(Noon.addSecs(-60 * 60), QLocale::ShortFormat) << "30" << Noon << true
        << true;
    QTest::newRow("the locale's own form, not due")
        << QLocale::system().toString(Noon.addSecs(-10 * 60), QLocale::ShortFormat) << "30" << Noon << false
        << false;
}

void TestBulletin::logDue()
{
    QFETCH(QString, stored);
    QFETCH(QString, interval);
    QFETCH(QDateTime, now);
    QFETCH(bool, due);
    QFETCH(bool, recorded);
    Rig rig;
    rig.settings.setLoggingLastTime(stored);
    rig.settings.WriteSetting(QStringLiteral("logging"), QStringLiteral("interval"), interval);
    // LogDue has to run before the stored time is compared, because the check itself writes it.
    QCOMPARE(rig.log.LogDue(now), due);
    QCOMPARE(rig.settings.loggingLastTime(), recorded ? now.toString(Qt::ISODate) : stored);
    // What is written reads back as the same time.
    if (recorded)
        QCOMPARE(BulletinLog::ReadTime(rig.settings.loggingLastTime()), now);
}

void TestBulletin::fileName()
{
    // Month, day, hour and minute make up the name; the 59 seconds are cut off, not rounded up to
    // 12:31, and the year is left out.
    QCOMPARE(BulletinLog::FileName(QDateTime(QDate(2026, 7, 15), QTime(12, 30, 59))),
             QStringLiteral("Blog07151230.txt"));
    QCOMPARE(BulletinLog::FileName(QDateTime(QDate(2027, 1, 2), QTime(3, 4))),
             QStringLiteral("Blog01020304.txt"));
}

void TestBulletin::keysAndLines()
{
    Rig rig;
    RecordingSink sink;
    QCoro::waitFor(rig.log.GenerateTestLogs(sink));
    QCOMPARE(rig.popUps, QStringList{QStringLiteral("Generating Test Logs - please wait")});

    const QByteArray esc("\x1b"), sk1("\x15"), sk2("\x09"), down("\x1b[B");
    // Seven escapes in a row, expected around each group of keys below.
    const QByteArray backOut = esc.repeated(7);
    QByteArray keys = backOut + "974" + sk2 + backOut;
    keys += "982" + down.repeated(6) + backOut;
    keys += sk2 + sk2 + sk1 + backOut + backOut;
    keys += "941" + sk1 + esc;
    for (const char *digit : {"2", "3", "8", "9"})
        keys += QByteArray(digit) + sk1 + esc;
    keys += "71" + esc + "2" + esc + "3" + esc + backOut;
    // The whole byte stream is compared at once, so a missing, extra or misplaced key anywhere
    // fails the test.
    QCOMPARE(rig.sent, keys);

    QStringList lines{QStringLiteral("Readings from the Idle Screen"),
                      QStringLiteral("Signal strength = line 7 text")};
    for (int n = 2; n <= 6; ++n)
        lines << QStringLiteral("line %1 text").arg(n);
    lines << QStringLiteral("Position shown as 56N 10E");
    // Four status pages: the first with lines 3..7, a blank line, then three
    // with lines 3..6; line 2 from its fourth character.
    lines << QStringLiteral("e 2 text");
    for (int n = 3; n <= 7; ++n)
        lines << QStringLiteral("line %1 text").arg(n);
    lines << QString(10, QLatin1Char(' '));
    for (int page = 2; page <= 4; ++page) {
        lines << QStringLiteral("e 2 text");
        for (int n = 3; n <= 6; ++n)
            lines << QStringLiteral("line %1 text").arg(n);
    }
    // Three screens of seven lines, 0 to 6, add 21 lines without any heading between them.
    for (int screen = 0; screen < 3; ++screen) {
        for (int n = 0; n <= 6; ++n)
            lines << QStringLiteral("line %1 text").arg(n);
    }
    // The line ending is part of the text the sink receives, for the headings and the line of
    // blanks too.
    for (QString &line : lines)
        line += QStringLiteral("\r\n");
    QCOMPARE(sink.lines, lines);
}

QTEST_GUILESS_MAIN(TestBulletin)
#include "tst_bulletin.moc"
