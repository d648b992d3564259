// The login dialogue with the front end, fed piece by piece as the link
// delivers it.

#include "link/TelnetLogin.h"

#include <QTest>

using namespace orvel;

namespace {

struct RecordingPeer : LoginPeer
{
    void loginSend(const QByteArray &text) override { sent << text; }
    QByteArray loginPassword() override { return password; }
    std::optional<QString> askLoginPassword(const QString &title, const QString &text) override
    {
        asked << title + QLatin1Char('|') + text;
        if (answer)
            password = answer->toLatin1();
        return answer;
    }
    void loginCancel() override { ++cancels; }
    bool takeOverUnit(const QString &mubSelect, const QByteArray &said) override
    {
        asked << QStringLiteral("take over ") + mubSelect + QLatin1Char('|') + QString::fromLatin1(said);
        return takeOver;
    }

    QByteArrayList sent;
    QByteArray password = "secret";
    std::optional<QString> answer;
    bool takeOver = false;
    QStringList asked;
    int cancels = 0;
};

} // namespace

class TestTelnet : public QObject
{
    Q_OBJECT

private slots:
    void feed_data();
    void feed();
    void declinedPasswordFails();
    void refusalIsTheFrontEndsLine_data();
    void refusalIsTheFrontEndsLine();
    void endlessTextStaysBounded();
};

void TestTelnet::feed_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QString>("mubSelect");
    QTest::addColumn<QString>("userPrompt");
    QTest::addColumn<QByteArrayList>("sent");
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<int>("cancels");
    // What the peer answers when the unit is in use.
    QTest::addColumn<bool>("takeOver");

    const QString zero = QStringLiteral("0");
    const QString user = QStringLiteral("ERB login");
    const auto connected = int(LoginState::Connected);
    const auto failed = int(LoginState::Failed);

    QTest::newRow("whole dialogue") << QByteArrayList{"\r\nERB login: ", "Password: ", "\r\nERB> ",
                                                      "connected to modem\r\n"}
                                    << zero << user << QByteArrayList{"root\r\n", "secret\r\n", "modem 0\r\n"}
                                    << connected << QStringList() << 0 << false;
    QTest::newRow("prompt split over two arrivals")
        << QByteArrayList{"ERB lo", "gin: "} << zero << user << QByteArrayList{"root\r\n"}
        << int(LoginState::UserSent) << QStringList() << 0 << false;
    // Both prompts in one buffer: the user name only, and the buffer is
    // emptied, so the password prompt has to come again.
    QTest::newRow("user and password prompt together")
        << QByteArrayList{"ERB login: Password: ", "Password: "} << zero << user
        << QByteArrayList{"root\r\n", "secret\r\n"} << int(LoginState::PasswordSent) << QStringList() << 0
        << false;
    QTest::newRow("letter case ignored")
        << QByteArrayList{"erb LOGIN:"} << zero << user << QByteArrayList{"root\r\n"}
        << int(LoginState::UserSent) << QStringList() << 0 << false;
    // Refused: the operator is asked, then CR LF goes out twice (the answer's
    // and the idle one).
    QTest::newRow("login incorrect") << QByteArrayList{"Password:", "Login incorrect\r\n"} << zero << user
                                     << QByteArrayList{"secret\r\n", "\r\n", "\r\n"} << int(LoginState::Idle)
                                     << QStringList{QStringLiteral(
                                            "Telnet login Mub 0|Enter password for root")}
                                     << 0 << false;
    // Another program holds the unit: freeing it only when the peer says so.
    const QStringList inUse{QStringLiteral("take over 0|MODEM 0 ALREADY IN USE")};
    QTest::newRow("already in use, taken over")
        << QByteArrayList{"ERB> ", "modem 0 ALREADY IN USE\r\n"} << zero << user
        << QByteArrayList{"modem 0\r\n", "killall -9 modem\r\n"} << failed << inUse << 0 << true;
    QTest::newRow("already in use, left alone")
        << QByteArrayList{"ERB> ", "modem 0 ALREADY IN USE\r\n"} << zero << user
        << QByteArrayList{"modem 0\r\n"} << failed << inUse << 0 << false;
    QTest::newRow("already in use, in pieces, taken over")
        << QByteArrayList{"ERB> ", "\r\nmodem 3 ALREADY", " IN USE\r\nERB> "} << QStringLiteral("3") << user
        << QByteArrayList{"modem 3\r\n", "killall -9 modem\r\n"} << failed
        << QStringList{QStringLiteral("take over 3|MODEM 3 ALREADY IN USE")} << 0 << true;
    QTest::newRow("absent unit") << QByteArrayList{"ERB> ", "serial_open failed\r\n"} << zero << user
                                 << QByteArrayList{"modem 0\r\n"} << failed << QStringList() << 0 << false;
    QTest::newRow("mub 2") << QByteArrayList{"ERB>"} << QStringLiteral("2") << user
                           << QByteArrayList{"modem 2\r\n"} << int(LoginState::ModemSelected) << QStringList()
                           << 0 << false;
    QTest::newRow("screen stream without a prompt")
        << QByteArrayList{"<hml><Time>12:00</Time></hml>"} << zero << user << QByteArrayList() << connected
        << QStringList() << 1 << false;
    QTest::newRow("nothing recognised") << QByteArrayList{"welcome\r\n"} << zero << user << QByteArrayList()
                                        << int(LoginState::Idle) << QStringList() << 0 << false;
    QTest::newRow("nothing arrived") << QByteArrayList{""} << zero << user << QByteArrayList()
                                     << int(LoginState::Idle) << QStringList() << 0 << false;
    // Settings are wildcard patterns; a "[" without its "]" is plain text.
    QTest::newRow("wildcard setting")
        << QByteArrayList{"unit 7 login:"} << zero << QStringLiteral("unit # login")
        << QByteArrayList{"root\r\n"} << int(LoginState::UserSent) << QStringList() << 0 << false;
    QTest::newRow("unclosed bracket matches itself")
        << QByteArrayList{"[erb login:"} << zero << QStringLiteral("[ERB login") << QByteArrayList{"root\r\n"}
        << int(LoginState::UserSent) << QStringList() << 0 << false;
    QTest::newRow("unclosed bracket not there")
        << QByteArrayList{"ERB login:"} << zero << QStringLiteral("[ERB login") << QByteArrayList()
        << int(LoginState::Idle) << QStringList() << 0 << false;
}

