/*
 * Runs the device configuration and phone book commands of the command line and turns their
 * outcome into an exit status of 0 or 1. A file to send is read and checked first; only then is a
 * session started, its link borrowed and the configuration interface entered, and the command's
 * job runs inside that nesting. A load or a replace first reads what the unit holds and ends early
 * when that equals the file or when only a check was asked for. Text goes to the output and error
 * streams, while an attached report collects failures, details and the changed mark. One
 * ConfigCommandIo is shared by reference through the nested coroutines, so it has to outlive them.
 */
#include "app/ConfigCommands.h"

#include "app/CommandRun.h"
#include "app/ModeReport.h"
#include "base/TextUtil.h"
#include "devconf/ConfigFile.h"
#include "devconf/ConfigJobs.h"
#include "devconf/DeviceConfig.h"
#include "link/LinkChannel.h"
#include "phonebook/PhoneBookEntry.h"
#include "phonebook/PhoneBookTransfer.h"
#include "session/TermSession.h"
#include "settings/Settings.h"

#include <QJsonArray>
#include <QTextStream>

namespace orvel {

// Records the failure only; the exit status stays with the caller, which returns 1 itself or,
// after a failed load, carries on to tell more.
void ConfigCommandIo::fail(const QString &text) const
{
    err << text << Qt::endl;
    if (report)
        report->fail(text);
}

// The mark is only ever set here, never taken back. Under a check it means "would change", and a
// save sets it once its file is written.
void ConfigCommandIo::changed() const
{
    if (report)
        report->changed = true;
}

// Without a report the value is dropped. Callers with costly values test io.report themselves
// first, so that no arrays are built for nothing.
void ConfigCommandIo::detail(const QString &key, const QJsonValue &value) const
{
    if (report)
        report->details.insert(key, value);
}

namespace {

// Messages and progress of the configuration code go to standard error.
class CommandConfigFront : public ConfigFront
{
public:
    explicit CommandConfigFront(ConfigCommandIo &io) : m_io(io) {}

