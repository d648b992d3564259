/*
 * The tests check Settings against real files: a case puts exact bytes into one temporary folder,
 * calls getters or setters, and compares the returned values, the notices and the bytes left on
 * disk. Functions ending in _data supply rows, and the slot of the same name runs once for each
 * row. All cases share that folder, so the clean-up between rows is what gives each a fresh start.
 * Cases about file modes, ownership or several writers at once start settings_tool as a separate
 * process, because one process running as root could not show them.
 */
#include "base/TextUtil.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

using namespace orvel;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// the same here. Callers that compare with non-empty bytes still notice a missing file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// QVERIFY returns only from this helper: a failed open is recorded as a test failure, but the
// calling test goes on. The data reaches the disk when f is destroyed at the end of the function,
// so a Settings object or another process used afterwards sees the whole content.
void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// The user the settings tool runs as when the tests run as root: file modes
// mean nothing to root, so the cases about them need somebody else.
constexpr uid_t ToolUser = 65534;

// The effective user counts, because that is the one file permission checks go by.
bool runsAsRoot()
{
    return ::geteuid() == 0;
}

// The exit code stays -1 when the tool did not start or did not finish in time, so a check for 0
// also catches that. In that case err holds the text from QProcess instead of the tool's own
// output.
struct ToolRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Has to be called before start(), since both the environment and the child modifier take effect
// when the child is launched.
void prepareTool(QProcess &p, bool unprivileged)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR")); // root's would not be the tool user's
    p.setProcessEnvironment(env);
    if (unprivileged && runsAsRoot()) {
        // This runs in the child between fork and exec, so it is kept to plain system calls.
        p.setChildProcessModifier([] {
            // The order matters: groups go first and the user last, because after setuid the
            // process no longer has the right to change its groups. If a step fails the child ends
            // with 97, so the tool never runs as root by mistake and the exit code check fails.
            if (::setgroups(0, nullptr) != 0 || ::setgid(ToolUser) != 0 || ::setuid(ToolUser) != 0)
                ::_exit(97);
        });
    }
}

// The tool, where the tool's user can run it: the build tree may lie in a
// folder only its owner can enter, so it runs from a copy in a folder of the
// test's own.
QString toolProgram(const QString &folder, bool unprivileged)
{
    const QString built = QStringLiteral(ORVEL_BIN_DIR "/settings_tool");
    // Without a change of user the built program can be run where it is.
    if (!unprivileged || !runsAsRoot())
        return built;
    const QString copy = folder + QStringLiteral("/settings_tool");
    // The copy is made once per folder and reused by later runs; the clean-up between rows leaves
    // it alone. QFile::copy keeps the permissions, so the copy is executable. The folder itself
    // must let the tool's user in, which is why callers open it to 0755 first.
    if (!QFileInfo::exists(copy))
        QFile::copy(built, copy);
    return copy;
}

// Runs the tool to its end and collects what it printed. Callers pass true for unprivileged when
// the result depends on file modes, which would not hold back root.
ToolRun runTool(const QString &toolFolder, const QStringList &args, bool unprivileged)
{
    QProcess p;
    prepareTool(p, unprivileged);
    p.start(toolProgram(toolFolder, unprivileged), args);
    ToolRun run;
    // False after 60 seconds, and also when the program could not be started at all. The early
    // return leaves the exit code at -1.
    if (!p.waitForFinished(60000)) {
        run.err = p.errorString();
        return run;
    }
    run.exitCode = p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// Makes a path the tool's (when the tests run as root) with the given mode.
void giveToTool(const QString &path, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    // Only root can give a file away. Otherwise the tool runs as the same user as the tests and
    // already owns the path, so the mode alone sets up the case. Like any QCOMPARE in a helper, a
    // failure here does not stop the calling test.
    if (runsAsRoot())
        QCOMPARE(::chown(native.constData(), ToolUser, ToolUser), 0);
    QCOMPARE(::chmod(native.constData(), mode), 0);
}

// Relies on the "notice: " prefix the tool puts before each notice. A notice that spans several
// lines contributes only its first one, so checks on the result must look for text in that line.
QStringList noticesOf(const QString &stderrText)
{
    QStringList notices;
    for (const QString &line : stderrText.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("notice: ")))
            notices << line;
    }
    return notices;
}

} // namespace

// One folder serves the whole run, while each test makes its own Settings objects. Files written
// by one object are therefore visible to the next within a test, which several cases use to prove
// that a value reached the disk and not just memory.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Called before every test function and every row; if it fails, that row is not run.
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup()
    {
        // On a link this removes the link and leaves its target; a pipe is removed as well. A
        // folder of this name would stay, so the test that makes one removes it itself.
        QFile::remove(path());
        // The key file may have been replaced by a folder or a pipe.
        const QString key = m_dir.filePath(QLatin1String(Settings::KeyFileName));
        // remove() fails for a folder, and then the folder is taken with its contents. When there
        // is no key file at all, the second call finds nothing and does no harm.
        if (!QFile::remove(key))
            QDir(key).removeRecursively();
    }

    void readRules_data();
    void readRules();
    void writeRules_data();
    void writeRules();
    void integerGetter_data();
    void integerGetter();
    void numberWrites_data();
    void numberWrites();
    void portGetters_data();
    void portGetters();
    void accessorsOnMissingFile();
    void yesNoKeysAreCaseSensitive();
    void sentinelKeys();
    void preparePrintFile();
    void passwordNeverInClear();
    void passwordPlainValueAccepted();
    void passwordWithoutKeyFile();
    void unsafeKeyFileRefused_data();
    void unsafeKeyFileRefused();
    void concurrentWritersLoseNothing();
    void writeKeepsModeAndLinkTarget();
    void readOnlyPlacesAreUsedAndTold_data();
    void readOnlyPlacesAreUsedAndTold();
    void unwritableProgramFolderStartsFromItsSettings_data();
    void unwritableProgramFolderStartsFromItsSettings();
    void unreadableFileIsToldAndKept_data();
    void unreadableFileIsToldAndKept();
    void valueCutAt254IsTold();
    void likePatterns_data();
    void likePatterns();
    void numText();

private:
    QString path() const { return m_dir.filePath(QLatin1String(Settings::FileName)); }
    QTemporaryDir m_dir;
};

