#include "link/ModemDetector.h"

#include "base/TextUtil.h"
#include "link/LinkChannel.h"
#include "link/Wait.h"
#include "settings/Settings.h"

namespace orvel {

const QByteArray ModemDetector::StartCommand("AT+WHOVRASTARTHMLB");

namespace {

bool matches(const QByteArray &answer, const char *pattern)
{
    return Like(answer.toUpper(), QByteArray(pattern));
}

} // namespace

ModemDetector::ModemDetector(LinkChannel &link, Settings &settings, QObject *parent)
    : QObject(parent), m_link(link), m_settings(settings)
{
}

void ModemDetector::sendLine(const QByteArray &command)
{
    m_link.LinkSend(command + "\r\n");
}

void ModemDetector::setUpgradeEntry(bool visible, bool enabled)
{
    m_upgradeVisible = visible;
    m_upgradeEnabled = enabled;
    emit upgradeEntryChanged(visible, enabled);
}

int ModemDetector::DetectModel(const QByteArray &answer)
{
    static const struct
    {
        const char *pattern;
        int model;
    } table[] = {{"*7420318*", 4}, {"*505120*", 0}, {"*505230*", 1},
                 {"*505340*", 3},  {"*505450*", 5}, {"*505580*", 6}};
    const QByteArray upper = answer.toUpper();
    for (const auto &row : table) {
        if (Like(upper, QByteArray(row.pattern)))
            return row.model;
    }
    return UnknownModel;
}

QString ModemDetector::ModelTitle(int model, const QString &brand)
{
    switch (model) {
    case 0:
        return brand + QStringLiteral(" Korro ");
    case 1:
    case 2:
        return brand + QStringLiteral(" Wenta ");
    case 3:
        return brand + QStringLiteral(" Tulva ");
    case 4:
        return brand + QStringLiteral(" Gabrio ");
    case 5:
        return QStringLiteral(" Rovena");
    case 6:
        return QStringLiteral(" Skelda");
    default:
        return QStringLiteral(" Hovra Terminal Emulator");
    }
}

QString ModemDetector::ModelTitle() const
{
    return ModelTitle(m_model, m_settings.brand());
}

QString ModemDetector::DetectModem()
{
    emit linkIndicatorBlanked();
    const bool opened = m_link.LinkOpen();
    if (!m_link.lanAccess() && !m_link.serialOpen())
        return QStringLiteral("busy");
    if (!opened)
        return QStringLiteral("none");

    m_link.LinkCancel();
    WaitSeconds(0.1);
    m_link.RxDiscard();

    sendLine("ate1");
    WaitSeconds(0.1);
    // The answer to "ate1" is no answer to the model query: left in the
    // buffer, its "OK" would end the query before the unit said its model.
    m_link.RxDiscard();

    sendLine("at+gmm");
    QByteArray answer;
    QString result = QStringLiteral("none");
    bool answered = false;
    for (int poll = 1; poll <= 6; ++poll) {
        WaitSeconds(0.1);
        answer += m_link.RxTake();
        if (matches(answer, "*ERROR*") || matches(answer, "*OK*")) {
            answered = true;
            break;
        }
        result = answer.isEmpty() ? QStringLiteral("none") : QStringLiteral("check speed");
        WaitSeconds(0.1);
        if (poll == 3) {
            m_link.LinkCancel();
            WaitSeconds(0.2);
            sendLine("at+gmm");
        }
    }
    if (!answered)
        return result;

    m_model = DetectModel(answer);
    emit applicationTitleChanged(ModelTitle());
    return queryUploadSupport();
}

QString ModemDetector::queryUploadSupport()
{
    sendLine("at+whovracswvload");
    QByteArray answer;
    for (int poll = 1; poll <= 6; ++poll) {
        WaitSeconds(0.1);
        answer += m_link.RxTake();
        if (matches(answer, "*ERROR*"))
            continue;
        if (matches(answer, "*PWDISALLOWED*")) {
            setUpgradeEntry(true, false);
            return QStringLiteral("ok");
        }
        if (matches(answer, "*DISALLOWED*")) {
            setUpgradeEntry(false, false);
            return QStringLiteral("ok");
        }
        if (matches(answer, "*PROTOCOL*")) {
            setUpgradeEntry(m_upgradeVisible, true);
            return QStringLiteral("ok");
        }
        setUpgradeEntry(m_upgradeVisible, false);
    }
    setUpgradeEntry(m_upgradeVisible, false);
    return QStringLiteral("ok");
}

bool ModemDetector::StartSession(const QByteArray &command)
{
    m_link.LinkCancel();
    m_link.RxDiscard();
    sendLine(command);
    QByteArray answer;
    for (int poll = 1; poll <= 8; ++poll) {
        WaitSeconds(0.05);
        answer += m_link.RxTake();
        if (matches(answer, "*OK*") || Like(answer, QByteArray("*<hml>*"))) {
            m_link.LinkSend(QByteArray(1, char(18)));
            return true;
        }
        if (poll == 3)
            sendLine(command);
    }
    return false;
}

bool ModemDetector::StartHmlSession()
{
    const int phase = m_settings.mmiPhase();
    if (StartSession(StartCommand))
        return true;
    const int other = 3 - phase;
    if (StartSession(StartCommand)) {
        m_settings.setMmiPhase(NumText(other));
        return true;
    }
    return false;
}

} // namespace orvel
