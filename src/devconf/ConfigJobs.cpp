/*
 * Runs the save, load and factory dialogues as coroutines on a DeviceConfig and turns each ending
 * into a JobResult. The load and factory jobs get the owner level first, change the configuration,
 * wait for the unit to settle and restart it last, since the restart leaves the configuration
 * interface. A cancelled step in DeviceConfig sends the closing lines itself; the jobs send them
 * where their own pause was cut short.
 */
#include "devconf/ConfigJobs.h"

#include "devconf/ConfigFile.h"

#include <optional>

namespace orvel {

namespace {

JobResult cancelledResult()
{
    return JobResult::wasCancelled(QStringLiteral("cancelled"));
}

// With a null control the job counts as never cancelled.
bool isCancelled(const JobControl *control)
{
    return control && control->cancelled();
}

// What ends a job that changes the configuration before it sends anything:
// a cancel while the owner level was asked for, or the level refused.
std::optional<JobResult> withoutOwner(bool granted, const JobControl *control)
{
    // Asked before the level, because a cancelled RequireOwner() also returns false and would
    // otherwise be reported as a refusal.
    if (isCancelled(control))
        return cancelledResult();
    if (!granted)
        return JobResult::failure(QStringLiteral("The owner level was not granted; nothing was changed."));
    return std::nullopt;
}

} // namespace

QCoro::Task<SaveOutcome> SaveConfigJob(DeviceConfig &config, QString path, JobControl *control)
{
    SaveOutcome out;
    const bool whole = co_await config.ReadConfig(control);
    // Looked at before whole: a cancelled read also gives false, and step already stands at
    // Cancelled.
    if (isCancelled(control)) {
        out.result = cancelledResult();
        co_return out;
    }
    // A listing that did not come whole is never written over the file: it
    // may be the operator's only copy of a working configuration.
    if (!whole) {
        out.step = SaveOutcome::Step::NotWhole;
        out.result = JobResult::failure(QStringLiteral("The configuration listing did not come whole."));
        co_return out;
    }
    if (!SaveConfigFile(path, config.ConfigLines(), &out.why)) {
        out.step = SaveOutcome::Step::NotWritten;
        out.result = JobResult::failure(out.why);
        co_return out;
    }
    out.step = SaveOutcome::Step::Saved;
    out.devices = config.ConfigLines().size();
    out.result = JobResult::success();
    co_return out;
}

QCoro::Task<LoadOutcome> LoadConfigJob(DeviceConfig &config, QStringList lines, JobControl *control)
{
    LoadOutcome out;
    out.ownerGranted = co_await config.RequireOwner(control);
    if (std::optional<JobResult> stop = withoutOwner(out.ownerGranted, control)) {
        out.result = *stop;
        co_return out;
    }
    // A copy goes in; lines itself stays as the wanted side, because ReadConfig() below replaces
    // ConfigLines() with what the unit lists.
    config.ConfigLines() = lines;
    config.front().status(QStringLiteral("Saving on terminal.."));
    out.load = co_await config.ApplyConfigLines(control);
    if (out.load.cancelled) {
        out.result = cancelledResult();
        co_return out;
    }
    if (!out.load.answering) {
        // Nothing more would be heard: no read-back, and no restart of a
        // unit whose state nobody knows.
        out.result = JobResult::failure(out.load.message);
        co_return out;
    }
    // The unit settles its new table before it lists it.
    bool going = co_await Pause(0.5, control);
    // With the wait above these make four pauses of half a second, 2 seconds in all; the first one
    // cut short ends the loop.
    for (const char *text : {"Calculating checksum..", "Verifying to display...", "Finalizing settings..."}) {
        if (!going)
            break;
        config.front().status(QLatin1String(text));
        going = co_await Pause(0.5, control);
    }
    if (!going) {
        // The cancel fell into a pause of this job, so no DeviceConfig call has sent the way out
        // yet.
        config.SendClosingLines(config.EntryOwner());
        out.result = cancelledResult();
        co_return out;
    }
    config.front().status(QStringLiteral("Reading configuration..."));
    out.readBackWhole = co_await config.ReadConfig(control);
    if (isCancelled(control)) {
        out.result = cancelledResult();
        co_return out;
    }
    const QList<DeviceRecord> now = ConfigRecords(config.ConfigLines());
    const QList<DeviceRecord> wanted = ConfigRecords(lines);
    out.held = now.size();
    out.wanted = wanted.size();
    // A partial listing would show devices as missing that merely did not arrive, so the two lists
    // are filled from a whole one alone.
    if (out.readBackWhole) {
        for (const QString &line : std::as_const(lines)) {
            if (!line.isEmpty() && !now.contains(ParseConfigLine(line)))
                out.missing << line;
        }
        for (const QString &line : std::as_const(config.ConfigLines())) {
            if (!wanted.contains(ParseConfigLine(line)))
                out.notInFile << line;
        }
    }
    QStringList details;
    for (const QString &line : std::as_const(out.missing))
        details << QStringLiteral("missing: ") + line;
    for (const QString &line : std::as_const(out.notInFile))
        details << QStringLiteral("not in the file: ") + line;
    config.front().status(QStringLiteral("Loaded - restarting terminal"));
    // The restart follows even when lines were refused or the read-back differs; the result is
    // worked out afterwards.
    out.restarted = co_await config.RestartTerminal(control);
    if (isCancelled(control)) {
        out.result = cancelledResult();
        co_return out;
    }
    // A load that was not ok comes first, with the comparison as details. The last test compares
    // the record lists themselves, so a device the unit lists twice and the file once is reported
    // though missing and notInFile are both empty.
    if (!out.load.ok)
        out.result = JobResult::failure(out.load.message, details);
    else if (!out.readBackWhole)
        out.result = JobResult::failure(QStringLiteral("The configuration listing did not come whole; what "
                                                       "the terminal holds now is not known."));
    else if (now != wanted)
        out.result = JobResult::failure(
            QStringLiteral(
                "The terminal's configuration differs from the file: it holds %1 devices, the file %2.")
                .arg(out.held)
                .arg(out.wanted),
            details);
    else
        out.result = JobResult::success();
    co_return out;
}

QCoro::Task<FactoryOutcome> FactoryDefaultJob(DeviceConfig &config, JobControl *control)
{
    FactoryOutcome out;
    out.ownerGranted = co_await config.RequireOwner(control);
    if (std::optional<JobResult> stop = withoutOwner(out.ownerGranted, control)) {
        out.result = *stop;
        co_return out;
    }
    config.front().status(QStringLiteral("Restoring default configuration.."));
    const bool restored = co_await config.RestoreFactoryDefault(control);
    bool settled = false;
    // A cancel during the restore skips the pause and leaves settled false; SendClosingLines()
    // then does nothing if that call has already left.
    if (!isCancelled(control))
        settled = co_await Pause(3.0, control);
    if (!settled) {
        config.SendClosingLines(config.EntryOwner());
        out.result = cancelledResult();
        co_return out;
    }
    // Restarted whether or not the restore was confirmed; restored affects just the result below.
    co_await config.RestartTerminal(control);
    if (isCancelled(control)) {
        out.result = cancelledResult();
        co_return out;
    }
    out.result =
        restored ? JobResult::success()
                 : JobResult::failure(QStringLiteral("The terminal did not confirm the factory default."));
    co_return out;
}

} // namespace orvel
