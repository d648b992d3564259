/*
 * Converts a control's rectangle into fractions of the window's inner size and back into pixels at
 * another size. MakeResizeRecord runs once per control, and PlaceResizeRecord always starts from
 * that record, so rounding errors do not build up over repeated resizes. The Zoom functions
 * compute the next factor and the window size it gives; they keep no state.
 */
#include "ui/ResizeMath.h"

#include "base/Numbers.h"

#include <algorithm>

namespace orvel {

ResizeRecord MakeResizeRecord(ResizeKind kind, const QRect &geometry, qreal pointSize, const QSizeF &inner,
                              Qt::Orientation lineOrientation)
{
    ResizeRecord r;
    // Guards the divisions below. The default record has kind None, which PlaceResizeRecord
    // answers with the current geometry.
    if (kind == ResizeKind::None || inner.width() <= 0 || inner.height() <= 0)
        return r;
    const auto w = float(inner.width());
    const auto h = float(inner.height());
    r.kind = kind;
    r.left = float(geometry.x()) / w;
    r.top = float(geometry.y()) / h;
    r.width = float(geometry.width()) / w;
    r.height = float(geometry.height()) / h;
    if (kind == ResizeKind::Boxed && pointSize > 0) {
        r.hasFont = true;
        // Kept against both sides because the later width and height may change by different
        // ratios: 10 points at 800x600 gives 0.0125 and about 0.0167.
        r.fontByWidth = float(pointSize) / w;
        r.fontByHeight = float(pointSize) / h;
    }
    if (kind == ResizeKind::Line) {
        r.lineOrientation = lineOrientation;
        if (lineOrientation == Qt::Horizontal) {
            // A line is recorded along the middle of its thickness: at y 100 with height 4, the
            // end points lie at 102.
            const double y = geometry.y() + geometry.height() / 2.0;
            r.x1 = float(geometry.x()) / w;
            r.x2 = float(geometry.x() + geometry.width()) / w;
            r.y1 = r.y2 = float(y) / h;
        } else {
            const double x = geometry.x() + geometry.width() / 2.0;
            r.x1 = r.x2 = float(x) / w;
            r.y1 = float(geometry.y()) / h;
            r.y2 = float(geometry.y() + geometry.height()) / h;
        }
    }
    return r;
}

ResizePlacement PlaceResizeRecord(const ResizeRecord &r, const QSizeF &inner, const QRect &current)
{
    const double w = inner.width();
    const double h = inner.height();
    ResizePlacement p;
    switch (r.kind) {
    case ResizeKind::None:
        p.geometry = current;
        break;
    case ResizeKind::Boxed:
    case ResizeKind::Sized: {
        // Edges are rounded, not sizes: two controls that did not overlap
        // at registration never overlap by a rounding pixel either.
        const int left = qRound(r.left * w);
        // Controls that share an edge round it alike: if one ends and the next starts at half of a
        // width of 101, both edges land on 51.
        const int top = qRound(r.top * h);
        const int right = qRound((double(r.left) + double(r.width)) * w);
        const int bottom = qRound((double(r.top) + double(r.height)) * h);
        p.geometry = QRect(left, top, right - left, bottom - top);
        if (r.hasFont) {
            // One point is added to each scaled size before conversion, so 10 points placed at the
            // recorded size come to about 11.
            const int a = RoundClampedTo<int>(r.fontByHeight * h + 1);
            const int b = RoundClampedTo<int>(r.fontByWidth * w + 1);
            // The smaller of the two: by the larger, text outgrows its
            // control whenever the window's shape changes.
            p.pointSize = std::min(a, b);
        }
        break;
    }
    case ResizeKind::Line:
        if (r.lineOrientation == Qt::Horizontal) {
            // Half the present thickness is taken off the recorded middle: 102 with thickness 4
            // goes back to y 100. Only the length scales.
            const int left = qRound(r.x1 * w);
            const int thickness = current.height();
            p.geometry = QRect(left, qRound(r.y1 * h - thickness / 2.0), qRound(r.x2 * w) - left, thickness);
        } else {
            const int top = qRound(r.y1 * h);
            const int thickness = current.width();
            p.geometry = QRect(qRound(r.x1 * w - thickness / 2.0), top, thickness, qRound(r.y2 * h) - top);
        }
        break;
    }
    return p;
}

namespace Zoom {

// The limit is checked before the step, so a factor just under it still gets a whole step and may
// pass it: 1.5 becomes 1.8. An unchanged return value tells the caller that there is nothing to
// do.
float Up(float factor)
{
    if (factor >= UpperLimit)
        return factor;
    return factor + Step;
}

// From 1.0 one step leads to 0.7, which is below the limit, so the next call returns it unchanged.
float Down(float factor)
{
    if (factor <= LowerLimit)
        return factor;
    return factor - Step;
}

// Each side is rounded to the nearest pixel: 800x600 at 1.3 gives 1040x780.
QSize Scaled(const QSizeF &base, float factor)
{
    return {qRound(double(factor) * base.width()), qRound(double(factor) * base.height())};
}

} // namespace Zoom

} // namespace orvel
