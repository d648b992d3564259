#pragma once

class QWidget;

namespace orvel {

// Lengths stored in twips (1440 to the inch) turned into pixels at the
// screen's logical resolution and back. Stored values stay in twips; only
// what is put on the screen is in pixels.
constexpr int TwipsPerInch = 1440;

int TwipsToPixels(int twips, double dotsPerInch);
int PixelsToTwips(int pixels, double dotsPerInch);

// At the logical resolution of the screen the widget is on, across or down.
int TwipsToPixelsX(const QWidget *widget, int twips);
int TwipsToPixelsY(const QWidget *widget, int twips);
int PixelsToTwipsX(const QWidget *widget, int pixels);
int PixelsToTwipsY(const QWidget *widget, int pixels);

} // namespace orvel
