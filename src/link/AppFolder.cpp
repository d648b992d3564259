/*
 * Picks the program's folder by trying to create a file first in the requested folder, then in the
 * fallback, and returns the requested one all the same when neither takes it.
 */
#include "link/AppFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace orvel {

namespace {

QString withoutTrailingSlash(QString path)
{
    // The size test keeps the root "/" from becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Whether a file can be created in the folder (creating the folder if needed).
bool writableFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // mkpath also succeeds for an existing folder that is read-only, so a real file has to settle
    // it. The probe file is removed when it goes out of scope.
    QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

} // namespace

AppFolderChoice ChooseAppFolder(const QString &requested, const QString &fallback)
{
    QString folder = requested.isEmpty() ? QCoreApplication::applicationDirPath() : requested;
    folder = withoutTrailingSlash(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    if (writableFolder(folder) || fallback.isEmpty())
        return {folder, {}};

    const QString alt = withoutTrailingSlash(QDir::cleanPath(fallback));
    if (!writableFolder(alt))
        return {folder, {}}; // nowhere better: settings then keep their defaults
    AppFolderChoice choice{alt, {}};
    // The notice comes back on each call until a settings file exists in the fallback.
    if (!QFileInfo::exists(alt + QStringLiteral("/orvel.ini"))) {
        choice.notice = QStringLiteral("The program folder %1 cannot be written.\n"
                                       "Settings and logs are kept in %2 instead.")
                            .arg(QDir::toNativeSeparators(folder), QDir::toNativeSeparators(alt));
    }
    return choice;
}

} // namespace orvel