void TestSettings::readRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // No test file contains this text, so getting it back means the key was not found, while an
    // empty result means it was found without a value.
    const QString def = QStringLiteral("<default>");
    QTest::newRow("plain") << QByteArray("[port]\r\ncom= 3\r\n") << "port"
                           << "com"
                           << "3";
    QTest::newRow("section and key case") << QByteArray("[PoRt]\r\nCOM=4\r\n") << "port"
                                          << "com"
                                          << "4";
    QTest::newRow("blanks around value and key") << QByteArray("[a]\n  k  =  v w \t\n") << "a"
                                                 << "k"
                                                 << "v w";
    QTest::newRow("empty value is not the default") << QByteArray("[logging]\r\nlasttime=\r\n") << "logging"
                                                    << "lasttime"
                                                    << "";
    QTest::newRow("absent key") << QByteArray("[a]\r\nx=1\r\n") << "a"
                                << "k" << def;
    QTest::newRow("key of another section") << QByteArray("[a]\r\nx=1\r\n[b]\r\nk=2\r\n") << "a"
                                            << "k" << def;
    QTest::newRow("later section") << QByteArray("[a]\r\nx=1\r\n[b]\r\nk=2\r\n") << "b"
                                   << "k"
                                   << "2";
    QTest::newRow("key before any section") << QByteArray("k=1\r\n[a]\r\n") << "a"
                                            << "k" << def;
    QTest::newRow("first of duplicate keys") << QByteArray("[a]\nk=1\nk=2\n") << "a"
                                             << "k"
                                             << "1";
    QTest::newRow("comment line is no key") << QByteArray("[a]\n;k=1\n") << "a"
                                            << "k" << def;
    // Only the first equals sign separates key from value: "k=x=y" is key "k" with value "x=y".
    QTest::newRow("equals sign inside value") << QByteArray("[a]\nk=x=y\n") << "a"
                                              << "k"
                                              << "x=y";
    QTest::newRow("last line without line end") << QByteArray("[a]\nk=end") << "a"
                                                << "k"
                                                << "end";
    // 300 characters are stored and the first 254 come back. The file itself is not shortened by
    // reading.
    QTest::newRow("cut to 254") << QByteArray("[a]\nk=" + QByteArray(300, 'x') + "\n") << "a"
                                << "k" << QString(254, QLatin1Char('x'));
    // A lone 0xE9 followed by a line end is not valid UTF-8, so it has to be taken as Latin-1. The
    // next row stores the same letter as the UTF-8 pair C3 A9 and expects the same string, so both
    // kinds of file read alike.
    QTest::newRow("8-bit text") << QByteArray("[a]\nk=caf\xe9\n") << "a"
                                << "k" << QString::fromLatin1("caf\xe9");
    QTest::newRow("utf-8 text") << QByteArray("[a]\nk=caf\xc3\xa9\n") << "a"
                                << "k" << QString::fromLatin1("caf\xe9");
}

void TestSettings::readRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    writeAll(path(), file);
    Settings s(m_dir.path());
    QCOMPARE(s.ReadSetting(section, key, QStringLiteral("<default>")), expected);
}

// The expected result is the whole file, byte for byte, so a row also fails when a line that was
// not to be touched changes its spelling, spacing or line end.
void TestSettings::writeRules_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // The blank in front of the 1 belongs to the value and must reach the file as given, though
    // reading strips it.
    QTest::newRow("new file") << QByteArray() << "port"
                              << "com"
                              << " 1" << QByteArray("[port]\r\ncom= 1\r\n");
    // "PORT" and "com" find "[port]" and "Com" regardless of case, and the spelling in the file
    // stays. Only the text after the equals sign changes, from " 2"-style values to " 5"; the
    // comment and the blank line survive.
    QTest::newRow("replace keeps other lines")
        << QByteArray("; note\r\n[port]\r\nCom=2\r\nflow= 2\r\n\r\n[x]\r\ny=z\r\n") << "PORT"
        << "com"
        << " 5" << QByteArray("; note\r\n[port]\r\nCom= 5\r\nflow= 2\r\n\r\n[x]\r\ny=z\r\n");
    // The new key goes straight after the last key of its section, before the blank line that
    // separates it from [x], so the layout of the file is kept.
    QTest::newRow("add key at end of its section")
        << QByteArray("[port]\r\ncom= 1\r\n\r\n[x]\r\ny=z\r\n") << "port"
        << "flow"
        << " 0" << QByteArray("[port]\r\ncom= 1\r\nflow= 0\r\n\r\n[x]\r\ny=z\r\n");
    // The last line "y=z" has no line end, so it gets one first; otherwise the new header would be
    // glued to it and neither could be read. The LF after [x] stays as it was, and added line ends
    // are CRLF.
    QTest::newRow("add section at end, LF file kept")
        << QByteArray("[x]\ny=z") << "config"
        << "lan"
        << "yes" << QByteArray("[x]\ny=z\r\n[config]\r\nlan=yes\r\n");
    // Each CR or LF becomes one blank, so "\r\n" gives two and "\n" gives one. Kept as they are,
    // they would turn "two" and "three" into lines of their own.
    QTest::newRow("line breaks become blanks")
        << QByteArray() << "a"
        << "k"
        << "one\r\ntwo\nthree" << QByteArray("[a]\r\nk=one  two three\r\n");
    QTest::newRow("empty value") << QByteArray("[a]\r\nk=1\r\n") << "a"
                                 << "k"
                                 << "" << QByteArray("[a]\r\nk=\r\n");
}

void TestSettings::writeRules()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    // An empty "before" means no file at all, so those rows also check that writing creates it.
    if (!before.isEmpty())
        writeAll(path(), before);
    Settings s(m_dir.path());
    QVERIFY(s.WriteSetting(section, key, value));
    QCOMPARE(readAll(path()), after);
}

// Rows pin how text becomes a whole number: halves go to the even neighbour, and reading stops at
// the first character that cannot continue the number.
void TestSettings::integerGetter_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("leading blank") << QByteArray(" 1") << 1;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("half to even down") << QByteArray("2.5") << 2;
    QTest::newRow("half to even up") << QByteArray("3.5") << 4;
    QTest::newRow("above half") << QByteArray("2.51") << 3;
    QTest::newRow("trailing text") << QByteArray("12 minutes") << 12;
    QTest::newRow("negative") << QByteArray("-7") << -7;
    // Too large for an int, so it is held at the largest int instead of wrapping round to an
    // unrelated number.
    QTest::newRow("huge") << QByteArray("99999999999999") << INT_MAX;
    // A key that is present but empty counts as 0 and does not take the default: blocks gives 0
    // here, but 600 when the key is absent.
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("good") << QByteArray("3120") << 3120;
    QTest::newRow("decimal comma ends the number") << QByteArray("12,5") << 12;
    QTest::newRow("negative fraction") << QByteArray("-2.5") << -2;
    QTest::newRow("sign only") << QByteArray("-") << 0;
}

