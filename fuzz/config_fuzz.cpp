// Fuzz target for what the configuration reads from the unit and from files:
// the listing's device lines, the config line and device tag parsers, and the
// strict check of a file line, with the round trips that must hold.

#include "devconf/DeviceRecord.h"

#include <cstdlib>

using namespace orvel;

namespace {

bool knownCodes(const DeviceRecord &r)
{
    return !ServiceName(r.Service).isEmpty() && !InterfaceName(r.Interface).isEmpty();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = ExtractConfigLines(bytes);
    const QString text = QString::fromLatin1(bytes);
    QStringList candidates = lines;
    candidates << text;
    for (const QString &line : candidates) {
        const std::optional<DeviceRecord> record = ReadConfigLine(line);
        if (ParseConfigLine(line) != record.value_or(DeviceRecord{}))
            std::abort();
        // A line that passes the file check is read the same after writing it
        // back (numbers then lose leading zeros, nothing else changes).
        if (ConfigLineProblem(line).isEmpty()) {
            if (!record || ReadConfigLine(ConfigLineOf(*record)) != record ||
                !ConfigLineProblem(ConfigLineOf(*record)).isEmpty())
                std::abort();
        }
        if (record && CommandFieldProblem(*record).isEmpty() && knownCodes(*record)) {
            if (ParseTag(RecordToTag(*record)) != record)
                std::abort();
        }
        (void)ParseTag(line);
        (void)DeviceFields(record.value_or(DeviceRecord{}));
    }
    return 0;
}
