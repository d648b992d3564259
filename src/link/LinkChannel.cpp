#include "link/LinkChannel.h"

#include "base/Numbers.h"
#include "base/Secrets.h"
#include "link/Await.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSerialPort>
#include <QTcpSocket>
#include <QTimer>

namespace orvel {

const QByteArray LinkChannel::TransparentModeCommand("AT+ERB_TRANSPARENT_MODE");

namespace {

// Ctrl-X: ends the unit's screen, and begins the front end's leave sequence.
constexpr char CancelByte = 24;

QSerialPort::FlowControl flowOf(int handshaking)
{
    switch (handshaking) {
    case 1:
        return QSerialPort::SoftwareControl;
    case 2:
    case 3:
        return QSerialPort::HardwareControl;
    default:
        return QSerialPort::NoFlowControl;
    }
}

} // namespace

namespace {

LinkChannel::PasswordPrompt &defaultPasswordPrompt()
{
    static LinkChannel::PasswordPrompt prompt;
    return prompt;
}

LinkChannel::TakeOverPrompt &defaultTakeOverPrompt()
{
    static LinkChannel::TakeOverPrompt prompt;
    return prompt;
}

} // namespace

void LinkChannel::setDefaultPasswordPrompt(PasswordPrompt prompt)
{
    defaultPasswordPrompt() = std::move(prompt);
}

void LinkChannel::setDefaultTakeOverPrompt(TakeOverPrompt prompt)
{
    defaultTakeOverPrompt() = std::move(prompt);
}

// The port and the socket are the link's children, so that they live and
// die with it.
struct LinkChannel::Io
{
    explicit Io(QObject *owner) : port(owner), sock(owner) {}
    QSerialPort port;
    QTcpSocket sock;
};

LinkChannel::LinkChannel(Settings &settings, QObject *parent)
    : QObject(parent), loginPasswordPrompt(defaultPasswordPrompt()), takeOverPrompt(defaultTakeOverPrompt()),
      m_settings(settings), m_io(std::make_unique<Io>(this)), m_port(m_io->port), m_sock(m_io->sock)
{
    SerialParams params;
    params.parse(m_settingsText);
    params.applyTo(m_port);
    connect(&m_port, &QSerialPort::readyRead, this, &LinkChannel::onSerialReadyRead);
    connect(&m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        // Other errors, e.g. modem-control lines refused by a pseudo-terminal,
        // leave the port usable.
        if (error == QSerialPort::ReadError || error == QSerialPort::ResourceError)
            onSerialFailure();
    });
    connect(&m_sock, &QTcpSocket::readyRead, this, &LinkChannel::onSocketReadyRead);
    // The peer closed the connection: close our side too.
    connect(&m_sock, &QTcpSocket::disconnected, this, [this] {
        m_sock.abort();
        emit socketDisconnected();
    });
}

LinkChannel::~LinkChannel()
{
    m_sock.abort();
    if (m_port.isOpen())
        m_port.close();
}

bool LinkChannel::lanAccess() const
{
    return m_heldAccess ? m_heldAccess->lan : m_settings.lan();
}
bool LinkChannel::erbAccess() const
{
    return m_heldAccess ? m_heldAccess->erb : m_settings.erbAccess();
}

void LinkChannel::holdAccess(bool hold)
{
    m_heldAccess.reset();
    if (hold)
        m_heldAccess = HeldAccess{m_settings.lan(), m_settings.erbAccess()};
}

quint16 LinkChannel::remotePort() const
{
    return erbAccess() ? m_settings.erbPort() : m_settings.lanPort();
}

bool LinkChannel::setSerialSettings(const QString &text)
{
    SerialParams params;
    if (!params.parse(text))
        return false;
    if (!params.applyTo(m_port)) {
        SerialParams old;
        if (old.parse(m_settingsText))
            old.applyTo(m_port);
        m_port.clearError();
        return false;
    }
    m_settingsText = text;
    return true;
}

void LinkChannel::setHandshaking(int flow)
{
    m_handshaking = flow;
    m_port.setFlowControl(flowOf(flow));
    m_port.clearError(); // pseudo-terminals refuse modem-control lines; not a link failure
}

QString LinkChannel::serialDevice() const
{
    const QString device = m_settings.portDevice().trimmed();
    return device.isEmpty() ? DeviceForPort(m_commPort) : device;
}

bool LinkChannel::serialOpen() const
{
    return m_port.isOpen();
}

void LinkChannel::clearSerialInput()
{
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Input);
}

LinkChannel::SocketEnds LinkChannel::socketEnds() const
{
    return {m_sock.localAddress().toString(), m_sock.peerAddress().toString(), m_sock.peerPort()};
}

