/*
 * Checks the resizer on real widgets: which kind each widget class gets, and what happens to the
 * controls of a window after registration. Register takes down the controls and the window size;
 * AdjustControls then places the recorded controls for a given height and width, provided the
 * resizer is enabled and the window is the registered one. Magnify and ReduceSize change only the
 * window's size, by a zoom factor kept in the resizer. Most tests share a hand-placed window of
 * 600 x 300, so that expected places can be worked out by simple ratios.
 */
#include "ui/ResizeKinds.h"
#include "ui/Resizer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace orvel;

// Needed for the kind column of the table; it stands at global scope because the macro specializes
// a Qt template.
Q_DECLARE_METATYPE(orvel::ResizeKind)

namespace {

// Sets the size in points explicitly, so that the expected font sizes do not depend on the
// platform's default font.
QFont pointFont(int size)
{
    QFont f;
    f.setPointSize(size);
    return f;
}

// A small window placed by hand, 600 x 300, one control of each sort that
// matters: recorded text, recorded picture, a line, a container with a child,
// and controls that must stay where they are.
struct Fixture
{
    // Parent of all the controls below, directly or through the group box. It deletes them when
    // the fixture goes, so the pointers own nothing.
    QWidget window;
    QLabel *text = nullptr;
    QLabel *picture = nullptr;
    QComboBox *combo = nullptr;
    QFrame *line = nullptr;
    QGroupBox *group = nullptr;
    QPushButton *button = nullptr;
    QSpinBox *spin = nullptr;
    QProgressBar *progress = nullptr;
    QLabel *keptLabel = nullptr;
    QDialog *dialog = nullptr;

    Fixture()
    {
        window.resize(600, 300);
        text = new QLabel(QStringLiteral("Signal"), &window);
        text->setGeometry(60, 30, 120, 30);
        text->setFont(pointFont(12));
        picture = new QLabel(&window);
        // A label holding a picture is expected to be scaled without its font, unlike a label with
        // text.
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::red);
        picture->setPixmap(pixmap);
        picture->setGeometry(300, 30, 30, 30);
        // The same 12 points as the text label, so that a font changed by mistake would be
        // noticed.
        picture->setFont(pointFont(12));
        combo = new QComboBox(&window);
        combo->setGeometry(300, 90, 150, 30);
        line = new QFrame(&window);
        line->setFrameShape(QFrame::HLine);
        // The line spans the window from edge to edge, so its length must follow the width
        // exactly.
        line->setGeometry(0, 149, 600, 3);
        group = new QGroupBox(QStringLiteral("Keys"), &window);
        group->setGeometry(0, 180, 300, 120);
        group->setFont(pointFont(9));
        // The button's parent is the group box, so its geometry is relative to the box and not to
        // the window.
        button = new QPushButton(QStringLiteral("OK"), group);
        button->setGeometry(30, 30, 90, 30);
        button->setFont(pointFont(9));
        spin = new QSpinBox(&window);
        spin->setGeometry(450, 180, 60, 30);
        progress = new QProgressBar(&window);
        progress->setGeometry(450, 240, 120, 30);
        keptLabel = new QLabel(QStringLiteral("kept"), &window);
        // The mark overrides the class: without it this text label would be recorded like the
        // first one. It has to be set before Register.
        keptLabel->setProperty(ResizeKindProperty, QStringLiteral("none"));
        keptLabel->setGeometry(10, 10, 40, 15);
        // A dialog is a window of its own even with a parent. It turns up among the children but
        // must not be scaled with them.
        dialog = new QDialog(&window);
        dialog->setGeometry(20, 20, 100, 100);
    }

    // Geometry of every control, to see that nothing moved.
    QList<QRect> geometries() const
    {
        QList<QRect> out;
        for (const QWidget *w : window.findChildren<QWidget *>())
            out.append(w->geometry());
        return out;
    }
};

} // namespace

