#include "app/InstallLayout.h"
#include "common/ImageBuilder.h"
#include "common/RunProgram.h"
#include "common/SimFixture.h"
#include "settings/AppFolder.h"
#include "ui/CenterOver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace orvel;
using namespace Qt::StringLiterals;

class TestApp : public QObject
{
    Q_OBJECT

private slots:
    void probeStartsSession();
    void probeReportsNoContact();
    void probeOverLan();
    void demoProbeRunsTheSimulator();
    void demoEndsItsUnitOnEveryWayOut_data();
    void demoEndsItsUnitOnEveryWayOut();
    void helpAndVersion();
    void jsonOutput_data();
    void jsonOutput();
    void checkAndRepeatChangeNothing_data();
    void checkAndRepeatChangeNothing();
    void checkOnlyWithChangingModes();
    void folderFallsBackWhenNotWritable();
    void installedProgramKeepsSettingsPerUser();
    void installLayoutFindsTheSimulator();
    void installedTreeRuns();
    void manualPageCoversEveryOption();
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
    QCOMPARE(f.settings.portCom(), 1);
    QCOMPARE(f.settings.portSettings(), QStringLiteral("115200,n,8,1"));
}

void TestApp::probeReportsNoContact()
{
    orvel::modemsim::SimOptions o;
    o.silent = true;
    SimFixture f(o);
    f.settings.setPortCom(1);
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

namespace {

// The processes whose parent is `parent` and whose name is `name`.
QList<qint64> childrenNamed(qint64 parent, const QByteArray &name)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks, so the
        // fields are read from after its closing parenthesis.
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        const QList<QByteArray> rest = text.mid(close + 2).split(' ');
        if (open < 0 || close < open || rest.size() < 2)
            continue;
        if (text.mid(open + 1, close - open - 1) == name && rest.at(1).toLongLong() == parent)
            found.append(pid);
    }
    return found;
}

// Whether the process still runs (a zombie left to be reaped does not).
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    return !text.mid(text.lastIndexOf(')') + 2).startsWith('Z');
}

} // namespace

void TestApp::demoEndsItsUnitOnEveryWayOut_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("orderly");
    QTest::newRow("asked to end (SIGTERM)") << int(SIGTERM) << true;
    QTest::newRow("interrupted (SIGINT)") << int(SIGINT) << true;
    QTest::newRow("its terminal gone (SIGHUP)") << int(SIGHUP) << true;
    QTest::newRow("killed, as by a crash (SIGKILL)") << int(SIGKILL) << false;
}

// However the demo's program ends, its simulated unit ends with it: none is
// left running on, reparented, with its pseudo-terminal in the folder. Asked
// to end, the program itself ends in order, with 128 + the signal.
void TestApp::demoEndsItsUnitOnEveryWayOut()
{
    QFETCH(int, signal);
    QFETCH(bool, orderly);
    QTemporaryDir dir;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ORVEL_BIN_DIR "/OrvelMobile"),
                  {QStringLiteral("--demo"), QStringLiteral("--folder"), dir.path()});
    QVERIFY(program.waitForStarted());
    const QString link = dir.filePath(QStringLiteral("modem-pty"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(link), 20000);
    const QList<qint64> units = childrenNamed(program.processId(), "modemsim");
    QCOMPARE(units.size(), 1);
    // Its window and session are up before it is asked to end.
    QTest::qWait(1000);

    ::kill(static_cast<pid_t>(program.processId()), signal);
    QVERIFY(program.waitForFinished(15000));
    if (orderly) {
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 128 + signal);
    } else {
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!running(units.first()), 5000);
    QTRY_VERIFY(!QFile::exists(link));
}

