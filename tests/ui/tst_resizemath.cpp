/*
 * Checks the arithmetic that scales a control with its window, and the stepped zoom factor, on
 * plain values without any widget. A control's geometry and font size are first turned into a
 * record for the window size at registration; the record is then placed for a new window size and
 * the result compared. The zoom tests walk a factor up and down between its limits and apply it to
 * a base size.
 */
#include "ui/ResizeMath.h"

#include <QTest>

using namespace orvel;

// The enum has to be a metatype to be a column of a test table. The macro belongs outside any
// namespace, hence the qualified name.
Q_DECLARE_METATYPE(orvel::ResizeKind)

namespace {

// Factors are reached by repeated float steps of 0.3, which has no exact binary form, so they are
// compared within this margin.
constexpr float Tolerance = 1e-5f;

} // namespace

class TestResizeMath : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void placementDoesNotDriftOverRepeatedResizes();
    void zoomSteps_data();
    void zoomSteps();
    void zoomedSize();
};

void TestResizeMath::placement_data()
{
    QTest::addColumn<ResizeKind>("kind");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<QSizeF>("registeredAt");
    QTest::addColumn<QSizeF>("adjustedTo");
    QTest::addColumn<QRect>("expected");
    // An expected size of 0 means that the font is not to be changed.
    QTest::addColumn<int>("expectedPointSize");

    // In a window of 6000 x 3000 this is a tenth of the width and of the height at left and top,
    // which keeps the rows easy to work out.
    const QRect label(600, 300, 1200, 300);
    // Font: a = size / height * newHeight + 1, b = size / width * newWidth + 1, the smaller one,
    // so that text never outgrows its control when the window changes shape.
    QTest::newRow("boxed wider: left 600 of 6000 becomes 900, font 13 by the height")
        << ResizeKind::Boxed << label << 12.0 << QSizeF(6000, 3000) << QSizeF(9000, 3000)
        << QRect(900, 300, 1800, 300) << 13;
    QTest::newRow("boxed same size: the font still gains one point")
        << ResizeKind::Boxed << label << 12.0 << QSizeF(6000, 3000) << QSizeF(6000, 3000) << label << 13;
    // By the height 12 / 3000 * 1500 + 1 = 7, by the width 12 / 6000 * 6000 + 1 = 13.
    QTest::newRow("boxed lower: font follows the height, the smaller")
        << ResizeKind::Boxed << label << 12.0 << QSizeF(6000, 3000) << QSizeF(6000, 1500)
        << QRect(600, 150, 1200, 150) << 7;
    QTest::newRow("boxed smaller both ways: font shrinks")
        << ResizeKind::Boxed << label << 12.0 << QSizeF(6000, 3000) << QSizeF(3000, 1500)
        << QRect(300, 150, 600, 150) << 7;
    // 8 / 1024 * 192 + 1 = 2.5 exactly, since the divisor is a power of two; this row and the next
    // pin rounding of halves to the even number.
    QTest::newRow("font 2.5 rounds to the even 2")
        << ResizeKind::Boxed << QRect(0, 0, 64, 64) << 8.0 << QSizeF(1024, 1024) << QSizeF(192, 192)
        << QRect(0, 0, 12, 12) << 2;
    // 8 / 1024 * 320 + 1 = 3.5, where the even neighbour is the upper one.
    QTest::newRow("font 3.5 rounds to the even 4")
        << ResizeKind::Boxed << QRect(0, 0, 64, 64) << 8.0 << QSizeF(1024, 1024) << QSizeF(320, 320)
        << QRect(0, 0, 20, 20) << 4;
    // QFont reports a point size of -1 when its size was set in pixels, so there is nothing to
    // scale.
    QTest::newRow("boxed with a pixel-sized font: font left alone")
        << ResizeKind::Boxed << label << -1.0 << QSizeF(6000, 3000) << QSizeF(9000, 3000)
        << QRect(900, 300, 1800, 300) << 0;
    QTest::newRow("sized: place and size, never the font")
        << ResizeKind::Sized << QRect(10, 20, 200, 100) << 12.0 << QSizeF(400, 200) << QSizeF(600, 100)
        << QRect(15, 10, 300, 50) << 0;
    // The length doubles with the width, 400 to 800, while the 3 pixels of thickness stay although
    // the height is halved.
    QTest::newRow("horizontal line: ends stretch, thickness stays")
        << ResizeKind::Line << QRect(100, 99, 400, 3) << 9.0 << QSizeF(1000, 1000) << QSizeF(2000, 500)
        << QRect(200, 49, 800, 3) << 0;
    QTest::newRow("not recorded: left where it is")
        << ResizeKind::None << QRect(5, 6, 7, 8) << 12.0 << QSizeF(100, 100) << QSizeF(300, 300)
        << QRect(5, 6, 7, 8) << 0;
    // A fraction of a zero width cannot be formed, so the geometry must come back untouched.
    QTest::newRow("empty window at registration: nothing recorded")
        << ResizeKind::Boxed << QRect(5, 6, 7, 8) << 12.0 << QSizeF(0, 100) << QSizeF(300, 300)
        << QRect(5, 6, 7, 8) << 0;
}

