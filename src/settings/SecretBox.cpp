/*
 * Encrypts a secret with libsodium's secretbox into printable text and turns such text back into
 * the secret. Both directions load the key from its file on each call and pass it to WipeSecret
 * after use, so the object keeps only the path and the last problem. Sealing makes the key file
 * when there is none; opening never does, as a new key could not open an old value.
 */
#include "settings/SecretBox.h"

#include "base/Secrets.h"

#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel {

const QByteArray SecretBox::Prefix("{sealed}");

namespace {

bool sodiumReady()
{
    // sodium_init gives 0 the first time, 1 when the library is already set up and -1 on failure,
    // hence the test for >= 0.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

SecretBox::SecretBox(QString keyFilePath) : m_keyPath(std::move(keyFilePath)) {}

std::optional<QByteArray> SecretBox::refuse(const QString &why) const
{
    m_problem = QStringLiteral("The key file %1 is not used: %2.").arg(m_keyPath, why);
    return std::nullopt;
}

// When no key is returned, m_problem tells the cases apart: it has a text when the file was
// refused or could not be made, and is empty when the file is merely absent and create is false.
std::optional<QByteArray> SecretBox::loadKey(bool create) const
{
    m_problem.clear();
    const QByteArray path = QFile::encodeName(m_keyPath);
    // No following a link, and no waiting on a pipe planted under the name.
    int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st
        {
        };
        QString why;
        // The checks use the open descriptor, not the path, so the file examined is the one read
        // below. The first check that fails gives the reason: mode 0644 leaves 044 under the mask
        // 077 and is refused, 0600 leaves 0.
        if (::fstat(fd, &st) != 0)
            why = QString::fromLocal8Bit(std::strerror(errno));
        else if (!S_ISREG(st.st_mode))
            why = QStringLiteral("it is not a regular file");
        else if (st.st_uid != ::geteuid())
            why = QStringLiteral("it belongs to another user");
        else if ((st.st_mode & 077) != 0)
            why = QStringLiteral("group or others may read or write it (mode %1)")
                      .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'));
        else if (st.st_size != crypto_secretbox_KEYBYTES)
            why = QStringLiteral("it holds %1 bytes instead of %2")
                      .arg(st.st_size)
                      .arg(crypto_secretbox_KEYBYTES);
        QByteArray key(crypto_secretbox_KEYBYTES, '\0');
        if (why.isEmpty() && ::read(fd, key.data(), size_t(key.size())) != ssize_t(key.size()))
            why = QStringLiteral("it cannot be read");
        ::close(fd);
        if (!why.isEmpty()) {
            WipeSecret(key);
            return refuse(why);
        }
        return key;
    }
    // errno is still the one set by the open above; O_NOFOLLOW makes it ELOOP for a link.
    if (errno == ELOOP)
        return refuse(QStringLiteral("it is a symbolic link"));
    if (errno != ENOENT)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    if (!create)
        return std::nullopt;

    // Created exclusively: a file or link that appeared meanwhile is not written through.
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return refuse(QString::fromLocal8Bit(std::strerror(errno)));
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    const bool written = ::write(fd, key.constData(), size_t(key.size())) == ssize_t(key.size());
    ::close(fd);
    // A partly written file must go, or later loads would refuse it for its size.
    if (!written) {
        WipeSecret(key);
        ::unlink(path.constData());
        return refuse(QStringLiteral("it could not be written"));
    }
    return key;
}

std::optional<QByteArray> SecretBox::seal(const QByteArray &secret) const
{
    if (!sodiumReady())
        return std::nullopt;
    auto key = loadKey(true);
    if (!key)
        return std::nullopt;
    // The box is the nonce (24 bytes), the authentication tag (16) and the ciphertext, which is as
    // long as the secret. A secret of 10 bytes gives 50 bytes, 68 characters of Base64 and 76 with
    // the prefix.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not be used twice with one key, so each call draws a new one; it is stored in
    // front because open needs it again.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(secret.constData()),
                          static_cast<unsigned long long>(secret.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key->constData()));
    WipeSecret(*key);
    return Prefix + box.toBase64();
}

std::optional<QByteArray> SecretBox::open(const QByteArray &sealed) const
{
    if (!isSealed(sealed) || !sodiumReady())
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(sealed.mid(Prefix.size()), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &box = *decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Exactly 40 bytes is a sealed empty secret; fewer would make the size of the clear text
    // negative.
    if (box.size() < overhead)
        return std::nullopt;
    auto key = loadKey(false);
    if (!key)
        return std::nullopt;
    QByteArray clear(box.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const bool opened =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(clear.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(box.size() - crypto_secretbox_NONCEBYTES),
                                   nonce, reinterpret_cast<const unsigned char *>(key->constData())) == 0;
    WipeSecret(*key);
    // A different key or a changed byte fails the tag check. The key itself was loaded, so
    // m_problem is empty here.
    if (!opened) {
        WipeSecret(clear);
        return std::nullopt;
    }
    return clear;
}

} // namespace orvel
