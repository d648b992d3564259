/*
 * Numbers the system's serial devices, works out why one cannot be opened, and carries port
 * settings between text, QSerialPort, the link and the stored settings. A port number is a
 * position in a list built anew on each lookup, so plugging in an adapter can shift the numbers.
 * DiagnosePortOpenFailure tests one cause after another, stops at the first that holds and fills
 * in the fields which popUpText and reason then put into words. Settings travel as comma-separated
 * text: SerialParams::parse checks it before applyTo uses the values, while ReplaceSettingsField
 * edits it unchecked.
 */
#include "link/SerialPorts.h"

#include "base/Numbers.h"

#include <QCollator>
#include <QCoreApplication>
#include <QFile>
#include <QSerialPort>
#include <QSerialPortInfo>

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel {

QStringList OrderSerialDevices(QStringList devices)
{
    QCollator collator;
    // Digits compare as numbers, so ttyS2 comes before ttyS10. With the USB rule below, ttyS0,
    // ttyUSB10, ttyUSB2 becomes ttyUSB2, ttyUSB10, ttyS0.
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
    // The list is fetched once, so the range check and the access see the same devices; 0,
    // negative and too large numbers give an empty path.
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
    // A failed open says nothing about the kind of device: it may be held or forbidden. The empty
    // answer lets DiagnosePortOpenFailure go on to its Busy checks.
    if (fd < 0)
        return {};
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    return terminal ? QString() : QStringLiteral("is not a serial device");
}

namespace {

QString describeProcess(const QString &pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    // The process may have ended since its number was found, or its name may be unreadable; the
    // number alone is then reported.
    const QString name =
        comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    return name.isEmpty() ? QStringLiteral("process %1").arg(pid)
                          : QStringLiteral("%1 (process %2)").arg(name, pid);
}

// The serial lock file of a device (programs that open serial ports as this
// one does take one) and the process it names. /dev/pts/7 is locked as
// LCK..pts_7.
struct DeviceLock
{
    QString path;
    QString pid; // empty when the file names no process
    bool running = false;
};

std::optional<DeviceLock> deviceLock(const QString &target)
{
    // /dev/ttyUSB0 becomes LCK..ttyUSB0. Slashes left after the prefix is cut turn into
    // underscores, as the lock name must be a single file name.
    QString lockName = target;
    if (lockName.startsWith(QLatin1String("/dev/")))
        lockName = lockName.mid(5);
    lockName = QStringLiteral("LCK..") + lockName.replace(QLatin1Char('/'), QLatin1Char('_'));
    // The first lock file that can be read decides, even if it names no process; the later folders
    // are then not looked at.
    for (const char *folder : {"/run/lock", "/var/lock", "/tmp"}) {
        QFile lock(QLatin1String(folder) + QLatin1Char('/') + lockName);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        DeviceLock found;
        found.path = lock.fileName();
        const QString pid = QString::fromLatin1(lock.readLine()).trimmed();
        bool number = false;
        // Text that is no number converts to 0 and a negative number is refused, so pid stays
        // empty and the caller treats the lock as naming nobody.
        if (pid.toLongLong(&number) > 0 && number) {
            found.pid = pid;
            found.running = QFileInfo::exists(QStringLiteral("/proc/") + pid);
        }
        return found;
    }
    return std::nullopt;
}

// The first process other than this one whose open files include the device
// (processes of other users are visible to root only).
QString processWithDeviceOpen(const QString &target)
{
    const qint64 self = QCoreApplication::applicationPid();
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool number = false;
        // Entries of /proc that are not processes, such as sys, fail the conversion and are
        // skipped. The conversion has to come first in the condition, since it sets number.
        if (pid.toLongLong(&number) == self || !number)
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        // Entries in fd are links; those leading to device nodes count as system entries for QDir,
        // so without this filter the device sought would not be listed.
        for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
            if (fd.symLinkTarget() == target)
                return describeProcess(pid);
        }
    }
    return {};
}

} // namespace

PortOpenFailure DiagnosePortOpenFailure(const QString &device)
{
    PortOpenFailure f;
    f.device = device;
    const QByteArray native = QFile::encodeName(device);
    struct stat st = {};
    // An empty path, as DeviceForPort gives for an unused number, counts as a missing device.
    if (device.isEmpty() || ::stat(native.constData(), &st) != 0) {
        f.kind = PortOpenFailure::Kind::Missing;
        return f;
    }
    // Only a refusal for lack of rights is Denied; a failure with another errno goes on to the
    // checks below.
    if (::access(native.constData(), R_OK | W_OK) != 0 && errno == EACCES) {
        f.kind = PortOpenFailure::Kind::Denied;
        // A group id without a name leaves group empty, and both texts then fall back to dialout.
        if (const group *g = ::getgrgid(st.st_gid))
            f.group = QString::fromLocal8Bit(g->gr_name);
        return f;
    }
    f.detail = SerialDeviceProblem(device);
    if (!f.detail.isEmpty()) {
        f.kind = PortOpenFailure::Kind::NotSerial;
        return f;
    }
    f.kind = PortOpenFailure::Kind::Busy;
    // Lock names and the link targets under /proc use the real device path, so a symbolic link to
    // the device must be resolved before either comparison.
    const QString target = QFileInfo(device).canonicalFilePath();
    const std::optional<DeviceLock> lock = deviceLock(target);
    if (lock && lock->running) {
        f.holder = describeProcess(lock->pid);
        return f;
    }
    // The lock names a process that ended: the file stands in the way, which
    // the port library would not take over (the device itself may be open
    // elsewhere, as a terminal may be, without that being the reason). It is
    // not removed here: the program that wrote it may read it differently,
    // and the operator decides.
    if (lock && !lock->pid.isEmpty()) {
        f.kind = PortOpenFailure::Kind::StaleLock;
        f.lockFile = lock->path;
        f.lockPid = lock->pid;
        return f;
    }
    // Reached without a lock file or with one that names no process. The search may find nobody,
    // and the Busy texts then leave the holder out.
    f.holder = processWithDeviceOpen(target);
    return f;
}

