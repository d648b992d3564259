#pragma once

#include <QIcon>
#include <QPixmap>
#include <QStringView>

namespace orvel {

// The terminal window's pictures, drawn as SVG and built into the program:
// menu entry pictures, soft key pictures, the maker's logo and the program's
// icon. Picture numbers are the ones the modem unit sends (menus 1..63, soft
// keys 1..12); a number out of range gives an empty icon.
class Artwork
{
public:
    static constexpr int MenuPictureCount = 63;
    static constexpr int SoftKeyPictureCount = 12;

    static QIcon menuIcon(int picture);
    static QIcon softKeyIcon(int picture);
    // The wordmark at the given height in device-independent pixels.
    static QPixmap logo(int height = 60);
    static QIcon appIcon();

    // Picture numbers of the named pictures ("Dish1", "Clock", ... for menus;
    // "Mail", "OK", ... for soft keys); 0 for an unknown name.
    static int menuPictureByKey(QStringView key);
    static int softKeyPictureByKey(QStringView key);

    // Resource paths, for style sheets and tests.
    static QString menuIconPath(int picture);
    static QString softKeyIconPath(int picture);
    static QString logoPath();
    static QString appIconPath();
};

} // namespace orvel
