// Where windows open: always with their whole frame on the screen, so that
// the operator can reach the title bar and the close box; beside another
// window (the channel trace windows beside the terminal window) never over it
// while the screen has room.

#include "ui/CenterOver.h"

#include <QTest>

using namespace orvel;

// Checks two position functions against tables of rows. Qt Test calls each _data slot first and
// then runs the slot of the same name once per row. Screens are plain rectangles passed in, so the
// results do not depend on the machine's display.
class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void onScreen_data();
    void onScreen();
    void besidePosition_data();
    void besidePosition();
};

void TestPlacement::onScreen_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QRect>("area");
    // QFETCH looks columns up by these names and types, so a column and its fetch must change
    // together.
    QTest::addColumn<QPoint>("position");

    // A screen whose available area starts below a top panel.
    const QRect area(0, 24, 1280, 876);
    QTest::newRow("inside: where wanted") << QSize(400, 300) << QPoint(100, 200) << area << QPoint(100, 200);
    QTest::newRow("title bar above the top") << QSize(620, 570) << QPoint(17, -30) << area << QPoint(17, 24);
    QTest::newRow("left of the screen") << QSize(400, 300) << QPoint(-50, 200) << area << QPoint(0, 200);
    // The area ends at x = 1280, so the last place for the whole frame is 1280 - 400 = 880.
    QTest::newRow("off the right edge") << QSize(400, 300) << QPoint(1000, 200) << area << QPoint(880, 200);
    // The area's bottom is 24 + 876 = 900, which gives 900 - 300 = 600.
    QTest::newRow("off the bottom") << QSize(400, 300) << QPoint(100, 800) << area << QPoint(100, 600);
    QTest::newRow("exactly filling the area") << QSize(1280, 876) << QPoint(0, 24) << area << QPoint(0, 24);
    // Fitting the bottom would put the top at 900 - 1000 = -100, so the area's own top, 24, has to
    // win.
    QTest::newRow("taller than the area: title bar on it")
        << QSize(400, 1000) << QPoint(100, 500) << area << QPoint(100, 24);
    QTest::newRow("wider than the area: left edge on it")
        << QSize(1500, 300) << QPoint(300, 200) << area << QPoint(0, 200);
    QTest::newRow("a stored position on a screen no longer there")
        << QSize(400, 300) << QPoint(3000, 2000) << area << QPoint(880, 600);
    // The area need not start at zero: its right edge is 1280 + 1920 = 3200, so x is 3200 - 400 =
    // 2800.
    QTest::newRow("second screen") << QSize(400, 300) << QPoint(3100, -10) << QRect(1280, 0, 1920, 1080)
                                   << QPoint(2800, 0);
}

void TestPlacement::onScreen()
{
    QFETCH(QSize, frame);
    QFETCH(QPoint, wanted);
    QFETCH(QRect, area);
    QFETCH(QPoint, position);

    QCOMPARE(OnScreenPosition(frame, wanted, area), position);
    // Only the top left corner is checked, because an oversized frame cannot lie wholly inside.
    QVERIFY(area.contains(QRect(position, frame).topLeft()));
}

void TestPlacement::besidePosition_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("other");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("down");
    QTest::addColumn<QPoint>("position");

    const QRect screen(0, 0, 1280, 900);
    // The gap between the windows is 4 pixels: 100 + 600 + 4 = 704.
    QTest::newRow("right of it") << QSize(300, 200) << QRect(100, 100, 600, 400) << screen << 0
                                 << QPoint(704, 100);
    QTest::newRow("right, just fits")
        << QSize(300, 200) << QRect(100, 100, 876, 400) << screen << 0 << QPoint(980, 100);
    // To the right it would end at 980 + 301 = 1281, past 1280; to the left it starts at 500 - 4 -
    // 301 = 195.
    QTest::newRow("one pixel too wide for the right: left")
        << QSize(301, 200) << QRect(500, 100, 476, 400) << screen << 0 << QPoint(195, 100);
    // Neither side has room, so overlap is accepted and x becomes 1280 - 300 = 980.
    QTest::newRow("no room either side: at the screen's right edge")
        << QSize(300, 200) << QRect(100, 100, 1100, 400) << screen << 0 << QPoint(980, 100);
    QTest::newRow("lower by the cascade")
        << QSize(300, 200) << QRect(100, 100, 600, 400) << screen << 56 << QPoint(704, 156);
    // 600 + 252 = 852 would end at 1052, so y is held at 900 - 200 = 700.
    QTest::newRow("the cascade stops at the screen's bottom")
        << QSize(300, 200) << QRect(100, 600, 600, 280) << screen << 252 << QPoint(704, 700);
    QTest::newRow("taller than the screen: at its top")
        << QSize(300, 1000) << QRect(100, 100, 600, 400) << screen << 0 << QPoint(704, 0);
    QTest::newRow("second screen right of the first") << QSize(300, 200) << QRect(1400, 50, 600, 400)
                                                      << QRect(1280, 0, 1920, 1080) << 28 << QPoint(2004, 78);
    QTest::newRow("wider than the screen: at its left")
        << QSize(1500, 200) << QRect(100, 100, 600, 400) << screen << 0 << QPoint(0, 100);
}

void TestPlacement::besidePosition()
{
    QFETCH(QSize, window);
    QFETCH(QRect, other);
    QFETCH(QRect, screen);
    QFETCH(int, down);
    QFETCH(QPoint, position);

    QCOMPARE(BesidePosition(window, other, screen, down), position);
}

QTEST_GUILESS_MAIN(TestPlacement)
#include "tst_placement.moc"
