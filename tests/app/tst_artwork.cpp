/*
 * Checks the pictures that Artwork supplies by number, by key and as logo and application icon.
 * Icons are drawn to a 32 by 32 bitmap, which is then judged by the share of pixels that stand out
 * and, for numbered pictures, by a hash that exposes duplicates. The numbered and key tests are
 * table driven: Qt Test calls the matching _data slot first, then runs the test once per row.
 */
#include "art/Artwork.h"

#include <QCryptographicHash>
#include <QImage>
#include <QSet>
#include <QTest>

using namespace orvel;

namespace {

constexpr int IconSize = 32;

QImage rendered(const QIcon &icon)
{
    // The fixed format gives each pixel four bytes, so digests of two pictures compare like with
    // like.
    return icon.pixmap(IconSize, IconSize).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Share of the image's pixels that differ from its centre-left edge colour
// (the tile, or transparency for pictures without one).
double inkShare(const QImage &image)
{
    // Column 3 must exist, so the image has to be at least four pixels wide. A single-colour image
    // scores 0.
    const QRgb background = image.pixel(3, image.height() / 2);
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink += image.pixel(x, y) != background;
    return double(ink) / (image.width() * image.height());
}

// Share of the image's pixels that are not transparent.
double opaqueShare(const QImage &image)
{
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaque += qAlpha(image.pixel(x, y)) > 0;
    return double(opaque) / (image.width() * image.height());
}

QByteArray digest(const QImage &image)
{
    // Only the pixel bytes are hashed, not the size or format, so digests are comparable only
    // between images that share both.
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()),
        QCryptographicHash::Sha1);
}

} // namespace

class TestArtwork : public QObject
{
    Q_OBJECT

private slots:
    void everyPictureRendersAndDiffers_data();
    void everyPictureRendersAndDiffers();
    void outOfRangeIsEmpty();
    void logoAndAppIcon();
    void keys_data();
    void keys();
};

void TestArtwork::everyPictureRendersAndDiffers_data()
{
    QTest::addColumn<bool>("menu");
    QTest::addColumn<int>("count");
    QTest::newRow("menu pictures") << true << int(Artwork::MenuPictureCount);
    QTest::newRow("soft key pictures") << false << int(Artwork::SoftKeyPictureCount);
}

void TestArtwork::everyPictureRendersAndDiffers()
{
    QFETCH(bool, menu);
    QFETCH(int, count);

    // Starts empty for each data row, so a menu picture may match a soft key picture without
    // failing.
    QSet<QByteArray> seen;
    for (int n = 1; n <= count; ++n) {
        const QIcon icon = menu ? Artwork::menuIcon(n) : Artwork::softKeyIcon(n);
        const QString what = QStringLiteral("picture %1").arg(n);
        QVERIFY2(!icon.isNull(), qPrintable(what));
        const QImage image = rendered(icon);
        QVERIFY2(image.size() == QSize(IconSize, IconSize), qPrintable(what));
        const double share = inkShare(image);
        // Of 1024 pixels, at least 82 must differ from the background, since 0.08 * 1024 is 81.92.
        QVERIFY2(share > 0.08, qPrintable(QStringLiteral("%1 is nearly blank (%2)").arg(what).arg(share)));
        const QByteArray hash = digest(image);
        QVERIFY2(!seen.contains(hash), qPrintable(QStringLiteral("%1 repeats an earlier picture").arg(what)));
        seen.insert(hash);
    }
}

void TestArtwork::outOfRangeIsEmpty()
{
    // Valid numbers start at 1, so 0 and the count plus one sit just outside either end.
    for (int n : {-1, 0, Artwork::MenuPictureCount + 1, 1000})
        QVERIFY2(Artwork::menuIcon(n).isNull(), qPrintable(QString::number(n)));
    for (int n : {-1, 0, Artwork::SoftKeyPictureCount + 1})
        QVERIFY2(Artwork::softKeyIcon(n).isNull(), qPrintable(QString::number(n)));
}

void TestArtwork::logoAndAppIcon()
{
    const QPixmap logo = Artwork::logo(60);
    QVERIFY(!logo.isNull());
    // A pixmap's height is in device pixels: at a ratio of 2, a 60-high logo has 120 rows, and 120
    // / 2 gives 60.
    QCOMPARE(qRound(logo.height() / logo.devicePixelRatio()), 60);
    QVERIFY(logo.width() > 3 * logo.height());
    QVERIFY(inkShare(logo.toImage().convertToFormat(QImage::Format_ARGB32)) > 0.2);
    QCOMPARE(qRound(Artwork::logo(24).height() / Artwork::logo(24).devicePixelRatio()), 24);
    QVERIFY(Artwork::logo(0).isNull());

    const QIcon app = Artwork::appIcon();
    QVERIFY(!app.isNull());
    // The two shares work as a pair: a plain filled tile would pass this one with 1.0 but score 0
    // in the ink check below.
    QVERIFY(opaqueShare(rendered(app)) > 0.8);
    QVERIFY(inkShare(rendered(app)) > 0.1);
}

void TestArtwork::keys_data()
{
    QTest::addColumn<bool>("menu");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("picture");

    QTest::newRow("first menu picture") << true << QStringLiteral("Dish1") << 1;
    QTest::newRow("menu clock") << true << QStringLiteral("Clock") << 9;
    QTest::newRow("menu default") << true << QStringLiteral("Default") << 10;
    // An unmatched key gives 0, a number for which the icon functions return an empty icon.
    QTest::newRow("menu key is case-sensitive") << true << QStringLiteral("dish1") << 0;
    QTest::newRow("soft key name is not a menu key") << true << QStringLiteral("OK") << 0;
    QTest::newRow("soft key mail") << false << QStringLiteral("Mail") << 1;
    QTest::newRow("soft key point") << false << QStringLiteral("Point1") << 2;
    QTest::newRow("soft key ok") << false << QStringLiteral("OK") << 9;
    QTest::newRow("unknown soft key") << false << QStringLiteral("Exit") << 0;
}

void TestArtwork::keys()
{
    QFETCH(bool, menu);
    QFETCH(QString, key);
    QFETCH(int, picture);
    QCOMPARE(menu ? Artwork::menuPictureByKey(key) : Artwork::softKeyPictureByKey(key), picture);
}

// QPixmap and QIcon need a GUI application object, which this macro creates and the guiless
// variant would not.
QTEST_MAIN(TestArtwork)
#include "tst_artwork.moc"
