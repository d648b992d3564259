#pragma once
// Files an operator may pick that are no input file to read: a pipe with no
// writer (opening it would block for ever), a folder, a device that never
// ends, and a file larger than any real one (sparse: it takes no room, and
// reading it would take minutes). Rows for a Qt Test table, and the files
// themselves made in a folder.

#include <QDir>
#include <QFile>
#include <QString>
#include <QTest>

#include <sys/stat.h>

// Adds the columns "name" and "why" and a row for each kind; why is the
// reason the reading gives. limit: the size limit as the reason words it
// ("17 MiB").
inline void AddSpecialFileRows(const QString &limit)
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("why");
    QTest::newRow("pipe") << QStringLiteral("pipe.in")
                          << QStringLiteral("it is a pipe (FIFO), not a regular file");
    QTest::newRow("folder") << QStringLiteral("folder.in") << QStringLiteral("it is a folder, not a file");
    QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero")
                               << QStringLiteral("it is a device, not a regular file");
    QTest::newRow("8 GiB")
        << QStringLiteral("huge.in")
        << QStringLiteral("it is larger than %1, more than any file of this kind").arg(limit);
}

// Makes the row's file in the folder; the path to give the program. Empty
// when it could not be made.
inline QString MakeSpecialFile(const QString &folder, const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    if (name == QLatin1String("pipe.in"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    if (name == QLatin1String("folder.in"))
        return QDir().mkpath(path) ? path : QString();
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(qint64(8) << 30) ? path : QString();
}
