#pragma once
// The one byte channel to the modem unit, over a serial port or a LAN socket.
// Everything received is appended to the receive buffer; while the host
// routes inbound data it is then handed to the host's InboundDispatch,
// otherwise it waits there for the code that polls for an answer. The link only moves
// bytes: framing belongs to the decoders.

#include "link/LinkHost.h"
#include "link/RxBuffer.h"
#include "link/SerialPorts.h"
#include "link/TelnetLogin.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The port and the socket stay inside the link: the code above it moves bytes
// through the link and never compiles against the serial or network module.
class QSerialPort;
class QTcpSocket;

namespace orvel {

class Settings;

class LinkChannel : public QObject, private LoginPeer
{
    Q_OBJECT

public:
    // Socket states as the rest of the program counts them.
    static constexpr int SocketClosed = 0;
    static constexpr int SocketConnected = 7;

    static const QByteArray TransparentModeCommand;
    // What waits unread in the receive buffer while nothing routes it is
    // bounded: a unit, or a wrong device, that keeps sending while no dialogue
    // reads (after "none" or "check speed", offline, in the connection
    // settings) must not grow the program. At least this many of the newest
    // bytes are kept, more than any answer a waiting dialogue looks for.
    static constexpr qsizetype MaxUnreadBytes = 64 * 1024;

    explicit LinkChannel(Settings &settings, QObject *parent = nullptr);
    ~LinkChannel() override;

    void setHost(LinkHost *host) { m_host = host; }

    // Link mode, read from the settings on every call, except while a
    // transfer holds it (holdAccess).
    bool lanAccess() const;
    bool erbAccess() const;
    // The TCP port a LAN connection goes to: the front end's in ERB access
    // mode, else the unit's own server's.
    quint16 remotePort() const;
    // While held, the link mode is the one read when the hold began: a
    // transfer that writes byte by byte reads no settings file for each
    // byte, and a setting changed half way does not move it to another
    // carrier. Released with false.
    void holdAccess(bool hold);

    // Serial port properties (kept by the port; applied when it opens).
    int CommPort() const { return m_commPort; }
    void setCommPort(int n) { m_commPort = n; }
    const QString &SerialSettings() const { return m_settingsText; }
    // Returns false, keeping the previous values, for a text the port cannot take.
    bool setSerialSettings(const QString &text);
    int Handshaking() const { return m_handshaking; }
    void setHandshaking(int flow);
    // The device LinkOpen opens: [port] device when set, else port CommPort().
    QString serialDevice() const;
    bool serialOpen() const;
    // Empties what the serial port holds unread (nothing when it is closed).
    void clearSerialInput();
    // Why the serial port did not open at the last attempt (kind None when it did).
    const PortOpenFailure &openFailure() const { return m_openFailure; }

    int socketState() const;
    // The two ends of the LAN connection, for the operator.
    struct SocketEnds
    {
        QString localAddress;
        QString peerAddress;
        quint16 peerPort = 0;
    };
    SocketEnds socketEnds() const;

    // Opens the link as the settings say (the serial port, or the LAN
    // connection with its login); true when it carries the unit's data.
    // Awaited: the pauses and the login's polls let the event loop run.
    QCoro::Task<bool> LinkOpen();
    // Opens the serial port if it is closed and empties what waits in it
    // (the watchdog's way back after an unplugged adapter).
    void ReopenSerial();
    QCoro::Task<void> LinkClose();
    // At the end of a program: over the serial port the line outlives it,
    // so a unit left selected at the front end would stand in the way of
    // the next program's login. Sends the leave sequence when the front
    // end has a unit selected, and forgets the login.
    QCoro::Task<void> LeaveFrontEnd();
    // Opens the link if needed, sends the cancel key and lets the unit take it.
    QCoro::Task<void> LinkCancel();
    // The cancel key alone, without opening the link or pausing, for a hook
    // of a reply wait, which sends but never waits; false when the link is
    // not open.
    bool SendCancel();
    void LinkSend(const QByteArray &text);
    bool LinkSendByte(quint8 byte);
    QCoro::Task<bool> LinkSendBlock(const QByteArray &block);
    // Until what was written to the serial port has left it (at once over LAN).
    QCoro::Task<void> LinkDrainSerial();

