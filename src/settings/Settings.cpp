#include "settings/Settings.h"

#include "base/Numbers.h"
#include "base/TextUtil.h"
#include "settings/SecretBox.h"

namespace orvel {

namespace {

QByteArray encode8Bit(const QString &text)
{
    return text.toUtf8();
}

} // namespace

Settings::Settings(QString folder)
    : m_folder(std::move(folder)), m_ini(m_folder + QLatin1Char('/') + QLatin1String(FileName))
{
}

QString Settings::ReadSetting(const QString &section, const QString &key, const QString &def) const
{
    const auto value = m_ini.read(encode8Bit(section), encode8Bit(key));
    if (!value)
        return def.left(IniFile::MaxValueLength);
    return Decode8Bit(*value);
}

bool Settings::WriteSetting(const QString &section, const QString &key, const QString &value)
{
    return m_ini.write(encode8Bit(section), encode8Bit(key), encode8Bit(value));
}

QString Settings::text(const char *section, const char *key, const char *def) const
{
    return ReadSetting(QLatin1String(section), QLatin1String(key), QLatin1String(def));
}

bool Settings::yes(const char *section, const char *key, const char *def) const
{
    return text(section, key, def) == QLatin1String("yes");
}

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

int Settings::loggingInterval() const
{
    return IntValue(text("logging", "interval", "5"));
}

int Settings::mmiPhase() const
{
    return IntValue(text("config", "mmiphase", "2"));
}

QString Settings::password() const
{
    const QString stored = text("config", "password", PasswordPlaceholder);
    const QByteArray raw = encode8Bit(stored);
    if (!SecretBox::isSealed(raw))
        return stored; // a plain value from an older file is still accepted
    const SecretBox box(m_folder + QLatin1Char('/') + QLatin1String(KeyFileName));
    const auto clear = box.open(raw);
    m_keyProblem = box.keyProblem();
    if (clear)
        return Decode8Bit(*clear);
    return QLatin1String(PasswordPlaceholder);
}

bool Settings::setPassword(const QString &clear)
{
    const SecretBox box(m_folder + QLatin1Char('/') + QLatin1String(KeyFileName));
    QByteArray secret = encode8Bit(clear);
    secret.replace('\r', ' ').replace('\n', ' ');
    const auto sealed = box.seal(secret);
    m_keyProblem = box.keyProblem();
    if (!sealed || sealed->size() > IniFile::MaxValueLength)
        return false; // too long to read back whole: keep the old password
    return m_ini.write("config", "password", *sealed);
}

QString Settings::doidPath() const
{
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
    if (m_printFilePath == QLatin1String("?"))
        setPrinterPath(m_folder + QLatin1String("/printer.txt"));
}

} // namespace orvel