class TestResizer : public QObject
{
    Q_OBJECT

private slots:
    void kindOfWidget_data();
    void kindOfWidget();
    void adjustsRecordedControlsOnly();
    void disabledChangesNothing();
    void otherWindowIsLeftAlone();
    void deletedControlIsPassedOver();
    void recordsAtMost190();
    void zoomResizesTheWindowFromTheBase();
    void registerAgainStartsOver();
};

void TestResizer::kindOfWidget_data()
{
    // The name is a small code: the class, then either + and a variant or = and a mark for the
    // kind property. No row uses both, and the parsing below relies on that.
    QTest::addColumn<QString>("widget");
    QTest::addColumn<ResizeKind>("kind");

    QTest::newRow("line edit") << QStringLiteral("QLineEdit") << ResizeKind::Boxed;
    QTest::newRow("text label") << QStringLiteral("QLabel") << ResizeKind::Boxed;
    // The class is the same as in the row above; only the content of the label decides.
    QTest::newRow("picture label") << QStringLiteral("QLabel+pixmap") << ResizeKind::Sized;
    QTest::newRow("group box") << QStringLiteral("QGroupBox") << ResizeKind::Boxed;
    QTest::newRow("plain frame") << QStringLiteral("QFrame") << ResizeKind::Boxed;
    QTest::newRow("horizontal line") << QStringLiteral("QFrame+HLine") << ResizeKind::Line;
    QTest::newRow("vertical line") << QStringLiteral("QFrame+VLine") << ResizeKind::Line;
    QTest::newRow("push button") << QStringLiteral("QPushButton") << ResizeKind::Boxed;
    QTest::newRow("check box") << QStringLiteral("QCheckBox") << ResizeKind::Boxed;
    QTest::newRow("radio button") << QStringLiteral("QRadioButton") << ResizeKind::Boxed;
    QTest::newRow("list in list mode") << QStringLiteral("QListWidget") << ResizeKind::Boxed;
    // Icon mode turns the same list class from scaled text into a plain shape whose font stays.
    QTest::newRow("list in icon mode") << QStringLiteral("QListWidget+icons") << ResizeKind::Sized;
    QTest::newRow("table") << QStringLiteral("QTableWidget") << ResizeKind::Boxed;
    QTest::newRow("spin box") << QStringLiteral("QSpinBox") << ResizeKind::Sized;
    QTest::newRow("combo box") << QStringLiteral("QComboBox") << ResizeKind::Sized;
    // QTextEdit, like the list and the table, inherits QFrame, yet it differs from a plain frame.
    // A test by base class must therefore not come before the more exact ones.
    QTest::newRow("rich text") << QStringLiteral("QTextEdit") << ResizeKind::Sized;
    QTest::newRow("plain text") << QStringLiteral("QPlainTextEdit") << ResizeKind::Sized;
    QTest::newRow("tree") << QStringLiteral("QTreeWidget") << ResizeKind::Sized;
    QTest::newRow("progress bar") << QStringLiteral("QProgressBar") << ResizeKind::None;
    // A tool button shares the base class QAbstractButton with the push button, check box and
    // radio button, but is not recorded.
    QTest::newRow("tool button") << QStringLiteral("QToolButton") << ResizeKind::None;
    QTest::newRow("scroll bar") << QStringLiteral("QScrollBar") << ResizeKind::None;
    QTest::newRow("plain widget") << QStringLiteral("QWidget") << ResizeKind::None;
    // A plain widget is normally passed over; the property can bring it in as well as keep a
    // control out.
    QTest::newRow("plain widget marked as a shape") << QStringLiteral("QWidget=sized") << ResizeKind::Sized;
    QTest::newRow("label marked none") << QStringLiteral("QLabel=none") << ResizeKind::None;
    QTest::newRow("child window") << QStringLiteral("QDialog") << ResizeKind::None;
}

