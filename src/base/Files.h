#pragma once
// The one way this program replaces a file and the one way it reads a file
// the operator named.
//
// A replacement is written beside the old file and renamed over it only when
// every byte reached the disk, so a full disk, an I/O error or a crash leaves
// the old file as it was; the new file keeps the old one's mode and, where the
// process may set it, its owner. Reading refuses what is not a regular file
// (a FIFO would block for ever, a device never ends) and anything larger than
// the caller's limit, before a byte of it is read.

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvel {

enum class ReplaceMode
{
    // Only ever by rename: where the folder takes no new file, the write fails.
    NewFileOnly,
    // As NewFileOnly, but a writable file in a folder that takes no new file
    // is written in place (and put back as it was when that write fails).
    InPlaceWhenFolderLocked,
};

// The file a replacement of path writes: the path itself, or the file its
// symbolic links lead to (made there when it does not exist yet), so that a
// link stays a link.
QString ReplaceTarget(const QString &path);

// Replaces the file at path (or, when path is a symbolic link, the file it
// leads to) with bytes. False, with the reason in *why, when the old file
// could not be replaced whole; it is then unchanged.
bool ReplaceFile(const QString &path, const QByteArray &bytes, QString *why = nullptr,
                 ReplaceMode mode = ReplaceMode::NewFileOnly);

// The largest file the program reads as the operator's input: far above any
// configuration, phone book or software image of a unit.
constexpr qint64 MaxInputFileBytes = 64 * 1024 * 1024;

// The whole of a regular file of at most maxBytes; nothing, with the reason
// in *why, for anything else (missing, unreadable, a folder, a FIFO, a
// device, too large). Opening never blocks.
std::optional<QByteArray> ReadInputFile(const QString &path, QString *why = nullptr,
                                        qint64 maxBytes = MaxInputFileBytes);

} // namespace orvel
