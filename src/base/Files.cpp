#include "base/Files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel {

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool fail(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return false;
}

// Writes all of bytes at the descriptor's position; the errno of the first
// failure, or 0.
int writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        data += n;
        left -= n;
    }
    return 0;
}

// The mode a new file gets from the process's file creation mask.
mode_t newFileMode()
{
    static std::mutex lock;
    const std::lock_guard guard(lock);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The old file rewritten where it is, for a folder that takes no new file.
// The old contents are read first and written back when the new ones do not
// go in whole.
bool replaceInPlace(const QByteArray &target, const QByteArray &bytes, QString *why)
{
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return fail(why, reasonOf(errno));
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(why, QStringLiteral("not a regular file"));
    }
    QByteArray old(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype got = 0;
    while (got < old.size()) {
        const ssize_t n = ::pread(fd, old.data() + got, size_t(old.size() - got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    old.truncate(got);

    int error = 0;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        error = errno;
    if (error == 0)
        error = writeAll(fd, bytes);
    if (error == 0 && ::ftruncate(fd, off_t(bytes.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        error = errno;
    if (error != 0) {
        // Put back what was there: it fitted before, so it fits again.
        if (::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, old) == 0)
            (void)::ftruncate(fd, off_t(old.size()));
        ::close(fd);
        return fail(why, reasonOf(error));
    }
    if (::close(fd) != 0)
        return fail(why, reasonOf(errno));
    return true;
}

} // namespace

QString ReplaceTarget(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A link to a file not made yet: follow the links as far as they go.
    QString target = path;
    for (int hops = 0; hops < 40 && QFileInfo(target).isSymLink(); ++hops)
        target = QFileInfo(target).symLinkTarget();
    return target;
}

bool ReplaceFile(const QString &path, const QByteArray &bytes, QString *why, ReplaceMode mode)
{
    if (path.isEmpty())
        return fail(why, QStringLiteral("no file name"));
    const QByteArray target = QFile::encodeName(ReplaceTarget(path));

    struct stat old = {};
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode))
        return fail(why, QStringLiteral("not a regular file"));
    // A file the operator made read-only stays as it is, though the rename
    // would get past its mode.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return fail(why, QStringLiteral("the file is read-only"));

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : target.left(slash);
    const QByteArray name = target.mid(slash + 1);
    QByteArray temporary = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (mode == ReplaceMode::InPlaceWhenFolderLocked && exists &&
            (error == EACCES || error == EPERM || error == EROFS) && ::access(target.constData(), W_OK) == 0)
            return replaceInPlace(target, bytes, why);
        return fail(why, reasonOf(error));
    }

    int error = writeAll(fd, bytes);
    if (error == 0) {
        // The old file's mode, and its owner where this process may set it
        // (root may; anyone else keeps the file as its own).
        if (exists) {
            if (::fchown(fd, old.st_uid, old.st_gid) != 0)
                (void)::fchown(fd, uid_t(-1), old.st_gid);
            if (::fchmod(fd, old.st_mode & 07777) != 0)
                error = errno;
        } else if (::fchmod(fd, newFileMode()) != 0) {
            error = errno;
        }
    }
    // Whatever the write left in the kernel's hands must be on the disk before
    // the rename makes it the file: a full disk can show only here.
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.constData());
        return fail(why, reasonOf(error));
    }
    // The rename itself on the disk; a folder that cannot be synced is no
    // reason to report the write as failed.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<QByteArray> ReadInputFile(const QString &path, QString *why, qint64 maxBytes)
{
    const auto failed = [why](const QString &reason) -> std::optional<QByteArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (path.isEmpty())
        return failed(QStringLiteral("no file name"));
    // Non-blocking, so that a FIFO opens at once and is then refused below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return failed(reasonOf(errno));
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return failed(reasonOf(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            return failed(QStringLiteral("it is a folder, not a file"));
        if (S_ISFIFO(st.st_mode))
            return failed(QStringLiteral("it is a pipe (FIFO), not a regular file"));
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return failed(QStringLiteral("it is a device, not a regular file"));
        return failed(QStringLiteral("it is not a regular file"));
    }
    const auto tooLarge = [&] {
        const QString limit = maxBytes >= 1024 * 1024 ? QStringLiteral("%1 MiB").arg(maxBytes / (1024 * 1024))
                                                      : QStringLiteral("%1 bytes").arg(maxBytes);
        return failed(QStringLiteral("it is larger than %1, more than any file of this kind").arg(limit));
    };
    if (st.st_size > maxBytes) {
        ::close(fd);
        return tooLarge();
    }
    // The size may change while the file is read: the limit holds for what
    // is read, not for what stat said.
    QByteArray data;
    data.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            const int error = errno;
            ::close(fd);
            return failed(reasonOf(error));
        }
        if (n == 0)
            break;
        if (data.size() + n > maxBytes) {
            ::close(fd);
            return tooLarge();
        }
        data.append(buffer, n);
    }
    ::close(fd);
    return data;
}

} // namespace orvel
