#pragma once
// The font chooser that both "Font..." buttons of the options window share:
// it holds one current font for as long as the window is open. Each button
// loads it with its destination's name and size, shows the platform's font
// dialog, and takes the chosen font unless the dialog was cancelled.

#include "print/PrintOptions.h"

#include <QFont>

class QWidget;

namespace orvel {

class PrintChoosers;

class FontChooser
{
public:
    const FontChoice &current() const { return m_current; }
    void setCurrent(const FontChoice &font) { m_current = font; }

    // Loads name and size (a size that is not a positive number is not
    // loaded), then shows the dialog. True when a font was chosen.
    bool choose(QWidget *parent, PrintChoosers &choosers, const QString &name, const QString &sizeText);

    static QFont toFont(const FontChoice &choice);
    static FontChoice fromFont(const QFont &font);

private:
    FontChoice m_current;
};

} // namespace orvel
