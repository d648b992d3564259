/*
 * Turns one job into a PrintRequest for the default queue and hands it to the print system; a
 * missing printer or a failed print ends in a message to the operator, as the caller gets no
 * result.
 */
#include "print/ui/JobPrinter.h"

#include "print/PrintOptions.h"
#include "print/PrintoutFile.h"
#include "print/ui/PrintSystem.h"
#include "settings/Settings.h"
#include "ui/OperatorDialogs.h"

#include <QApplication>

namespace orvel {

QFont JobPrinter::printerFont() const
{
    const Settings &s = m_ctx.settings;
    QFont font;
    // An unusable stored size leaves the default size of QFont in place.
    if (const double size = FontSizeValue(s.printerFontSize()); size > 0)
        font.setPointSizeF(size);
    font.setFamily(s.printerFont());
    font.setBold(s.printerBold());
    font.setItalic(s.printerItalic());
    return font;
}

void JobPrinter::PrintJobToPrinter(const QString &jobText)
{
    if (!m_ctx.system.hasPrinter()) {
        m_ctx.dialogs.askNow(
            m_ctx.terminal, OperatorDialogs::message(m_ctx.title(), QStringLiteral("No printer configured")));
        return;
    }
    PrintRequest request;
    request.queue = m_ctx.system.defaultQueue();
    request.copies = 1;
    request.text = ViewerLineEnds(jobText) + QLatin1Char('\n');
    request.font = printerFont();
    request.title = QStringLiteral("Printout from modem");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_ctx.system.printText(request);
    // Override cursors stack in Qt, so each set needs its restore; doing it before the check keeps
    // the wait cursor off the error message.
    QApplication::restoreOverrideCursor();
    if (!ok)
        m_ctx.dialogs.askNow(m_ctx.terminal,
                             OperatorDialogs::message(m_ctx.title(), QStringLiteral("Error printing")));
}

} // namespace orvel
