/*
 * Gives typed access to the settings, on top of one IniFile in the settings folder. Reads pass
 * through ReadSetting, which asks the values held in memory first, then the file, then the
 * default. Writes end in store, which puts a value in the file or, when writes are held or fail,
 * in memory, so that later reads still see it. Problems are reported through Notice, once per
 * text, and wait in a queue until a handler is set. The password takes the same path but is sealed
 * by a SecretBox before it goes to the file.
 */
#include "settings/Settings.h"

#include "base/Numbers.h"
#include "base/Secrets.h"
#include "base/TextUtil.h"
#include "settings/SecretBox.h"

namespace orvel {

namespace {

// The result is UTF-8, so the length limits on it count bytes: 200 letters "é" are 400 bytes and
// exceed 254.
QByteArray encode8Bit(const QString &text)
{
    return text.toUtf8();
}

// Lower case, because IniFile matches names without regard to case: "Config/Port" and
// "config/port" must find the same held value.
QString unsavedId(const QByteArray &section, const QByteArray &key)
{
    return QString::fromUtf8(section + '/' + key).toLower();
}

} // namespace

// m_ini is built from m_folder, so m_folder must stay declared before it in the class.
Settings::Settings(QString folder)
    : m_folder(std::move(folder)), m_ini(m_folder + QLatin1Char('/') + QLatin1String(FileName))
{
}

QString Settings::ReadSetting(const QString &section, const QString &key, const QString &def) const
{
    const QByteArray rawSection = encode8Bit(section);
    const QByteArray rawKey = encode8Bit(key);
    // A held value is newer than the one in the file, so it has to win.
    if (const auto unsaved = m_unsaved.constFind(unsavedId(rawSection, rawKey)); unsaved != m_unsaved.cend())
        return *unsaved;
    const IniFile::Lookup found = m_ini.lookup(rawSection, rawKey);
    if (!found.fileProblem.isEmpty()) {
        Notice(QStringLiteral("The settings file %1 cannot be read: %2.\n"
                              "The program uses its built-in settings and does not write to that file.")
                   .arg(filePath(), found.fileProblem));
    }
    if (found.cut) {
        Notice(QStringLiteral("The setting [%1] %2 in %3 is longer than %4 characters.\n"
                              "Only its first %4 characters are used.")
                   .arg(section, key, filePath(), QString::number(IniFile::MaxValueLength)));
    }
    // An unreadable file also ends here, as its lookup carries no value.
    if (!found.value)
        return def.left(IniFile::MaxValueLength);
    return Decode8Bit(*found.value);
}

bool Settings::WriteSetting(const QString &section, const QString &key, const QString &value)
{
    const QByteArray raw = encode8Bit(value);
    // This only warns: the whole value is still written, and the cut happens when it is read.
    if (raw.size() > IniFile::MaxValueLength) {
        Notice(QStringLiteral("The value for the setting [%1] %2 is longer than %3 characters.\n"
                              "Only its first %3 characters will be read back.")
                   .arg(section, key, QString::number(IniFile::MaxValueLength)));
    }
    return store(encode8Bit(section), encode8Bit(key), raw);
}

// False means that the value did not reach the file; it is held in memory all the same, and reads
// return it.
bool Settings::store(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    const QString id = unsavedId(section, key);
    // What a read of the file would give back had the write been made.
    const auto holdInMemory = [&] {
        // Follows the steps of a write and a lookup in their order: line ends become blanks, outer
        // blanks go, then the length is cut. " a\nb " is held as "a b".
        QByteArray readBack = value;
        readBack.replace('\r', ' ').replace('\n', ' ');
        m_unsaved.insert(id, Decode8Bit(readBack.trimmed().left(IniFile::MaxValueLength)));
    };
    if (m_holdWrites) {
        holdInMemory();
        return true;
    }
    QString why;
    if (m_ini.write(section, key, value, &why)) {
        // A value held from an earlier failure would otherwise hide the one just written.
        m_unsaved.remove(id);
        return true;
    }
    holdInMemory();
    // The flag limits this to one notice per object; the check in Notice would not, since the
    // reason in the text can differ.
    if (!m_toldUnsaved) {
        m_toldUnsaved = true;
        Notice(QStringLiteral("Settings cannot be saved in %1: %2.\n"
                              "Changes made now hold only until the program ends.")
                   .arg(filePath(), why));
    }
    return false;
}

void Settings::setNoticeHandler(NoticeHandler handler)
{
    m_noticeHandler = std::move(handler);
    if (!m_noticeHandler)
        return;
    // The queue is emptied before the handler runs, so a handler that raises notices or sets
    // another handler does not change the list being walked.
    const QStringList pending = std::exchange(m_pendingNotices, {});
    for (const QString &text : pending)
        m_noticeHandler(text);
}

void Settings::Notice(const QString &text) const
{
    if (m_told.contains(text))
        return;
    // Marked before the handler is called, so that a handler which reads settings and meets the
    // same problem does not come back here endlessly.
    m_told.insert(text);
    if (m_noticeHandler)
        m_noticeHandler(text);
    else
        m_pendingNotices.append(text);
}

QString Settings::text(const char *section, const char *key, const char *def) const
{
    return ReadSetting(QLatin1String(section), QLatin1String(key), QLatin1String(def));
}

// Only the exact text "yes" counts; "Yes" or "1" is false.
bool Settings::yes(const char *section, const char *key, const char *def) const
{
    return text(section, key, def) == QLatin1String("yes");
}

// The result of the write is dropped; a failure is still told by store and the value held there.
void Settings::put(const char *section, const char *key, const QString &value)
{
    WriteSetting(QLatin1String(section), QLatin1String(key), value);
}

void Settings::put(const char *section, const char *key, const char *value)
{
    put(section, key, QString::fromLatin1(value));
}

void Settings::setPrinterPath(const QString &v)
{
    put("printer", "path", v);
    m_printFilePath = v;
}

int Settings::number(const char *section, const char *key, const char *def) const
{
    return IntValue(text(section, key, def));
}

quint16 Settings::port(const char *key, quint16 fallback) const
{
    // The fallback doubles as the default text, so an absent key gives a valid fallback without a
    // notice.
    const QString stored = text("config", key, QByteArray::number(fallback).constData());
    const int value = IntValue(stored);
    if (value >= 1 && value <= 65535)
        return quint16(value);
    // Cut to 16 bits, 70000 would quietly become another port.
    Notice(QStringLiteral("The setting [config] %1 \"%2\" in %3 is not a TCP port (1 to 65535).\n"
                          "The connection uses port %4 instead.")
               .arg(QLatin1String(key), stored, filePath(), QString::number(fallback)));
    return fallback;
}

void Settings::putNumber(const char *section, const char *key, int value)
{
    put(section, key, QString::number(value));
}

void Settings::putNumText(const char *section, const char *key, int value)
{
    put(section, key, NumText(value));
}

// A sealed value that cannot be opened gives the placeholder. Only a refused key file is told; an
// absent key or a value that fails its check gives no notice.
QString Settings::password() const
{
    const QString stored = text("config", "password", PasswordPlaceholder);
    QByteArray raw = encode8Bit(stored);
    if (!SecretBox::isSealed(raw)) {
        WipeSecret(raw);
        return stored; // a plain value from an older file is still accepted
    }
    const SecretBox box(m_folder + QLatin1Char('/') + QLatin1String(KeyFileName));
    std::optional<QByteArray> clear = box.open(raw);
    // The box is local, so its reason is copied out before it goes.
    m_keyProblem = box.keyProblem();
    if (clear) {
        QString password = Decode8Bit(*clear);
        WipeSecret(*clear);
        return password;
    }
    if (!m_keyProblem.isEmpty()) {
        Notice(m_keyProblem + QStringLiteral("\nThe stored login password cannot be read without it; "
                                             "the login asks for the password instead."));
    }
    return QLatin1String(PasswordPlaceholder);
}

bool Settings::setPassword(const QString &clear)
{
    // Sealing it would make the key file: the value is held as it is typed,
    // which a read takes as the plain password of an older file.
    if (m_holdWrites)
        return store("config", "password", encode8Bit(clear));
    const SecretBox box(m_folder + QLatin1Char('/') + QLatin1String(KeyFileName));
    QByteArray secret = encode8Bit(clear);
    // Done before sealing, because store sees only Base64 and could not replace line ends inside
    // the secret.
    secret.replace('\r', ' ').replace('\n', ' ');
    const auto sealed = box.seal(secret);
    WipeSecret(secret);
    m_keyProblem = box.keyProblem();
    if (!m_keyProblem.isEmpty())
        Notice(m_keyProblem + QStringLiteral("\nThe new login password was not stored."));
    // A secret of 143 bytes seals to 252 characters and fits the limit of 254; 144 bytes give 256
    // and are refused. Cut Base64 could not be opened again.
    if (!sealed || sealed->size() > IniFile::MaxValueLength)
        return false; // too long to read back whole: keep the old password
    return store("config", "password", *sealed);
}

void Settings::sealPlainPassword()
{
    const QString stored = text("config", "password", PasswordPlaceholder);
    // The placeholder stands for no password, and a sealed value is left alone, so repeated calls
    // do not seal twice.
    if (stored == QLatin1String(PasswordPlaceholder) || SecretBox::isSealed(encode8Bit(stored)))
        return;
    setPassword(stored);
}

QString Settings::doidPath() const
{
    // "?" stands for an unset path and becomes the settings folder, with the "/" that a file name
    // can follow.
    const QString v = sentinel("config", "doidpath");
    return v == QLatin1String("?") ? m_folder + QLatin1Char('/') : v;
}

QString Settings::doidFile() const
{
    const QString v = sentinel("config", "doidfile");
    return v == QLatin1String("?") ? QString() : v;
}

void Settings::PreparePrintFile()
{
    m_printFilePath = printerPath();
    // Setting the path also stores it, so a later read finds the chosen file instead of "?".
    if (m_printFilePath == QLatin1String("?"))
        setPrinterPath(m_folder + QLatin1String("/printer.txt"));
}

} // namespace orvel
