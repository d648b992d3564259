#pragma once
// Reader and writer of the 8-bit INI settings file, one key at a time.
// Section and key names match without regard to letter case, blanks around a
// value are not part of it, a value reads back as at most 254 bytes, and a
// write touches only the line of its own key (adding key or section when
// needed). Every call opens, reads and closes the file: nothing is cached.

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

    // The stored value, or nothing when the key, its section or the file is absent.
    std::optional<QByteArray> read(const QByteArray &section, const QByteArray &key) const;

    // Stores the value; CR and LF in it become blanks. Returns false when the
    // file could not be written (the old contents then stay as they were).
    bool write(const QByteArray &section, const QByteArray &key, const QByteArray &value) const;

private:
    QString m_path;
};

} // namespace orvel
