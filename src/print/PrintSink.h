#pragma once
// Where printout text goes: the printout viewer implements this, and every
// subsystem that writes into the viewer (the unit's print jobs, the
// configuration summary, the upload log, the bulletin logs) writes through it,
// so that none of them links the viewer's window. Lines from different
// writers land at the viewer's caret in the order the writers run.

#include <QString>

namespace orvel {

class PrintSink
{
public:
    virtual ~PrintSink() = default;
    // Shows the viewer (opening it when needed); its text is emptied unless
    // [printer] fileuse is "append".
    virtual void NewPrintJob() = 0;
    // Inserts the text at the caret, replacing any selection; the caret then
    // stands behind it. The writer supplies the line ends. Opens the viewer
    // when it is not open.
    virtual void PrintLine(const QString &text) = 0;
    // The end of a job; the viewer keeps what it shows.
    virtual void PrintJobComplete() = 0;
    // Saves the viewer's text under the file name in the program folder and
    // closes the viewer.
    virtual void SaveLogToFile(const QString &fileName) = 0;
};

} // namespace orvel
