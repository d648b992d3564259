#pragma once
// The tree of screens the simulated unit offers, found by name. The session
// (SimSession) starts at startPath and moves through the tree on the
// terminal's keys. standard() builds the unit's own user interface; tests and
// later dialogues may add screens or replace them.

#include "modemsim/SimScreen.h"

#include <QHash>

namespace orvel::modemsim {

class SimScreens
{
public:
    // The unit's user interface: an idle screen, a main menu with a submenu,
    // choices, text screens, a field screen and a table.
    static SimScreens standard();
    // The name of the PIN entry that a unit with a PIN (SimOptions::pinCode)
    // opens its sessions with.
    static constexpr const char *PinEntry = "pin";

    // Adds a screen, replacing one of the same name.
    void add(const SimScreen &screen) { m_screens.insert(screen.name, screen); }
    const SimScreen *find(const QByteArray &name) const;

    // The screens open when a session starts, the bottom one first; ESC goes
    // back along this path.
    QList<QByteArray> startPath;

private:
    QHash<QByteArray, SimScreen> m_screens;
};

} // namespace orvel::modemsim
