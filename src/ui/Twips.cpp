#include "ui/Twips.h"

#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvel {

namespace {

// Halves away from zero, held to the int range: a position of INT_MAX twips
// read from the settings must not overflow the conversion.
int nearestInt(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::lround(std::clamp(value, double(INT_MIN), double(INT_MAX))));
}

} // namespace

int TwipsToPixels(int twips, double dotsPerInch)
{
    return nearestInt(twips * dotsPerInch / TwipsPerInch);
}

int PixelsToTwips(int pixels, double dotsPerInch)
{
    if (dotsPerInch <= 0)
        return 0;
    return nearestInt(double(pixels) * TwipsPerInch / dotsPerInch);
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
