#pragma once
// The login dialogue that ERB access mode holds with the front end before the
// modem unit's own stream flows: the front end prompts for a user name and a
// password, then for the unit to connect to ("modem N", one of four), and
// says when the unit is connected. TelnetFeed reads what the front end sent
// since the last recognised prompt and answers the first prompt it finds.

#include <QByteArray>
#include <QString>

#include <optional>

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

// The front end's texts and the answers to them, as the settings hold them.
// The texts are wildcard patterns ("*", "?", "#" and "[...]" act as such; a
// "[" without its "]" stands for itself).
struct LoginTexts
{
    QString promptUserName = QStringLiteral("ERB login");
    QString promptPassword = QStringLiteral("Password");
    QString promptTelnet = QStringLiteral("ERB>");
    QString connected = QStringLiteral("connected to modem");
    QString mubError = QStringLiteral("serial_open");
    QString incorrect = QStringLiteral("Login incorrect");
    QString userName = QStringLiteral("root");
    QString mubSelect = QStringLiteral("0");
};

// What the dialogue needs from the link and the operator.
class LoginPeer
{
public:
    virtual ~LoginPeer() = default;
    virtual void loginSend(const QByteArray &text) = 0;
    // The stored password, in clear only for sending it.
    virtual QByteArray loginPassword() = 0;
    // Asks the operator for the password (masked) and stores it sealed;
    // nothing when the operator declined.
    virtual std::optional<QString> askLoginPassword(const QString &title, const QString &text) = 0;
    // The front end switched to the unit's screen stream: cancel it.
    virtual void loginCancel() = 0;
    // Another program holds the unit: the front end answered "modem N" with
    // "ALREADY IN USE" (said: its line, upper-cased). True to have the front
    // end end that program's connection to the unit ("killall -9 modem"),
    // whatever it is doing there; false leaves the unit to it. Who decides
    // is the peer's matter: the operator in the window, an option on the
    // command line.
    virtual bool takeOverUnit(const QString &mubSelect, const QByteArray &said) = 0;
};

// What the operator is told when the front end says that another program
// holds the unit (said: the front end's line). The window's question, and
// what the command-line modes print with and without their --take-over.
QString UnitInUseQuestion(const QString &mubSelect, const QByteArray &said);
QString UnitInUseNotice(const QString &mubSelect, const QByteArray &said, bool takingOver);

class TelnetLogin
{
public:
    // The most of the received text kept while no prompt is recognised. A
    // peer that talks without end must not grow it (or the time each
    // arrival takes to match) without end; a prompt is far shorter.
    static constexpr qsizetype MaxLoginBuffer = 4096;

    LoginState state() const { return m_state; }
    void setState(LoginState s) { m_state = s; }
    bool TelnetLoggedIn() const { return m_state == LoginState::Connected; }
    bool TelnetFailed() const { return m_state == LoginState::Failed; }
    // The login failed because another program holds the unit, and it was
    // left to that program.
    bool unitInUse() const { return m_unitInUse; }
    void TelnetReset()
    {
        m_state = LoginState::Idle;
        m_buffer.clear();
        m_said.clear();
        m_unitInUse = false;
    }
    // Upper-cased text received since the last recognised prompt.
    const QByteArray &LoginBuffer() const { return m_buffer; }
    // The front end's line that refused the login ("Login incorrect", the
    // unit error), as it said it; empty while nothing was refused. Kept
    // across TelnetReset, so that whoever reports a failed login can say
    // why; cleared when a login begins (clearRefusal).
    const QByteArray &refusal() const { return m_refusal; }
    void clearRefusal() { m_refusal.clear(); }

    void TelnetFeed(const QByteArray &text, const LoginTexts &texts, LoginPeer &peer);

private:
    void clearBuffer()
    {
        m_buffer.clear();
        m_said.clear();
    }
    // The line of what was said that holds the setting's text.
    QByteArray saidLine(const QString &setting) const;

    LoginState m_state = LoginState::Idle;
    QByteArray m_buffer;
    QByteArray m_said; // the same text as the front end sent it, for the operator
    QByteArray m_refusal;
    bool m_unitInUse = false;
};

} // namespace orvel