int LinkChannel::socketState() const
{
    switch (m_sock.state()) {
    case QAbstractSocket::UnconnectedState:
        return SocketClosed;
    case QAbstractSocket::ConnectedState:
        return SocketConnected;
    default:
        return int(m_sock.state()); // connecting, closing...: neither closed nor connected
    }
}

bool LinkChannel::socketCarriesLink() const
{
    return lanAccess() && socketState() == SocketConnected && TelnetLoggedIn();
}

QCoro::Task<bool> LinkChannel::LinkOpen()
{
    m_tookOver = false;
    if (lanAccess()) {
        if (socketState() == SocketConnected && TelnetLoggedIn())
            co_return true;
        const bool lanOpened = co_await openLan();
        if (lanOpened)
            co_return true;
        if (!m_tookOver)
            co_return false;
        co_await settleAfterTakeOver();
        const auto result = co_await openLan();
        co_return result;
    }

    openSerialPort();
    if (!erbAccess() || TelnetLoggedIn())
        co_return true;
    if (!m_port.isOpen())
        co_return false;
    const bool loggedIn = co_await SerialErbLogin();
    if (loggedIn)
        co_return true;
    if (!m_tookOver)
        co_return false;
    co_await settleAfterTakeOver();
    const auto result = co_await SerialErbLogin();
    co_return result;
}

QCoro::Task<bool> LinkChannel::openLan()
{
    co_await LinkClose();
    co_await Pause(0.05);
    const bool connected = co_await LanConnect();
    if (!connected)
        co_return false;
    const auto result = co_await LanLogin();
    co_return result;
}

QCoro::Task<void> LinkChannel::settleAfterTakeOver()
{
    co_await Pause(0.5);
    RxDiscard();
}

void LinkChannel::openSerialPort()
{
    if (m_port.isOpen())
        return;
    const QString named = serialDevice();
    QString device = named;
    const bool chosenByPath = !m_settings.portDevice().trimmed().isEmpty();
    // Open the device itself, not a link to it, so that every program that
    // opens it under another name sees the same port lock.
    const QString canonical = QFileInfo(device).canonicalFilePath();
    if (!canonical.isEmpty())
        device = canonical;
    if (!device.isEmpty()) {
        m_port.setPortName(device);
        m_port.setFlowControl(flowOf(m_handshaking));
        // Failure leaves it closed: callers see "busy", and openFailure()
        // says why. A device path that names no serial device is also told
        // as a problem of the settings.
        const bool opened = m_port.open(QIODevice::ReadWrite);
        m_openFailure = opened ? PortOpenFailure() : DiagnosePortOpenFailure(device);
        if (opened)
            m_openedDevice = named;
        // A device that opened before and is gone now was unplugged: the
        // setting is right, and the pop-up says to plug it in; a box about
        // the settings in the middle of the outage would say otherwise.
        const bool unplugged =
            m_openFailure.kind == PortOpenFailure::Kind::Missing && named == m_openedDevice;
        if (!opened && chosenByPath && !unplugged) {
            if (const QString problem = SerialDeviceProblem(device); !problem.isEmpty()) {
                m_settings.Notice(
                    QStringLiteral("%1, the [port] device in %2, %3.\n"
                                   "The link stays closed until that setting names a serial device.")
                        .arg(named, m_settings.filePath(), problem));
            }
        }
    } else {
        // No device at that port number: nothing to open.
        m_openFailure = PortOpenFailure();
        m_openFailure.kind = PortOpenFailure::Kind::Missing;
        m_openFailure.device = QStringLiteral("for port %1").arg(m_commPort);
    }
    m_port.clearError();
}

void LinkChannel::ReopenSerial()
{
    openSerialPort();
    if (m_port.isOpen())
        m_port.clear(QSerialPort::Input);
    m_port.clearError();
}

QCoro::Task<void> LinkChannel::LinkClose()
{
    if (lanAccess() && socketState() != SocketClosed) {
        if (socketState() == SocketConnected && TelnetLoggedIn()) {
            co_await LinkCancel();
            co_await Pause(0.1);
            RxDiscard();
            co_await Pause(0.1);
            LinkSend(TransparentModeCommand);
        } else if (erbAccess()) {
            LinkSend(TransparentModeCommand);
        }
        m_sock.disconnectFromHost(); // sends what is still queued, then closes
        co_await Pause(0.1);
        if (m_sock.state() != QAbstractSocket::UnconnectedState)
            m_sock.abort();
        co_await Pause(0.1);
        co_return;
    }
    setHandshaking(0);
    if (m_port.isOpen()) {
        m_port.clear();
        m_port.clearError();
    }
    co_await Pause(0.05);
    if (m_port.isOpen()) {
        m_port.close();
        emit serialClosed();
    }
}

