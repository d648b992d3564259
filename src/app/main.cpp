// OrvelMobile: the operator's terminal for the modem unit of a mobile
// satellite terminal.

#include "app/ConfigCommands.h"
#include "app/DemoUnit.h"
#include "app/EndOnSignals.h"
#include "app/InstallLayout.h"
#include "app/ModeReport.h"
#include "app/Probe.h"
#include "app/SecretPrompt.h"
#include "app/UploadCommand.h"
#include "app/frmTerm.h"
#include "base/Secrets.h"
#include "link/LinkChannel.h"
#include "link/SerialPorts.h"
#include "session/TermSession.h"
#include "settings/AppFolder.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTextStream>
#include <QTimer>

#include <memory>
#include <utility>

using namespace orvel;

namespace {

// What a mode's handler gets.
struct ModeContext
{
    const QCommandLineParser &options;
    Settings &settings;
    const AppFolderChoice &folder;
    // The mode's results for the operator: standard output, or standard
    // error with --json.
    QTextStream &out;
    QTextStream &err;
    // What --json prints.
    ModeReport &report;
};

using ModeHandler = QCoro::Task<int> (*)(ModeContext &);

ConfigCommandIo commandIo(ModeContext &c)
{
    return {c.out, c.err, [&err = c.err] { return ReadOwnerPassword(err); }, &c.report,
            c.options.isSet(QStringLiteral("check"))};
}

// A mode that will not run as given: told, kept as the reason, and the
// exit status of a refused usage.
int refused(ModeContext &c, const QString &refusal)
{
    c.err << refusal << Qt::endl;
    c.report.fail(refusal);
    return 2;
}

QCoro::Task<int> listPorts(ModeContext &c)
{
    const QStringList devices = SerialDeviceList();
    if (devices.isEmpty())
        c.out << "No serial ports found.\n";
    QJsonArray ports;
    for (int i = 0; i < devices.size(); ++i) {
        c.out << "com " << (i + 1) << ": " << devices.at(i) << '\n';
        ports.append(QJsonObject{{QStringLiteral("com"), i + 1}, {QStringLiteral("device"), devices.at(i)}});
    }
    c.report.details.insert(QStringLiteral("ports"), ports);
    co_return 0;
}

QCoro::Task<int> probe(ModeContext &c)
{
    if (!c.folder.notice.isEmpty())
        c.err << c.folder.notice << '\n';
    c.out << "settings: " << c.settings.filePath() << Qt::endl;
    QString told;
    QTextStream failures(&told);
    const ProbeReport report = co_await RunProbe(c.settings, failures);
    failures.flush();
    c.err << told << Qt::flush;
    PrintProbeReport(report, c.out);
    c.report.details = ProbeJson(report);
    c.report.details.insert(QStringLiteral("settings"), c.settings.filePath());
    if (!report.sessionStarted) {
        // Why the port did not open says it best; else what the session told.
        if (!report.busyReason.isEmpty())
            c.report.fail(report.busyReason);
        else
            c.report.failures = told.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (c.report.failures.isEmpty())
            c.report.fail(QStringLiteral("The session did not start (detection: %1).").arg(report.detection));
    }
    co_return report.sessionStarted ? 0 : 1;
}

QCoro::Task<int> configCommand(ModeContext &c, ConfigCommand command, const char *option)
{
    const QString file = command == ConfigCommand::Save || command == ConfigCommand::Load
                             ? c.options.value(QLatin1String(option))
                             : QString();
    co_return co_await RunConfigCommand(c.settings, command, file, commandIo(c));
}

QCoro::Task<int> configSave(ModeContext &c)
{
    co_return co_await configCommand(c, ConfigCommand::Save, "config-save");
}

QCoro::Task<int> configShow(ModeContext &c)
{
    co_return co_await configCommand(c, ConfigCommand::Show, "config-show");
}

QCoro::Task<int> configLoad(ModeContext &c)
{
    co_return co_await configCommand(c, ConfigCommand::Load, "config-load");
}

QCoro::Task<int> configFactoryDefault(ModeContext &c)
{
    if (!c.options.isSet(QStringLiteral("yes"))) {
        co_return refused(c, QStringLiteral("--config-factory-default replaces the unit's whole device "
                                            "configuration and restarts it; add --yes to do so."));
    }
    co_return co_await configCommand(c, ConfigCommand::FactoryDefault, "config-factory-default");
}

QCoro::Task<int> phoneBookCommand(ModeContext &c, PhoneBookCommand command)
{
    co_return co_await RunPhoneBookCommand(c.settings, command, c.options.positionalArguments().value(0),
                                           commandIo(c));
}

QCoro::Task<int> phoneBookSave(ModeContext &c)
{
    co_return co_await phoneBookCommand(c, PhoneBookCommand::Save);
}

QCoro::Task<int> phoneBookReplace(ModeContext &c)
{
    co_return co_await phoneBookCommand(c, PhoneBookCommand::Replace);
}

QCoro::Task<int> phoneBookClear(ModeContext &c)
{
    if (!c.options.isSet(QStringLiteral("yes"))) {
        co_return refused(
            c, QStringLiteral(
                   "--phonebook-clear erases every entry of the unit's phone book; add --yes to do so."));
    }
    co_return co_await phoneBookCommand(c, PhoneBookCommand::Clear);
}

QCoro::Task<int> upload(ModeContext &c)
{
    const UploadCommandOptions options{c.options.isSet(QStringLiteral("check")),
                                       c.options.isSet(QStringLiteral("force"))};
    co_return co_await RunUploadCommand(c.settings, c.options.value(QStringLiteral("upload")), options, c.out,
                                        c.err, &c.report);
}

// Every option of the program. An option with a handler is a mode: it runs
// without a window, instead of the terminal window, and its status is the
// program's exit status. The first mode given wins, in this order.
struct Option
{
    const char *name;
    const char *description;
    const char *valueName; // null: a switch
    ModeHandler run;       // null: it only modifies a mode or the window
};

const Option Options[] = {
    {"folder", "Keep settings, logs and data files in <dir> instead of the program's folder.", "dir",
     nullptr},
    {"probe",
     "Detect the modem unit and start its screen session without a window; print the result and exit (0 when "
     "the session started).",
     nullptr, probe},
    {"demo",
     "Run on the simulated modem unit, with settings of its own (in the per-user data folder unless --folder "
     "is given).",
     nullptr, nullptr},
    {"list-ports", "List the serial ports by number and exit.", nullptr, listPorts},
    {"config-save", "Read the unit's device configuration and write it to <file> (.cfg format).", "file",
     configSave},
    {"config-show", "Print the summary of the unit's device configuration.", nullptr, configShow},
    {"config-load",
     "Check <file>, write it to the unit as its whole device configuration (owner level), verify it and "
     "restart the unit; nothing is sent when the unit holds the file's devices already.",
     "file", configLoad},
    {"config-factory-default",
     "Restore the unit's factory device configuration and restart it (needs --yes).", nullptr,
     configFactoryDefault},
    {"yes", "Confirm --config-factory-default or --phonebook-clear.", nullptr, nullptr},
    {"phonebook-save", "Save the unit's phone book to [file] (default: PhoneBook.txt in the program folder).",
     nullptr, phoneBookSave},
    {"phonebook-replace",
     "Replace the unit's phone book with the entries of [file] (default: PhoneBook.txt in the program "
     "folder); nothing is sent when the unit's book holds the same entries already.",
     nullptr, phoneBookReplace},
    {"phonebook-clear", "Erase every entry of the unit's phone book and store it empty (needs --yes).",
     nullptr, phoneBookClear},
    {"upload",
     "Check the software image <file> (.mbd), load it into the unit and have the unit boot it. Exits 0 only "
     "when every block and every segment check was acknowledged. An image whose SHA-256 the settings record "
     "as the last one loaded whole is not sent again (see --force).",
     "file", upload},
    {"check",
     "With --config-load, --phonebook-replace or --upload: read what is needed, compare, and tell what "
     "would change, writing nothing to the unit or to any file.",
     nullptr, nullptr},
    {"force", "With --upload: send the image even when it is the one last loaded whole.", nullptr, nullptr},
    {"json",
     "With a mode: print one JSON object on standard output (\"ok\", \"changed\", \"reason\" on failure, "
     "and what the mode found); the mode's texts go to standard error.",
     nullptr, nullptr},
    {"take-over",
     "In ERB access mode, when another program holds the unit, end that program's connection to it "
     "(\"killall -9 modem\") and take the unit. Without it the command-line modes leave the unit to that "
     "program and fail.",
     nullptr, nullptr},
};

// The modes that can tell what they would change without changing it.
bool checkable(ModeHandler run)
{
    return run == configLoad || run == phoneBookReplace || run == upload;
}
const char *const CheckableModes = "--config-load, --phonebook-replace or --upload";

// Options that only modify a mode, and what they go with: without a mode
// they would open the window, which a script that gave them is not waiting
// for.
struct Modifier
{
    const char *name;
    const char *goesWith;
};
const Modifier Modifiers[] = {
    {"json", "a mode, such as --probe or --config-show"}, {"check", CheckableModes}, {"force", "--upload"}};

// The mode the command line asks for (the first in the table), or none.
const Option *chosenMode(const QCommandLineParser &p)
{
    for (const Option &option : Options) {
        if (option.run && p.isSet(QLatin1String(option.name)))
            return &option;
    }
    return nullptr;
}

// The modes, and the help and version, need no display: they run on a plain
// core application.
bool needsNoWindow(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        for (const char *own : {"--help", "-h", "--help-all", "--version", "-v"}) {
            if (arg == own)
                return true;
        }
        // A modifier without a mode is refused, without a window too.
        for (const Modifier &modifier : Modifiers) {
            if (arg == QByteArray("--") + modifier.name)
                return true;
        }
        for (const Option &option : Options) {
            const QByteArray name = QByteArray("--") + option.name;
            if (option.run && (arg == name || arg.startsWith(name + '=')))
                return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> app;
    if (needsNoWindow(argc, argv)) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else {
        app = std::make_unique<QApplication>(argc, argv);
        // The desktop file's name (without ".desktop"): desktops find the
        // program's name and icon for its windows through it.
        QGuiApplication::setDesktopFileName(QStringLiteral(ORVEL_APP_ID));
    }
    QCoreApplication::setApplicationName(QStringLiteral("OrvelMobile"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEL_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Operator's terminal for the modem unit of a mobile satellite terminal."));
    p.addHelpOption();
    p.addPositionalArgument(QStringLiteral("file"),
                            QStringLiteral("The phone book file of --phonebook-save and "
                                           "--phonebook-replace."),
                            QStringLiteral("[file]"));
    p.addVersionOption();
    for (const Option &option : Options) {
        p.addOption(
            option.valueName
                ? QCommandLineOption(QLatin1String(option.name), QString::fromUtf8(option.description),
                                     QLatin1String(option.valueName))
                : QCommandLineOption(QLatin1String(option.name), QString::fromUtf8(option.description)));
    }
    p.process(*app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    const Option *const mode = chosenMode(p);
    for (const Modifier &modifier : Modifiers) {
        if (!mode && p.isSet(QLatin1String(modifier.name))) {
            err << "--" << modifier.name << " goes with " << modifier.goesWith << "; see --help." << Qt::endl;
            return 2;
        }
    }

    // Without a window, the front end's login password (when it refuses the
    // stored one) is read from the terminal, never from the command line.
    if (qobject_cast<QApplication *>(app.get()) == nullptr) {
        // Any of these modes may open the stored login password.
        KeepSecretsOutOfCoreDumps();
        LinkChannel::setDefaultPasswordPrompt([&err](const QString &title, const QString &text) {
            err << title << Qt::endl;
            return ReadSecret(err, text + QStringLiteral(": "));
        });
        // Said once: closing the session opens the link again, and meets the
        // unit in use again.
        LinkChannel::setDefaultTakeOverPrompt(
            [&err, takeOver = p.isSet(QStringLiteral("take-over")),
             told = false](const QString &mub, const QByteArray &said) mutable {
                if (!std::exchange(told, true))
                    err << UnitInUseNotice(mub, said, takeOver) << Qt::endl;
                return takeOver;
            });
    }

    const bool demo = p.isSet(QStringLiteral("demo"));
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QString requested = p.value(QStringLiteral("folder"));
    if (demo && requested.isEmpty())
        requested = dataFolder + QStringLiteral("/demo");
    const QString programFolder = QCoreApplication::applicationDirPath();
    const AppFolderChoice folder =
        ChooseAppFolder(requested, programFolder, dataFolder,
                        RunsInstalled(programFolder) ? ProgramPlace::Installed : ProgramPlace::Tree);
    Settings settings(folder.folder);
    // Only information (the normal place of an installed program's settings),
    // so it is no message box; --probe names the settings file every time.
    if (!folder.info.isEmpty())
        err << folder.info << Qt::endl;
    // What the operator must know of the settings waits until it can be told:
    // on standard error without a window, in a message box with one.
    const auto toStandardError = [&err](const QString &text) { err << text << Qt::endl; };

    DemoUnit demoUnit;
    if (demo) {
        // The simulated unit starts in the program's event loop, which ends
        // once it is ready or has failed (or the program is asked to end).
        const EndOnSignals endOnSignals;
        bool demoStarted = false;
        QTimer::singleShot(0, app.get(), [&] {
            QCoro::connect(demoUnit.start(folder.folder), app.get(), [&demoStarted](bool started) {
                demoStarted = started;
                QCoreApplication::exit(0);
            });
        });
        const int started = app->exec();
        if (endOnSignals.received())
            return started;
        if (!demoStarted) {
            err << demoUnit.errorString() << '\n';
            return 1;
        }
        // The demo's own settings point at the simulated unit.
        settings.setLan(false);
        settings.setErbAccess(false);
        settings.setPortDevice(folder.folder + QStringLiteral("/modem-pty"));
        // Everything the simulated unit can show is on the menus.
        settings.setTestMode(true);
        settings.setTraceMenu(true);
    }

    if (mode) {
        settings.setNoticeHandler(toStandardError);
        const bool json = p.isSet(QStringLiteral("json"));
        ModeReport report;
        const auto finish = [&](int status) {
            if (json) {
                err.flush();
                out << QJsonDocument(report.toJson(status)).toJson(QJsonDocument::Compact) << '\n';
                out.flush();
            }
            return status;
        };
        if (p.isSet(QStringLiteral("check"))) {
            if (!checkable(mode->run)) {
                const QString refusal = QStringLiteral("--check goes with %1; --%2 has no check.")
                                            .arg(QLatin1String(CheckableModes), QLatin1String(mode->name));
                err << refusal << Qt::endl;
                report.fail(refusal);
                return finish(2);
            }
            // A check leaves the settings folder as it found it too.
            settings.holdWrites();
        }
        ModeContext context{p, settings, folder, json ? err : out, err, report};
        // The mode runs in the program's one event loop, which ends with it.
        int status = 1;
        QTimer::singleShot(0, app.get(), [&] {
            QCoro::connect(mode->run(context), app.get(), [&status](int result) {
                status = result;
                QCoreApplication::exit(result);
            });
        });
        app->exec();
        return finish(status);
    }

    // The session lives as long as the program; the window draws it. When
    // the operator closes the window and agrees to it, the session's close is
    // awaited before the window goes.
    TermSession session(settings);
    // Asked to end by a signal, the program closes the session as below.
    const EndOnSignals endOnSignals;
    session.Start();
    frmTerm window(settings, session);
    window.closeSession = [&session] { return session.Close(); };
    window.show();
    window.activateWindow();
    if (!folder.notice.isEmpty())
        window.dialogs().askNow(&window,
                                OperatorDialogs::message(QCoreApplication::applicationName(), folder.notice));
    // Shown in the window; once the window is gone, standard error takes them again.
    settings.setNoticeHandler(window.settingsNoticeHandler(toStandardError));
    const int status = endOnSignals.received() ? 128 + endOnSignals.received() : app->exec();
    settings.setNoticeHandler(toStandardError);
    // Whatever else ended the event loop, the session closes before it goes.
    if (!session.closing()) {
        QTimer::singleShot(0, app.get(), [&session, &app] {
            QCoro::connect(session.Close(), app.get(), [] { QCoreApplication::exit(0); });
        });
        app->exec();
    }
    return status;
}
