#include "link/SerialPorts.h"

#include "base/Numbers.h"

#include <QCollator>
#include <QFile>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel {

QStringList OrderSerialDevices(QStringList devices)
{
    QCollator collator;
    collator.setNumericMode(true);
    auto isUsb = [](const QString &d) {
        return d.contains(QLatin1String("ttyUSB")) || d.contains(QLatin1String("ttyACM"));
    };
    std::stable_sort(devices.begin(), devices.end(), [&](const QString &a, const QString &b) {
        if (isUsb(a) != isUsb(b))
            return isUsb(a);
        return collator.compare(a, b) < 0;
    });
    return devices;
}

QStringList SerialDeviceList()
{
    QStringList devices;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        devices << info.systemLocation();
    return OrderSerialDevices(devices);
}

QString DeviceForPort(int n)
{
    const QStringList devices = SerialDeviceList();
    return n >= 1 && n <= devices.size() ? devices.at(n - 1) : QString();
}

bool PortExists(int n)
{
    return !DeviceForPort(n).isEmpty();
}

QString SerialDeviceProblem(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(native.constData(), &st) != 0)
        return QStringLiteral("does not exist");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("is a folder");
    if (S_ISREG(st.st_mode))
        return QStringLiteral("is a regular file, not a serial device");
    if (!S_ISCHR(st.st_mode))
        return QStringLiteral("is not a serial device");
    // A character device that is no terminal (/dev/null, /dev/zero): only the
    // terminal driver answers whether it is one. Non-blocking and without
    // becoming our controlling terminal, so asking changes nothing.
    const int fd = ::open(native.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal ? QString() : QStringLiteral("is not a serial device");
}

bool SerialParams::parse(const QString &text)
{
    const QStringList f = text.split(QLatin1Char(','));
    if (f.size() != 4)
        return false;
    const std::optional<qint32> s = WholeInteger<qint32>(f[0]);
    const std::optional<int> d = WholeInteger<int>(f[2]);
    const QString p = f[1].trimmed().toLower();
    const QString stop = f[3].trimmed();
    if (!s || *s <= 0 || !d || *d < 5 || *d > 8 || p.size() != 1 || !QStringLiteral("neoms").contains(p) ||
        (stop != QLatin1String("1") && stop != QLatin1String("1.5") && stop != QLatin1String("2")))
        return false;
    speed = *s;
    parity = p.at(0).toLatin1();
    dataBits = *d;
    stopBits = stop;
    return true;
}

bool SerialParams::applyTo(QSerialPort &port) const
{
    QSerialPort::Parity par = QSerialPort::NoParity;
    switch (parity) {
    case 'e':
        par = QSerialPort::EvenParity;
        break;
    case 'o':
        par = QSerialPort::OddParity;
        break;
    case 'm':
        par = QSerialPort::MarkParity;
        break;
    case 's':
        par = QSerialPort::SpaceParity;
        break;
    default:
        break;
    }
    const QSerialPort::StopBits stop = stopBits == QLatin1String("2")     ? QSerialPort::TwoStop
                                       : stopBits == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                                          : QSerialPort::OneStop;
    bool ok = port.setBaudRate(speed);
    ok = port.setParity(par) && ok;
    ok = port.setDataBits(static_cast<QSerialPort::DataBits>(dataBits)) && ok;
    ok = port.setStopBits(stop) && ok;
    return ok;
}

} // namespace orvel

#include "base/TextUtil.h"
#include "link/LinkChannel.h"
#include "settings/Settings.h"

namespace orvel {

void ApplySerialSettings(LinkChannel &link, Settings &settings)
{
    if (!settings.hasPortCom()) {
        link.setCommPort(1);
        link.setSerialSettings(QStringLiteral("115200,n,8,1"));
        link.setHandshaking(2);
        SaveSerialSettings(link, settings);
        return;
    }
    const QString text = settings.portSettings();
    if (!link.setSerialSettings(text)) {
        settings.Notice(
            QStringLiteral("The setting [port] settings \"%1\" in %2 cannot be used for the serial port.\n"
                           "The port uses %3 instead.")
                .arg(text, settings.filePath(), link.SerialSettings()));
    }
    link.setCommPort(IntValue(settings.portCom()));
    link.setHandshaking(IntValue(settings.portFlow()));
}

void SaveSerialSettings(const LinkChannel &link, Settings &settings)
{
    settings.setPortSettings(link.SerialSettings());
    settings.setPortFlow(NumText(link.Handshaking()));
    settings.setPortCom(NumText(link.CommPort()));
}

} // namespace orvel

namespace orvel {

namespace {
constexpr int Speeds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
} // namespace

int SpeedAt(int index)
{
    return index >= 0 && index < int(std::size(Speeds)) ? Speeds[index] : 2400;
}

int SpeedIndex(int speed)
{
    for (int i = 0; i < int(std::size(Speeds)); ++i) {
        if (Speeds[i] == speed)
            return i;
    }
    return 0;
}

int StopBitsIndex(const QString &text)
{
    if (text == QLatin1String("1"))
        return 0;
    if (text == QLatin1String("1.5"))
        return 1;
    return 2;
}

QString StopBitsAt(int index)
{
    switch (index) {
    case 0:
        return QStringLiteral("1");
    case 1:
        return QStringLiteral("1.5");
    default:
        return QStringLiteral("2");
    }
}

QString ReplaceSettingsField(const QString &settings, int field, const QString &value)
{
    QStringList fields = settings.split(QLatin1Char(','));
    while (fields.size() < 4)
        fields << QString();
    fields[field] = value;
    return fields.join(QLatin1Char(','));
}

} // namespace orvel
