#pragma once

#include "ui/ResizeMath.h"

class QWidget;

namespace orvel {

// Which kind of control a widget is for proportional resizing.
//
// A widget may say so itself with the dynamic property "resizeKind" set to
// "boxed", "sized", "line" or "none" (for example a QWidget that paints a
// shape, or a label that should keep its font). Otherwise its class decides,
// the kinds tested in this order:
//
//  boxed  QLineEdit; QLabel showing text; QGroupBox; a plain QFrame used as a
//         frame; QPushButton; QCheckBox; QRadioButton; QListView/QListWidget
//         in list mode; QTableView/QTableWidget
//  sized  QLabel showing a picture or a movie; QAbstractSpinBox (QSpinBox,
//         QDoubleSpinBox, date and time edits); QListView/QListWidget in icon
//         mode; QComboBox; QTextEdit; QPlainTextEdit; QTreeView/QTreeWidget
//  line   a plain QFrame shaped HLine or VLine
//
// Everything else (progress bars, scroll bars, tool buttons, tab widgets,
// child windows, the parts inside composite widgets) is none.
constexpr char ResizeKindProperty[] = "resizeKind";

ResizeKind ResizeKindOf(const QWidget *widget);

// Whether the resizer looks inside this widget for more controls: plain
// QWidget, QFrame and QGroupBox containers, whatever their own kind.
bool IsResizeContainer(const QWidget *widget);

} // namespace orvel
