#include "link/TelnetLogin.h"

#include "base/Secrets.h"
#include "base/TextUtil.h"

namespace orvel {

namespace {

// "*" + the setting + "*", upper-cased, as 8-bit text.
bool contains(const QByteArray &buffer, const QString &setting)
{
    return Like(buffer, "*" + setting.toUpper().toLatin1() + "*");
}

// The line of the buffer that says the unit is in use.
QByteArray inUseLine(const QByteArray &buffer)
{
    const qsizetype at = buffer.indexOf("ALREADY IN USE");
    const qsizetype start = buffer.lastIndexOf('\n', at) + 1;
    qsizetype end = at;
    while (end < buffer.size() && buffer.at(end) != '\r' && buffer.at(end) != '\n')
        ++end;
    return buffer.mid(start, end - start).trimmed();
}

// The password and its line end in one buffer of their own, so that both
// can be wiped once sent.
void sendPassword(LoginPeer &peer)
{
    QByteArray password = peer.loginPassword();
    QByteArray line;
    line.reserve(password.size() + 2);
    line.append(QByteArrayView(password)).append("\r\n");
    peer.loginSend(line);
    WipeSecret(password);
    WipeSecret(line);
}

QString inUseText(const QString &mubSelect, const QByteArray &said)
{
    return QStringLiteral(
               "Modem %1 at the front end is in use by another program (the front end said \"%2\").")
        .arg(mubSelect, QuotedFromPeer(said));
}

} // namespace

QString UnitInUseQuestion(const QString &mubSelect, const QByteArray &said)
{
    return inUseText(mubSelect, said) +
           QStringLiteral(
               "\n\nTake the unit over? The front end is then sent \"killall -9 modem\": it ends "
               "the other program's connection to the unit at once, in the middle of whatever that "
               "program is doing there (a configuration load, a phone book transfer, a software "
               "upload).\n\nNo leaves the unit to that program; you are not asked again until you "
               "choose Terminal MMI or a unit in the Telnet menu.");
}

QString UnitInUseNotice(const QString &mubSelect, const QByteArray &said, bool takingOver)
{
    if (takingOver) {
        return inUseText(mubSelect, said) +
               QStringLiteral("\n--take-over: the front end is sent \"killall -9 modem\", which ends that "
                              "program's connection to the unit.");
    }
    return inUseText(mubSelect, said) +
           QStringLiteral(
               "\nNothing was sent to end that program's connection; the unit is left to it. To end "
               "that connection and take the unit, run again with --take-over.");
}

QByteArray TelnetLogin::saidLine(const QString &setting) const
{
    // Upper-casing keeps the length, so a place in the buffer is the same
    // place in what was said. A setting with wildcards is not found as it
    // stands: its own text stands for the line then.
    const QByteArray needle = setting.toUpper().toLatin1();
    const qsizetype at = needle.isEmpty() ? -1 : m_buffer.indexOf(needle);
    if (at < 0 || m_said.size() != m_buffer.size())
        return setting.toLatin1();
    const qsizetype start = m_said.lastIndexOf('\n', at) + 1;
    qsizetype end = at;
    while (end < m_said.size() && m_said.at(end) != '\r' && m_said.at(end) != '\n')
        ++end;
    return m_said.mid(start, end - start).trimmed();
}

void TelnetLogin::TelnetFeed(const QByteArray &text, const LoginTexts &texts, LoginPeer &peer)
{
    if (text.isEmpty())
        return;
    m_buffer += text.toUpper();
    m_said += text;

    if (contains(m_buffer, texts.promptUserName)) {
        m_state = LoginState::UserSent;
        clearBuffer();
        peer.loginSend(texts.userName.toLatin1() + "\r\n");
    } else if (contains(m_buffer, texts.mubError)) {
        m_refusal = saidLine(texts.mubError);
        clearBuffer();
        m_state = LoginState::Failed;
    } else if (contains(m_buffer, texts.promptPassword)) {
        m_state = LoginState::PasswordSent;
        clearBuffer();
        sendPassword(peer);
    } else if (Like(m_buffer, QByteArray("*ALREADY IN USE*"))) {
        // Another program holds the unit. Freeing it ends that program's
        // connection in the middle of whatever it does there, so it is done
        // only when the peer says so; the next attempt starts afresh.
        if (peer.takeOverUnit(texts.mubSelect, inUseLine(m_buffer)))
            peer.loginSend("killall -9 modem\r\n");
        else
            m_unitInUse = true;
        m_state = LoginState::Failed;
        return;
    } else if (contains(m_buffer, texts.promptTelnet)) {
        m_state = LoginState::ModemSelected;
        clearBuffer();
        peer.loginSend("modem " + texts.mubSelect.toLatin1() + "\r\n");
    } else if (contains(m_buffer, texts.connected)) {
        m_state = LoginState::Connected;
        clearBuffer();
    } else if (contains(m_buffer, texts.incorrect)) {
        m_refusal = saidLine(texts.incorrect);
        clearBuffer();
        std::optional<QString> answer =
            peer.askLoginPassword(QStringLiteral("Telnet login Mub ") + texts.mubSelect,
                                  QStringLiteral("Enter password for ") + texts.userName);
        if (!answer) {
            // Declined: asking again at every refusal would hold the operator
            // in a loop; the login fails and the next attempt starts afresh.
            m_state = LoginState::Failed;
            return;
        }
        // The peer stored it; the next password prompt takes it from there,
        // and what the front end said of the last one no longer holds.
        WipeSecret(*answer);
        m_refusal.clear();
        peer.loginSend("\r\n");
        m_state = LoginState::Idle;
    } else if (Like(m_buffer, QByteArray("*<HML>*"))) {
        m_state = LoginState::Connected;
        clearBuffer();
        peer.loginCancel();
    }

    // Nothing recognised in all of it: only the newest text can still
    // become part of a prompt.
    if (m_buffer.size() > MaxLoginBuffer) {
        m_buffer.remove(0, m_buffer.size() - MaxLoginBuffer);
        m_said.remove(0, m_said.size() - MaxLoginBuffer);
    }
    if (m_state == LoginState::Idle && m_buffer.isEmpty())
        peer.loginSend("\r\n");
}

} // namespace orvel