QString PortOpenFailure::popUpText() const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Missing:
        return QStringLiteral("No serial device %1|Plug it in, or choose another under Configure > Port")
            .arg(device);
    case Kind::NotSerial:
        // Both values go in through one arg call, so a %2 that happens to be part of the device
        // path is not itself replaced.
        return QStringLiteral("%1 %2|Choose the port under Configure > Port").arg(device, detail);
    case Kind::Denied:
        return QStringLiteral("No permission to open %1|Join the group %2, then log in again")
            .arg(device, group.isEmpty() ? QStringLiteral("dialout") : group);
    case Kind::Busy:
        return holder.isEmpty()
                   ? QStringLiteral("Port is busy - check running applications")
                   : QStringLiteral("Port is busy - check running applications|Held by ") + holder;
    case Kind::StaleLock:
        return QStringLiteral("Lock file %1 of process %2, which no longer runs|Remove it: sudo rm %1")
            .arg(lockFile, lockPid);
    }
    return {};
}

QString PortOpenFailure::reason() const
{
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Missing:
        return QStringLiteral(
                   "the serial device %1 does not exist; plug the adapter in, or choose the port under "
                   "Configure > Port (or [port] device in the settings)")
            .arg(device);
    case Kind::NotSerial:
        return QStringLiteral("%1 %2; choose the port under Configure > Port").arg(device, detail);
    case Kind::Denied: {
        const QString g = group.isEmpty() ? QStringLiteral("dialout") : group;
        return QStringLiteral("permission denied on %1; it belongs to the group %2: add your user to it "
                              "(sudo usermod -aG %2 $USER) and log in again")
            .arg(device, g);
    }
    case Kind::Busy:
        return holder.isEmpty() ? QStringLiteral("%1 is held by another program").arg(device)
                                : QStringLiteral("%1 is held by %2").arg(device, holder);
    case Kind::StaleLock:
        return QStringLiteral("the lock file %1 of %2 belongs to process %3, which no longer runs; remove "
                              "the file (sudo rm %1) and the port opens")
            .arg(lockFile, device, lockPid);
    }
    return {};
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
    // The length test on parity is needed because contains also accepts an empty text or a run
    // such as "eo". Upper case was folded above, so "9600,E,7,1" passes as even parity, while
    // "9600,e,9,1" fails on its data bits.
    if (!s || *s <= 0 || !d || *d < 5 || *d > 8 || p.size() != 1 || !QStringLiteral("neoms").contains(p) ||
        (stop != QLatin1String("1") && stop != QLatin1String("1.5") && stop != QLatin1String("2")))
        return false;
    // Members are assigned only once all four fields have passed, which keeps the previous
    // settings whole after a refusal.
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
    // Each setter stands before "&& ok", so the remaining values are still applied after one is
    // refused, and a single refusal makes the result false.
    bool ok = port.setBaudRate(speed);
    ok = port.setParity(par) && ok;
    // The cast relies on the enum values being the bit counts themselves, 5 to 8, the range parse
    // lets through.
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
    // The stored port number decides for the whole group: without it, any stored settings text and
    // flow control are replaced by the defaults too.
    if (!settings.hasPortCom()) {
        link.setCommPort(1);
        link.setSerialSettings(QStringLiteral("115200,n,8,1"));
        link.setHandshaking(2);
        SaveSerialSettings(link, settings);
        return;
    }
    const QString text = settings.portSettings();
    // A refused text does not stop the start-up: the notice names the settings the link still
    // reports, and port number and flow control are applied regardless.
    if (!link.setSerialSettings(text)) {
        settings.Notice(
            QStringLiteral("The setting [port] settings \"%1\" in %2 cannot be used for the serial port.\n"
                           "The port uses %3 instead.")
                .arg(text, settings.filePath(), link.SerialSettings()));
    }
    link.setCommPort(settings.portCom());
    link.setHandshaking(settings.portFlow());
}

// Stores what the link reports, not what was asked of it, so a text the link refused is not
// written back from here.
void SaveSerialSettings(const LinkChannel &link, Settings &settings)
{
    settings.setPortSettings(link.SerialSettings());
    settings.setPortFlow(link.Handshaking());
    settings.setPortCom(link.CommPort());
}

} // namespace orvel

namespace orvel {

namespace {
// The position in this table is the index that SpeedAt and SpeedIndex exchange; a speed inserted
// in the middle shifts the later ones.
constexpr int Speeds[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
} // namespace

int SpeedAt(int index)
{
    return index >= 0 && index < int(std::size(Speeds)) ? Speeds[index] : 2400;
}

// Going through the index does not preserve an unlisted speed: 14400 gives 0, and SpeedAt(0) gives
// 2400.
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

// Mirrors StopBitsIndex: an index other than 0 or 1 gives "2", just as unknown text gives 2 there.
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

// Field must be 0 to 3, the range the padding guarantees. Short text is filled with empty fields
// first: "9600,n" with field 3 set to "2" becomes "9600,n,,2". Neither the value nor the result is
// checked.
QString ReplaceSettingsField(const QString &settings, int field, const QString &value)
{
    QStringList fields = settings.split(QLatin1Char(','));
    while (fields.size() < 4)
        fields << QString();
    fields[field] = value;
    return fields.join(QLatin1Char(','));
}

} // namespace orvel
