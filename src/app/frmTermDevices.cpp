// The terminal window's side of the Device Manager: opening it on the
// borrowed link, and showing the printout viewer over it for the summary.

#include "app/frmTerm.h"
#include "devconf/ui/frmDev.h"
#include "print/ui/PrintViewer.h"
#include "print/ui/Printouts.h"
#include "print/ui/frmSDI.h"

#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace orvel {

void frmTerm::OpenDevices(LinkLoan &loan)
{
    frmDev dev(loan.link(), m_settings, m_session.detector().TerminalModel(), &printSink(), this);
    dev.showPrintout = [this] { ShowPrintoutModal(); };
    if (configureDeviceManager)
        configureDeviceManager(dev);
    dev.exec();
}

void frmTerm::ShowPrintoutModal()
{
    // The Device Manager is modal: the viewer can be used only when it is
    // modal too, until the operator closes it.
    QPointer<frmSDI> viewer = m_printouts->viewer().open();
    if (!viewer)
        return;
    viewer->hide();
    viewer->setWindowModality(Qt::ApplicationModal);
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    QEventLoop loop;
    struct HideWatch : QObject
    {
        QEventLoop &loop;
        explicit HideWatch(QEventLoop &l) : loop(l) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Hide)
                loop.quit();
            return false;
        }
    } watch(loop);
    viewer->installEventFilter(&watch);
    connect(viewer, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    if (viewer) {
        viewer->removeEventFilter(&watch);
        viewer->setWindowModality(Qt::NonModal);
    }
}

} // namespace orvel
