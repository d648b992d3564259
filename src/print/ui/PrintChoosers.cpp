#include "print/ui/PrintChoosers.h"

#include <QFontDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace orvel {

bool PrintChoosers::printDialog(QWidget *parent, PrintChoice &choice)
{
    QPrinter printer(QPrinterInfo::printerInfo(choice.queue));
    printer.setCopyCount(choice.copies);
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.queue = printer.printerName();
    choice.copies = qMax(1, printer.copyCount());
    return true;
}

bool PrintChoosers::fontDialog(QWidget *parent, QFont &font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

} // namespace orvel
