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
    QString info;       // non-empty once: where an installed program keeps its settings
};

// Whether the program runs from an installed tree or from where it was built
// (or unpacked by hand).
enum class ProgramPlace
{
    Tree,
    Installed
};

// Decides the program folder.
// requested: the --folder value. When given it is used as it is, even when it
// cannot be written: its settings are read, and a write that fails is told by
// the settings themselves; switching to other settings would hide that.
// programFolder: the executable's folder, used when nothing is requested. When
// it cannot be written, the per-user data folder (fallback) is used instead,
// and the first time, its settings file starts as a copy of the program
// folder's, so that a site's settings are kept.
// place: an installed program's folder is the system's (/usr/bin), not a
// place for settings even where it could be written (as root). Its settings
// are in the per-user data folder as a matter of course: no notice, no copy;
// only the first use of that folder (no settings file there yet) is told, as
// information.
AppFolderChoice ChooseAppFolder(const QString &requested, const QString &programFolder,
                                const QString &fallback, ProgramPlace place);

} // namespace orvel
