// The terminal window's menu bar: Mode, Configure, Telnet, View and Help,
// and the zoom commands.

#include "app/frmTerm.h"

#include "app/TermScreen.h"
#include "link/Await.h"
#include "print/ui/Printouts.h"
#include "settings/Settings.h"
#include "trace/ui/TraceController.h"
#include "ui/frmAbout.h"
#include "ui/frmManual.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace orvel {

void frmTerm::buildMenus()
{
    QMenu *mode = menuBar()->addMenu(QStringLiteral("&Mode"));
    m_mnuTerminal = mode->addAction(QStringLiteral("Terminal &MMI"), this, &frmTerm::connectAgain);
    m_mnuTerminal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    m_mnuTerminal->setCheckable(true);
    m_mnuTest = mode->addAction(QStringLiteral("&Test Interface"), this, &frmTerm::EnterTestInterface);
    m_mnuTest->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_mnuAtMode = mode->addAction(QStringLiteral("&AT Mode"), this, &frmTerm::EnterAtMode);
    m_mnuAtMode->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    m_mnuUpgrade = mode->addAction(QStringLiteral("Modem Software Upgrade"), this, &frmTerm::EnterUpgrade);
    m_mnuTrace = mode->addAction(QStringLiteral("T&race"), this, [this] {
        const TerminalState state = m_session.state();
        m_trace->ToggleTrace(state == TerminalState::AtMode || state == TerminalState::TestInterface);
    });
    m_mnuTrace->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    m_mnuTrace->setCheckable(true);
    m_mnuOffline = mode->addAction(QStringLiteral("Offline"), this, [this] {
        if (!refusedWhileJobHoldsLink())
            m_session.OfflineAndClose();
    });
    m_mnuOffline->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    mode->addSeparator();
    mode->addAction(QStringLiteral("Exit"), this, &QWidget::close);

    QMenu *configure = menuBar()->addMenu(QStringLiteral("&Configure"));
    m_mnuPort = configure->addAction(QStringLiteral("&Port"), this, &frmTerm::EnterPortSetup);
    m_mnuPort->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    m_mnuDevMgr = configure->addAction(QStringLiteral("Device manager"), this, &frmTerm::EnterDeviceManager);
    m_mnuDevMgr->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    for (QAction *a : {m_mnuTest, m_mnuAtMode, m_mnuPort})
        a->setCheckable(true);
    m_mnuPrintHandling =
        configure->addAction(QStringLiteral("Print &handling"), this, [this] { m_printouts->ShowOptions(); });
    m_mnuPrintHandling->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    QMenu *sound = configure->addMenu(QStringLiteral("Sound"));
    auto *soundGroup = new QActionGroup(this);
    m_mnuSoundBeep = sound->addAction(QStringLiteral("PC Beeper"), this, [this] {
        m_settings.setSoundBeep();
        syncSoundMenu();
    });
    m_mnuSoundOff = sound->addAction(QStringLiteral("Off"), this, [this] {
        m_settings.setSoundOff();
        syncSoundMenu();
    });
    for (QAction *a : {m_mnuSoundBeep, m_mnuSoundOff}) {
        a->setCheckable(true);
        soundGroup->addAction(a);
    }

    m_mnuTelnet = menuBar()->addMenu(QStringLiteral("Telnet"));
    const char *mubs[] = {"Master MUB on Master SDU", "Slave Mub on Master SDU", "Master MUB on slave SDU",
                          "Slave Mub on Slave SDU"};
    for (int i = 0; i < 4; ++i) {
        m_mnuMub[size_t(i)] = m_mnuTelnet->addAction(QLatin1String(mubs[i]), this, [this, i] {
            if (refusedWhileJobHoldsLink()) {
                TelnetMenuSync();
                return;
            }
            m_settings.setMubSelect(QString::number(i));
            SwitchMub(i);
        });
        m_mnuMub[size_t(i)]->setCheckable(true);
    }

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    m_mnuShowGps = view->addAction(QStringLiteral("Show GPS "), this, [this] {
        const bool show = !m_screen->gpsShown();
        show ? m_settings.setShowGpsYes() : m_settings.setShowGpsNo();
        m_mnuShowGps->setChecked(show);
        m_screen->setGpsShown(show);
    });
    m_mnuShowGps->setCheckable(true);
    m_mnuShowGps->setChecked(m_settings.showGps());
    view->addSeparator();
    m_mnuZoomIn = view->addAction(QStringLiteral("Zoom &In"), this, [this] { zoom(true); });
    m_mnuZoomIn->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    m_mnuZoomOut = view->addAction(QStringLiteral("Zoom &Out"), this, [this] { zoom(false); });
    m_mnuZoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    m_mnuZoomIn->setEnabled(false);
    m_mnuZoomOut->setEnabled(false);

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(QStringLiteral("User Manual"), this, [this] { frmManual::ShowManual(this); });
    help->addAction(QStringLiteral("About"), this, [this] { frmAbout::ShowAbout(m_settings, this); });
}

void frmTerm::zoom(bool in)
{
    m_rez.EnableRez();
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
    co_await Pause(0);
    if (self && !m_grown)
        ExtendWindowForPanel();
}

void frmTerm::syncSoundMenu()
{
    const bool beep = m_settings.soundIsBeep();
    m_mnuSoundBeep->setChecked(beep);
    m_mnuSoundOff->setChecked(!beep);
}

} // namespace orvel