QCoro::Task<void> LinkChannel::LeaveFrontEnd()
{
    if (lanAccess() || !erbAccess() || !TelnetLoggedIn() || !m_port.isOpen())
        co_return;
    LinkSend(QByteArray(1, CancelByte));
    co_await Pause(0.1);
    LinkSend(TransparentModeCommand);
    co_await LinkDrainSerial();
    // The close that follows empties the line's buffers too: the sequence
    // must have left them by then.
    co_await Pause(0.3);
    m_login.TelnetReset();
}

QCoro::Task<void> LinkChannel::LinkCancel()
{
    const bool opened = co_await LinkOpen();
    if (!opened)
        co_return;
    LinkSend(QByteArray(1, CancelByte));
    co_await Pause(0.05);
}

bool LinkChannel::SendCancel()
{
    if (!linkIsOpen())
        return false;
    LinkSend(QByteArray(1, CancelByte));
    return true;
}

void LinkChannel::loginCancel()
{
    // The login has just marked itself connected, so the link is open: the
    // cancel key goes out now, its pause follows the feed.
    LinkSend(QByteArray(1, CancelByte));
    m_cancelPauseDue = true;
}

void LinkChannel::LinkSend(const QByteArray &text)
{
    if (lanAccess() && socketState() == SocketConnected)
        m_sock.write(text);
    else if (m_port.isOpen())
        m_port.write(text);
}

bool LinkChannel::LinkSendByte(quint8 byte)
{
    const QByteArray one(1, char(byte));
    if (socketCarriesLink())
        return m_sock.write(one) == 1;
    if (m_port.isOpen() && !lanAccess())
        return m_port.write(one) == 1;
    return false;
}

QCoro::Task<bool> LinkChannel::LinkSendBlock(const QByteArray &block)
{
    co_await LinkDrainSerial();
    if (socketCarriesLink())
        co_return m_sock.write(block) == block.size();
    if (m_port.isOpen())
        co_return m_port.write(block) == block.size();
    emit blockWriteRefused();
    co_return false;
}

QCoro::Task<void> LinkChannel::LinkDrainSerial()
{
    if (socketCarriesLink())
        co_return;
    detail::Wake wake;
    const auto wakeUp = [&wake] { emit wake.woken(); };
    connect(&m_port, &QSerialPort::bytesWritten, &wake, wakeUp);
    connect(&m_port, &QSerialPort::aboutToClose, &wake, wakeUp);
    connect(&m_port, &QSerialPort::errorOccurred, &wake, wakeUp);
    while (m_port.isOpen() && m_port.bytesToWrite() > 0)
        co_await wake.next();
}

bool LinkChannel::linkIsOpen() const
{
    return lanAccess() ? socketState() == SocketConnected : m_port.isOpen();
}

void LinkChannel::appendReceived(const QByteArray &data, bool routed)
{
    m_rx.RxAppend(data);
    // Routed data is taken at once, whatever its amount; only what waits for
    // a poller is bounded.
    if (!routed)
        m_rx.KeepNewest(MaxUnreadBytes);
    emit rxAppended();
    if (routed)
        m_host->InboundDispatch();
}

void LinkChannel::onSerialReadyRead()
{
    if (m_host)
        m_host->setDataSeen();
    if (m_receiveGuard || (m_host && !m_host->readsSerialData()) || !m_port.isOpen())
        return;
    m_receiveGuard = true;
    const QByteArray data = m_port.readAll();
    if (!data.isEmpty())
        appendReceived(data, m_host && m_host->routesInbound());
    m_receiveGuard = false;
    // Bytes that came in while the handler ran (during a wait inside the
    // dispatch) raise no new event of their own: handle them now.
    if (m_port.isOpen() && m_port.bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &LinkChannel::onSerialReadyRead, Qt::QueuedConnection);
}

void LinkChannel::onSerialFailure()
{
    if (!m_port.isOpen())
        return;
    const QString reason = m_port.errorString();
    // An unplugged adapter keeps raising read errors: close on the first one.
    m_port.close();
    m_port.clearError();
    emit serialLost(reason);
}

void LinkChannel::onSocketReadyRead()
{
    if (m_socketGuard)
        return;
    m_socketGuard = true;
    const QByteArray data = m_sock.readAll();
    // While the login runs (not logged in) the login loop takes the buffer
    // itself; in the upgrade the upload protocol reads it byte by byte.
    if (!data.isEmpty())
        appendReceived(data, TelnetLoggedIn() && m_host && m_host->routesInbound());
    m_socketGuard = false;
    if (m_sock.bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &LinkChannel::onSocketReadyRead, Qt::QueuedConnection);
}

