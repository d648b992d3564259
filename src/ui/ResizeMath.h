#pragma once

#include <QRect>
#include <QSizeF>

namespace orvel {

// The arithmetic of proportional resizing, free of widgets: a control's place
// recorded as fractions of its window's inner size, put back at a new size,
// and the zoom steps of a window. Resizer applies it to real widgets.

// How a control takes part in proportional resizing, in the order the kinds
// are tested.
enum class ResizeKind
{
    None,  // never recorded nor moved
    Boxed, // controls with text: place, size and font point size
    Sized, // other sized controls: place and size
    Line,  // a line: its end points; its thickness stays
};

// One control's place as single-precision fractions of the inner size at
// registration.
struct ResizeRecord
{
    ResizeKind kind = ResizeKind::None;
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
    // Boxed controls with a point-sized font only.
    bool hasFont = false;
    float fontByWidth = 0;
    float fontByHeight = 0;
    // Lines only: end points (x1, y1) and (x2, y2).
    Qt::Orientation lineOrientation = Qt::Horizontal;
    float x1 = 0;
    float x2 = 0;
    float y1 = 0;
    float y2 = 0;

    bool operator==(const ResizeRecord &) const = default;
};

// Where a control goes at a new size; pointSize 0 leaves the font alone.
struct ResizePlacement
{
    QRect geometry;
    int pointSize = 0;

    bool operator==(const ResizePlacement &) const = default;
};

// Records a control with the given geometry (relative to its parent) and font
// point size (0 or less: no point size) at the given inner size. An empty
// inner size records nothing (kind None).
ResizeRecord MakeResizeRecord(ResizeKind kind, const QRect &geometry, qreal pointSize, const QSizeF &inner,
                              Qt::Orientation lineOrientation = Qt::Horizontal);

// Where the recorded control goes at the new inner size. current is the
// control's present geometry; a line keeps its thickness from it, and a
// record of kind None leaves it where it is.
ResizePlacement PlaceResizeRecord(const ResizeRecord &record, const QSizeF &inner, const QRect &current);

// Zoom levels of a window: up from below 1.6 and down from above 0.8, in
// steps of 0.3, in single precision; at the limits the factor stays.
namespace Zoom {
constexpr float Initial = 1.0f;
constexpr float Step = 0.3f;
constexpr float UpperLimit = 1.6f;
constexpr float LowerLimit = 0.8f;
float Up(float factor);
float Down(float factor);
// The outer window size for a factor over the base size.
QSize Scaled(const QSizeF &base, float factor);
} // namespace Zoom

} // namespace orvel
