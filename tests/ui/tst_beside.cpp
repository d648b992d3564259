// Where a window opens beside another (the channel trace windows beside the
// terminal window): never over it while the screen has room, and on the screen.

#include "ui/CenterOver.h"

#include <QTest>

using namespace orvel;

class TestBeside : public QObject
{
    Q_OBJECT

private slots:
    void besidePosition_data();
    void besidePosition();
};

void TestBeside::besidePosition_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QRect>("other");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<int>("down");
    QTest::addColumn<QPoint>("position");

    const QRect screen(0, 0, 1280, 900);
    // The gap is 4 pixels: 100 + 600 + 4 = 704.
    QTest::newRow("right of it") << QSize(300, 200) << QRect(100, 100, 600, 400) << screen << 0
                                 << QPoint(704, 100);
    // 980 + 300 = 1280, exactly the screen's width, still counts as fitting.
    QTest::newRow("right, just fits")
        << QSize(300, 200) << QRect(100, 100, 876, 400) << screen << 0 << QPoint(980, 100);
    // On the right it would end at 980 + 301 = 1281, so it goes left: 500 - 4 - 301 = 195.
    QTest::newRow("one pixel too wide for the right: left")
        << QSize(301, 200) << QRect(500, 100, 476, 400) << screen << 0 << QPoint(195, 100);
    // The left would need 100 - 4 - 300 = -204, so the window overlaps the other one at 1280 - 300
    // = 980.
    QTest::newRow("no room either side: at the screen's right edge")
        << QSize(300, 200) << QRect(100, 100, 1100, 400) << screen << 0 << QPoint(980, 100);
    QTest::newRow("lower by the cascade")
        << QSize(300, 200) << QRect(100, 100, 600, 400) << screen << 56 << QPoint(704, 156);
    // 600 + 252 would put the bottom at 1052, so the top is held at 900 - 200 = 700.
    QTest::newRow("the cascade stops at the screen's bottom")
        << QSize(300, 200) << QRect(100, 600, 600, 280) << screen << 252 << QPoint(704, 700);
    // Holding the bottom would give 900 - 1000 = -100; the top edge wins, which keeps the title
    // bar in reach.
    QTest::newRow("taller than the screen: at its top")
        << QSize(300, 1000) << QRect(100, 100, 600, 400) << screen << 0 << QPoint(704, 0);
    // The limits are the given screen's own edges, 1280 to 3200 across, not those of a screen
    // starting at 0.
    QTest::newRow("second screen right of the first") << QSize(300, 200) << QRect(1400, 50, 600, 400)
                                                      << QRect(1280, 0, 1920, 1080) << 28 << QPoint(2004, 78);
    QTest::newRow("wider than the screen: at its left")
        << QSize(1500, 200) << QRect(100, 100, 600, 400) << screen << 0 << QPoint(0, 100);
}

void TestBeside::besidePosition()
{
    QFETCH(QSize, window);
    QFETCH(QRect, other);
    QFETCH(QRect, screen);
    QFETCH(int, down);
    QFETCH(QPoint, position);

    QCOMPARE(BesidePosition(window, other, screen, down), position);
}

// BesidePosition is tested on plain sizes and rectangles, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestBeside)
#include "tst_beside.moc"
