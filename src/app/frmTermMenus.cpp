// What the terminal window's menu entries do, and the zoom commands.

#include "app/TermMenus.h"
#include "app/frmTerm.h"

#include "link/Await.h"
#include "print/ui/Printouts.h"
#include "session/ui/TermScreen.h"
#include "settings/Settings.h"
#include "trace/ui/TraceController.h"
#include "ui/frmAbout.h"
#include "ui/frmManual.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace orvel {

// Wires the menu entries to their actions and carries out the zoom commands. Entries that would
// take the link are turned away while a job holds it, and the GPS entry keeps setting, menu and
// screen in step. Zooming works on the window without its auxiliary panel: zoom() compacts and
// resizes, then growAfterZoom() brings the panel back from the event loop.
void frmTerm::buildMenus()
{
    m_menus = new TermMenus(*menuBar(), m_settings, this);
    const TermMenus &m = *m_menus;
    connect(m.terminal, &QAction::triggered, this, &frmTerm::connectAgain);
    connect(m.test, &QAction::triggered, this, &frmTerm::EnterTestInterface);
    connect(m.atMode, &QAction::triggered, this, &frmTerm::EnterAtMode);
    connect(m.upgrade, &QAction::triggered, this, &frmTerm::EnterUpgrade);
    connect(m.trace, &QAction::triggered, this, [this] {
        const TerminalState state = m_session.state();
        m_trace->ToggleTrace(state == TerminalState::AtMode || state == TerminalState::TestInterface);
    });
    connect(m.offline, &QAction::triggered, this, [this] {
        if (!refusedWhileJobHoldsLink())
            m_session.OfflineAndClose();
    });
    connect(m.exit, &QAction::triggered, this, &QWidget::close);
    connect(m.port, &QAction::triggered, this, &frmTerm::EnterPortSetup);
    connect(m.deviceManager, &QAction::triggered, this, &frmTerm::EnterDeviceManager);
    connect(m.printHandling, &QAction::triggered, this, [this] { m_printouts->ShowOptions(); });
    // The index is captured by value, so each entry keeps its own number: the third stores "2" and
    // switches to 2.
    for (int i = 0; i < int(m.mub.size()); ++i) {
        connect(m.mub[size_t(i)], &QAction::triggered, this, [this, i] {
            // Asked before the setting is written, so a refused choice is not stored; the click
            // may already have moved the check mark, hence the sync.
            if (refusedWhileJobHoldsLink()) {
                m_menus->TelnetMenuSync();
                return;
            }
            m_settings.setMubSelect(QString::number(i));
            SwitchMub(i);
        });
    }
    // The new value comes from the screen, not from the action's check mark. setChecked() does not
    // emit triggered, so this does not run itself again.
    connect(m.showGps, &QAction::triggered, this, [this] {
        const bool show = !m_screen->gpsShown();
        show ? m_settings.setShowGpsYes() : m_settings.setShowGpsNo();
        m_menus->showGps->setChecked(show);
        m_screen->setGpsShown(show);
    });
    connect(m.zoomIn, &QAction::triggered, this, [this] { zoom(true); });
    connect(m.zoomOut, &QAction::triggered, this, [this] { zoom(false); });
    connect(m.manual, &QAction::triggered, this, [this] { frmManual::ShowManual(this); });
    connect(m.about, &QAction::triggered, this, [this] { frmAbout::ShowAbout(m_settings, this); });
}

void frmTerm::zoom(bool in)
{
    // ExtendWindowForPanel() switches resizing off, so with the panel showing the resizer must be
    // enabled first.
    m_rez.EnableRez();
    // Kept from before compacting, to decide below whether the panel has to return.
    const bool grown = m_grown;
    if (grown)
        CompactWindow();
    // The resizer sizes the whole window: the base size with its frame and menu bar.
    const QSize outer =
        m_baseSize + (frameGeometry().size() - size()) + QSize(0, menuBar()->sizeHint().height());
    if (in)
        m_rez.Magnify(m_screen, outer.width(), outer.height());
    else
        m_rez.ReduceSize(m_screen, outer.width(), outer.height());
    if (grown)
        QCoro::connect(growAfterZoom(), this, [] {});
}

QCoro::Task<> frmTerm::growAfterZoom()
{
    // The new size reaches the screen's controls from the event loop; the
    // panel comes back (and resizing stops) after that.
    QPointer<frmTerm> self(this);
    // The window may be destroyed during this wait, so no member is touched until self has been
    // tested.
    co_await Pause(0);
    // A panel opened during the wait has already grown the window.
    if (self && !m_grown)
        ExtendWindowForPanel();
}

} // namespace orvel
