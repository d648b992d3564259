#include "ui/Twips.h"

#include <QWidget>

#include <cmath>

namespace orvel {

int TwipsToPixels(int twips, double dotsPerInch)
{
    return int(std::lround(twips * dotsPerInch / TwipsPerInch));
}

int PixelsToTwips(int pixels, double dotsPerInch)
{
    if (dotsPerInch <= 0)
        return 0;
    return int(std::lround(pixels * TwipsPerInch / dotsPerInch));
}

int TwipsToPixelsX(const QWidget *widget, int twips)
{
    return TwipsToPixels(twips, widget->logicalDpiX());
}

int TwipsToPixelsY(const QWidget *widget, int twips)
{
    return TwipsToPixels(twips, widget->logicalDpiY());
}

int PixelsToTwipsX(const QWidget *widget, int pixels)
{
    return PixelsToTwips(pixels, widget->logicalDpiX());
}

int PixelsToTwipsY(const QWidget *widget, int pixels)
{
    return PixelsToTwips(pixels, widget->logicalDpiY());
}

} // namespace orvel
