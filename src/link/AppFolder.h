#pragma once
// The program folder: where the settings file, logs and data files live.
// Normally the executable's folder; "--folder DIR" overrides it. When the
// chosen folder cannot be written, the per-user data folder is used instead,
// so that settings are never lost silently.

#include <QString>

namespace orvel {

struct AppFolderChoice
{
    QString folder; // without a trailing "/"
    QString notice; // non-empty once: tells the operator about a fallback
};

// Decides the program folder. requested: the --folder value, or empty for the
// executable's folder. fallback: the per-user data folder to use when the
// requested one cannot be written.
AppFolderChoice ChooseAppFolder(const QString &requested, const QString &fallback);

} // namespace orvel
