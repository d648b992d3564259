#pragma once
// The terminal window's menu bar: Mode, Configure, Telnet, View and Help. Each
// entry has an object name (mnuTerminal, mnuPort, mnuMub0, ...) by which it is
// found; the window connects the entries to what they do. The entries that
// only concern the settings (the sound) are handled here.

#include "session/TerminalState.h"

#include <QObject>

#include <array>

class QAction;
class QMenu;
class QMenuBar;

namespace orvel {

class Settings;

class TermMenus : public QObject
{
    Q_OBJECT

public:
    TermMenus(QMenuBar &bar, Settings &settings, QObject *parent);

    // The checked entries of the Mode and Configure menus show the state.
    void UpdateModeMenu(TerminalState state);
    // On the phone types that have them, the settings hide the Test
    // Interface, Device Manager, AT Mode and Trace entries.
    void ApplyMenuVisibility();
    // The Telnet menu is there with LAN or ERB access; the stored unit is checked.
    void TelnetMenuSync();
    void syncSoundMenu();

    QAction *terminal = nullptr;
    QAction *test = nullptr;
    QAction *atMode = nullptr;
    QAction *upgrade = nullptr;
    QAction *trace = nullptr;
    QAction *offline = nullptr;
    QAction *exit = nullptr;
    QAction *port = nullptr;
    QAction *deviceManager = nullptr;
    QAction *printHandling = nullptr;
    QAction *soundBeep = nullptr;
    QAction *soundOff = nullptr;
    QMenu *telnet = nullptr;
    std::array<QAction *, 4> mub{};
    QAction *showGps = nullptr;
    QAction *zoomIn = nullptr;
    QAction *zoomOut = nullptr;
    QAction *manual = nullptr;
    QAction *about = nullptr;

private:
    Settings &m_settings;
};

} // namespace orvel
