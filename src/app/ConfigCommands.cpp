#include "app/ConfigCommands.h"

#include "app/CommandRun.h"
#include "app/ModeReport.h"
#include "devconf/ConfigFile.h"
#include "devconf/ConfigJobs.h"
#include "devconf/DeviceConfig.h"
#include "link/LinkChannel.h"
#include "phonebook/PhoneBookTransfer.h"
#include "session/TermSession.h"
#include "settings/Settings.h"

#include <QTextStream>

namespace orvel {

void ConfigCommandIo::fail(const QString &text) const
{
    err << text << Qt::endl;
    if (report)
        report->fail(text);
}

void ConfigCommandIo::changed() const
{
    if (report)
        report->changed = true;
}

namespace {

// Messages and progress of the configuration code go to standard error.
class CommandConfigFront : public ConfigFront
{
public:
    explicit CommandConfigFront(ConfigCommandIo &io) : m_io(io) {}

    void message(const QString &text, const QString &title) override
    {
        m_io.err << (title.isEmpty() ? QString() : title + QStringLiteral(": ")) << text << Qt::endl;
    }
    void status(const QString &text) override
    {
        if (!text.isEmpty())
            m_io.err << text << Qt::endl;
    }
    QCoro::Task<std::optional<QString>> askOwnerPassword() override
    {
        co_return m_io.ownerPassword ? m_io.ownerPassword() : std::nullopt;
    }
    void closeManager() override { m_io.err << "The configuration interface stopped answering." << Qt::endl; }

private:
    ConfigCommandIo &m_io;
};

QString forTerminal(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QCoro::Task<int> runOnUnit(DeviceConfig &config, ConfigCommand command, QString file, QStringList fileLines,
                           ConfigCommandIo &io)
{
    const bool entryOwner = co_await config.QueryAccessLevel();
    switch (command) {
    case ConfigCommand::Save: {
        const SaveOutcome save = co_await SaveConfigJob(config, file, nullptr);
        config.SendClosingLines(entryOwner);
        switch (save.step) {
        case SaveOutcome::Step::Saved:
            io.changed();
            io.out << save.devices << " devices written to " << file << Qt::endl;
            co_return 0;
        case SaveOutcome::Step::NotWhole:
            io.fail(QStringLiteral("The configuration listing did not come whole; nothing was written."));
            break;
        case SaveOutcome::Step::NotWritten:
            io.fail(QStringLiteral("Cannot write %1: %2").arg(file, save.why));
            break;
        case SaveOutcome::Step::Cancelled:
            break;
        }
        co_return 1;
    }
    case ConfigCommand::Show: {
        const bool whole = co_await config.ReadConfig();
        int status = 0;
        if (!whole) {
            io.fail(QStringLiteral("The configuration listing did not come whole; nothing was written."));
            status = 1;
        } else {
            io.out << forTerminal(ConfigSummary(config.ConfigLines()).join(QString())) << Qt::flush;
        }
        config.SendClosingLines(entryOwner);
        co_return status;
    }
    case ConfigCommand::Load: {
        const LoadOutcome load = co_await LoadConfigJob(config, fileLines, nullptr);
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
            config.SendClosingLines(true);
            io.fail(QStringLiteral("The terminal was not restarted."));
            co_return 1;
        }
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
        io.changed();
        if (!factory.result.ok)
            io.fail(factory.result.reason);
        co_return factory.result.ok ? 0 : 1;
    }
    }
    co_return 1;
}

} // namespace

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

    co_return co_await RunOnConfigInterface(
        settings, io, [&](LinkChannel &, DeviceConfig &config) -> QCoro::Task<int> {
            co_return co_await runOnUnit(config, command, file, fileLines, io);
        });
}

QCoro::Task<int> RunOnConfigInterface(Settings &settings, ConfigCommandIo &io,
                                      std::function<QCoro::Task<int>(LinkChannel &, DeviceConfig &)> work)
{
    co_return co_await RunWithoutWindow(
        settings, io.err, SessionNeed::Started,
        [&io, &work](TermSession &session) -> QCoro::Task<int> {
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

QCoro::Task<int> RunPhoneBookCommand(Settings &settings, PhoneBookCommand command, QString file,
                                     ConfigCommandIo io)
{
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
                break;
            case PhoneBookCommand::Replace:
                result = co_await transfer.Replace(lines, nullptr, path);
                break;
            case PhoneBookCommand::Clear:
                result = co_await transfer.Clear();
                break;
            }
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
            io.changed();
            switch (command) {
            case PhoneBookCommand::Save:
                io.out << result.entries << " entries saved to " << path << Qt::endl;
                break;
            case PhoneBookCommand::Replace:
                io.out << result.entries << " entries sent from " << path << Qt::endl;
                break;
            case PhoneBookCommand::Clear:
                io.out << result.message << Qt::endl;
                break;
            }
            co_return 0;
        });
}

} // namespace orvel
