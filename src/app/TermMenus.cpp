/*
 * Builds the whole menu tree once, in the constructor, and afterwards only changes the check marks
 * and the visibility of entries that already exist. The entries are public pointers for others to
 * connect; only the two sound entries have handlers here, which store the choice and then read it
 * back to set the marks. UpdateModeMenu is told the state by its caller, while the other update
 * methods read the settings, so they have to be called again after a setting changes. The
 * constructor calls none of them: until they run, Show GPS is the one entry whose mark follows a
 * setting.
 */
#include "app/TermMenus.h"

#include "settings/Settings.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace orvel {

namespace {

// The menu owns the action it adds, and the bar owns its menus, so the pointers kept in TermMenus
// are good only while the bar lives.
QAction *entry(QMenu *menu, const QString &text, const char *name)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}

QMenu *menuOf(QMenuBar &bar, const QString &title, const char *name)
{
    QMenu *m = bar.addMenu(title);
    m->setObjectName(QLatin1String(name));
    return m;
}

} // namespace

TermMenus::TermMenus(QMenuBar &bar, Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("menus"));
    QMenu *mode = menuOf(bar, QStringLiteral("&Mode"), "mnuMode");
    terminal = entry(mode, QStringLiteral("Terminal &MMI"), "mnuTerminal");
    terminal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    terminal->setCheckable(true);
    test = entry(mode, QStringLiteral("&Test Interface"), "mnuTest");
    test->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    atMode = entry(mode, QStringLiteral("&AT Mode"), "mnuAtMode");
    atMode->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    upgrade = entry(mode, QStringLiteral("Modem Software Upgrade"), "mnuUpgrade");
    trace = entry(mode, QStringLiteral("T&race"), "mnuTrace");
    trace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    trace->setCheckable(true);
    offline = entry(mode, QStringLiteral("Offline"), "mnuOffline");
    offline->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mode->addSeparator();
    exit = entry(mode, QStringLiteral("Exit"), "mnuExit");

    QMenu *configure = menuOf(bar, QStringLiteral("&Configure"), "mnuConfigure");
    port = entry(configure, QStringLiteral("&Port"), "mnuPort");
    port->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    deviceManager = entry(configure, QStringLiteral("Device manager"), "mnuDevMgr");
    deviceManager->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    // UpdateModeMenu can show a mark only on checkable entries. A click also flips the mark of
    // such an entry by itself, whether or not the mode is then entered, so UpdateModeMenu has to
    // put the marks right.
    for (QAction *a : {test, atMode, port})
        a->setCheckable(true);
    printHandling = entry(configure, QStringLiteral("Print &handling"), "mnuPrintHandling");
    printHandling->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    QMenu *sound = configure->addMenu(QStringLiteral("Sound"));
    sound->setObjectName(QStringLiteral("mnuSound"));
    // An action group is exclusive by default: checking one sound entry unchecks the other, and a
    // click on the checked one leaves it checked.
    auto *soundGroup = new QActionGroup(this);
    soundBeep = entry(sound, QStringLiteral("PC Beeper"), "mnuSoundBeep");
    connect(soundBeep, &QAction::triggered, this, [this] {
        m_settings.setSoundBeep();
        syncSoundMenu();
    });
    soundOff = entry(sound, QStringLiteral("Off"), "mnuSoundOff");
    connect(soundOff, &QAction::triggered, this, [this] {
        m_settings.setSoundOff();
        syncSoundMenu();
    });
    for (QAction *a : {soundBeep, soundOff}) {
        a->setCheckable(true);
        soundGroup->addAction(a);
    }

    telnet = menuOf(bar, QStringLiteral("Telnet"), "mnuTelnet");
    const char *mubs[] = {"Master MUB on Master SDU", "Slave Mub on Master SDU", "Master MUB on slave SDU",
                          "Slave Mub on Slave SDU"};
    const char *mubNames[] = {"mnuMub0", "mnuMub1", "mnuMub2", "mnuMub3"};
    // The index is also the number TelnetMenuSync compares with the stored selection, so the order
    // of the two arrays above must not change. These four are in no exclusive group; a click
    // changes only the mark of its own entry.
    for (size_t i = 0; i < mub.size(); ++i) {
        mub[i] = entry(telnet, QLatin1String(mubs[i]), mubNames[i]);
        mub[i]->setCheckable(true);
    }

    QMenu *view = menuOf(bar, QStringLiteral("&View"), "mnuView");
    showGps = entry(view, QStringLiteral("Show GPS "), "mnuShowGps");
    showGps->setCheckable(true);
    showGps->setChecked(m_settings.showGps());
    view->addSeparator();
    zoomIn = entry(view, QStringLiteral("Zoom &In"), "mnuZoomIn");
    zoomIn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    zoomOut = entry(view, QStringLiteral("Zoom &Out"), "mnuZoomOut");
    zoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // Zooming waits for the screen's controls to be registered for resizing.
    zoomIn->setEnabled(false);
    zoomOut->setEnabled(false);

    QMenu *help = menuOf(bar, QStringLiteral("&Help"), "mnuHelp");
    manual = entry(help, QStringLiteral("User Manual"), "mnuManual");
    about = entry(help, QStringLiteral("About"), "mnuAbout");
}

// At most one of the four is checked. Any other state, such as Upgrade, clears them all.
// setChecked does not emit triggered, so updating the marks starts no mode.
void TermMenus::UpdateModeMenu(TerminalState state)
{
    terminal->setChecked(state == TerminalState::Session);
    port->setChecked(state == TerminalState::PortSetup);
    atMode->setChecked(state == TerminalState::AtMode);
    test->setChecked(state == TerminalState::TestInterface);
}

// This only hides and never shows again: an entry once hidden stays hidden when its setting is
// turned on and this runs again. On phone types other than the two named, the settings are not
// looked at.
void TermMenus::ApplyMenuVisibility()
{
    const QString phone = m_settings.phone();
    if (phone != QLatin1String("M4") && phone != QLatin1String("F1"))
        return;
    if (!m_settings.testMode())
        test->setVisible(false);
    if (!m_settings.configMode())
        deviceManager->setVisible(false);
    if (!m_settings.atMode())
        atMode->setVisible(false);
    if (!m_settings.traceMenu())
        trace->setVisible(false);
}

void TermMenus::TelnetMenuSync()
{
    // The title in the bar belongs to the menu's own action, so that is what gets shown or hidden.
    telnet->menuAction()->setVisible(m_settings.lan() || m_settings.erbAccess());
    const QString stored = m_settings.mubSelect();
    // The selection is stored as text: "2" checks mub[2] and clears the other three, while text
    // such as "02" or "4" matches no entry.
    for (size_t i = 0; i < mub.size(); ++i)
        mub[i]->setChecked(stored == QString::number(i));
}

// Anything that is not the beeper shows as Off. The marks are set without emitting triggered, so
// the handlers that call this are not run again.
void TermMenus::syncSoundMenu()
{
    const bool beep = m_settings.soundIsBeep();
    soundBeep->setChecked(beep);
    soundOff->setChecked(!beep);
}

} // namespace orvel
