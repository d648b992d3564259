// The terminal window at many sizes and zoom steps: every control whole,
// none over another, every text inside its control or shortened on purpose.
#include "app/TerminalFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

using namespace orvel;
using namespace termtest;

using orvel::modemsim::HmlPacket;

namespace {

// Frames that lie over the display by design (menu and choice lists, the
// pop-up); they are checked for being whole, not for overlapping.
bool isOverlay(const QWidget *w)
{
    // A widget without the property gives an invalid variant, which reads as false, so only
    // widgets that carry the mark escape the overlap check.
    return w->property("overlay").toBool();
}

bool isContainer(const QWidget *w)
{
    // The exact class name is compared, not inheritance: QLabel and QListWidget derive from QFrame
    // too, and walking into a list would test its viewport and scroll bars as if they were
    // controls. A subclass with its own meta-object is therefore checked as one control and its
    // children are not visited.
    const QByteArray cls = w->metaObject()->className();
    return cls == "QWidget" || cls == "QFrame" || cls == "QGroupBox";
}

QString nameOf(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(w->metaObject()->className());
    if (auto *label = qobject_cast<const QLabel *>(w); label && !label->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(label->text());
    if (auto *button = qobject_cast<const QAbstractButton *>(w); button && !button->text().isEmpty())
        name += QStringLiteral(" \"%1\"").arg(button->text());
    return name;
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// What a text needs inside its control: the advance of its widest line and
// the height of its lines.
QSize textNeeds(const QFont &font, const QString &text)
{
    // Explicit line breaks are the only ones counted, so two lines at a font height of 15 need 30
    // pixels. An empty text would still count as one line; checkText() returns before measuring
    // one.
    const QFontMetrics fm(font);
    int width = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    return {width, fm.height() * int(lines.size())};
}

void checkText(const QWidget *w, QStringList &faults)
{
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        // An eliding label shortens what does not fit, on purpose.
        if (label->text().isEmpty() || label->inherits("orvel::ElidingLabel"))
            return;
        // Word wrap is not taken into account: a line wider than the label is a fault even if the
        // label could wrap it.
        const QSize needs = textNeeds(label->font(), label->text());
        // The contents rectangle leaves out the label's frame and margins, where no text is drawn.
        const QRect room = label->contentsRect();
        if (needs.width() > room.width() || needs.height() > room.height())
            faults << QStringLiteral("%1 needs %2x%3 but has %4x%5")
                          .arg(nameOf(w))
                          .arg(needs.width())
                          .arg(needs.height())
                          .arg(room.width())
                          .arg(room.height());
        return;
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(w)) {
        QString text = button->text();
        // The ampersand marks the shortcut letter and is not drawn, so it must not add to the
        // width.
        text.remove(QLatin1Char('&'));
        if (text.isEmpty())
            return;
        QSize needs = textNeeds(button->font(), text);
        // With a 16 pixel icon, a text of 40 needs 60 here and, with the allowance below, a button
        // at least 64 wide.
        if (!button->icon().isNull())
            needs.rwidth() += button->iconSize().width() + 4;
        // A push button's frame takes a few pixels on each side.
        if (needs.width() + 4 > button->width() || needs.height() > button->height())
            faults << QStringLiteral("%1 needs %2x%3 but has %4x%5")
                          .arg(nameOf(w))
                          .arg(needs.width())
                          .arg(needs.height())
                          .arg(button->width())
                          .arg(button->height());
    }
}

void checkChildren(const QWidget *parent, QStringList &faults)
{
    // Holds the siblings already visited, so each pair is compared once and no widget with itself.
    // Geometry is relative to the parent, which is why only children of the same parent are
    // compared.
    QList<const QWidget *> shown;
    for (QObject *child : parent->children()) {
        auto *w = qobject_cast<const QWidget *>(child);
        // A child that is a window of its own has its geometry in screen coordinates, which cannot
        // be compared with the parent's rectangle.
        if (!w || w->isWindow() || w->isHidden())
            continue;
        // QRect counts a 0x0 rectangle as contained in nothing, so a child of that size is
        // reported here and again as having no size.
        if (!parent->rect().contains(w->geometry()))
            faults << QStringLiteral("%1 at %2 sticks out of %3 (%4)")
                          .arg(nameOf(w), rectText(w->geometry()), nameOf(parent), rectText(parent->rect()));
        if (w->width() <= 0 || w->height() <= 0)
            faults << QStringLiteral("%1 has no size").arg(nameOf(w));
        checkText(w, faults);
        if (!isOverlay(w)) {
            for (const QWidget *other : std::as_const(shown)) {
                // Touching edges are no overlap: a control at x 0 with width 80 ends at pixel 79,
                // and its neighbour may start at 80.
                if (w->geometry().intersects(other->geometry()))
                    faults << QStringLiteral("%1 at %2 overlaps %3 at %4")
                                  .arg(nameOf(w), rectText(w->geometry()), nameOf(other),
                                       rectText(other->geometry()));
            }
            // Overlays are not remembered either, so a sibling that comes after one is not
            // compared with it.
            shown << w;
        }
        // This holds for overlays as well: what lies inside one must still fit and not overlap
        // there.
        if (isContainer(w))
            checkChildren(w, faults);
    }
}

QStringList layoutFaults(const TermScreen &screen)
{
    QStringList faults;
    checkChildren(&screen, faults);
    // The walk skips hidden widgets, so a control that vanished would raise no fault. The ESC
    // button is looked up by name for that reason.
    const QWidget *esc = screen.findChild<QWidget *>(QStringLiteral("cmdESC"));
    if (!esc || !esc->isVisibleTo(screen.window()))
        faults << QStringLiteral("the ESC button is not visible");
    return faults;
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void wholeAtEverySize_data();
    void wholeAtEverySize();
    void minimumSizeHoldsEveryControl();
    void backToTheStartSize();
};

void TestLayout::wholeAtEverySize_data()
{
    // A size of 0×0 keeps the start size; zoom counts steps in (+) or out (-).
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("zoom");
    QTest::newRow("start size") << QSize() << 0;
    QTest::newRow("zoomed out once") << QSize() << -1;
    QTest::newRow("zoomed out at the limit") << QSize() << -3;
    QTest::newRow("zoomed in once") << QSize() << 1;
    QTest::newRow("zoomed in at the limit") << QSize() << 3;
    QTest::newRow("589x700, narrow and tall") << QSize(589, 700) << 0;
    QTest::newRow("1200x300, wide and low") << QSize(1200, 300) << 0;
    QTest::newRow("1920x1080, full screen") << QSize(1920, 1080) << 0;
    QTest::newRow("1000x420") << QSize(1000, 420) << 0;
    // The resize is bounded by the window's minimum size, so this row is measured at that minimum;
    // the failure message gives the size really reached.
    QTest::newRow("smaller than the minimum") << QSize(200, 100) << 0;
}

void TestLayout::wholeAtEverySize()
{
    QFETCH(QSize, size);
    QFETCH(int, zoom);
    Terminal t;
    WAIT_FOR_SESSION(t);
    // Triggering a disabled action does nothing, so without this wait a zoom row could pass at the
    // unzoomed size.
    QTRY_VERIFY(menuEntry(*t.window, "mnuZoomIn")->isEnabled());
    // The status strip's readings and a long device name are showing.
    t.stream(HmlPacket("<Temp>", "43") + HmlPacket("<PsuTemp>", "38") + HmlPacket("<Sim>") +
             HmlPacket("<Mail>") + HmlPacket("<Date>", "12:00|2026.12.15|CET") +
             HmlPacket("<GpsPos>", "55 40.123N 012 34.567E") + HmlPacket("<gpshead>", "273 deg"));
    // QSize() is -1 by -1 and thus not valid, which leaves the start size alone.
    if (size.isValid())
        t.window->resize(size);
    for (int i = 0; i < std::abs(zoom); ++i)
        (zoom > 0 ? menuEntry(*t.window, "mnuZoomIn") : menuEntry(*t.window, "mnuZoomOut"))->trigger();
    // Layout changes arrive as posted events; the event loop must run before the geometry is
    // measured.
    QTest::qWait(50);
    const QStringList faults = layoutFaults(t.screen());
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("window %1x%2, screen %3x%4:\n")
                                              .arg(t.window->width())
                                              .arg(t.window->height())
                                              .arg(t.screen().width())
                                              .arg(t.screen().height()) +
                                          faults.join(QLatin1Char('\n'))));
}

