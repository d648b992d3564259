/*
 * Turns option text into the simulator's typed settings and gives the fixed texts that belong to
 * models, load steps and front units. The parsers return false for text they do not know and write
 * their output only on success, so a caller's default survives a bad value. Step names are read,
 * written and listed from one table, which keeps the three in agreement.
 */
#include "modemsim/SimOptions.h"

#include <QStringList>

#include <array>
#include <utility>

namespace orvel::modemsim {

namespace {

// The one list of step names, for reading and writing them.
const std::array<std::pair<LoadStep, const char *>, 8> StepNames = {{
    {LoadStep::Sync, "sync"},
    {LoadStep::Echo, "echo"},
    {LoadStep::Catalog, "catalog"},
    {LoadStep::Erase, "erase"},
    {LoadStep::Header, "header"},
    {LoadStep::Body, "body"},
    {LoadStep::Crc, "crc"},
    {LoadStep::CrcAck, "crcack"},
}};

} // namespace

// Letter case does not matter. A name not listed gives an empty array, whereas the name "unknown"
// is itself listed and has a part number.
QByteArray PartNumberForModel(const QString &name)
{
    const QString n = name.toLower();
    if (n == QLatin1String("korro"))
        return "505120-01A";
    if (n == QLatin1String("wenta"))
        return "505230-01A";
    if (n == QLatin1String("tulva"))
        return "505340-01B";
    if (n == QLatin1String("gabrio"))
        return "7420318-C";
    if (n == QLatin1String("rovena"))
        return "505450-02A";
    if (n == QLatin1String("skelda"))
        return "505580-01A";
    if (n == QLatin1String("unknown"))
        return "999999-00X";
    return {};
}

bool ParseUploadAnswer(const QString &text, UploadAnswer &out)
{
    // Only the case is evened out: "Error" matches, but text with a blank around it does not.
    const QString t = text.toLower();
    if (t == QLatin1String("protocol"))
        out = UploadAnswer::Protocol;
    else if (t == QLatin1String("disallowed"))
        out = UploadAnswer::Disallowed;
    else if (t == QLatin1String("pwdisallowed"))
        out = UploadAnswer::PwDisallowed;
    else if (t == QLatin1String("error"))
        out = UploadAnswer::Error;
    else
        return false;
    return true;
}

bool ParseCompression(const QString &text, Compression &out)
{
    const QString t = text.toLower();
    if (t == QLatin1String("none"))
        out = Compression::None;
    else if (t == QLatin1String("v42b"))
        out = Compression::V42b;
    else if (t == QLatin1String("v44"))
        out = Compression::V44;
    else
        return false;
    return true;
}

bool ParseLoadStep(const QString &text, LoadStep &out)
{
    const QString t = text.toLower();
    // The table has no entry for LoadStep::None, so the text "none" is not accepted here although
    // LoadStepName() writes it.
    for (const auto &[step, name] : StepNames) {
        if (t == QLatin1String(name)) {
            out = step;
            return true;
        }
    }
    return false;
}

QString LoadStepName(LoadStep step)
{
    for (const auto &[s, name] : StepNames) {
        if (s == step)
            return QLatin1String(name);
    }
    return QStringLiteral("none");
}

QString LoadStepNames()
{
    QStringList names;
    for (const auto &entry : StepNames)
        names << QLatin1String(entry.second);
    return names.join(QStringLiteral(", "));
}

bool ParseFrontUnits(const QString &text, std::array<bool, FrontUnitCount> &out)
{
    // Collected apart from out, so that a bad number late in the list leaves out as it was.
    std::array<bool, FrontUnitCount> present{};
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        // "0, 2" marks units 0 and 2, and a repeated number changes nothing. An empty part, as in
        // "1,,2", is no number and fails the whole text; only a wholly blank text means no units.
        for (const QString &part : t.split(QLatin1Char(','))) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok);
            if (!ok || n < 0 || n >= FrontUnitCount)
                return false;
            present.at(size_t(n)) = true;
        }
    }
    out = present;
    return true;
}

QByteArray FrontUnitInfo(int n)
{
    // Two satellite units with two modem boards each, the masters first.
    static const std::array<const char *, FrontUnitCount> Info = {
        "Master MUB on Master SDU", "Slave MUB on Master SDU", "Master MUB on Slave SDU",
        "Slave MUB on Slave SDU"};
    return n >= 0 && n < FrontUnitCount ? QByteArray(Info.at(size_t(n))) : QByteArray();
}

bool ParseRefuseBlock(const QString &text, int &block, int &times)
{
    // "3" means block 3 once, "3:2" twice and "3:always" every time. Empty text still splits into
    // one empty part, so at(0) exists and the number check rejects it.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return false;
    bool ok = false;
    const int n = parts.at(0).toInt(&ok);
    if (!ok || n < 1)
        return false;
    int t = 1;
    if (parts.size() == 2) {
        if (parts.at(1).compare(QLatin1String("always"), Qt::CaseInsensitive) == 0)
            t = RefuseAlways;
        else if (t = parts.at(1).toInt(&ok); !ok || t < 1)
            return false;
    }
    // Both outputs are written together, after the count has passed too.
    block = n;
    times = t;
    return true;
}

} // namespace orvel::modemsim
