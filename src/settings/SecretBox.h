#pragma once
// Protection of secrets kept in the settings file (the login password).
// A secret is sealed with authenticated encryption under a random key kept in
// a separate key file that only the owner may read; the settings file then
// holds only the sealed form. Clear text never leaves this class except to
// the caller that asked for it.

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvel {

class SecretBox
{
public:
    // Prefix that marks a sealed value in the settings file.
    static const QByteArray Prefix;

    explicit SecretBox(QString keyFilePath);

    // The sealed, printable form of the secret, or nothing when no key could be
    // made or read.
    std::optional<QByteArray> seal(const QByteArray &secret) const;

    // The clear secret of a sealed value, or nothing when the key is missing or
    // the value was tampered with.
    std::optional<QByteArray> open(const QByteArray &sealed) const;

    static bool isSealed(const QByteArray &stored) { return stored.startsWith(Prefix); }

    // Why the last seal or open could not use the key file (naming the file),
    // or empty when it could. A key file that another user could have planted
    // or read is never used: it must be a regular file of the running user,
    // closed to group and others, holding exactly one key.
    const QString &keyProblem() const { return m_problem; }

private:
    std::optional<QByteArray> loadKey(bool create) const;
    std::optional<QByteArray> refuse(const QString &why) const;

    QString m_keyPath;
    mutable QString m_problem;
};

} // namespace orvel