void TestLayout::minimumSizeHoldsEveryControl()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    QTRY_VERIFY(menuEntry(*t.window, "mnuZoomIn")->isEnabled());
    const QSize least = t.window->minimumSize();
    QVERIFY2(least.width() > 0 && least.height() > 0, "the window has no minimum size");
    t.window->resize(least);
    QTest::qWait(50);
    // Shows that the faults below are measured at the minimum itself and not at some larger size.
    QCOMPARE(t.window->size(), least);
    const QStringList faults = layoutFaults(t.screen());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestLayout::backToTheStartSize()
{
    Terminal t;
    WAIT_FOR_SESSION(t);
    QTRY_VERIFY(menuEntry(*t.window, "mnuZoomIn")->isEnabled());
    const QSize start = t.window->size();
    const auto scrollBarsShown = [&] {
        for (QListWidget *list : t.screen().findChildren<QListWidget *>()) {
            if (list->isVisible() &&
                (list->verticalScrollBar()->isVisible() || list->horizontalScrollBar()->isVisible()))
                return true;
        }
        return false;
    };
    // A menu with its icons, shown at the start size, then small, then back.
    t.stream(HmlPacket("<MenuScreen>", "<Title>Main<1>001Calls|5<2>002Setup|8<3>003Channels|2<4>004Service|9"
                                       "<INDEXLINE>1"));
    // The entries are spaced once the paced drawing is over.
    QTRY_VERIFY(t.screen().menuShown() && !t.keyboard().keysPacing());
    // Each entry's label on one line: a number is never wrapped away from
    // its text ("4." over "Channels").
    const auto labelsOnOneLine = [&] {
        QListWidget *menu = t.screen().menuList();
        const QFontMetrics fm(menu->font());
        for (int i = 0; i < menu->count(); ++i) {
            const QRect r = menu->visualItemRect(menu->item(i));
            // A row holding the icon and one text line stays below the limit, one with two lines
            // reaches it. With a 32 pixel icon and lines of 15, the limit is 62 and a one-line
            // label takes about 47.
            if (r.height() >= menu->iconSize().height() + 2 * fm.height())
                return false;
        }
        // An empty menu would pass the loop without testing anything.
        return menu->count() > 1;
    };
    QVERIFY(labelsOnOneLine());
    // Scroll bars at the start size are not a fault in themselves; what counts is that shrinking
    // and growing back leaves the same state.
    const bool barsAtStart = scrollBarsShown();
    t.window->resize(640, 300);
    QTest::qWait(50);
    QVERIFY(labelsOnOneLine());
    t.window->resize(start);
    QTest::qWait(50);
    QCOMPARE(scrollBarsShown(), barsAtStart);
    const QStringList faults = layoutFaults(t.screen());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// Widgets need a QApplication, which this macro creates; the variant without a GUI would not do.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
