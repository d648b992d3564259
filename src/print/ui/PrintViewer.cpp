#include "print/ui/PrintViewer.h"

#include "base/Files.h"
#include "print/PrintoutFile.h"
#include "print/ui/frmSDI.h"
#include "settings/Settings.h"
#include "ui/OperatorDialogs.h"

namespace orvel {

PrintViewer::PrintViewer(PrintContext context, QObject *parent) : QObject(parent), m_ctx(std::move(context))
{
}

PrintViewer::~PrintViewer()
{
    // The window is a top-level window of its own; it goes with its owner.
    delete m_viewer;
}

frmSDI *PrintViewer::viewer() const
{
    return m_viewer;
}

frmSDI *PrintViewer::open()
{
    if (!m_viewer) {
        m_viewer = new frmSDI(m_ctx, m_find);
        m_viewer->Open();
    }
    return m_viewer;
}

void PrintViewer::NewPrintJob()
{
    const bool opened = m_viewer;
    frmSDI *v = open();
    if (opened) {
        v->show();
        v->raise();
    }
    if (!m_ctx.settings.printerFileUseIsAppend())
        v->ClearText();
}

void PrintViewer::PrintLine(const QString &text)
{
    open()->PrintLine(text);
}

void PrintViewer::PrintJobComplete()
{
    // The job's end is a moment to bring the safety copy up to date; nothing
    // else happens, and a closed viewer stays closed.
    if (m_viewer)
        m_viewer->FlushSafetyCopy();
}

void PrintViewer::SaveLogToFile(const QString &fileName)
{
    const QString path = LogFilePath(m_ctx.settings.folder(), fileName);
    if (!m_viewer) {
        QString why;
        if (!ReplaceFile(path, SavedFileBytes(QString()), &why))
            m_ctx.dialogs.askNow(nullptr, OperatorDialogs::message(m_ctx.title(), FileNameError(path, why)));
        return;
    }
    // A log that could not be saved stays in the viewer, unsaved, rather
    // than vanish with the window.
    if (!m_viewer->SaveViewerText(path))
        return;
    m_viewer->setViewerChanged(false);
    m_viewer->close();
}

} // namespace orvel
