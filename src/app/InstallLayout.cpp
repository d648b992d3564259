/*
 * Derives paths from the program's folder and keeps no result, so each call sees the disk as it is
 * then.
 */
#include "app/InstallLayout.h"

#include <QDir>
#include <QFileInfo>

namespace orvel {

namespace {

const QString SimulatorName = QStringLiteral("modemsim");

} // namespace

// cleanPath folds the ".." by text alone; the folder need not exist.
QString PrivateLibraryFolder(const QString &programFolder)
{
    // ORVEL_PRIVATE_LIB_FROM_BIN is relative ("../lib/orvelmobile"), from the
    // install's program folder to its private library folder.
    return QDir::cleanPath(programFolder + QLatin1Char('/') + QStringLiteral(ORVEL_PRIVATE_LIB_FROM_BIN));
}

bool RunsInstalled(const QString &programFolder)
{
    return QFileInfo(PrivateLibraryFolder(programFolder)).isDir();
}

QStringList SimulatorCandidates(const QString &programFolder)
{
    return {QDir::cleanPath(programFolder + QLatin1Char('/') + SimulatorName),
            PrivateLibraryFolder(programFolder) + QLatin1Char('/') + SimulatorName};
}

QString FindSimulator(const QString &programFolder)
{
    for (const QString &candidate : SimulatorCandidates(programFolder)) {
        const QFileInfo info(candidate);
        // A folder of that name, or a file without execute permission, is passed over and the next
        // candidate tried.
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return {};
}

} // namespace orvel
