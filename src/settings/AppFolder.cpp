#include "settings/AppFolder.h"

#include "base/Files.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A new file at `to` with the contents of `from` and its mode: a settings file
// that holds a password and is closed to others stays closed in the copy.
// The owner may always read and write it, as the copy is the user's own.
// It is created closed to everyone else, so that it is never open to others
// before it has its mode, and it never replaces a file or follows a link.
bool copyKeepingMode(const QString &from, const QString &to)
{
    const std::optional<QByteArray> contents = ReadInputFile(from);
    struct stat source
    {
    };
    if (!contents || ::stat(QFile::encodeName(from).constData(), &source) != 0)
        return false;
    const QByteArray target = QFile::encodeName(to);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < contents->size()) {
        const ssize_t n = ::write(fd, contents->constData() + done, size_t(contents->size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = done == contents->size() &&
                    ::fchmod(fd, (source.st_mode & 0777) | S_IRUSR | S_IWUSR) == 0 && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !ok) {
        ::unlink(target.constData());
        return false;
    }
    return true;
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
    if (QFileInfo(folder + name).isFile() && copyKeepingMode(folder + name, alt + name))
        choice.seededFrom = folder + name;
    choice.notice = QStringLiteral("The program folder %1 cannot be written.\n"
                                   "Settings and logs are kept in %2 instead.")
                        .arg(folder, alt);
    if (!choice.seededFrom.isEmpty())
        choice.notice += QStringLiteral("\nIts settings start as a copy of %1.").arg(choice.seededFrom);
    return choice;
}

} // namespace orvel