void TestApp::jsonOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("unitAnswers");
    QTest::addColumn<int>("exitCode");
    // Fields the object must have, with their values as JSON text ("*": any).
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("probe, session started")
        << QStringList{u"--probe"_s} << true << 0
        << QStringList{u"ok=true"_s, u"changed=false"_s, u"detection=\"ok\""_s, u"session_started=true"_s,
                       u"model=*"_s, u"link=*"_s,        u"settings=*"_s};
    QTest::newRow("probe, no unit") << QStringList{u"--probe"_s} << false << 1
                                    << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*"_s,
                                                   u"session_started=false"_s};
    QTest::newRow("list ports") << QStringList{u"--list-ports"_s} << false << 0
                                << QStringList{u"ok=true"_s, u"changed=false"_s, u"ports=*"_s};
    QTest::newRow("factory default without --yes")
        << QStringList{u"--config-factory-default"_s} << true << 2
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*--yes*"_s};
    // %DIR% stands for the vessel's settings folder.
    QTest::newRow("config show, unit silent")
        << QStringList{u"--config-show"_s} << false << 1
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*No terminal session*"_s};
    QTest::newRow("config load") << QStringList{u"--config-load"_s, u"%CFG%"_s} << true << 0
                                 << QStringList{u"ok=true"_s, u"changed=true"_s, u"diff=*"_s};
    QTest::newRow("factory default") << QStringList{u"--config-factory-default"_s, u"--yes"_s} << true << 0
                                     << QStringList{u"ok=true"_s, u"changed=true"_s};
    QTest::newRow("factory default, unit silent")
        << QStringList{u"--config-factory-default"_s, u"--yes"_s} << false << 1
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*No terminal session*"_s};
    QTest::newRow("phone book save, unit silent")
        << QStringList{u"--phonebook-save"_s} << false << 1
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*No terminal session*"_s};
    QTest::newRow("phone book replace")
        << QStringList{u"--phonebook-replace"_s, u"%BOOK%"_s} << true << 0
        << QStringList{u"ok=true"_s, u"changed=true"_s, u"before=*"_s, u"after=[\"10|Bridge|+4711|\"]"_s};
    QTest::newRow("phone book clear") << QStringList{u"--phonebook-clear"_s, u"--yes"_s} << true << 0
                                      << QStringList{u"ok=true"_s, u"changed=true"_s};
    QTest::newRow("config show") << QStringList{u"--config-show"_s} << true << 0
                                 << QStringList{u"ok=true"_s, u"changed=false"_s, u"devices=*"_s,
                                                u"lines=*"_s, u"summary=*Modem configuration*"_s};
    QTest::newRow("config save") << QStringList{u"--config-save"_s, u"%DIR%/unit.cfg"_s} << true << 0
                                 << QStringList{u"ok=true"_s, u"changed=true"_s, u"devices=*"_s,
                                                u"file=*unit.cfg*"_s};
    QTest::newRow("config save, unit silent")
        << QStringList{u"--config-save"_s, u"%DIR%/unit.cfg"_s} << false << 1
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*No terminal session*"_s};
    QTest::newRow("config load, no such file")
        << QStringList{u"--config-load"_s, u"%DIR%/none.cfg"_s} << true << 1
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*Cannot read*"_s};
    QTest::newRow("phone book save") << QStringList{u"--phonebook-save"_s} << true << 0
                                     << QStringList{u"ok=true"_s, u"changed=true"_s, u"entries=*"_s};
    QTest::newRow("phone book replace --check, unit silent")
        << QStringList{u"--phonebook-replace"_s, u"%BOOK%"_s, u"--check"_s} << false << 1
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*No terminal session*"_s};
    QTest::newRow("config load --check, unit silent")
        << QStringList{u"--config-load"_s, u"%CFG%"_s, u"--check"_s} << false << 1
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*No terminal session*"_s};
    QTest::newRow("phone book replace, no such file")
        << QStringList{u"--phonebook-replace"_s, u"%DIR%/none.txt"_s} << true << 1
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*none.txt*"_s};
    // %IMAGE% is a small good image written there.
    QTest::newRow("upload") << QStringList{u"--upload"_s, u"%IMAGE%"_s} << true << 0
                            << QStringList{u"ok=true"_s,           u"changed=true"_s,   u"blocks_sent=4"_s,
                                           u"blocks_in_image=4"_s, u"boot_sent=true"_s, u"seconds=*"_s};
    QTest::newRow("upload --check") << QStringList{u"--upload"_s, u"%IMAGE%"_s, u"--check"_s} << false << 0
                                    << QStringList{u"ok=true"_s, u"changed=true"_s, u"sha256=*"_s,
                                                   u"recorded_sha256=\"\""_s};
    QTest::newRow("upload, no such image")
        << QStringList{u"--upload"_s, u"%DIR%/none.mbd"_s} << true << 1
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*No image file*"_s};
    QTest::newRow("phone book clear without --yes")
        << QStringList{u"--phonebook-clear"_s} << true << 2
        << QStringList{u"ok=false"_s, u"changed=false"_s, u"reason=*--yes*"_s};
}