void TestSettings::integerGetter()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    // The same text is stored under nine keys, so one row checks that all these getters convert by
    // the same rule.
    writeAll(path(), "[config]\r\nmmiphase=" + stored + "\r\nblocks=" + stored +
                         "\r\n[logging]\r\ninterval=" + stored + "\r\n[port]\r\ncom=" + stored + "\r\nflow=" +
                         stored + "\r\n[positions]\r\ntermtop=" + stored + "\r\ntermleft=" + stored +
                         "\r\ntrctop=" + stored + "\r\ntrcleft=" + stored + "\r\n");
    Settings s(m_dir.path());
    const std::pair<const char *, int> read[] = {
        {"mmiphase", s.mmiPhase()}, {"blocks", s.blocks()}, {"interval", s.loggingInterval()},
        {"com", s.portCom()},       {"flow", s.portFlow()}, {"termtop", s.termTop()},
        {"termleft", s.termLeft()}, {"trctop", s.trcTop()}, {"trcleft", s.trcLeft()},
    };
    // The key is the failure message, because the comparison alone would not say which getter was
    // wrong.
    for (const auto &[key, value] : read)
        QVERIFY2(value == expected, key);
}

void TestSettings::numberWrites_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("after");
    // The window positions are written bare, the other numbers with a blank
    // where a sign would be, as the file has always had them.
    QTest::newRow("positive") << 3120
                              << QByteArray("[port]\r\ncom= 3120\r\nflow= 3120\r\n"
                                            "[positions]\r\ntermtop=3120\r\ntermleft=3120\r\ntrctop=3120\r\n"
                                            "trcleft=3120\r\nPrtViewtop=3120\r\nPrtViewleft=3120\r\n"
                                            "[config]\r\nmmiphase= 3120\r\nblocks= 3120\r\n");
    // The minus sign takes the place of the blank, so for negative numbers both ways of writing
    // look the same.
    QTest::newRow("negative") << -15
                              << QByteArray("[port]\r\ncom=-15\r\nflow=-15\r\n"
                                            "[positions]\r\ntermtop=-15\r\ntermleft=-15\r\ntrctop=-15\r\n"
                                            "trcleft=-15\r\nPrtViewtop=-15\r\nPrtViewleft=-15\r\n"
                                            "[config]\r\nmmiphase=-15\r\nblocks=-15\r\n");
    QTest::newRow("zero") << 0
                          << QByteArray("[port]\r\ncom= 0\r\nflow= 0\r\n"
                                        "[positions]\r\ntermtop=0\r\ntermleft=0\r\ntrctop=0\r\n"
                                        "trcleft=0\r\nPrtViewtop=0\r\nPrtViewleft=0\r\n"
                                        "[config]\r\nmmiphase= 0\r\nblocks= 0\r\n");
}

// The order of the setter calls fixes the expected bytes: a new section is added at the end of the
// file and a new key at the end of its section. Moving a call here means changing the expected
// text of all three rows.
void TestSettings::numberWrites()
{
    QFETCH(int, value);
    QFETCH(QByteArray, after);
    Settings s(m_dir.path());
    s.setPortCom(value);
    s.setPortFlow(value);
    s.setTermTop(value);
    s.setTermLeft(value);
    s.setTrcTop(value);
    s.setTrcLeft(value);
    s.setPrtViewTop(value);
    s.setPrtViewLeft(value);
    s.setMmiPhase(value);
    s.setBlocks(value);
    QCOMPARE(readAll(path()), after);
    // What is written reads back as written.
    QCOMPARE(s.portCom(), value);
    // The value was stored with a leading blank when not negative, and reading has to get past it.
    QCOMPARE(s.blocks(), value);
    QCOMPARE(s.termTop(), value);
}

// The two ports have different fallbacks, 3000 and 24, so a getter that used the other's default
// would be noticed. Ports from 1 to 65535 are accepted; stored text outside that range is replaced
// and reported, while an absent key takes the default silently.
void TestSettings::portGetters_data()
{
    QTest::addColumn<QByteArray>("stored"); // empty: the key is absent
    QTest::addColumn<int>("lan");
    QTest::addColumn<int>("erb");
    QTest::addColumn<bool>("told");
    QTest::newRow("absent") << QByteArray() << 3000 << 24 << false;
    QTest::newRow("good") << QByteArray("2323") << 2323 << 2323 << false;
    QTest::newRow("leading blank") << QByteArray(" 23") << 23 << 23 << false;
    QTest::newRow("highest") << QByteArray("65535") << 65535 << 65535 << false;
    QTest::newRow("decimal comma") << QByteArray("23,9") << 23 << 23 << false;
    // Ports follow the same rounding as the other whole numbers: 22.5 goes to the even 22.
    QTest::newRow("rounded") << QByteArray("22.5") << 22 << 22 << false;
    QTest::newRow("zero") << QByteArray("0") << 3000 << 24 << true;
    QTest::newRow("negative") << QByteArray("-23") << 3000 << 24 << true;
    // Simply cutting 70000 to 16 bits would give 70000 - 65536 = 4464, a port that looks valid.
    // The fallback shows that the range is checked on the full number.
    QTest::newRow("above 16 bits") << QByteArray("70000") << 3000 << 24 << true;
    QTest::newRow("garbage") << QByteArray("telnet") << 3000 << 24 << true;
}

