#pragma once
// The system's print queues (CUPS on Linux) and printing text on them. The
// printout windows use it through this class so that tests can stand in a
// recorder for the real queues.

#include <QFont>
#include <QString>
#include <QStringList>

class QPrinter;

namespace orvel {

struct PrintRequest
{
    QString queue; // empty: the default queue
    int copies = 1;
    QString text; // "\n" line ends
    QFont font;
    QString title; // the job's name in the queue
};

class PrintSystem
{
public:
    virtual ~PrintSystem() = default;

    virtual QStringList queues() const;
    bool hasPrinter() const { return !queues().isEmpty(); }
    // The operator's default queue, or empty.
    virtual QString defaultQueue() const;
    // Makes the queue the operator's default, as the system's own tools do
    // (the per-user printer options file). False when that failed.
    virtual bool makeDefault(const QString &queue);
    // Prints the text; false when the printer could not be started or
    // reported an error.
    virtual bool printText(const PrintRequest &request);
};

// Lays out and paints plain text on the printer: one paragraph per line,
// wrapped at the page's width, continued on new pages. A line end at the very
// end of the text ends the last line rather than opening an empty one. False
// when painting could not start or the printer reported an error.
bool RenderText(QPrinter &printer, const QString &text, const QFont &font);

} // namespace orvel
