#include "devconf/ConfigFile.h"

#include "base/Files.h"

namespace orvel {

namespace {
const QString CrLf = QStringLiteral("\r\n");
} // namespace

bool SaveConfigFile(const QString &path, const QStringList &lines, QString *why)
{
    QByteArray data;
    for (const QString &line : lines)
        data += line.toLatin1() + "\r\n";
    return ReplaceFile(path, data, why);
}

std::optional<QStringList> LoadConfigFile(const QString &path, QString *why)
{
    const std::optional<QByteArray> read = ReadInputFile(path, why);
    if (!read)
        return std::nullopt;
    const QByteArray &data = *read;
    QStringList lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        const qsizetype next = end < 0 ? data.size() : end + 1;
        if (end < 0)
            end = data.size();
        if (end > start && data.at(end - 1) == '\r')
            --end;
        lines << QString::fromLatin1(data.mid(start, end - start));
        start = next;
    }
    return lines;
}

QString ConfigLinesProblem(const QStringList &lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        if (const QString problem = ConfigLineProblem(lines[i]); !problem.isEmpty())
            return QStringLiteral("Line %1: %2.").arg(i + 1).arg(problem);
    }
    return {};
}

QString DeviceSummary(const DeviceRecord &r)
{
    QString text = QStringLiteral("ID = ") + Hex2(r.Doid) + QStringLiteral(" MSN ") + r.DirNo + CrLf;
    text += QStringLiteral("    Service ") + ServiceName(r.Service);
    if (r.TaPort >= 0 && r.TaPort <= 3)
        text += QStringLiteral(" on  Tel ") + QString::number(r.TaPort + 1);
    else
        text += QStringLiteral(" on the  ") + InterfaceName(r.Interface) + QStringLiteral(" interface");
    text += CrLf + QStringLiteral("    Attributes: ");
    if (r.Service == 0)
        text += r.Stu ? QStringLiteral(" Stu capable") : QStringLiteral(" Stu incapable");
    if (r.Service >= 0 && r.Service <= 2) {
        text += r.Echo ? QStringLiteral(" EchoCancel ON ") : QStringLiteral(" EchoCancel OFF ");
        text += r.AccessCodes ? QStringLiteral(" Access codes apply")
                              : QStringLiteral(" Access codes surpressed ");
        text += r.ChargeTone ? QStringLiteral(" Charge Tone applies") : QStringLiteral(" No Charge Tone ");
    }
    if (r.Distress)
        text += CrLf + QStringLiteral("    Distress Box attached");
    text += CrLf;
    if (r.HsInstance >= 1 && r.HsInstance <= 253)
        text += QStringLiteral("    Handset Name = ") + r.Name + CrLf;
    return text;
}

QStringList ConfigSummary(const QStringList &configLines)
{
    QStringList job{QStringLiteral("Modem configuration") + CrLf};
    for (const QString &line : configLines)
        job << DeviceSummary(ParseConfigLine(line)) + CrLf;
    job << QStringLiteral("--- complete") + CrLf;
    return job;
}

} // namespace orvel
