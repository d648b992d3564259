#pragma once
// How the printout windows talk to the operator: message boxes, the save-file,
// print and font dialogs of the platform. Tests put a scripted stand-in in its
// place.

#include <QString>

class QFont;
class QWidget;

namespace orvel {

// What a print dialog hands back: the queue to print on and how many copies.
struct PrintChoice
{
    QString queue;
    int copies = 1;
};

class PrintDialogs
{
public:
    enum class Answer
    {
        Yes,
        No,
        Cancel
    };

    virtual ~PrintDialogs() = default;

    // A message box with OK.
    virtual void message(QWidget *parent, const QString &title, const QString &text);
    // Yes, No and Cancel with a warning icon.
    virtual Answer yesNoCancel(QWidget *parent, const QString &title, const QString &text);
    // OK and Cancel; true for OK.
    virtual bool okCancel(QWidget *parent, const QString &title, const QString &text);
    // The save-file dialog for text files, proposing the path; asks before
    // overwriting and refuses a read-only file. Empty when cancelled.
    virtual QString saveFileName(QWidget *parent, const QString &proposed);
    // The print dialog (no page range, no selection, no printing to a file),
    // starting on choice.queue; false when cancelled.
    virtual bool printDialog(QWidget *parent, PrintChoice &choice);
    // The font dialog starting on font; false when cancelled.
    virtual bool fontDialog(QWidget *parent, QFont &font);
};

} // namespace orvel
