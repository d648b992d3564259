// Fuzz target for what the configuration reads from the unit and from files:
// the listing's device lines, the config line and device tag parsers, and the
// strict check of a file line, with the round trips that must hold. The input
// read as a .cfg file: one the check accepts reads back the same after it is
// written, and loading it into the simulated unit stores every line, so that
// nothing the check lets through is refused after the unit was cleared.

#include "FuzzCheck.h"
#include "devconf/ConfigFile.h"
#include "devconf/DeviceRecord.h"
#include "modemsim/SimConfig.h"
#include "modemsim/SimPhoneBook.h"

#include <cstdlib>

using namespace orvel;

namespace {

bool knownCodes(const DeviceRecord &r)
{
    return !ServiceName(r.Service).isEmpty() && !InterfaceName(r.Interface).isEmpty();
}

void checkFile(const QByteArray &bytes)
{
    const QStringList lines = ConfigFileLines(bytes);
    if (!ConfigLinesProblem(lines).isEmpty())
        return;
    const QList<DeviceRecord> records = ConfigRecords(lines);
    FUZZ_CHECK(!records.isEmpty());
    // Written and read again: the same devices in the same order.
    FUZZ_CHECK(ConfigRecords(ConfigFileLines(ConfigFileBytes(lines))) == records);

    // A bulk load into the unit as the program sends it.
    orvel::modemsim::SimOptions options;
    options.startOwner = true;
    orvel::modemsim::SimConfig unit(options);
    const auto takes = [&unit](const QByteArray &line) {
        const QByteArray reply = unit.answer(line).pieces.join();
        return reply.contains("<dduo>") && !reply.contains("UF");
    };
    FUZZ_CHECK(takes("ladd") && takes("cadd"));
    for (const DeviceRecord &r : records) {
        const QByteArray line = BulkWriteLine(r).toLatin1();
        FUZZ_CHECK(line.size() <= UnitCommandLineBytes);
        FUZZ_CHECK(!line.contains('\r') && !line.contains('\n'));
        const auto [word, args] = orvel::modemsim::SplitCommandLine(line);
        FUZZ_CHECK(orvel::modemsim::SimConfig::WriteProblem(word, args).isEmpty());
        FUZZ_CHECK(takes(line));
    }
    FUZZ_CHECK(takes("badd"));
    // The unit now holds exactly the file.
    QStringList held;
    for (const QByteArray &line : unit.tableLines())
        held << QString::fromLatin1(line);
    FUZZ_CHECK(ConfigRecords(held) == records);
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
    checkFile(bytes);
    return 0;
}
