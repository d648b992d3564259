// The configuration's command-line modes against the simulated unit: the
// program runs as its own process while this test's event loop serves the
// unit over the pseudo-terminal.

#include "common/RunProgram.h"
#include "common/SimFixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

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

// The program with a pseudo-terminal as its controlling terminal and its
// standard input and output, as an operator runs it from a shell; the test
// types on the terminal and looks at its settings.
class ProgramOnTerminal
{
public:
    explicit ProgramOnTerminal(const QStringList &args)
    {
        std::vector<QByteArray> owned{QByteArrayLiteral(ORVEL_BIN_DIR "/OrvelMobile")};
        for (const QString &arg : args)
            owned.push_back(arg.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &arg : owned)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        m_pid = ::forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_pid == 0) {
            // Core dumps allowed as far as the system lets a user allow
            // them, so that the program's own limit is what the test sees.
            rlimit core{};
            if (::getrlimit(RLIMIT_CORE, &core) == 0) {
                core.rlim_cur = core.rlim_max;
                ::setrlimit(RLIMIT_CORE, &core);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (m_pid < 0)
            return;
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        // Held open by the test too, so that the terminal's settings can
        // still be read once the program is gone.
        m_slave = ::open(::ptsname(m_master), O_RDWR | O_NOCTTY);
    }
    ~ProgramOnTerminal()
    {
        if (m_pid > 0 && !m_ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_slave >= 0)
            ::close(m_slave);
        if (m_master >= 0)
            ::close(m_master);
    }
    ProgramOnTerminal(const ProgramOnTerminal &) = delete;
    ProgramOnTerminal &operator=(const ProgramOnTerminal &) = delete;

    bool started() const { return m_pid > 0 && m_slave >= 0; }
    pid_t pid() const { return m_pid; }
    // Everything the program wrote to the terminal so far.
    const QByteArray &output()
    {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(m_master, buffer, sizeof buffer)) > 0)
            m_output.append(buffer, n);
        return m_output;
    }
    void type(const QByteArray &bytes)
    {
        QCOMPARE(::write(m_master, bytes.constData(), bytes.size()), bytes.size());
    }
    bool echoes() const
    {
        termios t{};
        return ::tcgetattr(m_slave, &t) == 0 && (t.c_lflag & ECHO) != 0;
    }
    // Whether the program ended; status() then holds how.
    bool ended()
    {
        if (!m_ended && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended;
    }
    int status() const { return m_status; }

private:
    pid_t m_pid = -1;
    int m_master = -1;
    int m_slave = -1;
    bool m_ended = false;
    int m_status = 0;
    QByteArray m_output;
};

// The soft limit of a process's core dumps as the kernel shows it.
QByteArray coreLimitOf(pid_t pid)
{
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : limits.readAll().split('\n')) {
        if (line.startsWith("Max core file size"))
            return line.mid(26).simplified().split(' ').value(0);
    }
    return {};
}

} // namespace

