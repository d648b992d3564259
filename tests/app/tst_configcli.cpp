// The configuration's command-line modes against the simulated unit: the
// program runs as its own process while this test's event loop serves the
// unit over the pseudo-terminal.

#include "common/RunProgram.h"
#include "common/SimFixture.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace orvel;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray asFile(const QByteArrayList &lines)
{
    QByteArray data;
    for (const QByteArray &line : lines)
        data += line + "\r\n";
    return data;
}

} // namespace

class TestConfigCli : public QObject
{
    Q_OBJECT

private slots:
    void saveLoadSaveRoundTrip();
    void showPrintsTheSummary();
    void wrongPasswordChangesNothing();
    void badFileIsRefusedBeforeContact();
    void factoryDefaultNeedsYes();
    void phoneBookRoundTrip();
};

void TestConfigCli::saveLoadSaveRoundTrip()
{
    SimFixture f;
    const QString folder = f.dir.path();
    const QString first = f.dir.filePath(QStringLiteral("first.cfg"));
    RunResult r = runProgram({QStringLiteral("--folder"), folder, QStringLiteral("--config-save"), first});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    const QByteArrayList table = f.unit().config().tableLines();
    QCOMPARE(readFile(first), asFile(table));
    QVERIFY2(r.out.contains(QStringLiteral("%1 devices written").arg(table.size())), qPrintable(r.out));
    // Left as the Device Manager leaves it: back at user level, interface quit.
    QVERIFY(f.unit().received().contains("usermode\r\nquit\r\n"));

    // Edited: one device less, one renamed.
    QByteArrayList edited = table;
    edited.removeAt(1);
    edited[0].replace("unset", "RENAMED");
    const QString second = f.dir.filePath(QStringLiteral("edited.cfg"));
    QFile out(second);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(asFile(edited));
    out.close();
    r = runProgram({QStringLiteral("--folder"), folder, QStringLiteral("--config-load"), second}, "hovra\n");
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(f.unit().config().tableLines(), edited);
    QVERIFY(r.err.contains(QLatin1String("Restarting in 1 second")));
    QVERIFY(f.unit().received().endsWith("at+whovrareset\r\n") ||
            f.unit().received().contains("at+whovrareset\r\n"));
    QVERIFY(!r.out.contains(QLatin1String("hovra")) && !r.err.contains(QLatin1String("hovra")));

    // Back after its restart, the unit lists exactly the edited file.
    QTest::qWait(int(f.unit().options().restartSeconds * 1000) + 500);
    const QString third = f.dir.filePath(QStringLiteral("again.cfg"));
    r = runProgram({QStringLiteral("--folder"), folder, QStringLiteral("--config-save"), third});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(readFile(third), readFile(second));
}

void TestConfigCli::showPrintsTheSummary()
{
    SimFixture f;
    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--config-show")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.startsWith(QLatin1String("Modem configuration\n")), qPrintable(r.out));
    QVERIFY(r.out.endsWith(QLatin1String("--- complete\n")));
    QVERIFY(r.out.contains(QLatin1String("    Distress Box attached\n")));
    QVERIFY(!r.out.contains(QLatin1Char('\r')));
}

void TestConfigCli::wrongPasswordChangesNothing()
{
    SimFixture f;
    const QByteArrayList before = f.unit().config().tableLines();
    const QString file = f.dir.filePath(QStringLiteral("one.cfg"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n");
    out.close();
    const RunResult r = runProgram(
        {QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--config-load"), file}, "nope\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("Invalid Password, try again!")), qPrintable(r.err));
    QCOMPARE(f.unit().config().tableLines(), before);
    QVERIFY(!f.unit().received().contains("ladd"));
    QVERIFY(!r.err.contains(QLatin1String("nope")));
}

void TestConfigCli::badFileIsRefusedBeforeContact()
{
    SimFixture f;
    const QString file = f.dir.filePath(QStringLiteral("bad.cfg"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n\r\n17 0 6 40 0 0 1 255\r\n");
    out.close();
    const RunResult r = runProgram(
        {QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--config-load"), file}, "hovra\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("Line 3: it has 8 fields instead of 16")), qPrintable(r.err));
    QVERIFY(f.unit().received().isEmpty());
}

void TestConfigCli::factoryDefaultNeedsYes()
{
    SimFixture f;
    const RunResult r =
        runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--config-factory-default")});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(QLatin1String("--yes")), qPrintable(r.err));
    QVERIFY(f.unit().received().isEmpty());
}

// Saved, then written back: the unit holds exactly the book it had, and the
// file of a second save is the same. (Over the LAN each connection meets a
// fresh simulated unit, so the LAN round trip is checked within one link in
// test_phonebook.)
void TestConfigCli::phoneBookRoundTrip()
{
    SimFixture f;
    const QString folder = f.dir.path();
    RunResult r = runProgram({QStringLiteral("--folder"), folder, QStringLiteral("--phonebook-save")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("8 entries saved to")), qPrintable(r.out));
    const QString path = f.dir.filePath(QStringLiteral("PhoneBook.txt"));
    const QByteArray saved = readFile(path);
    QCOMPARE(saved, asFile(orvel::modemsim::SimPhoneBook::DefaultBook()));

    r = runProgram({QStringLiteral("--folder"), folder, QStringLiteral("--phonebook-replace"), path});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("8 entries sent from")), qPrintable(r.out));
    orvel::modemsim::SimUnit &unit = f.unit();
    QTRY_VERIFY(unit.config().phoneBook().burned());
    QCOMPARE(unit.config().phoneBook().entries(), orvel::modemsim::SimPhoneBook::DefaultBook());
    QVERIFY(unit.received().contains("rmallbook"));

    const QString again = f.dir.filePath(QStringLiteral("again.txt"));
    r = runProgram({QStringLiteral("--folder"), folder, QStringLiteral("--phonebook-save"), again});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(readFile(again), saved);
}

QTEST_GUILESS_MAIN(TestConfigCli)
#include "tst_configcli.moc"