void TestTelnet::feed()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QString, mubSelect);
    QFETCH(QString, userPrompt);
    QFETCH(QByteArrayList, sent);
    QFETCH(int, state);
    QFETCH(QStringList, asked);
    QFETCH(int, cancels);
    QFETCH(bool, takeOver);
    LoginTexts texts;
    texts.mubSelect = mubSelect;
    texts.promptUserName = userPrompt;
    RecordingPeer peer;
    peer.answer = QStringLiteral("secret");
    peer.takeOver = takeOver;
    TelnetLogin login;
    for (const QByteArray &chunk : chunks)
        login.TelnetFeed(chunk, texts, peer);
    QCOMPARE(peer.sent, sent);
    QCOMPARE(int(login.state()), state);
    QCOMPARE(peer.asked, asked);
    QCOMPARE(peer.cancels, cancels);
    // A unit left to the program that holds it is told as such, so that the
    // failure is not taken for a unit that does not answer.
    const bool leftInUse = !takeOver && !asked.filter(QStringLiteral("take over")).isEmpty();
    QCOMPARE(login.unitInUse(), leftInUse);
}

void TestTelnet::declinedPasswordFails()
{
    // Asking again at every refusal would hold the operator in a loop.
    RecordingPeer peer;
    TelnetLogin login;
    login.TelnetFeed("Login incorrect", LoginTexts(), peer);
    QCOMPARE(peer.asked.size(), 1);
    QVERIFY(login.TelnetFailed());
    QVERIFY(peer.sent.isEmpty());
    QCOMPARE(peer.password, QByteArray("secret"));
}

void TestTelnet::refusalIsTheFrontEndsLine_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<QByteArray>("refusal");
    QTest::newRow("declined, in pieces")
        << QByteArrayList{"\r\nLogin inc", "orrect\r\n"} << false << QByteArray("Login incorrect");
    QTest::newRow("declined, the front end's own case") << QByteArrayList{"\r\nLOGIN incorrect (3 left)\r\n"}
                                                        << false << QByteArray("LOGIN incorrect (3 left)");
    // Answered: what the front end said of the old password no longer holds.
    QTest::newRow("answered") << QByteArrayList{"Login incorrect\r\n"} << true << QByteArray();
    QTest::newRow("unit error") << QByteArrayList{"ERB> modem 2\r\n", "serial_open failed\r\n"} << false
                                << QByteArray("serial_open failed");
    QTest::newRow("nothing refused") << QByteArrayList{"ERB login: "} << false << QByteArray();
}

// What the operator is shown of a refused login: the front end's line as it
// said it, kept when the login starts over, gone when a new login begins.
void TestTelnet::refusalIsTheFrontEndsLine()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(bool, answered);
    QFETCH(QByteArray, refusal);
    RecordingPeer peer;
    if (answered)
        peer.answer = QStringLiteral("other");
    TelnetLogin login;
    for (const QByteArray &chunk : std::as_const(chunks))
        login.TelnetFeed(chunk, LoginTexts(), peer);
    QCOMPARE(login.refusal(), refusal);
    login.TelnetReset();
    QCOMPARE(login.refusal(), refusal);
    login.clearRefusal();
    QVERIFY(login.refusal().isEmpty());
}

void TestTelnet::endlessTextStaysBounded()
{
    RecordingPeer peer;
    TelnetLogin login;
    const LoginTexts texts;
    for (int i = 0; i < 200; ++i)
        login.TelnetFeed(QByteArray(1000, char('a' + i % 26)), texts, peer);
    QVERIFY(login.LoginBuffer().size() <= TelnetLogin::MaxLoginBuffer);
    QVERIFY(peer.sent.isEmpty());
    // A prompt after it, in two pieces, is still recognised.
    login.TelnetFeed("ERB lo", texts, peer);
    login.TelnetFeed("gin: ", texts, peer);
    QCOMPARE(login.state(), LoginState::UserSent);
    QCOMPARE(peer.sent, QByteArrayList{"root\r\n"});
}

QTEST_GUILESS_MAIN(TestTelnet)
#include "tst_telnet.moc"