void TestResizer::kindOfWidget()
{
    QFETCH(QString, widget);
    QFETCH(ResizeKind, kind);

    QWidget parent;
    // For "QLabel+pixmap" this gives "QLabel" and the next line "pixmap"; for "QWidget=sized" it
    // gives "QWidget", with an empty variant and the mark "sized".
    const QString cls = widget.section(QLatin1Char('='), 0, 0).section(QLatin1Char('+'), 0, 0);
    const QString variant = widget.section(QLatin1Char('+'), 1);
    const QString marked = widget.section(QLatin1Char('='), 1);
    QWidget *w = nullptr;
    if (cls == QLatin1String("QLineEdit"))
        w = new QLineEdit(&parent);
    else if (cls == QLatin1String("QLabel")) {
        auto label = new QLabel(QStringLiteral("x"), &parent);
        if (variant == QLatin1String("pixmap")) {
            QPixmap p(8, 8);
            p.fill(Qt::blue);
            // Setting a pixmap replaces the text, so the label holds only the picture.
            label->setPixmap(p);
        }
        w = label;
    } else if (cls == QLatin1String("QGroupBox"))
        w = new QGroupBox(&parent);
    else if (cls == QLatin1String("QFrame")) {
        auto frame = new QFrame(&parent);
        // A new QFrame has no frame shape at all, so the plain row gets a box explicitly.
        frame->setFrameShape(variant == QLatin1String("HLine")   ? QFrame::HLine
                             : variant == QLatin1String("VLine") ? QFrame::VLine
                                                                 : QFrame::Box);
        w = frame;
    } else if (cls == QLatin1String("QPushButton"))
        w = new QPushButton(&parent);
    else if (cls == QLatin1String("QCheckBox"))
        w = new QCheckBox(&parent);
    else if (cls == QLatin1String("QRadioButton"))
        w = new QRadioButton(&parent);
    else if (cls == QLatin1String("QListWidget")) {
        auto list = new QListWidget(&parent);
        if (variant == QLatin1String("icons"))
            list->setViewMode(QListView::IconMode);
        w = list;
    } else if (cls == QLatin1String("QTableWidget"))
        w = new QTableWidget(&parent);
    else if (cls == QLatin1String("QSpinBox"))
        w = new QSpinBox(&parent);
    else if (cls == QLatin1String("QComboBox"))
        w = new QComboBox(&parent);
    else if (cls == QLatin1String("QTextEdit"))
        w = new QTextEdit(&parent);
    else if (cls == QLatin1String("QPlainTextEdit"))
        w = new QPlainTextEdit(&parent);
    else if (cls == QLatin1String("QTreeWidget"))
        w = new QTreeWidget(&parent);
    else if (cls == QLatin1String("QProgressBar"))
        w = new QProgressBar(&parent);
    else if (cls == QLatin1String("QToolButton"))
        w = new QToolButton(&parent);
    else if (cls == QLatin1String("QScrollBar"))
        w = new QScrollBar(&parent);
    else if (cls == QLatin1String("QWidget"))
        w = new QWidget(&parent);
    else if (cls == QLatin1String("QDialog"))
        w = new QDialog(&parent);
    // Catches a row whose class name has no branch above, before the null pointer is used.
    QVERIFY2(w, qPrintable(widget));
    // Unmarked rows leave the property unset, so that the class alone decides.
    if (!marked.isEmpty())
        w->setProperty(ResizeKindProperty, marked);
    QCOMPARE(ResizeKindOf(w), kind);
}

