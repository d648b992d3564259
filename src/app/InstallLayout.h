#pragma once
// Where the program finds its own files. In the build tree everything lies
// beside the program; an installed tree (cmake --install, the package) keeps
// the key-capture library and the simulated modem unit in a private library
// folder instead, off the PATH. Where that folder lies relative to the
// program's folder is decided when the build is configured, so an installed
// tree still works when moved as a whole.

#include <QString>
#include <QStringList>

namespace orvel {

// The private library folder of an installed program in programFolder,
// e.g. /usr/lib/orvelmobile for /usr/bin.
QString PrivateLibraryFolder(const QString &programFolder);

// Whether the program in programFolder runs from an installed tree: its
// private library folder exists. The build tree has none.
bool RunsInstalled(const QString &programFolder);

// The places the simulated unit's program is looked for, in order: beside
// the program (the build tree), then in the private library folder.
QStringList SimulatorCandidates(const QString &programFolder);

// The first of SimulatorCandidates that is an executable file, or empty.
QString FindSimulator(const QString &programFolder);

} // namespace orvel