class TestConfigCli : public QObject
{
    Q_OBJECT

private slots:
    void saveLoadSaveRoundTrip();
    void showPrintsTheSummary();
    void wrongPasswordChangesNothing();
    void ownerPromptGivesTheTerminalBack_data();
    void ownerPromptGivesTheTerminalBack();
    void badFileIsRefusedBeforeContact();
    void factoryDefaultNeedsYes();
    void phoneBookRoundTrip();
    void listingNotWhole();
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

void TestConfigCli::ownerPromptGivesTheTerminalBack_data()
{
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("endingSignal");
    QTest::newRow("Ctrl-C") << QByteArray("\x03") << 0 << int(SIGINT);
    QTest::newRow("Ctrl-\\") << QByteArray("\x1c") << 0 << int(SIGQUIT);
    QTest::newRow("kill") << QByteArray() << int(SIGTERM) << int(SIGTERM);
    QTest::newRow("terminal closed") << QByteArray() << int(SIGHUP) << int(SIGHUP);
    QTest::newRow("end of input") << QByteArray("\x04") << 0 << 0;
}

// Left at the owner password prompt, by a key or a signal: the terminal
// echoes again afterwards, and a signal still ends the program as it would
// have without the prompt. While the prompt waits, the process leaves no
// core dump with the password in it.
void TestConfigCli::ownerPromptGivesTheTerminalBack()
{
    QFETCH(QByteArray, typed);
    QFETCH(int, signal);
    QFETCH(int, endingSignal);
    SimFixture f;
    const QByteArrayList before = f.unit().config().tableLines();
    // A device renamed: a unit that held the file already would need no owner.
    QByteArrayList renamed = before;
    QByteArrayList fields = renamed[0].split(' ');
    fields[14] = "RENAMED";
    renamed[0] = fields.join(' ');
    const QString file = f.dir.filePath(QStringLiteral("renamed.cfg"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(asFile(renamed));
    out.close();

    ProgramOnTerminal program(
        {QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--config-load"), file});
    QVERIFY(program.started());
    QTRY_VERIFY_WITH_TIMEOUT(program.output().contains("Owner password: "), 30000);
    QTRY_VERIFY(!program.echoes());
    rlimit core{};
    QVERIFY(::getrlimit(RLIMIT_CORE, &core) == 0);
    if (core.rlim_max == 0)
        qInfo("core dumps are off for every process here: the program's own limit is not seen");
    QCOMPARE(coreLimitOf(program.pid()), QByteArray("0"));
    // Not dumpable: its /proc files are root's (telling only when the test is not root).
    if (::geteuid() != 0)
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/status").arg(program.pid())).ownerId(), 0u);

    if (signal != 0)
        QCOMPARE(::kill(program.pid(), signal), 0);
    else
        program.type(typed);
    QTRY_VERIFY_WITH_TIMEOUT(program.ended(), 30000);
    QVERIFY(program.echoes());
    if (endingSignal != 0) {
        QVERIFY2(WIFSIGNALED(program.status()), qPrintable(QString::number(program.status(), 16)));
        QCOMPARE(WTERMSIG(program.status()), endingSignal);
    } else {
        QVERIFY(WIFEXITED(program.status()));
        QCOMPARE(WEXITSTATUS(program.status()), 1);
        QVERIFY2(program.output().contains("The owner level was not granted"), program.output().constData());
    }
    QVERIFY(!f.unit().received().contains("trypwd"));
    QCOMPARE(f.unit().config().tableLines(), before);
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

    // The book the unit holds already is not sent again.
    orvel::modemsim::SimUnit &unit = f.unit();
    unit.clearReceived();
    r = runProgram({QStringLiteral("--folder"), folder, QStringLiteral("--phonebook-replace"), path});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("holds the 8 entries")), qPrintable(r.out));
    QVERIFY(!unit.received().contains("rmallbook"));

    // The saved book without its last entry.
    QByteArrayList edited = orvel::modemsim::SimPhoneBook::DefaultBook();
    edited.removeLast();
    const QString shorter = f.dir.filePath(QStringLiteral("shorter.txt"));
    QFile out(shorter);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(asFile(edited));
    out.close();
    r = runProgram({QStringLiteral("--folder"), folder, QStringLiteral("--phonebook-replace"), shorter});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QLatin1String("7 entries sent from")), qPrintable(r.out));
    QTRY_VERIFY(unit.config().phoneBook().burned());
    QCOMPARE(unit.config().phoneBook().entries(), edited);
    QVERIFY(unit.received().contains("rmallbook"));

    const QString again = f.dir.filePath(QStringLiteral("again.txt"));
    r = runProgram({QStringLiteral("--folder"), folder, QStringLiteral("--phonebook-save"), again});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(readFile(again), asFile(edited));
}

// A unit whose listing does not come whole cannot be compared: a check says
// so and fails, while a load still goes ahead as the Device Manager's does
// (and says afterwards that what the unit holds is not known).
void TestConfigCli::listingNotWhole()
{
    orvel::modemsim::SimOptions o;
    o.listingWithoutEol = true;
    o.restartSeconds = 0.5;
    SimFixture f(o);
    const QString file = f.dir.filePath(QStringLiteral("one.cfg"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n");
    out.close();
    const QByteArrayList before = f.unit().config().tableLines();
    RunResult r = runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--config-load"), file,
                              QStringLiteral("--check")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("what a load would change is not known")), qPrintable(r.err));
    QCOMPARE(f.unit().config().tableLines(), before);
    QVERIFY(!f.unit().received().contains("cadd"));

    r = runProgram({QStringLiteral("--folder"), f.dir.path(), QStringLiteral("--config-load"), file},
                   "hovra\n");
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(QLatin1String("loaded without comparing")), qPrintable(r.err));
    QCOMPARE(f.unit().config().tableLines(), QByteArrayList{"1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0"});
}

QTEST_GUILESS_MAIN(TestConfigCli)
#include "tst_configcli.moc"
