/*
 * Chooses the target afresh in each hook and holds no job state of its own, so printing on paper
 * relies on the caller to pass the complete job text at the end.
 */
#include "print/PrintRouter.h"

#include "print/PaperPrinter.h"
#include "print/PrintSink.h"
#include "settings/Settings.h"

namespace orvel {

PrintRouter::PrintRouter(Settings &settings, PrintSink &sink, PaperPrinter &paper)
    : m_settings(settings), m_sink(sink), m_paper(paper)
{
}

void PrintRouter::StartPrintJob()
{
    if (m_settings.printerAlwaysIsFile())
        m_sink.NewPrintJob();
}

void PrintRouter::AddPrintLine(const QByteArray &lineText)
{
    if (m_settings.printerAlwaysIsFile())
        m_sink.PrintLine(QString::fromLatin1(lineText));
}

void PrintRouter::EndPrintJob(const QByteArray &jobText)
{
    if (m_settings.printerAlwaysIsPrint())
        m_paper.PrintJobToPrinter(QString::fromLatin1(jobText));
    else
        m_sink.PrintJobComplete();
}

} // namespace orvel
