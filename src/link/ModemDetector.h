#pragma once
// Finds out whether a modem unit answers on the link and which model it is,
// whether it takes software uploads, and switches it into streaming its user
// interface. Talks AT commands through the link and polls the receive buffer;
// it never changes the session's state: the caller acts on the results.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace orvel {

class JobControl;
class LinkChannel;
class Settings;

class ModemDetector : public QObject
{
    Q_OBJECT

public:
    static constexpr int UnknownModel = 7;
    static const QByteArray StartCommand; // "AT+WHOVRASTARTHMLB"

    ModemDetector(LinkChannel &link, Settings &settings, QObject *parent = nullptr);

    // Detection as a job: "ok", "none", "check speed" or "busy". A
    // cancelled control ends its waits at once; it then says "none".
    QCoro::Task<QString> DetectModem(JobControl *control = nullptr);
    QCoro::Task<bool> StartSession(const QByteArray &command, JobControl *control = nullptr);
    QCoro::Task<bool> StartHmlSession(JobControl *control = nullptr);

    // Model index (0..7) selected by the part number in a model answer.
    static int DetectModel(const QByteArray &answer);
    static QString ModelTitle(int model, const QString &brand);

    int TerminalModel() const { return m_model; }
    void setTerminalModel(int model) { m_model = model; }
    QString ModelTitle() const;

    // The "Modem Software Upgrade" menu entry as detection left it.
    bool upgradeVisible() const { return m_upgradeVisible; }
    bool upgradeEnabled() const { return m_upgradeEnabled; }
    void setUpgradeEntry(bool visible, bool enabled);

signals:
    void linkIndicatorBlanked();
    void applicationTitleChanged(const QString &title);
    void upgradeEntryChanged(bool visible, bool enabled);

private:
    void sendLine(const QByteArray &command);
    QCoro::Task<QString> queryUploadSupport(JobControl *control);

    LinkChannel &m_link;
    Settings &m_settings;
    int m_model = UnknownModel;
    bool m_upgradeVisible = true;
    bool m_upgradeEnabled = true;
};

} // namespace orvel
