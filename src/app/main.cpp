// OrvelMobile: the operator's terminal for the modem unit of a mobile
// satellite terminal.

#include "app/ConfigCommands.h"
#include "app/DemoUnit.h"
#include "app/InstallLayout.h"
#include "app/Probe.h"
#include "app/SecretPrompt.h"
#include "app/UploadCommand.h"
#include "app/frmTerm.h"
#include "base/Secrets.h"
#include "link/LinkChannel.h"
#include "link/SerialPorts.h"
#include "settings/AppFolder.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTextStream>

#include <cstring>
#include <memory>
#include <utility>

using namespace orvel;

namespace {

// Modes that need no display run on a plain core application.
bool needsNoWindow(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char *opt : {"--probe", "--help", "-h", "--version", "-v", "--list-ports", "--help-all",
                                "--config-save", "--config-show", "--config-load", "--config-factory-default",
                                "--phonebook-save", "--phonebook-replace", "--phonebook-clear", "--upload"}) {
            if (std::strcmp(argv[i], opt) == 0)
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
    p.addOptions({
        {QStringLiteral("folder"),
         QStringLiteral("Keep settings, logs and data files in <dir> instead of the program's folder."),
         QStringLiteral("dir")},
        {QStringLiteral("probe"),
         QStringLiteral("Detect the modem unit and start its screen session without a window; print the "
                        "result and exit (0 when the session started).")},
        {QStringLiteral("demo"),
         QStringLiteral("Run on the simulated modem unit, with settings of its own (in the per-user data "
                        "folder unless --folder is given).")},
        {QStringLiteral("list-ports"), QStringLiteral("List the serial ports by number and exit.")},
        {QStringLiteral("config-save"),
         QStringLiteral("Read the unit's device configuration and write it to <file> (.cfg format)."),
         QStringLiteral("file")},
        {QStringLiteral("config-show"),
         QStringLiteral("Print the summary of the unit's device configuration.")},
        {QStringLiteral("config-load"),
         QStringLiteral("Check <file>, write it to the unit as its whole device configuration (owner level), "
                        "verify it and restart the unit."),
         QStringLiteral("file")},
        {QStringLiteral("config-factory-default"),
         QStringLiteral("Restore the unit's factory device configuration and restart it (needs --yes).")},
        {QStringLiteral("yes"), QStringLiteral("Confirm --config-factory-default or --phonebook-clear.")},
        {QStringLiteral("phonebook-save"),
         QStringLiteral(
             "Save the unit's phone book to [file] (default: PhoneBook.txt in the program folder).")},
        {QStringLiteral("phonebook-replace"),
         QStringLiteral(
             "Replace the unit's phone book with the entries of [file] (default: PhoneBook.txt in the "
             "program folder).")},
        {QStringLiteral("phonebook-clear"),
         QStringLiteral("Erase every entry of the unit's phone book and store it empty (needs --yes).")},
        {QStringLiteral("upload"),
         QStringLiteral(
             "Check the software image <file> (.mbd), load it into the unit and have the unit boot it. "
             "Exits 0 only when every block and every segment check was acknowledged."),
         QStringLiteral("file")},
        {QStringLiteral("take-over"),
         QStringLiteral("In ERB access mode, when another program holds the unit, end that program's "
                        "connection to it (\"killall -9 modem\") and take the unit. Without it the "
                        "command-line modes leave the unit to that program and fail.")},
    });
    p.process(*app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    if (p.isSet(QStringLiteral("list-ports"))) {
        const QStringList devices = SerialDeviceList();
        if (devices.isEmpty())
            out << "No serial ports found.\n";
        for (int i = 0; i < devices.size(); ++i)
            out << "com " << (i + 1) << ": " << devices.at(i) << '\n';
        return 0;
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
        if (!demoUnit.start(folder.folder)) {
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

    const struct
    {
        const char *option;
        ConfigCommand command;
    } configModes[] = {
        {"config-save", ConfigCommand::Save},
        {"config-show", ConfigCommand::Show},
        {"config-load", ConfigCommand::Load},
        {"config-factory-default", ConfigCommand::FactoryDefault},
    };
    for (const auto &mode : configModes) {
        if (!p.isSet(QLatin1String(mode.option)))
            continue;
        if (mode.command == ConfigCommand::FactoryDefault && !p.isSet(QStringLiteral("yes"))) {
            err << "--config-factory-default replaces the unit's whole device configuration and restarts it; "
                   "add --yes to do so."
                << Qt::endl;
            return 2;
        }
        settings.setNoticeHandler(toStandardError);
        const QString file = mode.command == ConfigCommand::Save || mode.command == ConfigCommand::Load
                                 ? p.value(QLatin1String(mode.option))
                                 : QString();
        return RunConfigCommand(settings, mode.command, file,
                                {out, err, [&err] { return ReadOwnerPassword(err); }});
    }

    const struct
    {
        const char *option;
        PhoneBookCommand command;
    } bookModes[] = {
        {"phonebook-save", PhoneBookCommand::Save},
        {"phonebook-replace", PhoneBookCommand::Replace},
        {"phonebook-clear", PhoneBookCommand::Clear},
    };
    for (const auto &mode : bookModes) {
        if (!p.isSet(QLatin1String(mode.option)))
            continue;
        if (mode.command == PhoneBookCommand::Clear && !p.isSet(QStringLiteral("yes"))) {
            err << "--phonebook-clear erases every entry of the unit's phone book; add --yes to do so."
                << Qt::endl;
            return 2;
        }
        settings.setNoticeHandler(toStandardError);
        const QStringList files = p.positionalArguments();
        return RunPhoneBookCommand(settings, mode.command, files.value(0),
                                   {out, err, [&err] { return ReadOwnerPassword(err); }});
    }

    if (p.isSet(QStringLiteral("upload"))) {
        settings.setNoticeHandler(toStandardError);
        return RunUploadCommand(settings, p.value(QStringLiteral("upload")), out, err);
    }

    if (p.isSet(QStringLiteral("probe"))) {
        if (!folder.notice.isEmpty())
            err << folder.notice << '\n';
        out << "settings: " << settings.filePath() << Qt::endl;
        settings.setNoticeHandler(toStandardError);
        const ProbeReport report = RunProbe(settings, &err);
        PrintProbeReport(report, out);
        return report.sessionStarted ? 0 : 1;
    }

    frmTerm window(settings);
    window.show();
    window.activateWindow();
    if (!folder.notice.isEmpty())
        QMessageBox::information(&window, QCoreApplication::applicationName(), folder.notice);
    // Shown in the window; once the window is gone, standard error takes them again.
    settings.setNoticeHandler(window.settingsNoticeHandler(toStandardError));
    const int status = app->exec();
    settings.setNoticeHandler(toStandardError);
    return status;
}