void TestResizeMath::placement()
{
    QFETCH(ResizeKind, kind);
    QFETCH(QRect, geometry);
    QFETCH(qreal, pointSize);
    QFETCH(QSizeF, registeredAt);
    QFETCH(QSizeF, adjustedTo);
    QFETCH(QRect, expected);
    QFETCH(int, expectedPointSize);

    const ResizeRecord record = MakeResizeRecord(kind, geometry, pointSize, registeredAt);
    // The last argument is the control's present geometry, which is what comes back when nothing
    // was recorded.
    const ResizePlacement placed = PlaceResizeRecord(record, adjustedTo, geometry);
    QCOMPARE(placed.geometry, expected);
    QCOMPARE(placed.pointSize, expectedPointSize);
}

void TestResizeMath::placementDoesNotDriftOverRepeatedResizes()
{
    // A vertical line and a box taken through many sizes come back exactly
    // to where they were, because each place is computed from the record.
    const QSizeF base(597, 273);
    const QRect box(41, 17, 133, 29);
    const QRect line(300, 20, 2, 200);
    // Odd sizes that do not divide evenly make rounding happen at nearly every step, so an error
    // that added up would show.
    const ResizeRecord boxRecord = MakeResizeRecord(ResizeKind::Sized, box, 0, base);
    const ResizeRecord lineRecord = MakeResizeRecord(ResizeKind::Line, line, 0, base, Qt::Vertical);
    QRect boxNow = box;
    QRect lineNow = line;
    for (int step = 1; step <= 20; ++step) {
        // The width runs from 0.57 to 1.9 times the base while the height falls from 1.65 to 0.7
        // times, so the two directions never share a ratio by design of the numbers.
        const QSizeF size(base.width() * (0.5 + step * 0.07), base.height() * (1.7 - step * 0.05));
        // The rounded result is fed back as the present geometry; it must have no influence on the
        // next place.
        boxNow = PlaceResizeRecord(boxRecord, size, boxNow).geometry;
        lineNow = PlaceResizeRecord(lineRecord, size, lineNow).geometry;
        QCOMPARE(lineNow.width(), 2);
    }
    QCOMPARE(PlaceResizeRecord(boxRecord, base, boxNow).geometry, box);
    QCOMPARE(PlaceResizeRecord(lineRecord, base, lineNow).geometry, line);
}

void TestResizeMath::zoomSteps_data()
{
    // '+' zooms in, '-' zooms out, starting from 1.0; factors after each step.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QList<float>>("factors");

    QTest::newRow("in four times: 1.3, 1.6, 1.9, then stays")
        << QStringLiteral("++++") << QList<float>{1.3f, 1.6f, 1.9f, 1.9f};
    QTest::newRow("out twice: 0.7, then stays") << QStringLiteral("--") << QList<float>{0.7f, 0.7f};
    QTest::newRow("from the top all the way down")
        << QStringLiteral("+++-----") << QList<float>{1.3f, 1.6f, 1.9f, 1.6f, 1.3f, 1.0f, 0.7f, 0.7f};
    QTest::newRow("from the bottom all the way up")
        << QStringLiteral("-+++++") << QList<float>{0.7f, 1.0f, 1.3f, 1.6f, 1.9f, 1.9f};
}

void TestResizeMath::zoomSteps()
{
    QFETCH(QString, steps);
    QFETCH(QList<float>, factors);

    // The factor is carried from step to step, so a limit reached early affects the steps after
    // it. Each row needs one expected factor per character.
    float factor = Zoom::Initial;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        factor = steps.at(i) == QLatin1Char('+') ? Zoom::Up(factor) : Zoom::Down(factor);
        QVERIFY2(
            qAbs(factor - factors.at(i)) < Tolerance,
            qPrintable(QStringLiteral("step %1: %2, expected %3").arg(i + 1).arg(factor).arg(factors.at(i))));
    }
}

void TestResizeMath::zoomedSize()
{
    // 273 * 1.3 = 354.9 becomes 355, so the size is rounded and not cut off; below, 273 * 0.7 =
    // 191.1 becomes 191.
    QCOMPARE(Zoom::Scaled(QSizeF(600, 273), Zoom::Up(Zoom::Initial)), QSize(780, 355));
    QCOMPARE(Zoom::Scaled(QSizeF(600, 273), Zoom::Down(Zoom::Initial)), QSize(420, 191));
}

QTEST_APPLESS_MAIN(TestResizeMath)
#include "tst_resizemath.moc"
