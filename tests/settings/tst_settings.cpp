#include "base/TextUtil.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace orvel;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }
    void cleanup()
    {
        QFile::remove(path());
        // The key file may have been replaced by a folder or a pipe.
        const QString key = m_dir.filePath(QLatin1String(Settings::KeyFileName));
        if (!QFile::remove(key))
            QDir(key).removeRecursively();
    }

    void readRules_data();
    void readRules();
    void writeRules_data();
    void writeRules();
    void integerGetter_data();
    void integerGetter();
    void accessorsOnMissingFile();
    void yesNoKeysAreCaseSensitive();
    void sentinelKeys();
    void preparePrintFile();
    void passwordNeverInClear();
    void passwordPlainValueAccepted();
    void passwordWithoutKeyFile();
    void unsafeKeyFileRefused_data();
    void unsafeKeyFileRefused();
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
    QTest::newRow("equals sign inside value") << QByteArray("[a]\nk=x=y\n") << "a"
                                              << "k"
                                              << "x=y";
    QTest::newRow("last line without line end") << QByteArray("[a]\nk=end") << "a"
                                                << "k"
                                                << "end";
    QTest::newRow("cut to 254") << QByteArray("[a]\nk=" + QByteArray(300, 'x') + "\n") << "a"
                                << "k" << QString(254, QLatin1Char('x'));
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

void TestSettings::writeRules_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    QTest::newRow("new file") << QByteArray() << "port"
                              << "com"
                              << " 1" << QByteArray("[port]\r\ncom= 1\r\n");
    QTest::newRow("replace keeps other lines")
        << QByteArray("; note\r\n[port]\r\nCom=2\r\nflow= 2\r\n\r\n[x]\r\ny=z\r\n") << "PORT"
        << "com"
        << " 5" << QByteArray("; note\r\n[port]\r\nCom= 5\r\nflow= 2\r\n\r\n[x]\r\ny=z\r\n");
    QTest::newRow("add key at end of its section")
        << QByteArray("[port]\r\ncom= 1\r\n\r\n[x]\r\ny=z\r\n") << "port"
        << "flow"
        << " 0" << QByteArray("[port]\r\ncom= 1\r\nflow= 0\r\n\r\n[x]\r\ny=z\r\n");
    QTest::newRow("add section at end, LF file kept")
        << QByteArray("[x]\ny=z") << "config"
        << "lan"
        << "yes" << QByteArray("[x]\ny=z\r\n[config]\r\nlan=yes\r\n");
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
    if (!before.isEmpty())
        writeAll(path(), before);
    Settings s(m_dir.path());
    QVERIFY(s.WriteSetting(section, key, value));
    QCOMPARE(readAll(path()), after);
}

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
    QTest::newRow("huge") << QByteArray("99999999999999") << INT_MAX;
    QTest::newRow("empty") << QByteArray("") << 0;
}

void TestSettings::integerGetter()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    writeAll(path(), "[config]\r\nmmiphase=" + stored + "\r\n[logging]\r\ninterval=" + stored + "\r\n");
    Settings s(m_dir.path());
    QCOMPARE(s.mmiPhase(), expected);
    QCOMPARE(s.loggingInterval(), expected);
}

void TestSettings::accessorsOnMissingFile()
{
    Settings s(m_dir.path());
    QCOMPARE(s.portSettings(), QStringLiteral("38400,n,8,1"));
    QCOMPARE(s.portFlow(), QStringLiteral("2"));
    QVERIFY(!s.hasPortCom());
    QVERIFY(s.printerAlwaysIsFile());
    QVERIFY(!s.printerAlwaysIsPrint());
    QVERIFY(s.printerFileUseIsAppend());
    QCOMPARE(s.printerFont(), QStringLiteral("Arial"));
    QCOMPARE(s.screenFont(), QStringLiteral("Courier"));
    QCOMPARE(s.termTop(), QStringLiteral("500"));
    QCOMPARE(s.trcTop(), QStringLiteral("3000"));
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
    QCOMPARE(s.lanPort(), QStringLiteral("3000"));
    QCOMPARE(s.password(), QString::fromLatin1(Settings::PasswordPlaceholder));
    QCOMPARE(s.mubSelect(), QStringLiteral("0"));
    QCOMPARE(s.download(), QStringLiteral("unknown"));
    QCOMPARE(s.blocks(), QStringLiteral("600"));
    QCOMPARE(s.downloadTime(), QString());
    QVERIFY(!QFileInfo::exists(path())); // reading never creates the file
}

void TestSettings::yesNoKeysAreCaseSensitive()
{
    Settings s(m_dir.path());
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
    s.WriteSetting(QStringLiteral("config"), QStringLiteral("phone"), QStringLiteral("f1"));
    QCOMPARE(s.phone(), QStringLiteral("F1"));
}

void TestSettings::sentinelKeys()
{
    Settings s(m_dir.path());
    QCOMPARE(s.doidPath(), m_dir.path() + QLatin1Char('/'));
    QCOMPARE(s.doidFile(), QString());
    QCOMPARE(s.portCom(), QStringLiteral("?"));
    // A stored "?" is exactly an absent key.
    writeAll(path(), "[config]\r\ndoidpath=?\r\ndoidfile= ? \r\n[port]\r\ncom=?\r\n");
    QCOMPARE(s.doidPath(), m_dir.path() + QLatin1Char('/'));
    QCOMPARE(s.doidFile(), QString());
    QVERIFY(!s.hasPortCom());
    s.setPortCom(QStringLiteral(" 2"));
    QVERIFY(s.hasPortCom());
}

