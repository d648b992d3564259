#pragma once
// Reader and writer of the 8-bit INI settings file, one key at a time.
// Section and key names match without regard to letter case, blanks around a
// value are not part of it, a value reads back as at most 254 bytes, and a
// write touches only the line of its own key (adding key or section when
// needed). Every call opens, reads and closes the file: nothing is cached.
//
// Several programs may write the same file at once (a window and a --probe
// from a shell): a write holds a lock file beside it while it re-reads the
// file, changes its one line and replaces the file in one rename, so that no
// writer's key is lost and no reader ever sees half a file.

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvel {

class IniFile
{
public:
    static constexpr int MaxValueLength = 254;

    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    struct Lookup
    {
        std::optional<QByteArray> value; // nothing when the key, its section or the file is absent
        bool cut = false;                // the stored value is longer than MaxValueLength
        QString fileProblem;             // why the file's keys cannot be read, or empty
    };

    Lookup lookup(const QByteArray &section, const QByteArray &key) const;
    // The stored value, or nothing when the key, its section or the file is absent.
    std::optional<QByteArray> read(const QByteArray &section, const QByteArray &key) const
    {
        return lookup(section, key).value;
    }

    // Stores the value; CR and LF in it become blanks. Returns false, with the
    // reason in *why, when the file could not be written; the old contents
    // then stay as they were. A file whose keys cannot be read is never
    // written over.
    bool write(const QByteArray &section, const QByteArray &key, const QByteArray &value,
               QString *why = nullptr) const;

    // The file a write replaces: the path itself, or the file a symbolic link
    // at the path leads to.
    QString writeTarget() const;

    // The same on a file's contents, without the file: lookup and write use
    // these, and the fuzz target reaches them without touching the disk.
    // Why these contents cannot be read, or empty.
    static QString ContentsProblem(const QByteArray &contents);
    static Lookup LookupIn(const QByteArray &contents, const QByteArray &section, const QByteArray &key);
    // The contents after storing the value (CR and LF in it already made blanks).
    static QByteArray WriteInto(const QByteArray &contents, const QByteArray &section, const QByteArray &key,
                                const QByteArray &value);

private:
    QString m_path;
};

} // namespace orvel