void TestSettings::portGetters()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, lan);
    QFETCH(int, erb);
    QFETCH(bool, told);
    // For the "absent" row no file is written, so there is nothing to complain about.
    if (!stored.isEmpty())
        writeAll(path(), "[config]\r\nlanport=" + stored + "\r\nerbport=" + stored + "\r\n");
    Settings s(m_dir.path());
    QStringList notices;
    s.setNoticeHandler([&notices](const QString &text) { notices << text; });
    // lanPort has to be asked first, because the checks below expect its notice at index 0 and the
    // one for erbPort at index 1.
    QCOMPARE(int(s.lanPort()), lan);
    QCOMPARE(int(s.erbPort()), erb);
    if (!told) {
        QCOMPARE(notices, QStringList());
        return;
    }
    // Each key is told with the text as it stands in the file and the port used instead.
    QCOMPARE(notices.size(), 2);
    QVERIFY2(notices[0].contains(QLatin1String("lanport \"") + QLatin1String(stored) + QLatin1Char('"')) &&
                 notices[0].contains(QLatin1String("uses port 3000")),
             qPrintable(notices[0]));
    QVERIFY2(notices[1].contains(QLatin1String("erbport \"") + QLatin1String(stored) + QLatin1Char('"')) &&
                 notices[1].contains(QLatin1String("uses port 24")),
             qPrintable(notices[1]));
}

// The built-in defaults are written out here as literals, so changing one means changing this
// test. Other cases lean on them too: the brand "Hovra" shows in the unreadable file test that
// nothing was read, and the ports 3000 and 24 appear in the port rows.
void TestSettings::accessorsOnMissingFile()
{
    Settings s(m_dir.path());
    QCOMPARE(s.portSettings(), QStringLiteral("38400,n,8,1"));
    QCOMPARE(s.portFlow(), 2);
    QVERIFY(!s.hasPortCom());
    QVERIFY(s.printerAlwaysIsFile());
    QVERIFY(!s.printerAlwaysIsPrint());
    QVERIFY(s.printerFileUseIsAppend());
    QCOMPARE(s.printerFont(), QStringLiteral("Arial"));
    QCOMPARE(s.screenFont(), QStringLiteral("Courier"));
    QCOMPARE(s.termTop(), 500);
    QCOMPARE(s.termLeft(), 500);
    QCOMPARE(s.trcTop(), 3000);
    QCOMPARE(s.trcLeft(), 500);
    QCOMPARE(s.loggingInterval(), 5);
    QCOMPARE(s.loggingLastTime(), QString());
    QCOMPARE(s.brand(), QStringLiteral("Hovra"));
    QVERIFY(s.showGps());
    QCOMPARE(s.phone(), QStringLiteral("M4"));
    QVERIFY(!s.testMode());
    QVERIFY(s.configMode());
    QVERIFY(s.atMode());
    QVERIFY(s.soundIsBeep());
    QCOMPARE(s.mmiPhase(), 2);
    QVERIFY(!s.lan());
    QCOMPARE(s.lanAddress(), QStringLiteral("192.168.1.1"));
    QCOMPARE(s.lanPort(), quint16(3000));
    QCOMPARE(s.erbPort(), quint16(24));
    QCOMPARE(s.password(), QString::fromLatin1(Settings::PasswordPlaceholder));
    QCOMPARE(s.mubSelect(), QStringLiteral("0"));
    QCOMPARE(s.download(), QStringLiteral("unknown"));
    QCOMPARE(s.blocks(), 600);
    QCOMPARE(s.downloadTime(), QString());
    QVERIFY(!QFileInfo::exists(path())); // reading never creates the file
}

void TestSettings::yesNoKeysAreCaseSensitive()
{
    Settings s(m_dir.path());
    // Only lower-case "yes" counts as true. configMode is true by default, so false here proves
    // the stored text was read and refused; for lan, whose default is false, the setter further
    // down supplies the other half.
    for (const char *v : {"Yes", "YES", "y", "1", "true"}) {
        s.WriteSetting(QStringLiteral("config"), QStringLiteral("lan"), QLatin1String(v));
        s.WriteSetting(QStringLiteral("config"), QStringLiteral("configmode"), QLatin1String(v));
        QVERIFY2(!s.lan(), v);
        QVERIFY2(!s.configMode(), v);
    }
    s.setLan(true);
    QVERIFY(s.lan());
    QCOMPARE(s.ReadSetting(QStringLiteral("config"), QStringLiteral("lan"), {}), QStringLiteral("yes"));

    // [printer] always holding anything but "file" or "print": both getters false.
    s.WriteSetting(QStringLiteral("printer"), QStringLiteral("always"), QStringLiteral("screen"));
    QVERIFY(!s.printerAlwaysIsFile());
    QVERIFY(!s.printerAlwaysIsPrint());
    // The getter returns the phone in upper case whatever the file holds.
    s.WriteSetting(QStringLiteral("config"), QStringLiteral("phone"), QStringLiteral("f1"));
    QCOMPARE(s.phone(), QStringLiteral("F1"));
}

void TestSettings::sentinelKeys()
{
    Settings s(m_dir.path());
    // Without a stored path the settings folder stands in, with a slash at its end.
    QCOMPARE(s.doidPath(), m_dir.path() + QLatin1Char('/'));
    QCOMPARE(s.doidFile(), QString());
    QVERIFY(!s.hasPortCom());
    QCOMPARE(s.portCom(), 0);
    // A stored "?" is exactly an absent key.
    writeAll(path(), "[config]\r\ndoidpath=?\r\ndoidfile= ? \r\n[port]\r\ncom=?\r\n");
    // The file was rewritten behind the back of s, so these checks also show that the object does
    // not go on using what it read before. The blanks round the "?" of doidfile are stripped
    // before it is compared.
    QCOMPARE(s.doidPath(), m_dir.path() + QLatin1Char('/'));
    QCOMPARE(s.doidFile(), QString());
    QVERIFY(!s.hasPortCom());
    s.setPortCom(2);
    QVERIFY(s.hasPortCom());
    QCOMPARE(s.portCom(), 2);
}

void TestSettings::preparePrintFile()
{
    const QString expected = m_dir.path() + QStringLiteral("/printer.txt");
    // Both starts mean that no path is set: no file at all, and a stored "?". The result must be
    // the same.
    for (const QByteArray &before : {QByteArray(), QByteArray("[printer]\r\npath=?\r\n")}) {
        // The framework cleans up only after the whole function, so the second pass has to remove
        // the first one's file itself.
        cleanup();
        if (!before.isEmpty())
            writeAll(path(), before);
        Settings s(m_dir.path());
        s.PreparePrintFile();
        QCOMPARE(s.PrintFilePath(), expected);
        // A fresh object has only the file to go by, so this proves the path was saved and not
        // merely kept in s.
        QCOMPARE(Settings(m_dir.path()).printerPath(), expected);
    }
    Settings s(m_dir.path());
    // A path that has been chosen must survive another PreparePrintFile, which fills in the
    // default only where none is set.
    s.setPrinterPath(QStringLiteral("/tmp/else.txt"));
    QCOMPARE(s.PrintFilePath(), QStringLiteral("/tmp/else.txt"));
    s.PreparePrintFile();
    QCOMPARE(s.PrintFilePath(), QStringLiteral("/tmp/else.txt"));
}