void TestSettings::preparePrintFile()
{
    const QString expected = m_dir.path() + QStringLiteral("/printer.txt");
    for (const QByteArray &before : {QByteArray(), QByteArray("[printer]\r\npath=?\r\n")}) {
        cleanup();
        if (!before.isEmpty())
            writeAll(path(), before);
        Settings s(m_dir.path());
        s.PreparePrintFile();
        QCOMPARE(s.PrintFilePath(), expected);
        QCOMPARE(Settings(m_dir.path()).printerPath(), expected);
    }
    Settings s(m_dir.path());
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
    QCOMPARE(Settings(m_dir.path()).password(), secret);

    const QByteArray file = readAll(path());
    QVERIFY(!file.contains(secret.toLatin1()));
    QVERIFY(file.contains("password={sealed}"));

    // The key lives beside the settings, readable by its owner only.
    const QFileInfo key(m_dir.filePath(QLatin1String(Settings::KeyFileName)));
    QVERIFY(key.exists());
    QCOMPARE(key.permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());

    // Sealing twice gives different text (fresh nonce) for the same secret.
    QVERIFY(s.setPassword(secret));
    QVERIFY(readAll(path()) != file);
    QCOMPARE(s.password(), secret);

    // A tampered value does not open and reads as the placeholder.
    QByteArray tampered = readAll(path());
    const qsizetype at = tampered.indexOf("{sealed}") + 12;
    tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
    writeAll(path(), tampered);
    QCOMPARE(s.password(), QString::fromLatin1(Settings::PasswordPlaceholder));
}

void TestSettings::passwordPlainValueAccepted()
{
    writeAll(path(), "[config]\r\npassword=oldplain\r\n");
    Settings s(m_dir.path());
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
    QVERIFY(QFile::remove(m_dir.filePath(QLatin1String(Settings::KeyFileName))));
    QCOMPARE(s.password(), QString::fromLatin1(Settings::PasswordPlaceholder));
    // A password too long to read back whole is refused, the old one kept.
    QVERIFY(s.setPassword(QStringLiteral("xyz")));
    QVERIFY(!s.setPassword(QString(200, QLatin1Char('p'))));
    QCOMPARE(s.password(), QStringLiteral("xyz"));
}

void TestSettings::unsafeKeyFileRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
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
    QVERIFY(s.setPassword(QStringLiteral("first")));
    QVERIFY(s.keyFileProblem().isEmpty());
    const QByteArray goodKey = readAll(keyPath);
    QCOMPARE(goodKey.size(), 32);
    const QByteArray stored = readAll(path());

    QVERIFY(QFile::remove(keyPath));
    const QByteArray keyBytes = kind == QLatin1String("short")  ? goodKey.left(16)
                                : kind == QLatin1String("long") ? goodKey + 'x'
                                                                : goodKey;
    const QByteArray native = QFile::encodeName(keyPath);
    if (kind == QLatin1String("link")) {
        const QString target = m_dir.filePath(QStringLiteral("elsewhere.key"));
        writeAll(target, goodKey);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(QFile::link(target, keyPath));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir.path()).mkdir(QLatin1String(Settings::KeyFileName)));
    } else if (kind == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(native.constData(), 0600), 0);
    } else {
        writeAll(keyPath, keyBytes);
        const mode_t mode =
            kind.startsWith(QLatin1String("mode ")) ? mode_t(kind.mid(5).toUInt(nullptr, 8)) : 0600;
        QCOMPARE(::chmod(native.constData(), mode), 0);
        if (kind == QLatin1String("other user") && ::chown(native.constData(), 65534, 65534) != 0)
            QSKIP("only root can give a file to another user");
    }
    const QFileInfo before(keyPath);

    // The stored password does not open with it...
    QCOMPARE(s.password(), QString::fromLatin1(Settings::PasswordPlaceholder));
    QVERIFY2(s.keyFileProblem().contains(keyPath) && s.keyFileProblem().contains(reason),
             qPrintable(s.keyFileProblem()));
    // ...and a new one is not sealed with it: the old value stays.
    QVERIFY(!s.setPassword(QStringLiteral("second")));
    QVERIFY2(s.keyFileProblem().contains(reason), qPrintable(s.keyFileProblem()));
    QCOMPARE(readAll(path()), stored);
    // Nothing about the file was changed (no tightening of a planted file).
    const QFileInfo after(keyPath);
    QCOMPARE(after.permissions(), before.permissions());
    QCOMPARE(after.ownerId(), before.ownerId());
}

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
    QTest::newRow("unterminated list is literal") << "x[y"
                                                  << "*[y" << true;
    QTest::newRow("case significant") << "ok"
                                      << "*OK*" << false;
    QTest::newRow("backtracking") << "PWDISALLOWED"
                                  << "*DISALLOWED*" << true;
    QTest::newRow("anchored end") << "abc"
                                  << "a*b" << false;
}

void TestSettings::likePatterns()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(Like(text, pattern), matches);
    QCOMPARE(Like(text.toLatin1(), pattern.toLatin1()), matches);
}

void TestSettings::numText()
{
    QCOMPARE(NumText(17), QStringLiteral(" 17"));
    QCOMPARE(NumText(0), QStringLiteral(" 0"));
    QCOMPARE(NumText(-3), QStringLiteral("-3"));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
