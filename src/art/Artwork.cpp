/*
 * Turns a picture number into a resource path and the path into an icon, with an empty path
 * standing for a number out of range all the way through. Icons share one cache keyed by path,
 * while the logo is rendered anew on each call. Name lookups give the numbers that the icon calls
 * take.
 */
#include "art/Artwork.h"

#include <QHash>

#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <array>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function, which inside orvel
// would be looked up under the wrong name.
static void initArtworkResources()
{
    // The pictures live in this static library; make them known once.
    static const bool done = [] {
        Q_INIT_RESOURCE(artwork);
        return true;
    }();
    Q_UNUSED(done);
}

namespace orvel {

namespace {

// Names of the first pictures, in picture number order.
constexpr std::array<const char *, 10> MenuKeys{"Dish1",   "Dish2", "Keys",    "Connect", "Phone",
                                                "Traffic", "Money", "Advance", "Clock",   "Default"};
// Position gives the number, so a name put in the middle renumbers those after it; soft key
// pictures 10 to 12 have no name.
constexpr std::array<const char *, 9> SoftKeyKeys{"Mail",   "Point1", "Earth", "Book", "Last",
                                                  "Point2", "Back",   "Erase", "OK"};

QString numbered(const char *folder, int picture)
{
    // The number is padded to two digits: menu picture 7 is ":/art/menu/07.svg".
    return QStringLiteral(":/art/%1/%2.svg").arg(QLatin1String(folder)).arg(picture, 2, 10, QLatin1Char('0'));
}

// Matches exactly, case included, and counts from 1: "Clock" at index 8 gives 9. The 0 for no
// match is out of range, so it leads to an empty icon.
template <size_t N> int indexOf(const std::array<const char *, N> &keys, QStringView key)
{
    for (size_t i = 0; i < N; ++i) {
        if (key == QLatin1String(keys[i]))
            return int(i) + 1;
    }
    return 0;
}

// Icons are kept once made: a QIcon keeps the pixmaps it rendered, so a menu
// drawn again does not render its pictures again.
QIcon iconAt(const QString &path)
{
    initArtworkResources();
    if (path.isEmpty())
        return {};
    static QHash<QString, QIcon> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, QIcon(path));
    return *it;
}

} // namespace

QString Artwork::menuIconPath(int picture)
{
    return picture >= 1 && picture <= MenuPictureCount ? numbered("menu", picture) : QString();
}

QString Artwork::softKeyIconPath(int picture)
{
    return picture >= 1 && picture <= SoftKeyPictureCount ? numbered("softkey", picture) : QString();
}

QString Artwork::logoPath()
{
    return QStringLiteral(":/art/logo.svg");
}

QString Artwork::appIconPath()
{
    return QStringLiteral(":/art/appicon.svg");
}

QIcon Artwork::menuIcon(int picture)
{
    return iconAt(menuIconPath(picture));
}

QIcon Artwork::softKeyIcon(int picture)
{
    return iconAt(softKeyIconPath(picture));
}

QIcon Artwork::appIcon()
{
    return iconAt(appIconPath());
}

// Width follows the drawing's own proportions: a 200x50 drawing at height 60 becomes 240x60, held
// in 480x120 pixels at ratio 2.
QPixmap Artwork::logo(int height)
{
    initArtworkResources();
    QSvgRenderer renderer(logoPath());
    if (!renderer.isValid() || height <= 0)
        return {};
    const QSize base = renderer.defaultSize();
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QSize logical(qRound(qreal(base.width()) * height / base.height()), height);
    QPixmap pixmap(logical * ratio);
    // Set before the painter opens, so that the painter works in logical units and the rectangle
    // below fills the pixmap.
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(logical)));
    return pixmap;
}

int Artwork::menuPictureByKey(QStringView key)
{
    return indexOf(MenuKeys, key);
}

int Artwork::softKeyPictureByKey(QStringView key)
{
    return indexOf(SoftKeyKeys, key);
}

} // namespace orvel
