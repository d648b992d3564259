/*
 * Keeps one FontChoice across dialogs and converts it to and from QFont, so bold, italic and
 * underline carry over from the last choice while each call supplies name and size.
 */
#include "print/ui/FontChooser.h"

#include "print/ui/PrintChoosers.h"

namespace orvel {

bool FontChooser::choose(QWidget *parent, PrintChoosers &choosers, const QString &name,
                         const QString &sizeText)
{
    m_current.name = name;
    if (const double size = FontSizeValue(sizeText); size > 0)
        m_current.size = size;
    QFont font = toFont(m_current);
    // On cancel the loaded name and size stay in m_current.
    if (!choosers.fontDialog(parent, font))
        return false;
    m_current = fromFont(font);
    return true;
}

QFont FontChooser::toFont(const FontChoice &c)
{
    QFont font(c.name);
    if (c.size > 0)
        font.setPointSizeF(c.size);
    font.setBold(c.bold);
    font.setItalic(c.italic);
    font.setUnderline(c.underline);
    return font;
}

FontChoice FontChooser::fromFont(const QFont &font)
{
    FontChoice c;
    c.name = font.family();
    // pointSizeF() is -1 for a font sized in pixels; 12 is used then.
    c.size = font.pointSizeF() > 0 ? font.pointSizeF() : 12;
    c.bold = font.bold();
    c.italic = font.italic();
    c.underline = font.underline();
    return c;
}

} // namespace orvel