void TestSettings::passwordNeverInClear()
{
    Settings s(m_dir.path());
    const QString secret = QStringLiteral("s3cr3t-Pa55");
    QVERIFY(s.setPassword(secret));
    QCOMPARE(s.password(), secret);
    // A second object has to open the sealed value with the key file alone, which shows that the
    // key was saved and not just held in memory.
    QCOMPARE(Settings(m_dir.path()).password(), secret);

    const QByteArray file = readAll(path());
    QVERIFY(!file.contains(secret.toLatin1()));
    QVERIFY(file.contains("password={sealed}"));

    // The key lives beside the settings, readable by its owner only.
    const QFileInfo key(m_dir.filePath(QLatin1String(Settings::KeyFileName)));
    QVERIFY(key.exists());
    // Picks out the group and other read and write bits; all four must be clear.
    QCOMPARE(key.permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    // Sealing twice gives different text (fresh nonce) for the same secret.
    QVERIFY(s.setPassword(secret));
    QVERIFY(readAll(path()) != file);
    QCOMPARE(s.password(), secret);

    // A tampered value does not open and reads as the placeholder.
    QByteArray tampered = readAll(path());
    // "{sealed}" has 8 characters, so adding 12 lands 4 characters inside the sealed text, past
    // the marker. Damaging the marker itself would instead make the value look like something not
    // sealed.
    const qsizetype at = tampered.indexOf("{sealed}") + 12;
    // Whatever letter stands there, the new one differs: A becomes B and everything else becomes
    // A. The length stays the same, so only the content can be the reason for refusing it.
    tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
    writeAll(path(), tampered);
    QCOMPARE(s.password(), QString::fromLatin1(Settings::PasswordPlaceholder));
}

void TestSettings::passwordPlainValueAccepted()
{
    writeAll(path(), "[config]\r\npassword=oldplain\r\n");
    Settings s(m_dir.path());
    // A value without the "{sealed}" marker is taken as it stands, so older files with a clear
    // password still work until the next setPassword replaces it.
    QCOMPARE(s.password(), QStringLiteral("oldplain"));
    QVERIFY(s.setPassword(QStringLiteral("newone")));
    QVERIFY(!readAll(path()).contains("oldplain"));
    QVERIFY(!readAll(path()).contains("newone"));
    QCOMPARE(s.password(), QStringLiteral("newone"));
}

void TestSettings::passwordWithoutKeyFile()
{
    Settings s(m_dir.path());
    QVERIFY(s.setPassword(QStringLiteral("abc")));
    // With its key gone the sealed value can no longer be opened. The next setPassword makes a new
    // key, and from then on reading works again.
    QVERIFY(QFile::remove(m_dir.filePath(QLatin1String(Settings::KeyFileName))));
    QCOMPARE(s.password(), QString::fromLatin1(Settings::PasswordPlaceholder));
    // A password too long to read back whole is refused, the old one kept.
    QVERIFY(s.setPassword(QStringLiteral("xyz")));
    // Values are cut to 254 characters on reading, and sealed text that lost its end could not be
    // opened. Refusing before anything is stored keeps "xyz" usable.
    QVERIFY(!s.setPassword(QString(200, QLatin1Char('p'))));
    QCOMPARE(s.password(), QStringLiteral("xyz"));
}

void TestSettings::unsafeKeyFileRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // The digits after "mode " are what the test applies, read as octal; the other kinds are names
    // it compares with, so both places have to change together.
    QTest::newRow("readable by others") << QStringLiteral("mode 0644") << QStringLiteral("(mode 644)");
    QTest::newRow("writable by the group") << QStringLiteral("mode 0620") << QStringLiteral("(mode 620)");
    QTest::newRow("short") << QStringLiteral("short") << QStringLiteral("holds 16 bytes instead of 32");
    QTest::newRow("long") << QStringLiteral("long") << QStringLiteral("holds 33 bytes instead of 32");
    QTest::newRow("link to a key") << QStringLiteral("link") << QStringLiteral("symbolic link");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("not a regular file");
    QTest::newRow("pipe") << QStringLiteral("pipe") << QStringLiteral("not a regular file");
    QTest::newRow("planted by another user")
        << QStringLiteral("other user") << QStringLiteral("belongs to another user");
}

