#pragma once
// The choosers of the printout windows: the platform's print dialog and font
// dialog. They choose, they do not ask: what the printout windows ask and
// tell the operator goes through the operator's dialogs. Tests put scripted
// choosers in their place.

class QFont;
class QWidget;

#include <QString>

namespace orvel {

// What a print dialog hands back: the queue to print on and how many copies.
struct PrintChoice
{
    QString queue;
    int copies = 1;
};

class PrintChoosers
{
public:
    virtual ~PrintChoosers() = default;

    // The print dialog (no page range, no selection, no printing to a file),
    // starting on choice.queue; false when cancelled.
    virtual bool printDialog(QWidget *parent, PrintChoice &choice);
    // The font dialog starting on font; false when cancelled.
    virtual bool fontDialog(QWidget *parent, QFont &font);
};

} // namespace orvel
