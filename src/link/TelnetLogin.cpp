#include "link/TelnetLogin.h"

#include "base/TextUtil.h"

namespace orvel {

namespace {

// "*" + the setting + "*", upper-cased, as 8-bit text.
bool contains(const QByteArray &buffer, const QString &setting)
{
    return Like(buffer, "*" + setting.toUpper().toLatin1() + "*");
}

} // namespace

void TelnetLogin::TelnetFeed(const QByteArray &text, const LoginTexts &texts, LoginPeer &peer)
{
    if (text.isEmpty())
        return;
    m_buffer += text.toUpper();

    if (contains(m_buffer, texts.promptUserName)) {
        m_state = LoginState::UserSent;
        m_buffer.clear();
        peer.loginSend(texts.userName.toLatin1() + "\r\n");
    } else if (contains(m_buffer, texts.mubError)) {
        m_buffer.clear();
        m_state = LoginState::Failed;
    } else if (contains(m_buffer, texts.promptPassword)) {
        m_state = LoginState::PasswordSent;
        m_buffer.clear();
        peer.loginSend(peer.loginPassword() + "\r\n");
    } else if (Like(m_buffer, QByteArray("*ALREADY IN USE*"))) {
        // Another client holds the unit: the front end is told to free it,
        // and the next attempt starts afresh.
        peer.loginSend("killall -9 modem\r\n");
        m_state = LoginState::Failed;
        return;
    } else if (contains(m_buffer, texts.promptTelnet)) {
        m_state = LoginState::ModemSelected;
        m_buffer.clear();
        peer.loginSend("modem " + texts.mubSelect.toLatin1() + "\r\n");
    } else if (contains(m_buffer, texts.connected)) {
        m_state = LoginState::Connected;
        m_buffer.clear();
    } else if (contains(m_buffer, texts.incorrect)) {
        m_buffer.clear();
        const std::optional<QString> answer =
            peer.askLoginPassword(QStringLiteral("Telnet login Mub ") + texts.mubSelect,
                                  QStringLiteral("Enter password for ") + texts.userName);
        if (!answer) {
            // Declined: asking again at every refusal would hold the operator
            // in a loop; the login fails and the next attempt starts afresh.
            m_state = LoginState::Failed;
            return;
        }
        peer.loginSend("\r\n");
        m_state = LoginState::Idle;
    } else if (Like(m_buffer, QByteArray("*<HML>*"))) {
        m_state = LoginState::Connected;
        m_buffer.clear();
        peer.loginCancel();
    }

    // Nothing recognised in all of it: only the newest text can still
    // become part of a prompt.
    if (m_buffer.size() > MaxLoginBuffer)
        m_buffer.remove(0, m_buffer.size() - MaxLoginBuffer);
    if (m_state == LoginState::Idle && m_buffer.isEmpty())
        peer.loginSend("\r\n");
}

} // namespace orvel
