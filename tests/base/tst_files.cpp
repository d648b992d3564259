// Replacing a file whole and reading the operator's input files: a failed
// write never leaves a shorter file behind, a replacement keeps what the
// operator set on the old file, and reading never blocks or swallows memory.

#include "base/Files.h"
#include "base/TextUtil.h"
#include "common/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvel;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

mode_t modeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Every name in the folder, hidden ones included: a temporary file left by a
// failed replacement shows here.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

class TestFiles : public QObject
{
    Q_OBJECT

private slots:
    void replaceGoesThroughATemporaryFile();
    void replaceKeepsModeOwnerAndLink();
    void replaceRefuses_data();
    void replaceRefuses();
    void failedWriteKeepsTheOldFile();
    void fullDiskKeepsTheOldFile();
    void readInput_data();
    void readInput();
    void quotedFromPeer_data();
    void quotedFromPeer();
};

// The old file is replaced by a rename, never rewritten in place: a second
// name for the old file (a hard link) still shows the old contents.
void TestFiles::replaceGoesThroughATemporaryFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saved.txt"));
    QString why;
    QVERIFY2(ReplaceFile(path, "first\r\n", &why), qPrintable(why));
    QCOMPARE(readAll(path), QByteArray("first\r\n"));
    const QString link = dir.filePath(QStringLiteral("old.txt"));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(link).constData()), 0);
    QVERIFY(ReplaceFile(path, "second\r\n"));
    QCOMPARE(readAll(path), QByteArray("second\r\n"));
    QCOMPARE(readAll(link), QByteArray("first\r\n"));
    QCOMPARE(namesIn(dir.path()), (QStringList{QStringLiteral("old.txt"), QStringLiteral("saved.txt")}));

    // A new file gets the mode the process's mask gives any new file.
    const mode_t mask = ::umask(027);
    QVERIFY(ReplaceFile(dir.filePath(QStringLiteral("new.txt")), "x"));
    ::umask(mask);
    QCOMPARE(modeOf(dir.filePath(QStringLiteral("new.txt"))), mode_t(0640));
}

void TestFiles::replaceKeepsModeOwnerAndLink()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.txt"));
    QVERIFY(writeAll(path, "old"));
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    QVERIFY(ReplaceFile(path, "new"));
    QCOMPARE(modeOf(path), mode_t(0600));

    // A symbolic link stays a link; the file it leads to is replaced.
    const QString real = dir.filePath(QStringLiteral("real.cfg"));
    const QString link = dir.filePath(QStringLiteral("link.cfg"));
    QVERIFY(writeAll(real, "old"));
    QVERIFY(QFile::link(real, link));
    QVERIFY(ReplaceFile(link, "new"));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(real), QByteArray("new"));

    if (::geteuid() != 0)
        return; // only root can make a file that another user owns
    // Root may replace a read-only file of another user: both stay as they were.
    const QString others = dir.filePath(QStringLiteral("others.txt"));
    QVERIFY(writeAll(others, "old"));
    QCOMPARE(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(QFile::encodeName(others).constData(), 0444), 0);
    QVERIFY(ReplaceFile(others, "new"));
    struct stat st = {};
    QCOMPARE(::stat(QFile::encodeName(others).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0444));
    QCOMPARE(st.st_uid, uid_t(65534));
    QCOMPARE(st.st_gid, gid_t(65534));
    QCOMPARE(readAll(others), QByteArray("new"));
}

void TestFiles::replaceRefuses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // part of the reason given; empty: any

    QTest::newRow("no file name") << QString() << QStringLiteral("no file name");
    QTest::newRow("missing folder") << QStringLiteral("no such folder/x.txt") << QString();
    QTest::newRow("a folder of that name") << QStringLiteral("taken") << QStringLiteral("not a regular file");
    QTest::newRow("a pipe of that name") << QStringLiteral("pipe") << QStringLiteral("not a regular file");
    if (::geteuid() != 0)
        QTest::newRow("read-only file") << QStringLiteral("locked.txt") << QStringLiteral("read-only");
}

// A refused replacement changes nothing and leaves nothing behind.
void TestFiles::replaceRefuses()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    QVERIFY(writeAll(dir.filePath(QStringLiteral("locked.txt")), "old"));
    QCOMPARE(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("locked.txt"))).constData(), 0444), 0);
    const QStringList before = namesIn(dir.path());

    QString why;
    QVERIFY(!ReplaceFile(name.isEmpty() ? QString() : dir.filePath(name), "new", &why));
    QVERIFY(!why.isEmpty());
    QVERIFY2(why.contains(reason), qPrintable(why));
    QCOMPARE(namesIn(dir.path()), before);
    QCOMPARE(readAll(dir.filePath(QStringLiteral("locked.txt"))), QByteArray("old"));
}