void TestResizer::adjustsRecordedControlsOnly()
{
    Fixture f;
    const QRect progress = f.progress->geometry();
    const QRect kept = f.keptLabel->geometry();
    const QRect dialog = f.dialog->geometry();

    Resizer rez;
    // The window must already have its base size here, since the places are recorded relative to
    // it.
    rez.Register(&f.window);
    QVERIFY(rez.HasRegistered());
    QVERIFY(rez.isEnabled());
    // text, picture, combo, line, group, its button, spin box
    QCOMPARE(rez.recordCount(), 7);

    f.window.resize(900, 300);
    // Height comes before width here, the other way round from Magnify and ReduceSize. The call is
    // made by hand because a plain QWidget does not pass its resizing on to the resizer.
    rez.AdjustControls(&f.window, 300, 900);

    QCOMPARE(f.text->geometry(), QRect(90, 30, 180, 30));
    // By the smaller ratio: the height's (12 + 1), not the width's (18 + 1).
    QCOMPARE(f.text->font().pointSize(), 13);
    // The width ratio is 900 / 600 = 1.5 and the height ratio 1, so the picture becomes 45 x 30
    // and does not keep its shape.
    QCOMPARE(f.picture->geometry(), QRect(450, 30, 45, 30));
    // Controls of the sized kind keep their font, here the 12 points set in the fixture.
    QCOMPARE(f.picture->font().pointSize(), 12);
    QCOMPARE(f.combo->geometry(), QRect(450, 90, 225, 30));
    QCOMPARE(f.line->geometry(), QRect(0, 149, 900, 3));
    QCOMPARE(f.group->geometry(), QRect(0, 180, 450, 120));
    // Inside the group box: relative to the box, scaled by the window.
    QCOMPARE(f.button->geometry(), QRect(45, 30, 135, 30));
    // 9 / 600 * 900 + 1 = 14.5 by the width, 9 / 300 * 300 + 1 = 10 by the
    // height: the smaller.
    QCOMPARE(f.button->font().pointSize(), 10);
    QCOMPARE(f.spin->geometry(), QRect(675, 180, 90, 30));

    QCOMPARE(f.progress->geometry(), progress);
    QCOMPARE(f.keptLabel->geometry(), kept);
    QCOMPARE(f.dialog->geometry(), dialog);

    // Back to the registered size: every place returns.
    f.window.resize(600, 300);
    rez.AdjustControls(&f.window, 300, 600);
    // Only places are compared. The font does not return to 12, because the rule adds one point
    // even at the registered size: 12 / 300 * 300 + 1 = 13.
    QCOMPARE(f.text->geometry(), QRect(60, 30, 120, 30));
    QCOMPARE(f.button->geometry(), QRect(30, 30, 90, 30));
    QCOMPARE(f.line->geometry(), QRect(0, 149, 600, 3));
}

void TestResizer::disabledChangesNothing()
{
    Fixture f;
    Resizer rez;
    const QList<QRect> before = f.geometries();
    rez.AdjustControls(&f.window, 600, 1200); // not registered yet
    QCOMPARE(f.geometries(), before);

    rez.Register(&f.window);
    rez.DisableRez();
    rez.AdjustControls(&f.window, 600, 1200);
    QCOMPARE(f.geometries(), before);
    // The list of geometries says nothing about fonts, so the font is checked separately.
    QCOMPARE(f.text->font().pointSize(), 12);

    rez.EnableRez();
    // The window itself is still 600 x 300: the places follow the height and width passed in, here
    // twice the base. The records have outlived the disabling, so no new Register is needed.
    rez.AdjustControls(&f.window, 600, 1200);
    QCOMPARE(f.text->geometry(), QRect(120, 60, 240, 60));
}

void TestResizer::otherWindowIsLeftAlone()
{
    Fixture registered;
    // Both windows have the same controls in the same places, so only the identity of the window
    // can tell them apart.
    Fixture other;
    const QList<QRect> before = other.geometries();
    Resizer rez;
    rez.Register(&registered.window);
    rez.AdjustControls(&other.window, 600, 1200);
    QCOMPARE(other.geometries(), before);
}

void TestResizer::deletedControlIsPassedOver()
{
    Fixture f;
    Resizer rez;
    rez.Register(&f.window);
    // Deleting a child also takes it off its parent's list, so the window will not delete it
    // again. f.combo must not be used after this.
    delete f.combo;
    // Created after Register, so it has no record and must stay put although it is an ordinary
    // text label.
    auto late = new QLabel(QStringLiteral("late"), &f.window);
    late->setGeometry(5, 5, 20, 10);
    rez.AdjustControls(&f.window, 600, 1200);
    QCOMPARE(f.text->geometry(), QRect(120, 60, 240, 60));
    // The picture and the text still double, which shows that the missing control does not stop
    // the pass over the others.
    QCOMPARE(f.picture->geometry(), QRect(600, 60, 60, 60));
    QCOMPARE(late->geometry(), QRect(5, 5, 20, 10));
}

