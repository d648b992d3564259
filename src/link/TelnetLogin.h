#pragma once
// State of the login dialogue that LAN access and ERB access mode hold with
// the front end before the modem unit's own stream flows.

#include <QByteArray>

namespace orvel {

enum class LoginState
{
    Idle = 0,
    UserSent = 1,
    PasswordSent = 2,
    ModemSelected = 3,
    Connected = 4,
    Failed = 5
};

class TelnetLogin
{
public:
    LoginState state() const { return m_state; }
    void setState(LoginState s) { m_state = s; }
    bool TelnetLoggedIn() const { return m_state == LoginState::Connected; }
    bool TelnetFailed() const { return m_state == LoginState::Failed; }
    void TelnetReset()
    {
        m_state = LoginState::Idle;
        m_buffer.clear();
    }
    // Upper-cased text received since the last recognised prompt.
    QByteArray &LoginBuffer() { return m_buffer; }

private:
    LoginState m_state = LoginState::Idle;
    QByteArray m_buffer;
};

} // namespace orvel
