#pragma once
// The program's settings: one INI file "orvel.ini" in the program folder, read
// at every access and written at once, so that a hand edit made while the
// program runs is seen at the next read. One accessor per key; the defaults
// are those a fresh installation starts with.

#include "settings/IniFile.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvel {

class Settings
{
public:
    static constexpr const char *FileName = "orvel.ini";
    static constexpr const char *KeyFileName = "orvel.key";
    // Placeholder login password of a fresh installation: the first login
    // attempt is refused and the operator is asked for the real one.
    static constexpr const char *PasswordPlaceholder = "***";

    // folder: the program folder (AppFolder); the file need not exist.
    explicit Settings(QString folder);

    const QString &folder() const { return m_folder; }
    QString filePath() const { return m_ini.path(); }

    // The stored value, or the default when the key is absent; at most 254 characters.
    QString ReadSetting(const QString &section, const QString &key, const QString &def) const;
    // Stores the value (line breaks become blanks). Returns false when the file
    // could not be written; the value then holds for the rest of the run, and
    // the operator is told once. Callers that only store a preference ignore
    // the result.
    bool WriteSetting(const QString &section, const QString &key, const QString &value);

    // What the operator must know of the settings: a file that cannot be read
    // or written, a value that is cut or cannot be used, and what the program
    // does instead. Each distinct text is told once per run; texts that come
    // before a handler is set wait for it.
    using NoticeHandler = std::function<void(const QString &)>;
    void setNoticeHandler(NoticeHandler handler);
    void Notice(const QString &text) const;

    // [port]
    // The serial port's number; 0 when the key is absent ("?") or no number.
    int portCom() const { return number("port", "com", "?"); }
    bool hasPortCom() const { return sentinel("port", "com") != QLatin1String("?"); }
    void setPortCom(int v) { putNumText("port", "com", v); }
    QString portSettings() const { return text("port", "settings", "38400,n,8,1"); }
    void setPortSettings(const QString &v) { put("port", "settings", v); }
    int portFlow() const { return number("port", "flow", "2"); }
    void setPortFlow(int v) { putNumText("port", "flow", v); }
    // Device path that overrides the port number (a pseudo-terminal, a
    // /dev/serial/by-id link); empty when the port number decides.
    QString portDevice() const { return text("port", "device", ""); }
    void setPortDevice(const QString &v) { put("port", "device", v); }

    // [printer]
    QString printerPath() const { return sentinel("printer", "path"); }
    void setPrinterPath(const QString &v);
    bool printerAlwaysIsFile() const { return text("printer", "always", "file") == QLatin1String("file"); }
    bool printerAlwaysIsPrint() const { return text("printer", "always", "file") == QLatin1String("print"); }
    void setPrinterAlwaysFile() { put("printer", "always", "file"); }
    void setPrinterAlwaysPrint() { put("printer", "always", "print"); }
    bool printerFileUseIsAppend() const
    {
        return text("printer", "fileuse", "append") == QLatin1String("append");
    }
    void setPrinterFileUseNew() { put("printer", "fileuse", "new"); }
    void setPrinterFileUseAppend() { put("printer", "fileuse", "append"); }
    QString printerFont() const { return text("printer", "font", "Arial"); }
    void setPrinterFont(const QString &v) { put("printer", "font", v); }
    QString printerFontSize() const { return text("printer", "fontsize", "12"); }
    void setPrinterFontSize(const QString &v) { put("printer", "fontsize", v); }
    bool printerBold() const { return yes("printer", "bold", "no"); }
    void setPrinterBold(bool on) { putYes("printer", "bold", on); }
    bool printerItalic() const { return yes("printer", "italic", "no"); }
    void setPrinterItalic(bool on) { putYes("printer", "italic", on); }
    bool printerUnderline() const { return yes("printer", "underline", "no"); }
    void setPrinterUnderline(bool on) { putYes("printer", "underline", on); }