void TestResizer::recordsAtMost190()
{
    QWidget window;
    window.resize(1000, 1000);
    QList<QLabel *> labels;
    for (int i = 0; i < Resizer::MaxRecords + 10; ++i) {
        auto label = new QLabel(QString::number(i), &window);
        // Each label sits at its own index, so a geometry tells which label it belongs to and
        // whether it was scaled.
        label->setGeometry(i, i, 10, 10);
        labels.append(label);
    }
    Resizer rez;
    // Must come before Register. It also makes the test fail if the warning does not appear with
    // exactly this text.
    QTest::ignoreMessage(QtWarningMsg, "Resizer: 10 controls beyond the first 190 keep their places");
    rez.Register(&window);
    QCOMPARE(rez.recordCount(), Resizer::MaxRecords);
    QCOMPARE(rez.overflowCount(), 10);

    rez.AdjustControls(&window, 2000, 2000);
    // Index 189 is the last one recorded: 189 * 2 = 378. The next label, 190, is the first to keep
    // its place, so the children have to be recorded in the order they were created.
    QCOMPARE(labels.at(Resizer::MaxRecords - 1)->geometry(), QRect(378, 378, 20, 20));
    QCOMPARE(labels.at(Resizer::MaxRecords)->geometry(), QRect(190, 190, 10, 10));
    QCOMPARE(labels.last()->geometry(), QRect(199, 199, 10, 10));
}

void TestResizer::zoomResizesTheWindowFromTheBase()
{
    Fixture f;
    Resizer rez;
    rez.Register(&f.window);
    const QSize base(600, 300);

    // Factors 1.3, 1.6 and 1.9 of the base, then the upper limit holds. The unzoomed base is
    // passed each time; passing the current size would multiply the factors together.
    const QList<QSize> in{{780, 390}, {960, 480}, {1140, 570}, {1140, 570}};
    for (const QSize &expected : in) {
        rez.Magnify(&f.window, base.width(), base.height());
        QCOMPARE(f.window.size(), expected);
    }
    // Starts from the 1.9 left by the loop above: 1.6, 1.3, 1.0, 0.7, and then the lower limit
    // holds.
    for (const QSize &expected : QList<QSize>{{960, 480}, {780, 390}, {600, 300}, {420, 210}, {420, 210}}) {
        rez.ReduceSize(&f.window, base.width(), base.height());
        QCOMPARE(f.window.size(), expected);
    }
    // Zooming moves the window only; the controls follow through the window's
    // own resize handler.
    QCOMPARE(f.text->geometry(), QRect(60, 30, 120, 30));
}

void TestResizer::registerAgainStartsOver()
{
    Fixture f;
    Resizer rez;
    rez.Register(&f.window);
    rez.Magnify(&f.window, 600, 300);
    rez.DisableRez();
    // Makes sure that the factor really moved and the resizer was off, so that the reset checked
    // below means something.
    QVERIFY(rez.zoomFactor() > 1.2f);

    // Registered again at the zoomed size: the fractions are taken anew.
    f.text->setGeometry(78, 39, 156, 39);
    rez.Register(&f.window);
    QCOMPARE(rez.zoomFactor(), 1.0f);
    QVERIFY(rez.isEnabled());
    // Half of the new base of 780 x 390. With the old base of 600 x 300 the left edge would be 78
    // / 600 * 390, about 51, instead of 39.
    rez.AdjustControls(&f.window, 195, 390);
    // Edges are rounded: top 19.5 to 20, bottom 39.
    QCOMPARE(f.text->geometry(), QRect(39, 20, 78, 19));
}

// Widgets and pixmaps need a full QApplication, which this macro creates, unlike the lighter ones
// that suffice for pure arithmetic.
QTEST_MAIN(TestResizer)
#include "tst_resizer.moc"
