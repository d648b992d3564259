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
void ApplySerialSettings(LinkChannel &link, const Settings &settings);
// Stores the port's settings string, flow control and number in [port].
void SaveSerialSettings(const LinkChannel &link, const Settings &settings);

} // namespace orvel