// With --json a mode prints exactly one JSON object on standard output, with
// "ok", "changed", "reason" on failure and what it found; its texts go to
// standard error, and its exit status stays what it was.
void TestApp::jsonOutput()
{
    QFETCH(QStringList, args);
    QFETCH(bool, unitAnswers);
    QFETCH(int, exitCode);
    QFETCH(QStringList, fields);
    orvel::modemsim::SimOptions o;
    o.silent = !unitAnswers;
    o.eraseSeconds = 0.2;
    o.restartSeconds = 0.5;
    // The modes that need the owner level get it without a password here.
    o.startOwner = true;
    SimFixture f(o);
    if (args.contains(u"%IMAGE%"_s)) {
        testing::ImageBuilder image;
        image.record(0xA0, testing::CatalogBuilder().cpm4(1, 0, 0x1000).spm4(3, 1, 0x40, 2).data);
        for (int i = 0; i < 3; ++i)
            image.block(0xB0, 4, 1, 0, 0x1000 + quint32(i) * 4096, testing::patternData(4096, i));
        image.block(0xAF, 5, 3, 2, 0xC0 + 999, testing::patternData(999, 9));
        QFile file(f.dir.filePath(u"unit.mbd"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(image.bytes) == image.bytes.size());
        args.replaceInStrings(u"%IMAGE%"_s, file.fileName());
    }
    // %CFG% and %BOOK% are good files to load.
    QFile cfg(f.dir.filePath(u"good.cfg"_s));
    QVERIFY(cfg.open(QIODevice::WriteOnly) &&
            cfg.write("1 0 0 20 0 1 1 255 255 0 0 0 1 ffffff unset 0\r\n") > 0);
    cfg.close();
    QFile book(f.dir.filePath(u"good.txt"_s));
    QVERIFY(book.open(QIODevice::WriteOnly) && book.write("10|Bridge|+4711|\r\n") > 0);
    book.close();
    args.replaceInStrings(u"%CFG%"_s, cfg.fileName());
    args.replaceInStrings(u"%BOOK%"_s, book.fileName());
    args.replaceInStrings(u"%DIR%"_s, f.dir.path());
    const RunResult r = runProgram(args + QStringList{u"--json"_s, u"--folder"_s, f.dir.path()}, {}, 60000);
    QVERIFY2(r.exitCode == exitCode, qPrintable(u"exit %1: "_s.arg(r.exitCode) + r.err));
    QVERIFY2(r.out.endsWith(u'\n') && r.out.count(u'\n') == 1, qPrintable(r.out));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
    QVERIFY2(error.error == QJsonParseError::NoError && doc.isObject(), qPrintable(r.out));
    const QJsonObject object = doc.object();
    for (const QString &field : fields) {
        const QString name = field.section(u'=', 0, 0), value = field.section(u'=', 1);
        QVERIFY2(object.contains(name), qPrintable(name + u" missing in "_s + r.out));
        const QJsonValue v = object.value(name);
        if (value == u"*"_s)
            continue;
        if (value.startsWith(u'*')) // a text containing what the stars enclose
            QVERIFY2(v.toString().contains(value.mid(1).chopped(1)), qPrintable(name + u": "_s + r.out));
        else
            QCOMPARE(v, QJsonDocument::fromJson(u"{\"v\": %1}"_s.arg(value).toUtf8()).object().value(u"v"_s));
    }
    QVERIFY(!object.value(u"ok"_s).toBool() == (exitCode != 0));
}

namespace {

// Every file of the folder (the unit's pseudo-terminal left out) with its
// bytes: what a mode that only looks must leave as it was.
QMap<QString, QByteArray> folderContents(const QString &path)
{
    QMap<QString, QByteArray> files;
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        QFile file(entry.filePath());
        files.insert(entry.fileName(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"));
    }
    return files;
}

// The first command word of each line the unit received that writes to it,
// opens its owner level or restarts it.
QStringList writeCommands(const QByteArray &received)
{
    static const QList<QByteArray> writes = {
        "ladd", "cadd",   "updd",      "badd",   "padd",   "rmdd",           "upta",
        "uphs", "trypwd", "rmallbook", "wtbook", "burnbk", "at+whovrareset", "at+whovracswload"};
    QStringList found;
    for (const QByteArray &line : received.split('\r')) {
        // A cancel byte may go just before a command.
        QByteArray text = line;
        while (!text.isEmpty() && quint8(text.front()) < 0x20)
            text.remove(0, 1);
        const QByteArray word = text.trimmed().split(' ').value(0).toLower();
        if (writes.contains(word))
            found << QString::fromLatin1(word);
    }
    return found;
}

QJsonObject runJson(const QStringList &args, const QString &folder, const QByteArray &input = {})
{
    const RunResult r = runProgram(args + QStringList{u"--json"_s, u"--folder"_s, folder}, input);
    const QJsonObject object = QJsonDocument::fromJson(r.out.toUtf8()).object();
    if (r.exitCode != 0 || !object.value(u"ok"_s).toBool())
        qWarning("exit %d: %s%s", r.exitCode, qPrintable(r.out), qPrintable(r.err));
    return object;
}

} // namespace

void TestApp::checkAndRepeatChangeNothing_data()
{
    QTest::addColumn<QStringList>("args");
    // The details a check must give of what it would change.
    QTest::addColumn<QStringList>("checkFields");
    QTest::newRow("config load") << QStringList{u"--config-load"_s, u"%DIR%/wanted.cfg"_s}
                                 << QStringList{u"before"_s, u"after"_s, u"diff"_s};
    QTest::newRow("phone book replace") << QStringList{u"--phonebook-replace"_s, u"%DIR%/wanted.txt"_s}
                                        << QStringList{u"before"_s, u"after"_s};
    QTest::newRow("upload") << QStringList{u"--upload"_s, u"%DIR%/wanted.mbd"_s}
                            << QStringList{u"sha256"_s, u"recorded_sha256"_s};
}

// What a fleet tool relies on: --check tells what a mode would change and
// changes nothing, neither on the unit nor in the folder; the mode then
// changes the unit; run again it finds the unit as wanted and sends nothing
// that writes; and a check then says so too.
void TestApp::checkAndRepeatChangeNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, checkFields);
    orvel::modemsim::SimOptions o;
    o.eraseSeconds = 0.2;
    o.restartSeconds = 0.5;
    SimFixture f(o);
    const QString dir = f.dir.path();
    const QByteArray owner = "hovra\n";

    // One device renamed: a configuration the unit does not hold.
    QByteArrayList table = f.unit().config().tableLines();
    QVERIFY(!table.isEmpty());
    QByteArrayList fields = table.first().split(' ');
    fields[14] = "WANTED";
    table.first() = fields.join(' ');
    QFile cfg(f.dir.filePath(u"wanted.cfg"_s));
    QVERIFY(cfg.open(QIODevice::WriteOnly) && cfg.write(table.join("\r\n") + "\r\n") > 0);
    cfg.close();
    QFile book(f.dir.filePath(u"wanted.txt"_s));
    QVERIFY(book.open(QIODevice::WriteOnly) && book.write("10|Bridge|+4711|\r\n60|Office|+4722|\r\n") > 0);
    book.close();
    testing::ImageBuilder image;
    image.record(0xA0, testing::CatalogBuilder().cpm4(1, 0, 0x1000).data);
    image.block(0xB0, 4, 1, 0, 0x1000, testing::patternData(4096, 1));
    QFile mbd(f.dir.filePath(u"wanted.mbd"_s));
    QVERIFY(mbd.open(QIODevice::WriteOnly) && mbd.write(image.bytes) == image.bytes.size());
    mbd.close();
    args.replaceInStrings(u"%DIR%"_s, dir);

    const QMap<QString, QByteArray> before = folderContents(dir);
    const QByteArrayList tableBefore = f.unit().config().tableLines();
    f.unit().clearReceived();
    QJsonObject check = runJson(args + QStringList{u"--check"_s}, dir, owner);
    QCOMPARE(check.value(u"ok"_s), QJsonValue(true));
    QCOMPARE(check.value(u"changed"_s), QJsonValue(true));
    for (const QString &field : std::as_const(checkFields))
        QVERIFY2(check.contains(field), qPrintable(field));
    QCOMPARE(writeCommands(f.unit().received()), QStringList());
    QCOMPARE(f.unit().config().tableLines(), tableBefore);
    const QMap<QString, QByteArray> afterCheck = folderContents(dir);
    QCOMPARE(afterCheck.keys(), before.keys());
    QVERIFY(afterCheck == before);

    const QJsonObject done = runJson(args, dir, owner);
    QCOMPARE(done.value(u"ok"_s), QJsonValue(true));
    QCOMPARE(done.value(u"changed"_s), QJsonValue(true));
    QVERIFY(!writeCommands(f.unit().received()).isEmpty());
    // The unit may still be restarting from the load.
    QTest::qWait(int(o.restartSeconds * 1000) + 500);

    f.unit().clearReceived();
    const QJsonObject again = runJson(args, dir, owner);
    QCOMPARE(again.value(u"ok"_s), QJsonValue(true));
    QCOMPARE(again.value(u"changed"_s), QJsonValue(false));
    QCOMPARE(writeCommands(f.unit().received()), QStringList());
    check = runJson(args + QStringList{u"--check"_s}, dir, owner);
    QCOMPARE(check.value(u"ok"_s), QJsonValue(true));
    QCOMPARE(check.value(u"changed"_s), QJsonValue(false));
    QCOMPARE(writeCommands(f.unit().received()), QStringList());

    if (args.first() == u"--upload"_s) {
        // --force sends the recorded image again.
        const QJsonObject forced = runJson(args + QStringList{u"--force"_s}, dir);
        QCOMPARE(forced.value(u"changed"_s), QJsonValue(true));
        QCOMPARE(forced.value(u"blocks_sent"_s), QJsonValue(1));
    }
}

