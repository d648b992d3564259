#pragma once
// Serial ports as the operator numbers them. Linux has no COM numbers: port n
// is the n-th serial device the system lists, USB adapters (ttyUSB, ttyACM)
// first, then the others, each group in natural name order. A device path in
// [port] device overrides the number.

#include <QString>
#include <QStringList>

class QSerialPort;

namespace orvel {

// The system's serial devices in port-number order (port 1 first).
QStringList SerialDeviceList();
// Orders device paths as SerialDeviceList() does.
QStringList OrderSerialDevices(QStringList devices);
// The device of port n, or empty when there is none.
QString DeviceForPort(int n);
bool PortExists(int n);
// Why a device path cannot be a serial port ("is a folder", "is not a serial
// device"...), or empty when nothing is wrong with its kind. Meant for a
// device that failed to open: it may open the device for a moment to ask.
QString SerialDeviceProblem(const QString &path);

// Why a serial device could not be opened, as the operator can act on it.
struct PortOpenFailure
{
    enum class Kind
    {
        None,
        Missing,   // no such device
        NotSerial, // a folder, a file, a device that is no terminal
        Denied,    // the user may not open it
        Busy,      // another program holds it
        StaleLock  // its lock file names a process that no longer runs
    };
    Kind kind = Kind::None;
    QString device;
    QString group;    // Denied: the group that owns the device
    QString holder;   // Busy: "name (process N)" when it can be found out
    QString detail;   // NotSerial: what the device is
    QString lockFile; // StaleLock: the lock file's path
    QString lockPid;  // StaleLock: the process it names

    // Two lines for the pop-up, separated by "|".
    QString popUpText() const;
    // One sentence, for standard error and messages.
    QString reason() const;
};

// Looks at a device that failed to open: whether it exists, is a serial
// device, may be opened by this user, and which process holds it, or whether
// only a lock file left behind by a process that ended stands in the way.
PortOpenFailure DiagnosePortOpenFailure(const QString &device);

// The four fields of a settings string such as "115200,n,8,1".
struct SerialParams
{
    qint32 speed = 115200;
    char parity = 'n';
    int dataBits = 8;
    QString stopBits = QStringLiteral("1");

    // Parses "speed,parity,data,stop" (blanks around fields allowed).
    // Returns false, leaving the object unchanged, for a malformed text.
    bool parse(const QString &text);
    // Applies the values to a port (closed or open); returns false when the
    // port refused one of them.
    bool applyTo(QSerialPort &port) const;
};

} // namespace orvel

namespace orvel {

class LinkChannel;
class Settings;

// Configures the link's serial port from [port] at start-up; a missing
// [port] com restores port 1, "115200,n,8,1" and flow control 2 and writes
// them. Values the port refuses leave the previous ones in force.
void ApplySerialSettings(LinkChannel &link, Settings &settings);
// Stores the port's settings string, flow control and number in [port].
void SaveSerialSettings(const LinkChannel &link, Settings &settings);

} // namespace orvel

namespace orvel {

// The connection settings page's fixed lists.
// Speed list: 0 → 2400 ... 6 → 115200; an index outside it gives 2400.
int SpeedAt(int index);
// The index of a speed; a speed not in the list gives 0.
int SpeedIndex(int speed);
// "1" → 0, "1.5" → 1, anything else → 2.
int StopBitsIndex(const QString &text);
QString StopBitsAt(int index);
// The settings string with field n (0 speed, 1 parity, 2 data bits, 3 stop
// bits) replaced; the other fields stay exactly as they are.
QString ReplaceSettingsField(const QString &settings, int field, const QString &value);

} // namespace orvel
