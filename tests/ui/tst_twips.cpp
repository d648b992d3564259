/*
 * Checks the conversion between twips and pixels, 1440 twips to an inch, at a given dpi and
 * through a widget's own dpi. Table rows pin rounding and the limits of int in both directions, a
 * sweep shows that pixels survive a trip through twips, and a last test ties the widget overloads
 * to the widget's logical dpi.
 */
#include "ui/Twips.h"

#include <QTest>
#include <QWidget>

#include <climits>

using namespace orvel;

class TestTwips : public QObject
{
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
    void pixelsBeyondTheTwipsRangeAreHeld();
    void roundTripKeepsPixels();
    void followsTheWidgetsScreen();
};

void TestTwips::conversion_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("twipsBack");

    QTest::newRow("one inch at 96") << 96.0 << 1440 << 96 << 1440;
    QTest::newRow("one pixel at 96 is 15 twips") << 96.0 << 15 << 1 << 15;
    QTest::newRow("window width at 96") << 96.0 << 8950 << 597 << 8955;
    QTest::newRow("window height at 96") << 96.0 << 4095 << 273 << 4095;
    QTest::newRow("under half a pixel is none") << 96.0 << 7 << 0 << 0;
    QTest::newRow("window width at 120") << 120.0 << 8950 << 746 << 8952;
    QTest::newRow("window width at 144") << 144.0 << 8950 << 895 << 8950;
    QTest::newRow("negative offset") << 96.0 << -90 << -6 << -90;
    QTest::newRow("zero") << 96.0 << 0 << 0 << 0;
    // Positions from a hand-edited settings file.
    QTest::newRow("largest twips") << 96.0 << INT_MAX << 143165576 << 2147483640;
    // INT_MIN / 15 is about -143165576.5 and rounds to -143165577. Back again that is -2147483655,
    // below the range of int, so the result is held at INT_MIN.
    QTest::newRow("smallest twips") << 96.0 << INT_MIN << -143165577 << INT_MIN;
}

void TestTwips::conversion()
{
    QFETCH(double, dpi);
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QFETCH(int, twipsBack);
    QCOMPARE(TwipsToPixels(twips, dpi), pixels);
    QCOMPARE(PixelsToTwips(pixels, dpi), twipsBack);
}

void TestTwips::pixelsBeyondTheTwipsRangeAreHeld()
{
    QCOMPARE(PixelsToTwips(INT_MAX, 96.0), INT_MAX);
    QCOMPARE(PixelsToTwips(INT_MIN, 96.0), INT_MIN);
    QCOMPARE(PixelsToTwips(200000000, 96.0), INT_MAX);
}

void TestTwips::roundTripKeepsPixels()
{
    // A twip value is off by at most half a twip, which at 192 dpi (7.5 twips a pixel) is 1/15
    // pixel, too little to change the rounded pixel.
    for (double dpi : {72.0, 96.0, 120.0, 144.0, 192.0}) {
        for (int px = -50; px <= 2000; ++px) {
            if (TwipsToPixels(PixelsToTwips(px, dpi), dpi) != px)
                QFAIL(qPrintable(QStringLiteral("%1 px at %2 dpi").arg(px).arg(dpi)));
        }
    }
}

void TestTwips::followsTheWidgetsScreen()
{
    QWidget w;
    const int dpiX = w.logicalDpiX();
    const int dpiY = w.logicalDpiY();
    QVERIFY(dpiX > 0 && dpiY > 0);
    QCOMPARE(TwipsToPixelsX(&w, 1440), dpiX);
    QCOMPARE(TwipsToPixelsY(&w, 720), qRound(dpiY / 2.0));
    QCOMPARE(PixelsToTwipsX(&w, dpiX), 1440);
    QCOMPARE(PixelsToTwipsY(&w, dpiY * 2), 2880);
}

// The QWidget above needs a QApplication, so the guiless main would not do here.
QTEST_MAIN(TestTwips)
#include "tst_twips.moc"