    // [screen]
    QString screenFont() const { return text("screen", "font", "Courier"); }
    void setScreenFont(const QString &v) { put("screen", "font", v); }
    QString screenFontSize() const { return text("screen", "fontsize", "12"); }
    void setScreenFontSize(const QString &v) { put("screen", "fontsize", v); }
    bool screenBold() const { return yes("screen", "bold", "no"); }
    void setScreenBold(bool on) { putYes("screen", "bold", on); }
    bool screenItalic() const { return yes("screen", "italic", "no"); }
    void setScreenItalic(bool on) { putYes("screen", "italic", on); }
    bool screenUnderline() const { return yes("screen", "underline", "no"); }
    void setScreenUnderline(bool on) { putYes("screen", "underline", on); }

    // [positions], in twips
    int termTop() const { return number("positions", "termtop", "500"); }
    void setTermTop(int v) { putNumber("positions", "termtop", v); }
    int termLeft() const { return number("positions", "termleft", "500"); }
    void setTermLeft(int v) { putNumber("positions", "termleft", v); }
    int trcTop() const { return number("positions", "trctop", "3000"); }
    void setTrcTop(int v) { putNumber("positions", "trctop", v); }
    int trcLeft() const { return number("positions", "trcleft", "500"); }
    void setTrcLeft(int v) { putNumber("positions", "trcleft", v); }
    void setPrtViewTop(int v) { putNumber("positions", "PrtViewtop", v); }
    void setPrtViewLeft(int v) { putNumber("positions", "PrtViewleft", v); }

    // [logging]
    bool loggingActive() const { return yes("logging", "active", "no"); }
    void setLoggingActive(bool on) { putYes("logging", "active", on); }
    int loggingInterval() const { return number("logging", "interval", "5"); }
    QString loggingLastTime() const { return text("logging", "lasttime", ""); }
    void setLoggingLastTime(const QString &v) { put("logging", "lasttime", v); }

    // [config]
    QString brand() const { return text("config", "brand", "Hovra"); }
    void setBrand(const QString &v) { put("config", "brand", v); }
    QString logo() const { return text("config", "logo", "logo.gif"); }
    bool showGps() const { return yes("config", "showgps", "yes"); }
    void setShowGpsYes() { put("config", "showgps", "yes"); }
    void setShowGpsNo() { put("config", "showgps", "no"); }
    QString phone() const { return text("config", "phone", "M4").toUpper(); }
    bool testMode() const { return yes("config", "testmode", "no"); }
    void setTestMode(bool on) { putYes("config", "testmode", on); }
    bool configMode() const { return yes("config", "configmode", "yes"); }
    bool traceMenu() const { return yes("config", "trace", "no"); }
    void setTraceMenu(bool on) { putYes("config", "trace", on); }
    bool atMode() const { return yes("config", "atmode", "yes"); }
    bool soundIsBeep() const { return text("config", "sound", "beep") == QLatin1String("beep"); }
    void setSoundBeep() { put("config", "sound", "beep"); }
    void setSoundOff() { put("config", "sound", "off"); }
    int mmiPhase() const { return number("config", "mmiphase", "2"); }
    void setMmiPhase(int v) { putNumText("config", "mmiphase", v); }
    bool lan() const { return yes("config", "lan", "no"); }
    void setLan(bool on) { putYes("config", "lan", on); }
    QString lanAddress() const { return text("config", "lanaddress", "192.168.1.1"); }
    void setLanAddress(const QString &v) { put("config", "lanaddress", v); }
    // The TCP port of the LAN connection, and the front end's in ERB access
    // mode. A value that is no port (1 to 65535) is told, and the default
    // port is used instead.
    static constexpr quint16 DefaultLanPort = 3000;
    static constexpr quint16 DefaultErbPort = 24;
    quint16 lanPort() const { return port("lanport", DefaultLanPort); }
    quint16 erbPort() const { return port("erbport", DefaultErbPort); }
    void setLanPort(quint16 v) { put("config", "lanport", QString::number(v)); }
    void setErbPort(quint16 v) { put("config", "erbport", QString::number(v)); }
    bool erbAccess() const { return yes("config", "erbaccess", "no"); }
    void setErbAccess(bool on) { putYes("config", "erbaccess", on); }
    QString promptUserName() const { return text("config", "promptusername", "ERB login"); }
    QString promptPassword() const { return text("config", "promptpassword", "Password"); }
    QString promptTelnet() const { return text("config", "prompttelnet", "ERB>"); }
    QString userName() const { return text("config", "username", "root"); }
    void setUserName(const QString &v) { put("config", "username", v); }
    // The clear login password; a sealed value that cannot be opened (key file
    // lost) reads as the placeholder, so the next login asks the operator. A
    // key file that is there but refused is told as a notice, naming it and
    // what is wrong with it. The caller wipes the result after use.
    QString password() const;
    // Stores the password sealed; returns false (and keeps the old value) when
    // it could not be sealed or written. A refused key file is told.
    bool setPassword(const QString &clear);
    // A password stored in clear (written into the file by hand) is sealed
    // in its place; nothing for a sealed one or the placeholder.
    void sealPlainPassword();
    // Why the last password() or setPassword() could not use the key file
    // (the file and what is wrong with it), or empty; for the operator.
    const QString &keyFileProblem() const { return m_keyProblem; }
    QString mubSelect() const { return text("config", "mubselect", "0"); }
    void setMubSelect(const QString &v) { put("config", "mubselect", v); }
    QString connectedText() const { return text("config", "connected", "connected to modem"); }
    QString mubErrorText() const { return text("config", "muberror", "serial_open"); }
    QString incorrectText() const { return text("config", "incorrect", "Login incorrect"); }
    QString doidPath() const;
    QString doidFile() const;
    void setDoidFile(const QString &v) { put("config", "doidfile", v); }
    QString download() const { return text("config", "download", "unknown"); }
    void setDownload(const QString &v) { put("config", "download", v); }
    int blocks() const { return number("config", "blocks", "600"); }
    void setBlocks(int v) { putNumText("config", "blocks", v); }