// A key file that another user could have planted or read is never used: not
// to seal a new password, not to open a stored one; and it is left as it is.
void TestSettings::unsafeKeyFileRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString keyPath = m_dir.filePath(QLatin1String(Settings::KeyFileName));
    Settings s(m_dir.path());
    // Storing a first password creates a good key and a value sealed with it. The bad key files
    // below are built from this one.
    QVERIFY(s.setPassword(QStringLiteral("first")));
    QVERIFY(s.keyFileProblem().isEmpty());
    const QByteArray goodKey = readAll(keyPath);
    QCOMPARE(goodKey.size(), 32);
    const QByteArray stored = readAll(path());

    // The name must be free first, since making a link, folder or pipe fails when something is
    // already there.
    QVERIFY(QFile::remove(keyPath));
    // Except for the short and long kinds, the content is the right key and would open the stored
    // password. A placeholder can then only mean that the file was refused for what it is, not for
    // what it holds.
    const QByteArray keyBytes = kind == QLatin1String("short")  ? goodKey.left(16)
                                : kind == QLatin1String("long") ? goodKey + 'x'
                                                                : goodKey;
    const QByteArray native = QFile::encodeName(keyPath);
    if (kind == QLatin1String("link")) {
        const QString target = m_dir.filePath(QStringLiteral("elsewhere.key"));
        writeAll(target, goodKey);
        // The target gets an acceptable mode, so the link is the only thing wrong with this key.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(QFile::link(target, keyPath));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir.path()).mkdir(QLatin1String(Settings::KeyFileName)));
    } else if (kind == QLatin1String("pipe")) {
        // Opening a pipe for reading normally waits until somebody writes to it, so code that
        // opened it without care would hang here instead of failing.
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else {
        writeAll(keyPath, keyBytes);
        // "mode 0644" gives "0644" from the sixth character on, read in base 8. Other kinds get
        // 0600, so that just the one property under test is wrong.
        const mode_t mode =
            kind.startsWith(QLatin1String("mode ")) ? mode_t(kind.mid(5).toUInt(nullptr, 8)) : 0600;
        QCOMPARE(::chmod(native.constData(), mode), 0);
        // The chown is tried only for this kind, and without root it fails and the row is skipped.
        if (kind == QLatin1String("other user") && ::chown(native.constData(), 65534, 65534) != 0)
            QSKIP("only root can give a file to another user");
    }
    const QFileInfo before(keyPath);
    QStringList notices;
    // Set only now, so that the counts below start with the bad key file.
    s.setNoticeHandler([&notices](const QString &text) { notices << text; });

    // The stored password does not open with it, and the operator is told
    // which file and why...
    QCOMPARE(s.password(), QString::fromLatin1(Settings::PasswordPlaceholder));
    QVERIFY2(s.keyFileProblem().contains(keyPath) && s.keyFileProblem().contains(reason),
             qPrintable(s.keyFileProblem()));
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(keyPath) && notices[0].contains(reason), qPrintable(notices[0]));
    // ...once, however often the login asks...
    s.password();
    QCOMPARE(notices.size(), 1);
    // ...and a new one is not sealed with it: the old value stays, and that
    // is told too.
    QVERIFY(!s.setPassword(QStringLiteral("second")));
    // The failed setPassword gives its own notice even though the same problem was already told
    // when the password was read: the operator must learn that the new password was not saved.
    QVERIFY2(s.keyFileProblem().contains(reason), qPrintable(s.keyFileProblem()));
    QCOMPARE(notices.size(), 2);
    QVERIFY2(notices[1].contains(keyPath) && notices[1].contains(reason) &&
                 notices[1].contains(QLatin1String("not stored")),
             qPrintable(notices[1]));
    QCOMPARE(readAll(path()), stored);
    // Nothing about the file was changed (no tightening of a planted file).
    const QFileInfo after(keyPath);
    QCOMPARE(after.permissions(), before.permissions());
    QCOMPARE(after.ownerId(), before.ownerId());
}

// Several programs writing the same file at once: every key of every writer
// is there afterwards.
void TestSettings::concurrentWritersLoseNothing()
{
    // Four writers with 60 keys each in two sections make 480 values. Every write replaces the
    // whole file, so a writer that worked from an outdated reading would wipe out keys the others
    // had just added.
    constexpr int Writers = 4;
    constexpr int Keys = 60;
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int w = 0; w < Writers; ++w) {
        auto p = std::make_unique<QProcess>();
        prepareTool(*p, false);
        // start() does not wait, so all writers are running before the first is waited for below.
        // That overlap is the point of the test.
        p->start(
            QStringLiteral(ORVEL_BIN_DIR "/settings_tool"),
            {QStringLiteral("write"), m_dir.path(), QStringLiteral("w%1").arg(w), QString::number(Keys)});
        writers.push_back(std::move(p));
    }
    for (auto &p : writers) {
        QVERIFY(p->waitForFinished(120000));
        // The tool returns 0 only if every single write reported success, so a refused write is
        // caught here and a lost one by the reading below.
        QCOMPARE(p->exitCode(), 0);
    }
    Settings s(m_dir.path());
    QStringList lost;
    for (int w = 0; w < Writers; ++w) {
        const QString name = QStringLiteral("w%1").arg(w);
        for (int k = 0; k < Keys; ++k) {
            const QString key = QStringLiteral("k%1").arg(k);
            // Writer w0 stores "w0k7" as k7 in its own section and "k7" as w0k7 in the shared one.
            // Since every value names its key, a mixed-up line is found as well as a missing one.
            if (s.ReadSetting(name, key, QString()) != name + key)
                lost << name + QLatin1Char('/') + key;
            if (s.ReadSetting(QStringLiteral("shared"), name + key, QString()) != key)
                lost << QStringLiteral("shared/") + name + key;
        }
    }
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char(' '))));
    QCOMPARE(s.portDevice(), QStringLiteral("/dev/ttyS0"));
    // No lock or half-made file is left behind.
    QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*orvel*")}, QDir::Files | QDir::Hidden),
             QStringList{QLatin1String(Settings::FileName)});
}

// The file is replaced whole, yet keeps its mode, and a settings file that
// is a link to another stays that link, the other file getting the change.
void TestSettings::writeKeepsModeAndLinkTarget()
{
    // The real file lies in a different folder from the link, so the test can tell whether the
    // change and any temporary files went to the right place.
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath(QStringLiteral("site.ini"));
    writeAll(real, "[a]\r\nb=c\r\n");
    // Neither the usual mode of a new file, 0644, nor the closed 0600 of a temporary one, so a
    // replacement that did not take over the mode would show.
    QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    QVERIFY(QFile::link(real, path()));

    Settings s(m_dir.path());
    QVERIFY(s.WriteSetting(QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("e")));
    QVERIFY(QFileInfo(path()).isSymLink());
    QCOMPARE(readAll(real), QByteArray("[a]\r\nb=c\r\nd=e\r\n"));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(real).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    // The target's folder must hold nothing else, hidden files included, once the write is done.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("site.ini")});

    // A link to a file not made yet makes it where the link points.
    QVERIFY(QFile::remove(path()));
    QVERIFY(QFile::remove(real));
    QVERIFY(QFile::link(real, path()));
    QVERIFY(s.WriteSetting(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("f")));
    QVERIFY(QFileInfo(path()).isSymLink());
    QCOMPARE(readAll(real), QByteArray("[a]\r\nb=f\r\n"));
}

