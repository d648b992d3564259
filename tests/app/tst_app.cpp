#include "common/RunProgram.h"
#include "common/SimFixture.h"
#include "settings/AppFolder.h"
#include "ui/CenterOver.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvel;

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void probeStartsSession();
    void probeReportsNoContact();
    void probeOverLan();
    void demoProbeRunsTheSimulator();
    void helpAndVersion();
    void folderFallsBackWhenNotWritable();
    void centerOver();
};

void TestApp::probeStartsSession()
{
    orvel::modemsim::SimOptions o;
    o.partNumber = orvel::modemsim::PartNumberForModel(QStringLiteral("tulva"));
    o.upload = orvel::modemsim::UploadAnswer::PwDisallowed;
    SimFixture f(o);
    const RunResult r = runProgram({QStringLiteral("--probe"), QStringLiteral("--folder"), f.dir.path()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QLatin1String("detection: ok\n")), qPrintable(r.out));
    QVERIFY(r.out.contains(QLatin1String("model: 3\n")));
    QVERIFY(r.out.contains(QLatin1String("title: \"Hovra Tulva \"\n")));
    QVERIFY(r.out.contains(QLatin1String("upgrade menu: visible, disabled\n")));
    QVERIFY(r.out.contains(QLatin1String("session: started\n")));
    // The probe leaves the unit's screen cancelled.
    QTRY_COMPARE(f.unit().mode(), orvel::modemsim::SimUnit::Mode::Command);
    // A first start writes the default port keys.
    QCOMPARE(f.settings.portCom().trimmed(), QStringLiteral("1"));
    QCOMPARE(f.settings.portSettings(), QStringLiteral("115200,n,8,1"));
}

void TestApp::probeReportsNoContact()
{
    orvel::modemsim::SimOptions o;
    o.silent = true;
    SimFixture f(o);
    f.settings.setPortCom(QStringLiteral("1"));
    f.settings.setPortSettings(QStringLiteral("0,n,8,1"));
    const RunResult r = runProgram({QStringLiteral("--probe"), QStringLiteral("--folder"), f.dir.path()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(QStringLiteral("settings: ") + f.settings.filePath() + QLatin1Char('\n')),
             qPrintable(r.out));
    QVERIFY(r.out.contains(QLatin1String("detection: none\n")));
    QVERIFY(r.out.contains(QLatin1String("session: not started\n")));
    // Why, on standard error: the pop-up the window would show, and the
    // setting that could not be used.
    QVERIFY2(r.err.contains(QLatin1String("No response. Check connection to modem\n")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QLatin1String("[port] settings \"0,n,8,1\"")), qPrintable(r.err));
}

void TestApp::probeOverLan()
{
    SimFixture f({}, true);
    const RunResult r = runProgram({QStringLiteral("--probe"), QStringLiteral("--folder"), f.dir.path()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QLatin1String("link: LAN 127.0.0.1:")), qPrintable(r.out));
    QVERIFY(r.out.contains(QLatin1String("session: started\n")));
    QCOMPARE(f.sim.tcp()->connectionCount(), 1);
}

void TestApp::demoProbeRunsTheSimulator()
{
    QTemporaryDir dir;
    const RunResult r = runProgram(
        {QStringLiteral("--demo"), QStringLiteral("--probe"), QStringLiteral("--folder"), dir.path()});
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.contains(QLatin1String("session: started\n")), qPrintable(r.out + r.err));
    Settings s(dir.path());
    QCOMPARE(s.portDevice(), dir.filePath(QStringLiteral("modem-pty")));
    QTRY_VERIFY(!QFile::exists(dir.filePath(QStringLiteral("modem-pty")))); // the simulator cleaned up
}

void TestApp::helpAndVersion()
{
    const RunResult help = runProgram({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains(QLatin1String("--probe")));
    QVERIFY(help.out.contains(QLatin1String("--folder")));
    const RunResult version = runProgram({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QVERIFY(version.out.contains(QLatin1String(ORVEL_VERSION)));
}

// A folder asked for is used even when it cannot be written (its writes then
// fail and are told); only the program's own folder gives way to the per-user
// one.
void TestApp::folderFallsBackWhenNotWritable()
{
    QTemporaryDir dir;
    // A folder below a plain file can never be created.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = dir.filePath(QStringLiteral("file/sub"));
    const QString fallback = dir.filePath(QStringLiteral("fallback/"));

    const AppFolderChoice asked = ChooseAppFolder(unwritable + QLatin1Char('/'), QString(), fallback);
    QCOMPARE(asked.folder, unwritable);
    QVERIFY(asked.notice.isEmpty());

    const AppFolderChoice first = ChooseAppFolder(QString(), unwritable, fallback);
    QCOMPARE(first.folder, dir.filePath(QStringLiteral("fallback")));
    QVERIFY(first.notice.contains(unwritable));
    QVERIFY(first.seededFrom.isEmpty()); // nothing to start from
    // Told once: when settings exist in the fallback folder, no more notice.
    Settings(first.folder).setBrand(QStringLiteral("Hovra"));
    const AppFolderChoice second = ChooseAppFolder(QString(), unwritable, fallback);
    QCOMPARE(second.folder, first.folder);
    QVERIFY(second.notice.isEmpty());

    const AppFolderChoice normal = ChooseAppFolder(QString(), dir.filePath(QStringLiteral("new/")), fallback);
    QCOMPARE(normal.folder, dir.filePath(QStringLiteral("new")));
    QVERIFY(normal.notice.isEmpty());
}

void TestApp::centerOver()
{
    QCOMPARE(CenterOverPosition(QSize(100, 60), QRect(1000, 500, 300, 200)), QPoint(1100, 535));
    QCOMPARE(CenterOverPosition(QSize(400, 300), QRect(0, 0, 200, 100)), QPoint(-100, -50));
}

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