    void message(const QString &text, const QString &title) override
    {
        // An empty title leaves out the separator too: title "Load" with text "done" prints "Load:
        // done", no title prints just "done".
        m_io.err << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) << text << Qt::endl;
    }
    void status(const QString &text) override
    {
        // An empty status text is skipped, as it would print a blank line.
        if (!text.isEmpty())
            m_io.err << text << Qt::endl;
    }
    QCoro::Task<std::optional<QString>> askOwnerPassword() override
    {
        // With no password callback set the answer is nullopt, the same as a callback that gives
        // none.
        co_return m_io.ownerPassword ? m_io.ownerPassword() : std::nullopt;
    }
    // This only prints; the job running at the time still ends by its own outcome, which decides
    // the exit status.
    void closeManager() override { m_io.err << "The configuration interface stopped answering." << Qt::endl; }

private:
    ConfigCommandIo &m_io;
};

// Turns "a\r\nb" into "a\nb"; a carriage return without a line feed after it stays. The summary in
// the report goes through here as well.
QString forTerminal(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A device as named fields, for a program that reads the configuration; a
// line the unit listed that does not parse keeps only its text.
QJsonObject deviceJson(const QString &line)
{
    const std::optional<DeviceRecord> read = ReadConfigLine(line);
    if (!read)
        return {{QStringLiteral("line"), line}};
    const DeviceRecord &r = *read;
    // Interface and service appear both as stored and as a name. The "line" key is present in this
    // form and in the unparsed one, so a reader can rely on it for every device.
    return {{QStringLiteral("doid"), r.Doid},
            {QStringLiteral("interface"), r.Interface},
            {QStringLiteral("interface_name"), InterfaceName(r.Interface)},
            {QStringLiteral("service"), r.Service},
            {QStringLiteral("service_name"), ServiceName(r.Service)},
            {QStringLiteral("dir_no"), r.DirNo},
            {QStringLiteral("extra1"), r.Extra1},
            {QStringLiteral("stu"), r.Stu},
            {QStringLiteral("echo"), r.Echo},
            {QStringLiteral("ta_port"), r.TaPort},
            {QStringLiteral("hs_instance"), r.HsInstance},
            {QStringLiteral("extra2"), r.Extra2},
            {QStringLiteral("distress"), r.Distress},
            {QStringLiteral("proff"), r.Proff},
            {QStringLiteral("access_codes"), r.AccessCodes},
            {QStringLiteral("extra_hex"), r.ExtraHex},
            {QStringLiteral("name"), r.Name},
            {QStringLiteral("charge_tone"), r.ChargeTone},
            {QStringLiteral("line"), line}};
}

// Entries are bytes and JSON strings are Unicode, so each one is decoded first. The order is kept,
// and an empty book gives an empty array.
QJsonArray bookJson(const QByteArrayList &entries)
{
    QJsonArray texts;
    for (const QByteArray &entry : entries)
        texts.append(Decode8Bit(entry));
    return texts;
}

// The configuration the unit listed: each device, its lines and the summary.
void reportConfiguration(const ConfigCommandIo &io, const QStringList &lines)
{
    if (!io.report)
        return;
    QJsonArray devices;
    for (const QString &line : lines)
        devices.append(deviceJson(line));
    io.detail(QStringLiteral("devices"), devices);
    io.detail(QStringLiteral("lines"), QJsonArray::fromStringList(lines));
    io.detail(QStringLiteral("summary"), forTerminal(ConfigSummary(lines).join(QString())));
}

// What a load of the file would change, for the operator and for --json.
void reportDifference(const ConfigCommandIo &io, const QString &file, const QStringList &held,
                      const QStringList &wanted, const ConfigDifference &difference)
{
    // The report gets both full listings besides the difference, also when the difference is
    // empty; the printed part below then has no lines.
    if (io.report) {
        QJsonArray changed;
        for (const ConfigDifference::Change &change : difference.changed)
            changed.append(QJsonObject{{QStringLiteral("before"), change.before},
                                       {QStringLiteral("after"), change.after}});
        io.detail(QStringLiteral("file"), file);
        io.detail(QStringLiteral("before"), QJsonArray::fromStringList(held));
        io.detail(QStringLiteral("after"), QJsonArray::fromStringList(wanted));
        io.detail(QStringLiteral("diff"),
                  QJsonObject{{QStringLiteral("added"), QJsonArray::fromStringList(difference.added)},
                              {QStringLiteral("removed"), QJsonArray::fromStringList(difference.removed)},
                              {QStringLiteral("changed"), changed}});
    }
    for (const QString &line : difference.added)
        io.out << "  add:    " << line << '\n';
    for (const QString &line : difference.removed)
        io.out << "  remove: " << line << '\n';
    for (const ConfigDifference::Change &change : difference.changed)
        io.out << "  change: " << change.before << "\n      to: " << change.after << '\n';
    // A '\n' does not flush a QTextStream. Flushing here shows the list before a load that may
    // follow begins.
    io.out << Qt::flush;
}

// Runs one command on a configuration interface that has already been entered and returns the exit
// status. fileLines matters to Load only and is empty for the other commands.
QCoro::Task<int> runOnUnit(DeviceConfig &config, ConfigCommand command, QString file, QStringList fileLines,
                           ConfigCommandIo &io)
{
    // Asked before the command does anything, since a load or factory default goes through an
    // owner check later. The closing lines get this entry value, except where the owner level is
    // known to have been granted.
    const bool entryOwner = co_await config.QueryAccessLevel();
    switch (command) {
    case ConfigCommand::Save: {
        const SaveOutcome save = co_await SaveConfigJob(config, file, nullptr);
        // Sent before the outcome is looked at, so that failed and cancelled saves close the
        // dialogue too.
        config.SendClosingLines(entryOwner);
        switch (save.step) {
        case SaveOutcome::Step::Saved:
            io.changed();
            reportConfiguration(io, config.ConfigLines());
            io.detail(QStringLiteral("file"), file);
            io.out << save.devices << " devices written to " << file << Qt::endl;
            co_return 0;
        case SaveOutcome::Step::NotWhole:
            io.fail(QStringLiteral("The configuration listing did not come whole; nothing was written."));
            break;
        case SaveOutcome::Step::NotWritten:
            io.fail(QStringLiteral("Cannot write %1: %2").arg(file, save.why));
            break;
        // A cancelled save adds no message of its own here; it just ends with status 1.
        case SaveOutcome::Step::Cancelled:
            break;
        }
        co_return 1;
    }
    case ConfigCommand::Show: {
        const bool whole = co_await config.ReadConfig();
        // The status is kept in a variable so that both outcomes reach the closing lines below.
        int status = 0;
        if (!whole) {
            io.fail(QStringLiteral("The configuration listing did not come whole; nothing was written."));
            status = 1;
        } else {
            reportConfiguration(io, config.ConfigLines());
            io.out << forTerminal(ConfigSummary(config.ConfigLines()).join(QString())) << Qt::flush;
        }
        config.SendClosingLines(entryOwner);
        co_return status;
    }
    case ConfigCommand::Load: {
        // What the unit holds decides whether anything is sent at all: a
        // unit that holds the file's devices is neither cleared nor
        // restarted.
        const bool whole = co_await config.ReadConfig();
        if (whole) {
            const QStringList held = config.ConfigLines();
            const ConfigDifference difference = CompareConfigs(held, fileLines);
            // Two cases end here with nothing loaded: the unit already holds the file's devices,
            // or only a check was asked for. Both return 0, so a caller tells them apart by the
            // changed mark, which is set just for a check that found a difference.
            if (difference.isEmpty() || io.check) {
                config.SendClosingLines(entryOwner);
                if (difference.isEmpty()) {
                    io.out << "The terminal holds the " << ConfigRecords(fileLines).size() << " devices of "
                           << file << " already; nothing was sent." << Qt::endl;
                } else {
                    io.changed();
                    io.out << "Loading " << file << " would change the terminal's configuration:" << Qt::endl;
                }
                reportDifference(io, file, held, fileLines, difference);
                co_return 0;
            }
            io.out << "Loading " << file << " changes the terminal's configuration:" << Qt::endl;
            reportDifference(io, file, held, fileLines, difference);
        } else if (io.check) {
            // Without a whole listing a check has nothing to compare, so it fails instead of
            // claiming that nothing would change.
            config.SendClosingLines(entryOwner);
            io.fail(QStringLiteral("The configuration listing did not come whole; what a load would change "
                                   "is not known."));
            co_return 1;
        } else {
            // Nothing tells that the unit holds the file: the load goes
            // ahead, as the Device Manager's would.
            io.err << "The configuration listing did not come whole; the file is loaded without comparing."
                   << Qt::endl;
        }
        const LoadOutcome load = co_await LoadConfigJob(config, fileLines, nullptr);
        // The outcome is read in stages, and the order matters: a refused owner check means the
        // later fields describe no load, so this path returns before the changed mark is set.
        if (!load.ownerGranted) {
            config.SendClosingLines(entryOwner);
            io.fail(load.result.reason);
            co_return 1;
        }
        // Past the owner check the unit's configuration was erased and written.
        io.changed();
        if (!load.load.ok)
            io.fail(load.load.message);
        if (!load.load.answering) {
            // The owner check was passed by now, so the closing lines get true and not the level
            // found at entry.
            config.SendClosingLines(true);
            io.fail(QStringLiteral("The terminal was not restarted."));
            co_return 1;
        }
        // What follows goes to the error stream alone and adds no failure to the report; the
        // status comes from load.result.ok.
        if (!load.readBackWhole) {
            io.err << "The configuration listing did not come whole; what the terminal holds now is "
                      "not known."
                   << Qt::endl;
        } else if (load.differs()) {
            io.err << "The terminal's configuration differs from " << file << ": it holds " << load.held
                   << " devices, the file " << load.wanted << "." << Qt::endl;
            for (const QString &line : load.missing)
                io.err << "  missing: " << line << Qt::endl;
            for (const QString &line : load.notInFile)
                io.err << "  not in the file: " << line << Qt::endl;
        }
        co_return load.result.ok ? 0 : 1;
    }
    case ConfigCommand::FactoryDefault: {
        const FactoryOutcome factory = co_await FactoryDefaultJob(config, nullptr);
        if (!factory.ownerGranted) {
            config.SendClosingLines(entryOwner);
            io.fail(factory.result.reason);
            co_return 1;
        }
        // Set before the result is tested, so a factory default that fails after the owner check
        // still counts as a change.
        io.changed();
        if (!factory.result.ok)
            io.fail(factory.result.reason);
        co_return factory.result.ok ? 0 : 1;
    }
    }
    // Each case above returns by itself; a command value the switch does not name ends here with
    // status 1 and no message.
    co_return 1;
}

} // namespace

// The file name and io are taken by value, so they live in this coroutine's frame. The job below
// captures them by reference, which holds because this coroutine stays suspended until the job is
// done.
QCoro::Task<int> RunConfigCommand(Settings &settings, ConfigCommand command, QString file, ConfigCommandIo io)
{
    // A file to load is checked whole before the unit is even contacted: a
    // bad file changes nothing.
    QStringList fileLines;
    if (command == ConfigCommand::Load) {
        QString why;
        const std::optional<QStringList> lines = LoadConfigFile(file, &why);
        if (!lines) {
            io.fail(QStringLiteral("Cannot read %1: %2").arg(file, why));
            co_return 1;
        }
        if (const QString problem = ConfigLinesProblem(*lines); !problem.isEmpty()) {
            io.fail(QStringLiteral("%1: %2\nNothing was sent to the terminal.").arg(file, problem));
            co_return 1;
        }
        fileLines = *lines;
    }

    // The link itself is ignored here: configuration commands talk to the unit through
    // DeviceConfig, whereas the phone book commands need the link.
    co_return co_await RunOnConfigInterface(
        settings, io, [&](LinkChannel &, DeviceConfig &config) -> QCoro::Task<int> {
            co_return co_await runOnUnit(config, command, file, fileLines, io);
        });
}

// Starts a session, borrows its link, enters the configuration interface and then awaits work. It
// returns 1 without calling work if the session or the interface does not come up. The caller must
// keep io alive until the task ends. work is held by value because a coroutine lambda reads its
// captures from the closure, which therefore has to exist as long as the coroutine runs.
QCoro::Task<int> RunOnConfigInterface(Settings &settings, ConfigCommandIo &io,
                                      std::function<QCoro::Task<int>(LinkChannel &, DeviceConfig &)> work)
{
    co_return co_await RunWithoutWindow(
        settings, io.err, SessionNeed::Started,
        [&io, &work](TermSession &session) -> QCoro::Task<int> {
            // Declared before front and config, so it is destroyed after them: config uses the
            // link to its end, and the loan is returned before RunWithoutWindow closes the
            // session.
            const std::unique_ptr<LinkLoan> loan =
                co_await session.borrowLink(TerminalState::DeviceManager, LoanEnd::Stay);
            CommandConfigFront front(io);
            DeviceConfig config(loan->link(), front);
            const bool entered = co_await config.EnterConfigMode();
            if (!entered) {
                io.fail(QStringLiteral("The configuration interface did not answer; nothing was done."));
                co_return 1;
            }
            co_return co_await work(loan->link(), config);
        },
        io.report);
}

// Follows the same pattern as RunConfigCommand, but the work goes through a PhoneBookTransfer on
// the borrowed link. Every path that reaches the end of the first switch shares the tail after it:
// leave the interface, mark changes, report.
QCoro::Task<int> RunPhoneBookCommand(Settings &settings, PhoneBookCommand command, QString file,
                                     ConfigCommandIo io)
{
    // No file name means the default one in the settings folder: folder "/a/b" gives "/a/b/"
    // followed by PhoneBookTransfer::FileName. Save writes to this path, Replace reads from it,
    // Clear does not use it.
    const QString path =
        file.isEmpty() ? settings.folder() + QLatin1Char('/') + QLatin1String(PhoneBookTransfer::FileName)
                       : file;
    // A file to write is checked before the unit is contacted: a bad file
    // erases nothing.
    QByteArrayList lines;
    if (command == PhoneBookCommand::Replace) {
        QString message;
        std::optional<QByteArrayList> checked = PhoneBookTransfer::LoadChecked(path, message);
        if (!checked) {
            io.fail(message);
            co_return 1;
        }
        lines = std::move(*checked);
    }
    co_return co_await RunOnConfigInterface(
        settings, io, [&](LinkChannel &link, DeviceConfig &) -> QCoro::Task<int> {
            PhoneBookTransfer transfer(link);
            transfer.status = [&io](const QString &text) { io.err << text << Qt::endl; };
            PhoneBookTransfer::Result result;
            switch (command) {
            case PhoneBookCommand::Save:
                result = co_await transfer.Save(path);
                if (result.outcome == PhoneBookTransfer::Outcome::Done) {
                    io.detail(QStringLiteral("file"), path);
                    io.detail(QStringLiteral("entries"), bookJson(transfer.bookRead()));
                }
                break;
            case PhoneBookCommand::Replace: {
                // The unit's book decides whether anything is erased at all.
                result = co_await transfer.Count();
                // Leaving the switch here hands the failed count to the shared tail, which quits
                // and reports it; nothing has been erased.
                if (result.outcome != PhoneBookTransfer::Outcome::Done)
                    break;
                const QByteArrayList held = transfer.bookRead();
                // Brings the file's lines into the form of the entries read from the unit, so that
                // the two lists can be compared.
                const QByteArrayList wanted = BookEntriesOf(lines);
                io.detail(QStringLiteral("file"), path);
                io.detail(QStringLiteral("before"), bookJson(held));
                io.detail(QStringLiteral("after"), bookJson(wanted));
                // List equality takes order into account: a unit holding A, B against a file with
                // B, A counts as different, and the book is replaced.
                if (held == wanted || io.check) {
                    // This path returns before the shared tail, so it has to send the quit itself.
                    link.LinkSend("quit\r\n");
                    if (held == wanted) {
                        io.out << "The terminal's phone book holds the " << wanted.size() << " entries of "
                               << path << " already; nothing was sent." << Qt::endl;
                    } else {
                        // Reached only under a check, as the lists differ and the branch was still
                        // taken; the mark then means that a replace would change the book.
                        io.changed();
                        io.out << "Replacing would change the terminal's phone book: it holds " << held.size()
                               << " entries, " << path << " " << wanted.size() << "." << Qt::endl;
                    }
                    co_return 0;
                }
                result = co_await transfer.Replace(lines, nullptr, path);
                break;
            }
            case PhoneBookCommand::Clear:
                result = co_await transfer.Clear();
                break;
            }
            // When the transfer has already left the interface, a second quit is not sent.
            if (!result.leftInterface)
                link.LinkSend("quit\r\n");
            // A replace or clear that erased the book changed it even when it
            // went no further.
            if (command != PhoneBookCommand::Save && transfer.erased())
                io.changed();
            if (result.outcome != PhoneBookTransfer::Outcome::Done) {
                io.fail(result.message);
                co_return 1;
            }
            // Reached on success only. A save counts as a change too, because its file was
            // written.
            io.changed();
            switch (command) {
            case PhoneBookCommand::Save:
                io.out << result.entries << " entries saved to " << path << Qt::endl;
                break;
            case PhoneBookCommand::Replace:
                io.out << result.entries << " entries sent from " << path << Qt::endl;
                break;
            case PhoneBookCommand::Clear:
                // Clear has no count or path to name, so the transfer's own message is printed, on
                // the output stream because it succeeded.
                io.out << result.message << Qt::endl;
                break;
            }
            co_return 0;
        });
}

} // namespace orvel