// A check of a mode that has none is refused before anything is done: it
// would otherwise save a file while the caller believes nothing is written.
void TestApp::checkOnlyWithChangingModes()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"unit.cfg"_s);
    const RunResult r =
        runProgram({u"--config-save"_s, file, u"--check"_s, u"--json"_s, u"--folder"_s, dir.path()});
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.out.contains(u"--check"_s) && r.out.contains(u"\"ok\":false"_s), qPrintable(r.out));
    QVERIFY(!QFile::exists(file));
    // Without any mode they would open the window a script is not waiting for.
    for (const QString &modifier : {u"--check"_s, u"--json"_s, u"--force"_s}) {
        const RunResult alone = runProgram({modifier, u"--folder"_s, dir.path()}, {}, 20000);
        QCOMPARE(alone.exitCode, 2);
        QVERIFY2(alone.err.contains(modifier + u" goes with"_s), qPrintable(alone.err));
    }
}

void TestApp::helpAndVersion()
{
    const RunResult help = runProgram({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains(QLatin1String("--probe")));
    QVERIFY(help.out.contains(QLatin1String("--folder")));
    QVERIFY(help.out.contains(QLatin1String("--take-over")));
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

    const AppFolderChoice asked =
        ChooseAppFolder(unwritable + QLatin1Char('/'), QString(), fallback, ProgramPlace::Tree);
    QCOMPARE(asked.folder, unwritable);
    QVERIFY(asked.notice.isEmpty());

    const AppFolderChoice first = ChooseAppFolder(QString(), unwritable, fallback, ProgramPlace::Tree);
    QCOMPARE(first.folder, dir.filePath(QStringLiteral("fallback")));
    QVERIFY(first.notice.contains(unwritable));
    QVERIFY(first.seededFrom.isEmpty()); // nothing to start from
    // Told once: when settings exist in the fallback folder, no more notice.
    Settings(first.folder).setBrand(QStringLiteral("Hovra"));
    const AppFolderChoice second = ChooseAppFolder(QString(), unwritable, fallback, ProgramPlace::Tree);
    QCOMPARE(second.folder, first.folder);
    QVERIFY(second.notice.isEmpty());

    const AppFolderChoice normal =
        ChooseAppFolder(QString(), dir.filePath(QStringLiteral("new/")), fallback, ProgramPlace::Tree);
    QCOMPARE(normal.folder, dir.filePath(QStringLiteral("new")));
    QVERIFY(normal.notice.isEmpty());
}

// An installed program keeps its settings in the per-user folder even where
// its own folder could be written (root, /usr/bin), takes nothing from there,
// and says where they are only at the folder's first use.
void TestApp::installedProgramKeepsSettingsPerUser()
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("bin"));
    QVERIFY(QDir().mkpath(program));
    QFile site(program + QStringLiteral("/orvel.ini"));
    QVERIFY(site.open(QIODevice::WriteOnly));
    site.write("[config]\r\nbrand=Site\r\n");
    site.close();
    const QString fallback = dir.filePath(QStringLiteral("data/OrvelMobile"));

    const AppFolderChoice first = ChooseAppFolder(QString(), program, fallback, ProgramPlace::Installed);
    QCOMPARE(first.folder, fallback);
    QVERIFY(QFileInfo(fallback).isDir());
    QVERIFY2(first.notice.isEmpty(), qPrintable(first.notice));
    QVERIFY(first.seededFrom.isEmpty());
    QVERIFY2(first.info.contains(fallback), qPrintable(first.info));
    Settings settings(first.folder);
    QCOMPARE(settings.brand(), QStringLiteral("Hovra")); // the default, not the program folder's "Site"

    settings.setPortDevice(QStringLiteral("/dev/ttyUSB0"));
    const AppFolderChoice second = ChooseAppFolder(QString(), program, fallback, ProgramPlace::Installed);
    QCOMPARE(second.folder, fallback);
    QVERIFY2(second.info.isEmpty(), qPrintable(second.info));

    // --folder still decides, installed or not.
    const QString asked = dir.filePath(QStringLiteral("asked"));
    const AppFolderChoice requested = ChooseAppFolder(asked, program, fallback, ProgramPlace::Installed);
    QCOMPARE(requested.folder, asked);
    QVERIFY(requested.info.isEmpty() && requested.notice.isEmpty());
}