    // Receive buffer.
    RxBuffer &rx() { return m_rx; }
    void RxClear() { m_rx.RxClear(); }
    QByteArray RxTake() { return m_rx.RxTake(); }
    void RxDiscard() { m_rx.RxDiscard(); }
    bool RxHasData() const { return m_rx.RxHasData(); }
    // Whether the port or socket that carries the link is open.
    bool linkIsOpen() const;

    // LAN access and the ERB login.
    QCoro::Task<bool> LanConnect();
    QCoro::Task<bool> LanLogin();
    QCoro::Task<bool> SerialErbLogin();
    TelnetLogin &login() { return m_login; }
    const TelnetLogin &login() const { return m_login; }
    // Asks the operator for the login password, masked, when the front end
    // refused it (title, text); nothing when declined or when no one can be
    // asked. The answer is stored sealed.
    using PasswordPrompt = std::function<std::optional<QString>(const QString &title, const QString &text)>;
    PasswordPrompt loginPasswordPrompt;
    // What every link made afterwards starts with as its loginPasswordPrompt
    // (the command-line modes ask on the terminal).
    static void setDefaultPasswordPrompt(PasswordPrompt prompt);
    // Decides whether a unit that another program holds is taken over (see
    // LoginPeer::takeOverUnit); without one it is left to that program.
    // After a take-over the login starts again at once, so that the link
    // gets the unit the other program just lost.
    using TakeOverPrompt = std::function<bool(const QString &mubSelect, const QByteArray &said)>;
    TakeOverPrompt takeOverPrompt;
    // What every link made afterwards starts with as its takeOverPrompt.
    static void setDefaultTakeOverPrompt(TakeOverPrompt prompt);
    bool TelnetLoggedIn() const { return m_login.TelnetLoggedIn(); }

signals:
    // New bytes were appended to the receive buffer.
    void rxAppended();
    // The serial port failed while open (adapter unplugged, far end gone) and
    // was closed; the session watchdog reopens it.
    void serialLost(const QString &reason);
    // LinkClose closed the serial port: a wait for its bytes can end.
    void serialClosed();
    // A block write found no carrier ("Inconsistent state during block write").
    void blockWriteRefused();
    // The far end closed the LAN connection (our side is closed too by then).
    void socketDisconnected();

private:
    void onSerialReadyRead();
    // The serial port failed for good (a read error, the device gone).
    void onSerialFailure();
    void onSocketReadyRead();
    void appendReceived(const QByteArray &data, bool routed);
    bool socketCarriesLink() const;
    // The login's loop after its start: until logged in or failed, or the
    // whole seconds since m_loginStart reach closeAt (the link is closed) or
    // pass 10.
    QCoro::Task<bool> runLogin(int closeAt);
    // Feeds what arrived to the login, and makes the pause that the cancel
    // key sent from inside it asks for.
    QCoro::Task<void> feedLogin();
    LoginTexts loginTexts() const;
    // LoginPeer
    void loginSend(const QByteArray &text) override { LinkSend(text); }
    QByteArray loginPassword() override;
    std::optional<QString> askLoginPassword(const QString &title, const QString &text) override;
    void loginCancel() override;
    bool takeOverUnit(const QString &mubSelect, const QByteArray &said) override;
    QCoro::Task<bool> openLan();
    // After "killall -9 modem": the front end's answer to it is let go by,
    // so that the next login reads only its own prompts.
    QCoro::Task<void> settleAfterTakeOver();
    void openSerialPort();

    Settings &m_settings;
    LinkHost *m_host = nullptr;
    struct Io;
    std::unique_ptr<Io> m_io;
    QSerialPort &m_port;
    QTcpSocket &m_sock;
    RxBuffer m_rx;
    TelnetLogin m_login;
    bool m_tookOver = false;       // the last login had the front end free the unit
    qint64 m_loginStart = 0;       // whole seconds: the login began, or the operator answered its prompt
    bool m_cancelPauseDue = false; // the login sent the cancel key: the unit gets its pause
    bool m_receiveGuard = false;
    bool m_socketGuard = false;
    int m_commPort = 1;
    QString m_settingsText = QStringLiteral("115200,n,8,1");
    struct HeldAccess
    {
        bool lan = false;
        bool erb = false;
    };
    std::optional<HeldAccess> m_heldAccess;
    int m_handshaking = 0;
    PortOpenFailure m_openFailure;
    QString m_openedDevice; // the device as named in the settings when it last opened
};

} // namespace orvel
