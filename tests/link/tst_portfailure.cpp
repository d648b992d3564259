// Why a serial port did not open, as the operator is told: a missing device,
// a device this user may not open, and one another program holds; in the
// program's --probe and in the session's pop-up.

#include "app/frmTerm.h"
#include "common/PortHolder.h"
#include "common/RunProgram.h"
#include "common/SimFixture.h"
#include "link/LinkChannel.h"
#include "link/SerialPorts.h"
#include "session/TermSession.h"
#include "session/ui/TermScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvel;

class TestPortFailure : public QObject
{
    Q_OBJECT

private slots:
    void missingDevice();
    void heldByAnotherProgram();
    void staleLockFileIsNamed();
    void deniedToThisUser();
    void restartTellsWhy();
    void noContactBoxGoesWhenTheUnitAnswersAgain();
    void unplugGreysTheScreenAndEachReturnIsQuick();
};

namespace {

// How light the darkest pixel of a widget is as drawn (0 black, 255 white):
// what the operator sees of its text, whatever the widget's state says.
int darkestInk(QWidget *w)
{
    const QImage image = w->grab().toImage();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

// Shows the terminal window on the session as the program does, and seeks
// contact as at start (the start timer may have fired before the window was
// active). False when the window never became active.
bool showTerminal(frmTerm &window, TermSession &session)
{
    window.closeSession = [&session] { return session.Close(); };
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window))
        return false;
    if (!session.inTransition() && !session.startTimer().isActive() && session.lastDetection().isEmpty())
        session.FirstConnect();
    return true;
}

} // namespace

