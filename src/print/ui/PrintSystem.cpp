#include "print/ui/PrintSystem.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextLayout>

#include <cups/cups.h>

namespace orvel {

QStringList PrintSystem::queues() const
{
    return QPrinterInfo::availablePrinterNames();
}

QString PrintSystem::defaultQueue() const
{
    return QPrinterInfo::defaultPrinterName();
}

bool PrintSystem::makeDefault(const QString &queue)
{
    if (queue.isEmpty())
        return false;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    const QByteArray name = queue.toUtf8();
    bool found = false;
    for (int i = 0; i < count; ++i) {
        // Instances ("queue/instance") are not what the print dialog offers.
        const bool match = !dests[i].instance && name == dests[i].name;
        dests[i].is_default = match ? 1 : 0;
        found = found || match;
    }
    const bool ok = found && cupsSetDests2(CUPS_HTTP_DEFAULT, count, dests) == 0;
    cupsFreeDests(count, dests);
    return ok;
}

bool PrintSystem::printText(const PrintRequest &request)
{
    const QPrinterInfo info =
        request.queue.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(request.queue);
    if (info.isNull())
        return false;
    QPrinter printer(info);
    printer.setCopyCount(qMax(1, request.copies));
    printer.setDocName(request.title);
    return RenderText(printer, request.text, request.font);
}

bool RenderText(QPrinter &printer, const QString &text, const QFont &font)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QFont printerFont(font, &printer);
    painter.setFont(printerFont);
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution()).toRectF();
    const qreal width = page.width();
    const qreal height = page.height();

    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();

    qreal y = 0;
    bool pageUsed = false;
    for (const QString &line : lines) {
        QTextLayout layout(line, printerFont, &printer);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> made;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            l.setLineWidth(width);
            made.append(l);
        }
        layout.endLayout();
        for (QTextLine &l : made) {
            if (pageUsed && y + l.height() > height) {
                if (!printer.newPage())
                    return false;
                y = 0;
            }
            // The painter's origin is the page's printable area.
            l.setPosition(QPointF(0, y));
            l.draw(&painter, QPointF(0, 0));
            y += l.height();
            pageUsed = true;
        }
    }
    const bool ended = painter.end();
    return ended && printer.printerState() != QPrinter::Error;
}

} // namespace orvel