// The build tree has the simulated unit beside the program; an installed tree
// has it in the private library folder only. Beside the program comes first,
// and only an executable file counts.
void TestApp::installLayoutFindsTheSimulator()
{
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("usr/bin"));
    QVERIFY(QDir().mkpath(bin));
    const QString privateFolder = PrivateLibraryFolder(bin);
    // Relative to the program: inside the same prefix, not a fixed path.
    QVERIFY2(privateFolder.startsWith(dir.filePath(QStringLiteral("usr/"))) && privateFolder != bin,
             qPrintable(privateFolder));
    QCOMPARE(SimulatorCandidates(bin),
             QStringList({bin + QStringLiteral("/modemsim"), privateFolder + QStringLiteral("/modemsim")}));

    const auto makeFile = [](const QString &path, bool executable) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("#!/bin/sh\n");
        file.close();
        return !executable || file.setPermissions(file.permissions() | QFile::ExeOwner | QFile::ExeUser);
    };

    QVERIFY(!RunsInstalled(bin));
    QVERIFY(FindSimulator(bin).isEmpty());

    QVERIFY(QDir().mkpath(privateFolder));
    QVERIFY(RunsInstalled(bin));
    QVERIFY(FindSimulator(bin).isEmpty());
    QVERIFY(makeFile(privateFolder + QStringLiteral("/modemsim"), true));
    QCOMPARE(FindSimulator(bin), privateFolder + QStringLiteral("/modemsim"));

    QVERIFY(makeFile(bin + QStringLiteral("/modemsim"), false));
    QCOMPARE(FindSimulator(bin), privateFolder + QStringLiteral("/modemsim"));
    QVERIFY(makeFile(bin + QStringLiteral("/modemsim"), true));
    QCOMPARE(FindSimulator(bin), bin + QStringLiteral("/modemsim"));
}