QCoro::Task<bool> LinkChannel::LanConnect()
{
    RxClear();
    const QString host = m_settings.lanAddress().trimmed();
    const quint16 port = remotePort();
    // Nine polls of 0.1 s. Every poll counts, so that a refused connection
    // (which returns the socket to closed at once) cannot retry forever.
    for (int attempt = 0; attempt <= 8; ++attempt) {
        if (socketState() == SocketConnected)
            co_return true;
        if (socketState() == SocketClosed)
            m_sock.connectToHost(host, port);
        co_await Pause(0.1);
    }
    if (socketState() == SocketConnected)
        co_return true;
    m_sock.abort();
    co_return false;
}

QCoro::Task<bool> LinkChannel::LanLogin()
{
    m_login.TelnetReset();
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    if (socketState() != SocketConnected) {
        // Looked at again at every change of the socket, and every second.
        detail::Wake wake;
        const auto wakeUp = [&wake] { emit wake.woken(); };
        QTimer limit;
        connect(&m_sock, &QTcpSocket::stateChanged, &wake, wakeUp);
        connect(&limit, &QTimer::timeout, &wake, wakeUp);
        limit.start(1000);
        while (socketState() != SocketConnected) {
            if (socketState() == SocketClosed || QDateTime::currentSecsSinceEpoch() - start > 20)
                co_return false;
            co_await wake.next();
        }
    }
    m_login.TelnetReset();
    if (!erbAccess()) {
        LinkSend(TransparentModeCommand + "\r\n");
        m_login.setState(LoginState::Connected);
        co_return true;
    }
    m_login.clearRefusal();
    m_loginStart = start;
    co_await feedLogin();
    const auto result = co_await runLogin(5);
    co_return result;
}

QCoro::Task<bool> LinkChannel::SerialErbLogin()
{
    m_loginStart = QDateTime::currentSecsSinceEpoch();
    m_login.TelnetReset();
    m_login.clearRefusal();
    LinkSend(TransparentModeCommand + "\r\n");
    co_await Pause(0.1);
    co_await feedLogin();
    const auto result = co_await runLogin(8);
    co_return result;
}

QCoro::Task<void> LinkChannel::feedLogin()
{
    m_cancelPauseDue = false;
    m_login.TelnetFeed(RxTake(), loginTexts(), *this);
    if (m_cancelPauseDue) {
        m_cancelPauseDue = false;
        co_await Pause(0.05);
    }
}

QCoro::Task<bool> LinkChannel::runLogin(int closeAt)
{
    for (;;) {
        if (m_login.TelnetFailed() || m_login.TelnetLoggedIn())
            co_return !m_login.TelnetFailed();
        co_await Pause(0.1);
        co_await feedLogin();
        const qint64 elapsed = qAbs(QDateTime::currentSecsSinceEpoch() - m_loginStart);
        if (elapsed == closeAt) {
            co_await LinkClose();
            co_await Pause(0.2);
            m_login.TelnetReset();
            co_return false;
        }
        // Past the limit the operator was answering the password prompt:
        // the link stays as it is for the next attempt.
        if (elapsed > 10)
            co_return false;
    }
}

LoginTexts LinkChannel::loginTexts() const
{
    LoginTexts t;
    t.promptUserName = m_settings.promptUserName();
    t.promptPassword = m_settings.promptPassword();
    t.promptTelnet = m_settings.promptTelnet();
    t.connected = m_settings.connectedText();
    t.mubError = m_settings.mubErrorText();
    t.incorrect = m_settings.incorrectText();
    t.userName = m_settings.userName();
    t.mubSelect = m_settings.mubSelect();
    return t;
}

QByteArray LinkChannel::loginPassword()
{
    // A password written into the file by hand is sealed at its first use.
    m_settings.sealPlainPassword();
    QString clear = m_settings.password();
    QByteArray bytes = clear.toLatin1();
    WipeSecret(clear);
    return bytes;
}

bool LinkChannel::takeOverUnit(const QString &mubSelect, const QByteArray &said)
{
    m_tookOver = takeOverPrompt && takeOverPrompt(mubSelect, said);
    return m_tookOver;
}

std::optional<QString> LinkChannel::askLoginPassword(const QString &title, const QString &text)
{
    if (!loginPasswordPrompt)
        return std::nullopt;
    std::optional<QString> answer = loginPasswordPrompt(title, text);
    if (answer) {
        m_settings.setPassword(*answer);
        // The login's time limits count from the answer: the front end
        // waited for the operator, and a right password typed slowly must
        // not find the login given up as it is accepted.
        m_loginStart = QDateTime::currentSecsSinceEpoch();
    }
    return answer;
}

} // namespace orvel