    // [info]
    QString downloadTime() const { return text("info", "downloadtime", ""); }
    void setDownloadTime(const QString &v) { put("info", "downloadtime", v); }
    // The image of the last upload the unit acknowledged whole: its SHA-256
    // in hex and when it ended (UTC, ISO 8601); empty when none was recorded.
    // What lets a fleet tool tell whether a unit needs an image again.
    QString uploadSha256() const { return text("info", "uploadsha256", ""); }
    QString uploadTime() const { return text("info", "uploadtime", ""); }
    void setLastUpload(const QString &sha256, const QString &time)
    {
        put("info", "uploadsha256", sha256);
        put("info", "uploadtime", time);
    }

    // From now on nothing is written to the settings folder: a written value
    // holds in memory for the rest of the run, as one that could not be
    // saved does, and no key file is made. For the modes that only look at
    // what a change would do.
    void holdWrites() { m_holdWrites = true; }

    // The print file path, kept in memory: loaded once at start-up, and
    // replaced whenever [printer] path is written through its setter.
    void PreparePrintFile();
    const QString &PrintFilePath() const { return m_printFilePath; }

private:
    QString text(const char *section, const char *key, const char *def) const;
    QString sentinel(const char *section, const char *key) const { return text(section, key, "?"); }
    bool yes(const char *section, const char *key, const char *def) const;
    // A stored number read the one way the program reads numbers (IntValue):
    // the leading number rounded, so a value that is no number reads as 0.
    int number(const char *section, const char *key, const char *def) const;
    quint16 port(const char *key, quint16 fallback) const;
    void put(const char *section, const char *key, const QString &value);
    void put(const char *section, const char *key, const char *value);
    void putYes(const char *section, const char *key, bool on) { put(section, key, on ? "yes" : "no"); }
    // Numbers are written in the form each key has always had: the window
    // positions bare, the other numbers with a blank for the missing sign.
    void putNumber(const char *section, const char *key, int value);
    void putNumText(const char *section, const char *key, int value);
    bool store(const QByteArray &section, const QByteArray &key, const QByteArray &value);

    QString m_folder;
    IniFile m_ini;
    QString m_printFilePath;
    mutable QString m_keyProblem;
    // Values whose write failed, by "section/key" in lower case: they hold
    // until the program ends, so a change the operator made takes effect even
    // where it cannot be saved.
    QHash<QString, QString> m_unsaved;
    bool m_toldUnsaved = false;
    bool m_holdWrites = false;
    NoticeHandler m_noticeHandler;
    mutable QSet<QString> m_told;
    mutable QStringList m_pendingNotices;
};

} // namespace orvel