void TestSettings::readOnlyPlacesAreUsedAndTold_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<int>("fileMode"); // -1: no file
    QTest::addColumn<QString>("read");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("notice");

    // A writable file in a folder that takes no new file is written in place.
    QTest::newRow("read-only folder, writable file") << 0555 << 0644 << "site" << true << QString();
    QTest::newRow("read-only folder and file")
        << 0555 << 0444 << "site" << false << QStringLiteral("Settings cannot be saved in ");
    // The folder would allow the file to be replaced by a new one, but its mode says it is not to
    // be changed, and that is respected.
    QTest::newRow("read-only file") << 0755 << 0444 << "site" << false
                                    << QStringLiteral("Settings cannot be saved in ");
    QTest::newRow("read-only folder, no file")
        << 0555 << -1 << "none" << false << QStringLiteral("Settings cannot be saved in ");
    // Mode 0000 shuts out the owner as well. The file is there but its value cannot be known, so
    // the default is read and nothing is written over it.
    QTest::newRow("unreadable file") << 0755 << 0000 << "none" << false << QStringLiteral("cannot be read");
}

// A settings folder the user cannot write is still the one used: its values
// are read, a failed write is told once, and the value written holds for the
// rest of the run without touching the file.
void TestSettings::readOnlyPlacesAreUsedAndTold()
{
    QFETCH(int, folderMode);
    QFETCH(int, fileMode);
    QFETCH(QString, read);
    QFETCH(bool, saved);
    QFETCH(QString, notice);

    // A QTemporaryDir lets only its owner in. The tool's user must pass through this folder to
    // reach both the site folder and the copy of the tool.
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    QTemporaryDir site(m_dir.filePath(QStringLiteral("site-XXXXXX")));
    const QString folder = site.path();
    const QString file = folder + QLatin1Char('/') + QLatin1String(Settings::FileName);
    const QByteArray original("[site]\r\nvalue=site\r\n");
    if (fileMode >= 0) {
        // The content is written before the mode is set, because without root a file at 0444 could
        // no longer be opened for writing. For the same reason the folder gets its mode last.
        writeAll(file, original);
        giveToTool(file, mode_t(fileMode));
    }
    giveToTool(folder, mode_t(folderMode));

    const ToolRun run = runTool(m_dir.path(), {QStringLiteral("use"), folder}, true);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("read: ") + read + QLatin1Char('\n')), qPrintable(run.out));
    QVERIFY2(run.out.contains(saved ? QLatin1String("saved: yes") : QLatin1String("saved: no")),
             qPrintable(run.out));
    // Expected in every row, even when both writes failed: the last value set holds in memory for
    // as long as the tool runs.
    QVERIFY2(run.out.contains(QLatin1String("now: two")), qPrintable(run.out));
    const QStringList notices = noticesOf(run.err);
    if (notice.isEmpty()) {
        QVERIFY2(notices.isEmpty(), qPrintable(run.err));
    } else {
        // Told once, naming the file, though two writes failed.
        QVERIFY2(notices.filter(notice).size() == 1, qPrintable(run.err));
        QVERIFY2(notices.filter(notice).first().contains(file), qPrintable(run.err));
    }
    if (fileMode >= 0)
        QCOMPARE(readAll(file), saved ? QByteArray("[site]\r\nvalue=two\r\n") : original);
    else
        QVERIFY(!QFileInfo::exists(file));
    // Hidden and special files are counted too, so a lock or temporary file left behind in the
    // site folder would be noticed.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), fileMode >= 0 ? 1 : 0);
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0); // so the folder can be removed
}

void TestSettings::unwritableProgramFolderStartsFromItsSettings_data()
{
    QTest::addColumn<int>("siteMode");
    QTest::addColumn<int>("copyMode");
    // A site file closed to others holds what others must not read (a
    // password in clear): the copy stays closed too.
    QTest::newRow("owner only") << 0600 << 0600;
    QTest::newRow("owner and group") << 0640 << 0640;
    QTest::newRow("readable by all") << 0644 << 0644;
    // The copy is the user's to change, even of a read-only site file.
    QTest::newRow("read-only") << 0400 << 0600;
}

// Without --folder, a program folder the user cannot write gives way to the
// per-user folder, which starts from the site's settings with the site file's
// mode; the operator is told where the settings are, once.
void TestSettings::unwritableProgramFolderStartsFromItsSettings()
{
    QFETCH(int, siteMode);
    QFETCH(int, copyMode);
    if (!runsAsRoot())
        QSKIP("needs root to make a program folder that another user cannot write");
    // Both this folder and the row's own start closed to others, and the tool's user has to get
    // through each of them.
    QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    QTemporaryDir row(m_dir.filePath(QStringLiteral("row-XXXXXX")));
    QVERIFY(row.isValid());
    QCOMPARE(::chmod(QFile::encodeName(row.path()).constData(), 0755), 0);
    const QString program = row.filePath(QStringLiteral("program"));
    // Made by root and not given away, so the tool's user can read it but not add files to it.
    QVERIFY(QDir().mkdir(program));
    const QString site = program + QStringLiteral("/orvel.ini");
    writeAll(site, "[config]\r\nbrand=Site\r\npassword=plain-secret\r\n");
    // The user's own file in a folder the user cannot write.
    giveToTool(site, mode_t(siteMode));
    const QString home = row.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkdir(home));
    // The tool's user owns this folder and can therefore create "data" in it. The test does not
    // make that folder itself: creating and filling it is part of what is checked.
    giveToTool(home, 0755);
    const QString fallback = home + QStringLiteral("/data");

    const ToolRun first = runTool(m_dir.path(), {QStringLiteral("choose"), program, fallback}, true);
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QVERIFY2(first.out.contains(QStringLiteral("folder: ") + fallback + QLatin1Char('\n')),
             qPrintable(first.out));
    QVERIFY2(first.out.contains(QStringLiteral("seeded from: ") + site), qPrintable(first.out));
    // The default brand is "Hovra", so "Site" can only come from the copied settings.
    QVERIFY2(first.out.contains(QLatin1String("brand: Site")), qPrintable(first.out));
    QVERIFY2(first.out.contains(QStringLiteral("cannot be written")) && first.out.contains(fallback),
             qPrintable(first.out));
    struct stat copy
    {
    };
    QCOMPARE(::stat(QFile::encodeName(fallback + QStringLiteral("/orvel.ini")).constData(), &copy), 0);
    // Compared as octal text so that a failure prints modes in their familiar form, 600 and not
    // 384.
    QCOMPARE(QString::number(copy.st_mode & 0777, 8), QString::number(copyMode, 8));
    QCOMPARE(copy.st_uid, ToolUser);

    const ToolRun second = runTool(m_dir.path(), {QStringLiteral("choose"), program, fallback}, true);
    // The second run finds the copy already there: nothing is copied again and there is nothing to
    // tell. The line end is part of the search text, which makes it match only when the field is
    // empty.
    QVERIFY2(second.out.contains(QLatin1String("seeded from: \n")), qPrintable(second.out));
    QVERIFY2(second.out.contains(QLatin1String("notice: \n")), qPrintable(second.out));
    QVERIFY2(second.out.contains(QLatin1String("brand: Site")), qPrintable(second.out));
    // The copy is the user's to change.
    const ToolRun use = runTool(m_dir.path(), {QStringLiteral("use"), fallback}, true);
    QVERIFY2(use.out.contains(QLatin1String("saved: yes")), qPrintable(use.out + use.err));
}

