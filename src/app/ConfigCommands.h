#pragma once
// The device configuration and the phone book from the command line, for
// provisioning many terminals from a shell: save, show, load and factory
// default; the phone book saved or replaced. Each runs the
// session and the configuration code that the Device Manager runs, reports
// failures on standard error and says whether it succeeded.

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QJsonValue;
class QTextStream;

namespace orvel {

class DeviceConfig;
class LinkChannel;
class Settings;
struct ModeReport;

enum class ConfigCommand
{
    Save,
    Show,
    Load,
    FactoryDefault
};

struct ConfigCommandIo
{
    QTextStream &out;
    QTextStream &err;
    // Asks for the owner password when the unit is at user level; nothing
    // when none could be read.
    std::function<std::optional<QString>()> ownerPassword;
    // What --json reports, when it is asked for.
    ModeReport *report = nullptr;
    // A load or replace only compares, tells what it would change (as
    // changed) and sends nothing that writes.
    bool check = false;

    // Tells a failure on standard error and keeps it as the reason.
    void fail(const QString &text) const;
    // The unit or a file was changed.
    void changed() const;
    // One of the mode's findings, for --json.
    void detail(const QString &key, const QJsonValue &value) const;
};

// file: the .cfg file of Save and Load. Returns the exit status: 0 on success.
// A load reads the unit's configuration first and sends nothing when the
// unit holds the file's devices already.
QCoro::Task<int> RunConfigCommand(Settings &settings, ConfigCommand command, QString file,
                                  ConfigCommandIo io);

// Starts the session, borrows the link, enters the configuration interface
// and runs the work, whose result is returned; 1 with the reason on standard
// error when a step before it fails.
QCoro::Task<int> RunOnConfigInterface(Settings &settings, ConfigCommandIo &io,
                                      std::function<QCoro::Task<int>(LinkChannel &, DeviceConfig &)> work);

enum class PhoneBookCommand
{
    Save,    // the unit's book to FILE
    Replace, // the unit's book replaced by FILE's entries
    Clear    // the unit's book erased and stored empty
};

// FILE empty: PhoneBook.txt in the program folder (Clear takes none). A
// replace reads the unit's book first and sends nothing when it holds the
// file's entries already, in their order.
QCoro::Task<int> RunPhoneBookCommand(Settings &settings, PhoneBookCommand command, QString file,
                                     ConfigCommandIo io);

} // namespace orvel
