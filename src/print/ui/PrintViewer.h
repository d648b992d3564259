#pragma once
// The printout viewer as the rest of the program sees it: the PrintSink that
// opens the viewer window when text arrives and writes into it. The window
// comes and goes (the operator closes it); this object and the search state
// stay for as long as the program runs.

#include "print/FindText.h"
#include "print/PrintSink.h"
#include "print/ui/PrintContext.h"

#include <QObject>
#include <QPointer>

namespace orvel {

class frmSDI;

class PrintViewer : public QObject, public PrintSink
{
    Q_OBJECT

public:
    explicit PrintViewer(PrintContext context, QObject *parent = nullptr);
    ~PrintViewer() override;

    void NewPrintJob() override;
    void PrintLine(const QString &text) override;
    void PrintJobComplete() override;
    void SaveLogToFile(const QString &fileName) override;

    // The open window, or null.
    frmSDI *viewer() const;
    // The window, opened when it is not open.
    frmSDI *open();
    FindState &findState() { return m_find; }

private:
    PrintContext m_ctx;
    FindState m_find;
    QPointer<frmSDI> m_viewer;
};

} // namespace orvel
