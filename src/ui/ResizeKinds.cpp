/*
 * Sorts widgets into the kinds that proportional resizing treats differently. ResizeKindOf asks
 * the widget's own property first and falls back on its class, through the private predicates;
 * IsResizeContainer answers separately whether to look inside, so a group box can be both moved
 * and searched. Nothing is stored: the answer follows the widget's state at the time of the call.
 */
#include "ui/ResizeKinds.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMovie>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>

namespace orvel {

namespace {

// Compares the exact class, because labels, item views and text edits also inherit QFrame and a
// cast would accept them.
bool isPlainFrame(const QWidget *w)
{
    return w->metaObject() == &QFrame::staticMetaObject;
}

bool isLineFrame(const QWidget *w)
{
    if (!isPlainFrame(w))
        return false;
    const auto shape = static_cast<const QFrame *>(w)->frameShape();
    return shape == QFrame::HLine || shape == QFrame::VLine;
}

bool isPictureLabel(const QLabel *label)
{
    return !label->pixmap().isNull() || label->movie() != nullptr;
}

// Labels and list views are settled first, since their state and not their class decides. isSized
// makes the opposite test, so each of them falls under exactly one of the two.
bool isBoxed(const QWidget *w)
{
    if (auto label = qobject_cast<const QLabel *>(w))
        return !isPictureLabel(label);
    if (auto list = qobject_cast<const QListView *>(w))
        return list->viewMode() == QListView::ListMode;
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QGroupBox *>(w) ||
           (isPlainFrame(w) && !isLineFrame(w)) || qobject_cast<const QPushButton *>(w) ||
           qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w) ||
           qobject_cast<const QTableView *>(w);
}

bool isSized(const QWidget *w)
{
    if (auto label = qobject_cast<const QLabel *>(w))
        return isPictureLabel(label);
    if (auto list = qobject_cast<const QListView *>(w))
        return list->viewMode() == QListView::IconMode;
    // The abstract base covers number, date and time boxes in one cast; subclasses match too, as
    // with the other casts here.
    return qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTreeView *>(w);
}

} // namespace

ResizeKind ResizeKindOf(const QWidget *w)
{
    // Tested before the property, so a window is never resized as a control even when marked.
    if (!w || w->isWindow())
        return ResizeKind::None;
    const QVariant marked = w->property(ResizeKindProperty);
    // A mark that is present but not recognised means None and does not fall back on the class:
    // "BOXED" gives Boxed, "box" gives None.
    if (marked.isValid()) {
        const QString name = marked.toString().toLower();
        if (name == QLatin1String("boxed"))
            return ResizeKind::Boxed;
        if (name == QLatin1String("sized"))
            return ResizeKind::Sized;
        if (name == QLatin1String("line"))
            return ResizeKind::Line;
        return ResizeKind::None;
    }
    if (isBoxed(w))
        return ResizeKind::Boxed;
    if (isSized(w))
        return ResizeKind::Sized;
    if (isLineFrame(w))
        return ResizeKind::Line;
    return ResizeKind::None;
}

// Unlike ResizeKindOf, this needs a non-null widget. Subclasses of QWidget and QFrame are refused,
// which keeps the inner parts of composite widgets out; subclasses of QGroupBox are accepted.
bool IsResizeContainer(const QWidget *w)
{
    const QMetaObject *mo = w->metaObject();
    return mo == &QWidget::staticMetaObject || mo == &QFrame::staticMetaObject ||
           qobject_cast<const QGroupBox *>(w) != nullptr;
}

} // namespace orvel
