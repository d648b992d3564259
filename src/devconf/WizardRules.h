#pragma once
// The input rules the device and port wizards share: which services a
// terminal model offers, which an analog port may carry, and how the wizards
// read the ids and MSNs typed into their boxes. Plain functions, no widgets.

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvel {

// The services offered, ascending, for a new ISDN device of the terminal
// model; restricted: for an analog port or a handset MSN, which never carry
// the data services (56K, 64K, 128K and 110K data). An unknown model offers
// 4.8K Speech only.
QList<int> OfferedServices(int terminalModel, bool restricted);

// Whether an analog port of the model may carry the service. Models outside
// the known ones are not checked.
bool AnalogPortAllows(int terminalModel, int service);
// What the operator is told when it may not: "Fax is illegal for Wenta".
QString IllegalServiceText(int terminalModel, int service);

// Decimal digits only, at least one: what an MSN box must hold.
bool IsDecimalDigits(QStringView text);

// An id box's text read as hexadecimal (blanks around it allowed); nothing
// for anything else or a value beyond 32 bits.
std::optional<qint64> ReadHexId(QStringView text);
// An id as the boxes show it when no leading zero is wanted: "1B", "5".
QString HexId(qint64 id);

} // namespace orvel