void TestPortFailure::missingDevice()
{
    SimFixture f;
    const QString gone = f.dir.filePath(QStringLiteral("ttyUSB7"));
    f.settings.setPortDevice(gone);
    const PortOpenFailure failure = DiagnosePortOpenFailure(gone);
    QCOMPARE(failure.kind, PortOpenFailure::Kind::Missing);
    QCOMPARE(
        failure.popUpText(),
        QStringLiteral("No serial device %1|Plug it in, or choose another under Configure > Port").arg(gone));

    const RunResult r = runProgram({QStringLiteral("--probe"), QStringLiteral("--folder"), f.dir.path()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(
                 QStringLiteral("detection: busy (the serial device %1 does not exist; plug the adapter "
                                "in, or choose the port under Configure > Port")
                     .arg(gone)),
             qPrintable(r.out));
    QVERIFY2(r.err.contains(QStringLiteral("No serial device ") + gone), qPrintable(r.err));
}

void TestPortFailure::heldByAnotherProgram()
{
    SimFixture f;
    PortHolder holder(f.sim.pty()->devicePath());
    const PortOpenFailure failure = DiagnosePortOpenFailure(f.sim.pty()->devicePath());
    QCOMPARE(failure.kind, PortOpenFailure::Kind::Busy);
    const QString holderText = QStringLiteral("porthold (process %1)").arg(holder.process.processId());
    QCOMPARE(failure.holder, holderText);
    QCOMPARE(failure.popUpText(),
             QStringLiteral("Port is busy - check running applications|Held by ") + holderText);

    const RunResult r = runProgram({QStringLiteral("--probe"), QStringLiteral("--folder"), f.dir.path()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.out.contains(QStringLiteral("detection: busy (%1 is held by %2)")
                                .arg(QFileInfo(f.sim.pty()->devicePath()).canonicalFilePath(), holderText)),
             qPrintable(r.out));
}

// A program that held the port ended without removing its lock file. The
// port itself is free; only the file stands in the way. The operator is told
// which file it is, that its process no longer runs, and how to remove it,
// instead of a program holding the port.
void TestPortFailure::staleLockFileIsNamed()
{
    SimFixture f;
    const QString device = QFileInfo(f.sim.pty()->devicePath()).canonicalFilePath();
    QString lockPath;
    qint64 pid = 0;
    {
        PortHolder holder(device);
        pid = holder.process.processId();
        const QString name =
            QStringLiteral("LCK..") + device.mid(5).replace(QLatin1Char('/'), QLatin1Char('_'));
        for (const char *folder : {"/run/lock", "/var/lock", "/tmp"}) {
            if (QFile::exists(QLatin1String(folder) + QLatin1Char('/') + name)) {
                lockPath = QLatin1String(folder) + QLatin1Char('/') + name;
                break;
            }
        }
        QVERIFY2(!lockPath.isEmpty(), "porthold took no lock file");
        // Ended at once, as by a crash: the lock file stays.
        holder.release();
    }
    const auto removeLock = qScopeGuard([&lockPath] { QFile::remove(lockPath); });
    QVERIFY(QFile::exists(lockPath));
    // The file names a host of another name (the machine was renamed since),
    // so the port library does not take the lock over by itself.
    {
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write(QByteArray::number(pid) + "\nporthold\nrenamed-host\n");
    }

    const PortOpenFailure failure = DiagnosePortOpenFailure(f.sim.pty()->devicePath());
    QCOMPARE(failure.kind, PortOpenFailure::Kind::StaleLock);
    QCOMPARE(failure.lockFile, lockPath);
    QCOMPARE(failure.lockPid, QString::number(pid));
    QCOMPARE(failure.popUpText(),
             QStringLiteral("Lock file %1 of process %2, which no longer runs|Remove it: sudo rm %1")
                 .arg(lockPath)
                 .arg(pid));
    QVERIFY(!failure.reason().contains(QLatin1String("held by")));

    // The session's pop-up and --probe say the same, from a real refusal.
    TermSession session(f.settings);
    QSignalSpy popUps(&session, &TermSession::popUp);
    QCoro::waitFor(session.state_await_hml_intro());
    QCOMPARE(session.lastDetection(), QStringLiteral("busy"));
    QCOMPARE(popUps.size(), 1);
    QCOMPARE(popUps.at(0).at(0).toString(), failure.popUpText());
    QCoro::waitFor(session.Close());

    const RunResult r = runProgram({QStringLiteral("--probe"), QStringLiteral("--folder"), f.dir.path()});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(
        r.out.contains(QStringLiteral("detection: busy (the lock file %1 of %2 belongs to process %3, which "
                                      "no longer runs; remove the file (sudo rm %1)")
                           .arg(lockPath, device)
                           .arg(pid)),
        qPrintable(r.out));

    // Removed, the port opens.
    QVERIFY(QFile::remove(lockPath));
    LinkChannel link(f.settings);
    QVERIFY(QCoro::waitFor(link.LinkOpen()));
    QVERIFY(link.serialOpen());
}

void TestPortFailure::deniedToThisUser()
{
    // File modes mean nothing to root: the check runs as another user, on the
    // pseudo-terminal, which only its owner may read.
    SimFixture f;
    const QString device = f.sim.pty()->devicePath();
    struct stat st = {};
    QVERIFY(::stat(QFile::encodeName(device).constData(), &st) == 0);
    const group *g = ::getgrgid(st.st_gid);
    QVERIFY(g);
    const QString groupName = QString::fromLocal8Bit(g->gr_name);
    QProcess check;
    if (::geteuid() == 0) {
        check.setChildProcessModifier([] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(97);
        });
    } else if (::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0) {
        QSKIP(
            "this user may open the pseudo-terminal; the check needs root to run it as someone who may not");
    }
    // From a copy the other user can reach.
    const QString program = f.dir.filePath(QStringLiteral("portcheck"));
    QVERIFY(QFile::copy(QStringLiteral(ORVEL_BIN_DIR "/portcheck"), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(f.dir.path(),
                          QFile::permissions(f.dir.path()) | QFile::ExeOther | QFile::ReadOther);
    check.start(program, {device});
    QVERIFY(check.waitForFinished(10000));
    QCOMPARE(check.exitCode(), 0);
    const QStringList lines = QString::fromLocal8Bit(check.readAllStandardOutput()).split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("No permission to open %1|Join the group %2, then log in again")
                                 .arg(device, groupName));
    QCOMPARE(lines.value(1),
             QStringLiteral("permission denied on %1; it belongs to the group %2: add your user to "
                            "it (sudo usermod -aG %2 $USER) and log in again")
                 .arg(device, groupName));
}

void TestPortFailure::restartTellsWhy()
{
    // "Terminal MMI" with the device gone says so instead of nothing.
    SimFixture f;
    const QString gone = f.dir.filePath(QStringLiteral("gone"));
    f.settings.setPortDevice(gone);
    TermSession session(f.settings);
    QSignalSpy popUps(&session, &TermSession::popUp);
    QCoro::waitFor(session.state_await_hml_intro());
    QCOMPARE(session.lastDetection(), QStringLiteral("busy"));
    QCOMPARE(popUps.size(), 1);
    QCOMPARE(
        popUps.at(0).at(0).toString(),
        QStringLiteral("No serial device %1|Plug it in, or choose another under Configure > Port").arg(gone));
    // The status line names the device, not a port number.
    QCOMPARE(session.linkIndicator().first, QStringLiteral("gone"));
}

// The window with its own message boxes: the operator is told there is no
// contact, and the box must not outlive that news once the watchdog's restart
// brings the session back.
void TestPortFailure::noContactBoxGoesWhenTheUnitAnswersAgain()
{
    modemsim::SimOptions o;
    o.silent = true;
    SimFixture f(o);
    TermSession session(f.settings);
    session.Start();
    frmTerm window(f.settings, session);
    QVERIFY(showTerminal(window, session));

    const QString noContact = QStringLiteral("No contact - please check connections");
    const auto openBoxes = [&noContact] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            n += box && box->isVisible() && box->text() == noContact ? 1 : 0;
        }
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(openBoxes(), 1, 20000);
    QCOMPARE(session.state(), TerminalState::NoContact);
    // The box waits for no one: the watchdog runs on behind it.
    QVERIFY(session.watchdogTimer().isActive());

    f.unit().setSilent(false);
    QTRY_COMPARE_WITH_TIMEOUT(session.state(), TerminalState::Session, 30000);
    QTRY_COMPARE(openBoxes(), 0);

    window.close();
    QTRY_VERIFY_WITH_TIMEOUT(window.closed(), 20000);
}

// The adapter is pulled in a running session, several times, and plugged
// back in after outages of different lengths; the unit behind it stays in
// its screen session meanwhile. While it is out, the display's text and the
// readings are drawn grey and the soft keys are off; every return brings the
// session back within about a second, without a word of a missing unit.
void TestPortFailure::unplugGreysTheScreenAndEachReturnIsQuick()
{
    SimFixture f;
    TermSession session(f.settings);
    session.Start();
    frmTerm window(f.settings, session);
    QVERIFY(showTerminal(window, session));
    QTRY_COMPARE_WITH_TIMEOUT(session.state(), TerminalState::Session, 15000);
    auto *screen = window.findChild<TermScreen *>(QStringLiteral("TermScreen"));
    QVERIFY(screen);
    QLabel *line = screen->displayLineLabel(0);
    QLabel *time = screen->statusLabel("lblTime");
    QTRY_VERIFY_WITH_TIMEOUT(!line->text().trimmed().isEmpty() && !time->text().isEmpty(), 5000);
    const int freshLine = darkestInk(line);
    const int freshTime = darkestInk(time);
    QVERIFY2(freshLine < 80 && freshTime < 80,
             qPrintable(QStringLiteral("%1 %2").arg(freshLine).arg(freshTime)));

    QStringList popUps;
    connect(&session, &TermSession::popUp, &window, [&popUps](const QString &text) { popUps << text; });
    // The device named in the settings is gone only while it is unplugged:
    // no notice about the settings.
    QStringList notices;
    f.settings.setNoticeHandler([&notices](const QString &text) { notices << text; });
    QSignalSpy restored(&session, &TermSession::contactRestored);
    QList<qint64> returns;
    for (int round = 1; round <= 6; ++round) {
        f.sim.pullPty();
        QTRY_VERIFY_WITH_TIMEOUT(screen->stale(), 3000);
        QVERIFY(!line->isEnabled());
        QVERIFY(!time->isEnabled());
        // Grey as drawn, not only as a state a style may not show.
        QVERIFY2(darkestInk(line) > freshLine + 80, qPrintable(QString::number(darkestInk(line))));
        QVERIFY2(darkestInk(time) > freshTime + 80, qPrintable(QString::number(darkestInk(time))));
        QTest::qWait(400 + 450 * round);
        QVERIFY(f.sim.plugPty(f.settings.portDevice()));
        QElapsedTimer back;
        back.start();
        QTRY_COMPARE_WITH_TIMEOUT(restored.size(), round, 15000);
        returns << back.elapsed();
        QVERIFY(!screen->stale());
        QVERIFY(line->isEnabled());
        QCOMPARE(session.state(), TerminalState::Session);
        QTRY_VERIFY_WITH_TIMEOUT(darkestInk(line) < 80, 3000);
    }
    qInfo() << "returns (ms):" << returns;
    for (const qint64 ms : std::as_const(returns))
        QVERIFY2(ms < 2500, qPrintable(QStringLiteral("a return took %1 ms").arg(ms)));
    QVERIFY2(popUps.filter(QStringLiteral("No response")).isEmpty(),
             qPrintable(popUps.join(QLatin1Char('\n'))));
    QVERIFY2(notices.isEmpty(), qPrintable(notices.join(QLatin1Char('\n'))));

    window.close();
    QTRY_VERIFY_WITH_TIMEOUT(window.closed(), 20000);
    f.settings.setNoticeHandler({});
}

QTEST_MAIN(TestPortFailure)
#include "tst_portfailure.moc"
