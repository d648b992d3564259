/*
 * Builds the packets of a printout and a sample call log to fill one. CallLogLines derives its
 * lines from fixed tables and its arguments, and PrintJobBytes adds the number and line end that
 * the lines must not bring along.
 */
#include "modemsim/SimPrintJob.h"

#include "modemsim/HmlBytes.h"

namespace orvel::modemsim {

QByteArray PrintJobBytes(const QList<QByteArray> &lines)
{
    QByteArray out = HmlPacket("<StartPrint>");
    int number = 0;
    for (const QByteArray &line : lines) {
        // Numbers run from 001 to 999 and then go on with 000, which keeps the field at three
        // digits.
        number = (number + 1) % 1000;
        out += HmlPacket("<Print>", QByteArray::number(number).rightJustified(3, '0') + line + "\r\n");
    }
    out += HmlPacket("<EndPrint>");
    return out;
}

QList<QByteArray> CallLogLines(int count, const QDateTime &start)
{
    static const char *const services[] = {"Voice", "Fax", "ISDN 64k", "Data", "SMS"};
    static const char *const numbers[] = {"+4721955000", "+4722345678", "+870772112233", "+4790011223",
                                          "+4412345678"};
    QList<QByteArray> lines;
    if (count <= 0)
        return lines;
    lines.append("Call log  " + start.toString(QStringLiteral("yyyy-MM-dd hh:mm")).toLatin1());
    // Starts at 1 because the heading counts as a line: a count of 12 gives the heading and 11
    // calls.
    for (int i = 1; i < count; ++i) {
        const QDateTime t = start.addSecs(qint64(i) * 97);
        // Lengths stay between 20 and 919 seconds. Call 10 gets 20 + 370 = 390, printed as "
        // 6:30".
        const int seconds = 20 + (i * 37) % 900;
        lines.append(QByteArray::number(i).rightJustified(6) + "  " +
                     t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toLatin1() + "  " +
                     QByteArray(services[i % 5]).leftJustified(9) + "  " +
                     QByteArray(numbers[(i * 3) % 5]).leftJustified(14) + "  " +
                     QByteArray::number(seconds / 60).rightJustified(3) + ':' +
                     QByteArray::number(seconds % 60).rightJustified(2, '0'));
    }
    return lines;
}

} // namespace orvel::modemsim
