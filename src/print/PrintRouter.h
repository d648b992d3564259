#pragma once
// The three print hooks of the terminal session: the unit's print job pieces
// ("<StartPrint>", each "<Print>", "<EndPrint>") routed by [printer] always,
// which is read again at every hook so that a change made in the options
// window during a job counts from the next piece on:
//
//   "file":  start -> sink.NewPrintJob, line -> sink.PrintLine, end -> sink.PrintJobComplete
//   "print": start, line -> nothing; end -> paper.PrintJobToPrinter(whole job)
//   other:   nothing (the job is dropped)
//
// The unit's bytes are 8-bit text, one character per byte.

#include <QByteArray>

namespace orvel {

class PaperPrinter;
class PrintSink;
class Settings;

class PrintRouter
{
public:
    PrintRouter(Settings &settings, PrintSink &sink, PaperPrinter &paper);

    void StartPrintJob();
    void AddPrintLine(const QByteArray &lineText);
    void EndPrintJob(const QByteArray &jobText);

private:
    Settings &m_settings;
    PrintSink &m_sink;
    PaperPrinter &m_paper;
};

} // namespace orvel
