#include "ui/Resizer.h"

#include "ui/ResizeKinds.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QWidget>

namespace orvel {

namespace {

// The window's controls in child order, looking into plain containers but
// never into the parts of composite widgets or into child windows.
void collectControls(const QWidget *parent, QList<QWidget *> &out)
{
    for (QObject *child : parent->children()) {
        auto w = qobject_cast<QWidget *>(child);
        if (!w || w->isWindow())
            continue;
        out.append(w);
        if (IsResizeContainer(w))
            collectControls(w, out);
    }
}

Qt::Orientation lineOrientationOf(const QWidget *w)
{
    if (auto frame = qobject_cast<const QFrame *>(w)) {
        if (frame->frameShape() == QFrame::VLine)
            return Qt::Vertical;
        if (frame->frameShape() == QFrame::HLine)
            return Qt::Horizontal;
    }
    return w->width() >= w->height() ? Qt::Horizontal : Qt::Vertical;
}

// Where a control's parent lies in the window. Controls are recorded and
// placed in the window's coordinates, also inside a container: a control and
// its container then round the same edge to the same pixel, so the control
// never sticks out of it.
QPoint parentOrigin(const QWidget *control, const QWidget *window)
{
    const QWidget *parent = control->parentWidget();
    return parent == window ? QPoint() : parent->mapTo(window, QPoint());
}

} // namespace

void Resizer::Register(QWidget *window)
{
    m_records.clear();
    m_overflow = 0;
    m_zoom = Zoom::Initial;
    m_window = window;
    if (!window)
        return;
    // Layouts still to run would move the controls after they were taken:
    // they run first (only they, nothing else waiting in the event queue).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (!m_window)
        return;

    const QSizeF inner = window->size();
    QList<QWidget *> controls;
    collectControls(window, controls);
    for (QWidget *w : std::as_const(controls)) {
        const ResizeKind kind = ResizeKindOf(w);
        if (kind == ResizeKind::None)
            continue;
        if (m_records.size() >= MaxRecords) {
            ++m_overflow;
            continue;
        }
        const QRect geometry = w->geometry().translated(parentOrigin(w, window));
        const ResizeRecord record =
            MakeResizeRecord(kind, geometry, w->font().pointSizeF(), inner, lineOrientationOf(w));
        if (record.kind != ResizeKind::None)
            m_records.append({w, record});
    }
    if (m_overflow > 0)
        qWarning("Resizer: %d controls beyond the first %d keep their places", m_overflow, MaxRecords);
    m_enabled = true;
    m_registered = true;
}

void Resizer::AdjustControls(QWidget *window, qreal applyHeight, qreal applyWidth)
{
    if (!m_enabled || !window || window != m_window)
        return;
    const QSizeF inner(applyWidth, applyHeight);
    for (const Entry &e : std::as_const(m_records)) {
        QWidget *w = e.control;
        if (!w)
            continue;
        // Containers come before their controls, so a container is in its
        // new place when its controls are placed.
        const QPoint origin = parentOrigin(w, window);
        const ResizePlacement p = PlaceResizeRecord(e.record, inner, w->geometry().translated(origin));
        if (p.geometry.width() >= 0 && p.geometry.height() >= 0)
            w->setGeometry(p.geometry.translated(-origin));
        if (p.pointSize > 0) {
            QFont font = w->font();
            font.setPointSize(p.pointSize);
            w->setFont(font);
        }
    }
}

void Resizer::Magnify(QWidget *window, qreal orgWidth, qreal orgHeight)
{
    zoomTo(window, Zoom::Up(m_zoom), orgWidth, orgHeight);
}

void Resizer::ReduceSize(QWidget *window, qreal orgWidth, qreal orgHeight)
{
    zoomTo(window, Zoom::Down(m_zoom), orgWidth, orgHeight);
}

void Resizer::zoomTo(QWidget *window, float factor, qreal orgWidth, qreal orgHeight)
{
    if (factor == m_zoom || !window)
        return;
    m_zoom = factor;
    QWidget *top = window->window();
    // The frame (title bar and borders) keeps its size; the inner size takes
    // the rest of the outer size asked for.
    const QSize frame = top->frameGeometry().size() - top->size();
    top->resize(Zoom::Scaled(QSizeF(orgWidth, orgHeight), factor) - frame);
}

} // namespace orvel