void TestSettings::unreadableFileIsToldAndKept_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder of that name") << QStringLiteral("folder") << QStringLiteral("it is a folder");
    QTest::newRow("a pipe of that name") << QStringLiteral("pipe") << QStringLiteral("not a regular file");
    // Without any LF the whole content counts as one line, so no section or key can be made out.
    QTest::newRow("CR line ends") << QStringLiteral("cr") << QStringLiteral("CR alone");
}

// A settings file whose keys cannot be read leaves every key at its default,
// is told once with the reason, and is never written over.
void TestSettings::unreadableFileIsToldAndKept()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Holds values that differ from the defaults, so the checks for "Hovra" and for no com port
    // would fail if any of it were read.
    const QByteArray crOnly("[config]\rbrand=Site\r[port]\rcom=3\r");
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_dir.path()).mkdir(QLatin1String(Settings::FileName)));
    else if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    else
        writeAll(path(), crOnly);

    QStringList notices;
    Settings s(m_dir.path());
    s.setNoticeHandler([&notices](const QString &text) { notices << text; });
    QCOMPARE(s.brand(), QStringLiteral("Hovra"));
    QVERIFY(!s.hasPortCom());
    // One notice after two getters: the reason is given once and not for every key asked.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(path()) && notices[0].contains(reason) &&
                 notices[0].contains(QLatin1String("built-in settings")),
             qPrintable(notices[0]));

    QVERIFY(!s.WriteSetting(QStringLiteral("config"), QStringLiteral("brand"), QStringLiteral("Mine")));
    QCOMPARE(s.brand(), QStringLiteral("Mine")); // holds for this run
    QCOMPARE(notices.size(), 2);
    QVERIFY2(notices[1].contains(QLatin1String("cannot be saved")), qPrintable(notices[1]));
    if (kind == QLatin1String("cr"))
        QCOMPARE(readAll(path()), crOnly);
    else
        QVERIFY(!QFileInfo(path()).isFile());
    // The clean-up after each row removes files but not a folder at this path, so it has to go
    // here before the next row can use the name.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_dir.path()).rmdir(QLatin1String(Settings::FileName)));
}

void TestSettings::valueCutAt254IsTold()
{
    const QByteArray longValue(300, 'x');
    writeAll(path(), "[config]\r\nbrand=" + longValue + "\r\n");
    QStringList notices;
    Settings s(m_dir.path());
    s.setNoticeHandler([&notices](const QString &text) { notices << text; });
    QCOMPARE(s.brand(), QString(254, QLatin1Char('x')));
    QCOMPARE(s.brand().size(), 254);
    // Still one, although the value was read twice above.
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices[0].contains(QLatin1String("[config] brand")) && notices[0].contains(path()) &&
                 notices[0].contains(QLatin1String("254")),
             qPrintable(notices[0]));

    // One character over the limit. The write succeeds, and the notice comes at that moment,
    // before anybody reads the shortened value back.
    QVERIFY(s.WriteSetting(QStringLiteral("config"), QStringLiteral("logo"), QString(255, QLatin1Char('y'))));
    QCOMPARE(notices.size(), 2);
    QVERIFY2(notices[1].contains(QLatin1String("[config] logo")), qPrintable(notices[1]));
    QCOMPARE(s.logo().size(), 254);
}

// In a pattern, * stands for any run of characters including none, ? for one character, # for one
// digit, and [...] for one character from a list or range, with ! to negate it. The pattern has to
// cover the whole text.
void TestSettings::likePatterns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("contains") << "AT+GMM\r\r\n505230\r\nOK\r\n"
                              << "*OK*" << true;
    QTest::newRow("absent") << "AT+GMM\r\r\n505230\r\n"
                            << "*OK*" << false;
    QTest::newRow("empty text, star") << ""
                                      << "*" << true;
    QTest::newRow("empty text, contains") << ""
                                          << "*OK*" << false;
    QTest::newRow("question mark") << "ERB>"
                                   << "ERB?" << true;
    QTest::newRow("hash is a digit") << "modem 2"
                                     << "*#" << true;
    QTest::newRow("hash not a letter") << "modem x"
                                       << "*#" << false;
    QTest::newRow("list") << "B"
                          << "[ABC]" << true;
    QTest::newRow("negated list") << "B"
                                  << "[!ABC]" << false;
    QTest::newRow("range") << "q"
                           << "[a-z]" << true;
    // A bracket that is never closed stands for itself, so "*[y" matches the end of "x[y".
    QTest::newRow("unterminated list is literal") << "x[y"
                                                  << "*[y" << true;
    QTest::newRow("case significant") << "ok"
                                      << "*OK*" << false;
    // The first star has to take "PW" before the rest fits, so a single attempt at the start of
    // the text is not enough.
    QTest::newRow("backtracking") << "PWDISALLOWED"
                                  << "*DISALLOWED*" << true;
    // "a*b" accounts for "ab" and leaves the "c" over, which counts as no match.
    QTest::newRow("anchored end") << "abc"
                                  << "a*b" << false;
}

void TestSettings::likePatterns()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(Like(text, pattern), matches);
    // The same rows go through the byte array form, which must agree with the string form. All
    // texts are plain ASCII, so the conversion loses nothing.
    QCOMPARE(Like(text.toLatin1(), pattern.toLatin1()), matches);
}

// Zero and positive numbers get a blank where the minus sign would stand. The com, flow, mmiphase
// and blocks values in the number writing test have this form; the window positions do not.
void TestSettings::numText()
{
    QCOMPARE(NumText(17), QStringLiteral(" 17"));
    QCOMPARE(NumText(0), QStringLiteral(" 0"));
    QCOMPARE(NumText(-3), QStringLiteral("-3"));
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
