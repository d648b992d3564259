#include "print/ui/PrintDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace orvel {

void PrintDialogs::message(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

PrintDialogs::Answer PrintDialogs::yesNoCancel(QWidget *parent, const QString &title, const QString &text)
{
    switch (QMessageBox::warning(
        parent, title, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool PrintDialogs::okCancel(QWidget *parent, const QString &title, const QString &text)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                 QMessageBox::Ok) == QMessageBox::Ok;
}

QString PrintDialogs::saveFileName(QWidget *parent, const QString &proposed)
{
    QString start = proposed;
    for (;;) {
        // Overwriting an existing file is confirmed by the dialog itself.
        const QString name =
            QFileDialog::getSaveFileName(parent, QString(), start, QStringLiteral("Text Files (*.txt)"));
        if (name.isEmpty())
            return {};
        const QFileInfo info(name);
        if (!info.exists() || info.isWritable())
            return name;
        QMessageBox::warning(parent, QString(),
                             name + QStringLiteral("\nThis file is read-only.\nUse a different file name."));
        start = name;
    }
}

bool PrintDialogs::printDialog(QWidget *parent, PrintChoice &choice)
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

bool PrintDialogs::fontDialog(QWidget *parent, QFont &font)
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, parent);
    if (ok)
        font = chosen;
    return ok;
}

} // namespace orvel
