// The terminal window's side of the Device Manager, the phone book and the
// upgrade: opening them on the borrowed link, and showing the printout viewer
// over the Device Manager for its summary.

#include "app/frmTerm.h"
#include "devconf/ui/frmDev.h"
#include "phonebook/ui/frmBook.h"
#include "print/ui/PrintViewer.h"
#include "print/ui/Printouts.h"
#include "print/ui/frmSDI.h"
#include "settings/Settings.h"
#include "trace/ui/TraceController.h"
#include "upgrade/ui/frmUpgrade.h"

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

void frmTerm::OpenPhoneBook()
{
    if (m_phoneBookRunning)
        return;
    m_phoneBookRunning = true;
    m_trace->CloseTrace();
    {
        // Offline while the dialog holds the link; the session comes back
        // afterwards only if it ran.
        const auto loan =
            QCoro::waitFor(m_session.borrowLink(TerminalState::Offline, LoanEnd::RestartIfSessionBefore));
        frmBook book(loan->link(), m_settings.folder(), this);
        if (configurePhoneBook)
            configurePhoneBook(book);
        book.run();
    }
    m_phoneBookRunning = false;
}

void frmTerm::OpenUpgrade(LinkLoan &loan)
{
    auto *dialog = new frmUpgrade(loan.link(), m_settings, &printSink(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_upgrade = dialog;
    // Whether cancelled or done, the session starts again from scratch: after
    // an upload the unit boots its new software and is detected anew.
    dialog->restartSession = [this] {
        m_upgradeLoan.reset();
        m_session.state_await_hml_intro();
    };
    connect(dialog, &QObject::destroyed, this, [this] { m_upgradeLoan.reset(); });
    if (configureUpgrade)
        configureUpgrade(*dialog);
    dialog->show();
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
