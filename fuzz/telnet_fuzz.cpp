// Fuzz target for the login dialogue with the front end (TelnetFeed): the
// input is what the front end sends, in pieces, with the settings' texts
// either as shipped or made from the input (they are wildcard patterns the
// operator may edit). A recognised prompt is answered once and empties the
// buffer; the buffer holds upper-cased text only; every answer is one line;
// a unit that another program holds is freed only when the peer agreed.

#include "FuzzCheck.h"
#include "link/TelnetLogin.h"

#include <QByteArrayList>

#include <fuzzer/FuzzedDataProvider.h>

using namespace orvel;

namespace {

class Peer : public LoginPeer
{
public:
    explicit Peer(FuzzedDataProvider &provider) : m_provider(provider) {}

    void loginSend(const QByteArray &text) override
    {
        FUZZ_CHECK(text.endsWith("\r\n"));
        sent << text;
    }
    QByteArray loginPassword() override { return "secret"; }
    std::optional<QString> askLoginPassword(const QString &, const QString &) override
    {
        ++asked;
        if (m_provider.ConsumeBool())
            return QStringLiteral("again");
        return std::nullopt;
    }
    void loginCancel() override { ++cancelled; }
    bool takeOverUnit(const QString &, const QByteArray &said) override
    {
        // What is quoted to the operator is the front end's one line that
        // says so (it is escaped when shown).
        FUZZ_CHECK(!said.contains('\n') && said.contains("ALREADY IN USE"));
        const bool yes = m_provider.ConsumeBool();
        tookOver += yes ? 1 : 0;
        return yes;
    }

    QByteArrayList sent;
    int asked = 0;
    int cancelled = 0;
    int tookOver = 0;

private:
    FuzzedDataProvider &m_provider;
};

QString pattern(FuzzedDataProvider &provider)
{
    return QString::fromLatin1(QByteArray::fromStdString(provider.ConsumeRandomLengthString(12)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    LoginTexts texts;
    if (provider.ConsumeIntegral<uint8_t>() < 64) {
        texts.promptUserName = pattern(provider);
        texts.promptPassword = pattern(provider);
        texts.promptTelnet = pattern(provider);
        texts.connected = pattern(provider);
        texts.mubError = pattern(provider);
        texts.incorrect = pattern(provider);
    }
    Peer peer(provider);
    TelnetLogin login;
    while (provider.remaining_bytes() > 0) {
        const size_t length = provider.ConsumeIntegralInRange<size_t>(1, 64);
        const QByteArray text = QByteArray::fromStdString(provider.ConsumeBytesAsString(length));
        const qsizetype sentBefore = peer.sent.size();
        const int cancelledBefore = peer.cancelled;
        login.TelnetFeed(text, texts, peer);

        FUZZ_CHECK(login.LoginBuffer().size() <= TelnetLogin::MaxLoginBuffer);
        for (const char c : login.LoginBuffer())
            FUZZ_CHECK(c < 'a' || c > 'z');
        const qsizetype answers = peer.sent.size() - sentBefore;
        FUZZ_CHECK(answers <= 2);
        switch (login.state()) {
        case LoginState::UserSent:
        case LoginState::PasswordSent:
        case LoginState::ModemSelected:
            // Only a recognised prompt leads here, and it was answered.
            FUZZ_CHECK(answers == 0 || login.LoginBuffer().isEmpty());
            break;
        case LoginState::Idle:
        case LoginState::Connected:
        case LoginState::Failed:
            break;
        }
        if (peer.cancelled != cancelledBefore)
            FUZZ_CHECK(login.TelnetLoggedIn() && login.LoginBuffer().isEmpty());
        if (login.TelnetFailed() || login.TelnetLoggedIn()) {
            // The session (or the next attempt) starts afresh.
            login.TelnetReset();
            FUZZ_CHECK(login.LoginBuffer().isEmpty() && login.state() == LoginState::Idle);
        }
    }
    // The unit is freed from another program only when the peer agreed.
    FUZZ_CHECK(peer.sent.count("killall -9 modem\r\n") == peer.tookOver);
    return 0;
}
