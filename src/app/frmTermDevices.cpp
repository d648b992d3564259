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
#include "ui/CenterOver.h"
#include "upgrade/ui/frmUpgrade.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace orvel {

QCoro::Task<> frmTerm::OpenDevices(LinkLoan &loan)
{
    QPointer<frmDev> dev =
        new frmDev(loan.link(), m_settings, m_session.detector().TerminalModel(), &printSink(), this);
    // Whoever takes the link away (closing the terminal) stops its job first.
    connect(dev, &frmDev::jobStarted, dev, [&loan](JobControl *job) { loan.holdJob(job); });
    dev->setDialogs(m_dialogs);
    dev->showPrintout = [this] { ShowPrintout(); };
    if (configureDeviceManager)
        configureDeviceManager(*dev);
    CenterOver(dev, this);
    // Modal to the terminal window, without a loop of its own: the loan
    // lasts until the Device Manager has closed.
    dev->open();
    co_await qCoro(dev.data(), &QDialog::finished);
    if (dev)
        dev->deleteLater();
}

void frmTerm::OpenPhoneBook()
{
    if (m_phoneBookRunning)
        return;
    m_phoneBookRunning = true;
    m_trace->CloseTrace();
    // Runs on from the event loop; the dialog and the loan end together.
    RunPhoneBook();
}

QCoro::Task<void> frmTerm::RunPhoneBook()
{
    {
        // Offline while the dialog holds the link; the session comes back
        // afterwards only if it ran.
        const std::unique_ptr<LinkLoan> loan =
            co_await m_session.borrowLink(TerminalState::Offline, LoanEnd::RestartIfSessionBefore);
        if (!loan) { // the session is closing
            m_phoneBookRunning = false;
            co_return;
        }
        // Going offline cancelled the unit's screen once; the unit gets the
        // cancel key a second time before the dialog enters its interface, as
        // for the Device Manager, so that a screen still closing is ended too.
        co_await loan->link().LinkCancel();
        if (!loan->active()) { // taken back meanwhile (the terminal closing)
            m_phoneBookRunning = false;
            co_return;
        }
        // Deleted when it has closed, or with the window.
        QPointer<frmBook> book = new frmBook(loan->link(), m_settings.folder(), this);
        book->setDialogs(m_dialogs);
        // Whoever takes the link away stops the transfer first.
        loan->holdJob(&book->control());
        if (configurePhoneBook)
            configurePhoneBook(*book);
        co_await book->run();
        if (book)
            book->deleteLater();
    }
    m_phoneBookRunning = false;
}

void frmTerm::OpenUpgrade(LinkLoan &loan)
{
    auto *dialog = new frmUpgrade(loan.link(), m_settings, &printSink(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_upgrade = dialog;
    dialog->setDialogs(m_dialogs);
    // Whoever takes the link away (closing the terminal) stops the upload first.
    loan.holdJob(&dialog->control());
    // Whether cancelled or done, the session starts again from scratch: after
    // an upload the unit boots its new software and is detected anew.
    dialog->restartSession = [this] {
        // A link the session took back meanwhile (the terminal closing) is
        // not the dialog's to restart a session on.
        const bool stillLent = m_upgradeLoan && m_upgradeLoan->active();
        m_upgradeLoan.reset();
        // Runs on from the event loop.
        if (stillLent)
            m_session.state_await_hml_intro();
    };
    connect(dialog, &QObject::destroyed, this, [this] { m_upgradeLoan.reset(); });
    // The dialog closes itself after a complete upload: the operator is told
    // what went to the unit in a box of the window's own, which the session
    // starting again does not close.
    connect(dialog, &frmUpgrade::uploadFinished, this, [this](const UploadResult &result) {
        const QString done = UploadDoneText(result);
        if (!done.isEmpty())
            m_dialogs.open(this, OperatorDialogs::message(applicationTitle(), done));
    });
    if (configureUpgrade)
        configureUpgrade(*dialog);
    dialog->show();
}

void frmTerm::ShowPrintout()
{
    // Not modal: the Device Manager that asked for it stays in the operator's
    // hands, and the viewer, which belongs to no window, is not blocked by it.
    frmSDI *viewer = m_printouts->viewer().open();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
}

} // namespace orvel
