#include "settings/AppFolder.h"

#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace orvel {

namespace {

QString cleanFolder(const QString &path)
{
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

// Whether a file can be created in the folder (creating the folder if needed).
bool writableFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QTemporaryFile probe(folder + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

} // namespace

AppFolderChoice ChooseAppFolder(const QString &requested, const QString &programFolder,
                                const QString &fallback, ProgramPlace place)
{
    const QString name = QLatin1Char('/') + QLatin1String(Settings::FileName);
    if (!requested.isEmpty()) {
        const QString folder = cleanFolder(requested);
        QDir().mkpath(folder); // a new folder is made; failing that, writes fail and are told
        return {folder, {}, {}, {}};
    }

    if (place == ProgramPlace::Installed && !fallback.isEmpty()) {
        const QString folder = cleanFolder(fallback);
        QDir().mkpath(folder); // failing that, writes fail and are told
        AppFolderChoice choice{folder, {}, {}, {}};
        if (!QFileInfo::exists(folder + name))
            choice.info = QStringLiteral("Settings and logs are kept in %1.").arg(folder);
        return choice;
    }

    const QString folder = cleanFolder(programFolder);
    if (fallback.isEmpty() || writableFolder(folder))
        return {folder, {}, {}, {}};
    const QString alt = cleanFolder(fallback);
    if (!writableFolder(alt))
        return {folder, {}, {}, {}}; // nowhere better: writes fail there and are told

    AppFolderChoice choice{alt, {}, {}, {}};
    if (QFileInfo::exists(alt + name))
        return choice;
    // The first run here: start from the site's settings. The key file is not
    // copied; a sealed password then asks for the password once.
    if (QFileInfo(folder + name).isFile() && QFile::copy(folder + name, alt + name)) {
        QFile::setPermissions(alt + name,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        choice.seededFrom = folder + name;
    }
    choice.notice = QStringLiteral("The program folder %1 cannot be written.\n"
                                   "Settings and logs are kept in %2 instead.")
                        .arg(folder, alt);
    if (!choice.seededFrom.isEmpty())
        choice.notice += QStringLiteral("\nIts settings start as a copy of %1.").arg(choice.seededFrom);
    return choice;
}

} // namespace orvel