// A write that fails part way (here: past the process's file size limit)
// keeps the old file whole and leaves no temporary file.
void TestFiles::failedWriteKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    const QByteArray old = QByteArray("1 0 0 20 0 1 1 255 255 0 0 0 1 FFFFFFFF EDITED 0\r\n").repeated(3);
    QVERIFY(writeAll(path, old));
    {
        const FileSizeLimit limit(1000);
        QVERIFY(limit.set());
        QString why;
        QVERIFY(!ReplaceFile(path, QByteArray(5000, 'x'), &why));
        QVERIFY(!why.isEmpty());
        // A settings file in a locked folder is written in place: the failed
        // write puts the old contents back.
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0555), 0);
        const bool inPlaceFails =
            !ReplaceFile(path, QByteArray(5000, 'y'), &why, ReplaceMode::InPlaceWhenFolderLocked);
        QCOMPARE(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        QVERIFY(inPlaceFails);
    }
    QCOMPARE(readAll(path), old);
    QCOMPARE(namesIn(dir.path()), QStringList{QStringLiteral("unit.cfg")});
}

// A real full filesystem: a tmpfs of 64 KiB, filled up. Mounting needs root
// (as CI runs); elsewhere the test says so and is skipped.
void TestFiles::fullDiskKeepsTheOldFile()
{
    if (::geteuid() != 0)
        QSKIP(
            "mounting a small tmpfs needs root; the failing write is covered by failedWriteKeepsTheOldFile");
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    if (::mount("orvel-full", mountPoint.constData(), "tmpfs", 0, "size=64k,mode=0755") != 0)
        QSKIP(qPrintable(QStringLiteral("tmpfs cannot be mounted here: %1")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};

    const QString path = dir.filePath(QStringLiteral("orvel.ini"));
    const QByteArray old = "[port]\r\ndevice=/dev/ttyUSB0\r\nusername=root\r\nlanaddress=10.0.0.1\r\n";
    QVERIFY(ReplaceFile(path, old));
    // Fill what is left.
    {
        QFile filler(dir.filePath(QStringLiteral("filler")));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
    }
    for (const ReplaceMode mode : {ReplaceMode::NewFileOnly, ReplaceMode::InPlaceWhenFolderLocked}) {
        QString why;
        QVERIFY(!ReplaceFile(path, old + QByteArray(8192, 'n'), &why, mode));
        QVERIFY(!why.isEmpty());
        QCOMPARE(readAll(path), old);
    }
    QCOMPARE(namesIn(dir.path()), (QStringList{QStringLiteral("filler"), QStringLiteral("orvel.ini")}));
}

void TestFiles::readInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QString>("reason");

    QTest::newRow("regular file") << QStringLiteral("ten.txt") << qint64(100) << true << QString();
    QTest::newRow("exactly the limit") << QStringLiteral("ten.txt") << qint64(10) << true << QString();
    QTest::newRow("over the limit") << QStringLiteral("ten.txt") << qint64(9) << false
                                    << QStringLiteral("larger than 9 bytes");
    QTest::newRow("missing") << QStringLiteral("none.txt") << qint64(100) << false << QString();
    QTest::newRow("folder") << QStringLiteral("folder") << qint64(100) << false << QStringLiteral("folder");
    QTest::newRow("FIFO") << QStringLiteral("pipe") << qint64(100) << false << QStringLiteral("FIFO");
    QTest::newRow("endless device") << QStringLiteral("/dev/zero") << MaxInputFileBytes << false
                                    << QStringLiteral("device");
    QTest::newRow("link to a device")
        << QStringLiteral("zero-link") << MaxInputFileBytes << false << QStringLiteral("device");
}

// Only a regular file within the limit is read; anything else is refused at
// once (a FIFO with no writer would otherwise block the open for ever).
void TestFiles::readInput()
{
    QFETCH(QString, name);
    QFETCH(qint64, limit);
    QFETCH(bool, read);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(writeAll(dir.filePath(QStringLiteral("ten.txt")), "0123456789"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).constData(), 0600), 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero-link"))));

    QString why;
    const std::optional<QByteArray> data =
        ReadInputFile(name.startsWith(QLatin1Char('/')) ? name : dir.filePath(name), &why, limit);
    QCOMPARE(data.has_value(), read);
    if (read) {
        QCOMPARE(*data, QByteArray("0123456789"));
    } else {
        QVERIFY(!why.isEmpty());
        QVERIFY2(why.contains(reason), qPrintable(why));
    }
}

void TestFiles::quotedFromPeer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("max");
    QTest::addColumn<QString>("quoted");

    QTest::newRow("plain") << QByteArray("<dduo>") << qsizetype(20) << QStringLiteral("<dduo>");
    QTest::newRow("terminal controls") << QByteArray("\x1b[2J\x1b[H\r\nOK") << qsizetype(40)
                                       << QStringLiteral("\\x1b[2J\\x1b[H\\x0d\\x0aOK");
    QTest::newRow("backslash and 8-bit")
        << QByteArray("a\\b\xff\x7f") << qsizetype(40) << QStringLiteral("a\\\\b\\xff\\x7f");
    QTest::newRow("cut") << QByteArray(1000, 'z') << qsizetype(5)
                         << QStringLiteral("zzzzz... (995 more bytes)");
}

// What the unit sends is shown escaped and short, so a flooding or hostile
// peer can neither drive the operator's terminal nor fill it.
void TestFiles::quotedFromPeer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, max);
    QFETCH(QString, quoted);
    QCOMPARE(QuotedFromPeer(bytes, max), quoted);
}

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
