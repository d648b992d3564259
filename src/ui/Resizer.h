#pragma once

#include "ui/ResizeMath.h"

#include <QList>
#include <QPointer>

class QWidget;

namespace orvel {

// Keeps the controls of a window in proportion when the window changes size,
// and zooms the window in fixed steps. Register records every control of a
// known kind (see ResizeKindOf) as fractions of the window's inner size; the
// window's resize handler then calls AdjustControls with the new inner size.
// The window places its controls with absolute geometry, not layouts.
//
// Each record keeps a guarded pointer to its control, so a control deleted
// after registration is passed over and one added later is left alone.
class Resizer
{
public:
    // At most this many controls are recorded; the rest of a larger window
    // keep their geometry (a warning says how many).
    static constexpr int MaxRecords = 190;

    // Records the controls of window (its descendants, in child order, looking
    // into plain containers); enables adjusting; zoom factor 1.0. Pending
    // events run first, so that a window just resized reports its new size.
    // May be called again and starts over.
    void Register(QWidget *window);

    // If enabled, puts every recorded control of window at its fractions of
    // the new inner size; the fonts of boxed controls follow too. Nothing
    // happens for a window other than the one registered.
    void AdjustControls(QWidget *window, qreal applyHeight, qreal applyWidth);

    // Zoom one step up or down: the window's outer size becomes the new
    // factor times the base size the caller keeps. The window's resize
    // handler adjusts the controls as usual.
    void Magnify(QWidget *window, qreal orgWidth, qreal orgHeight);
    void ReduceSize(QWidget *window, qreal orgWidth, qreal orgHeight);

    void EnableRez() { m_enabled = true; }
    // Switched off by a window that grows for a panel and so must keep its
    // controls where they are.
    void DisableRez() { m_enabled = false; }
    bool HasRegistered() const { return m_registered; }

    bool isEnabled() const { return m_enabled; }
    float zoomFactor() const { return m_zoom; }
    int recordCount() const { return int(m_records.size()); }
    // Controls of a known kind found beyond MaxRecords at the last Register.
    int overflowCount() const { return m_overflow; }

private:
    struct Entry
    {
        QPointer<QWidget> control;
        ResizeRecord record;
    };

    void zoomTo(QWidget *window, float factor, qreal orgWidth, qreal orgHeight);

    QPointer<QWidget> m_window;
    QList<Entry> m_records;
    int m_overflow = 0;
    bool m_enabled = false;
    bool m_registered = false;
    float m_zoom = Zoom::Initial;
};

} // namespace orvel
