#pragma once
// The program folder: where the settings file, logs and data files live.
// Normally the executable's folder; "--folder DIR" overrides it.

#include <QString>

namespace orvel {

struct AppFolderChoice
{
    QString folder;     // without a trailing "/"
    QString notice;     // non-empty once: tells the operator about a fallback
    QString seededFrom; // the settings file the fallback folder started from, or empty
};

// Decides the program folder.
// requested: the --folder value. When given it is used as it is, even when it
// cannot be written: its settings are read, and a write that fails is told by
// the settings themselves; switching to other settings would hide that.
// programFolder: the executable's folder, used when nothing is requested. When
// it cannot be written, the per-user data folder (fallback) is used instead,
// and the first time, its settings file starts as a copy of the program
// folder's, so that a site's settings are kept.
AppFolderChoice ChooseAppFolder(const QString &requested, const QString &programFolder,
                                const QString &fallback);

} // namespace orvel