// The tree that "cmake --install" makes works on its own: the program finds
// its library through its run path and the simulated unit in the private
// folder, the simulated unit is not on the PATH, and without --folder the
// settings are the user's, even when the program's folder could be written.
void TestApp::installedTreeRuns()
{
    QTemporaryDir prefix;
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    QSignalSpy installed(&install, &QProcess::finished);
    install.start(QStringLiteral(ORVEL_CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(ORVEL_BUILD_DIR), QStringLiteral("--prefix"),
                   prefix.path()});
    QVERIFY(installed.wait(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());

    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString program = bin + QStringLiteral("/OrvelMobile");
    QVERIFY(QFileInfo(program).isExecutable());
    QVERIFY(QFileInfo(bin + QStringLiteral("/hmldump")).isExecutable());
    QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/modemsim")));
    QCOMPARE(FindSimulator(bin), PrivateLibraryFolder(bin) + QStringLiteral("/modemsim"));

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.remove(QStringLiteral("LD_LIBRARY_PATH")); // the run path alone must find the library

    const RunResult version = runExecutable(program, {QStringLiteral("--version")}, env);
    QCOMPARE(version.exitCode, 0);
    QVERIFY2(version.out.contains(QLatin1String(ORVEL_VERSION)), qPrintable(version.out + version.err));

    QTemporaryDir demoFolder;
    const RunResult demo = runExecutable(
        program,
        {QStringLiteral("--demo"), QStringLiteral("--probe"), QStringLiteral("--folder"), demoFolder.path()},
        env);
    QVERIFY2(demo.exitCode == 0 && demo.out.contains(QLatin1String("session: started\n")),
             qPrintable(demo.out + demo.err));

    SimFixture f;
    const QString userFolder = home.filePath(QStringLiteral("data/OrvelMobile"));
    QVERIFY(QDir().mkpath(userFolder));
    Settings(userFolder).setPortDevice(f.sim.pty()->path());
    const RunResult probe = runExecutable(program, {QStringLiteral("--probe")}, env);
    QVERIFY2(probe.exitCode == 0, qPrintable(probe.out + probe.err));
    QVERIFY2(probe.out.contains(QStringLiteral("settings: ") + userFolder + QStringLiteral("/orvel.ini\n")),
             qPrintable(probe.out));
    QVERIFY2(!probe.err.contains(QLatin1String("cannot be written")), qPrintable(probe.err));
    QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/orvel.ini")));
}

// Every option that --help lists is described in the manual page (roff
// writes a minus as "\-").
void TestApp::manualPageCoversEveryOption()
{
    QFile page(QStringLiteral(ORVEL_MAN_PAGE));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll());
    const RunResult help = runProgram({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);

    QStringList options;
    static const QRegularExpression longOption(QStringLiteral("(?:^|\\s)--([a-z][a-z-]*)"));
    for (auto it = longOption.globalMatch(help.out); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (!options.contains(name))
            options << name;
    }
    QVERIFY2(options.contains(QLatin1String("probe")) && options.contains(QLatin1String("phonebook-replace")),
             qPrintable(help.out));
    for (const QString &name : std::as_const(options)) {
        const QString roff =
            QStringLiteral("\\-\\-") + QString(name).replace(QLatin1Char('-'), QStringLiteral("\\-"));
        QVERIFY2(manual.contains(roff),
                 qPrintable(QStringLiteral("--%1 is missing from the manual page").arg(name)));
    }
}

void TestApp::centerOver()
{
    QCOMPARE(CenterOverPosition(QSize(100, 60), QRect(1000, 500, 300, 200)), QPoint(1100, 535));
    QCOMPARE(CenterOverPosition(QSize(400, 300), QRect(0, 0, 200, 100)), QPoint(-100, -50));
}

QTEST_GUILESS_MAIN(TestApp)
#include "tst_app.moc"
