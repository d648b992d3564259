/*
 * Converts between the stored font keys and FontChoice, and between the printer settings and the
 * options window's state. LoadPrintOptions settles the destination first, because it decides which
 * section fills the single chooser; SavePrintOptions sends that chooser to the section of the
 * destination held at saving. Sizes pass through FontSizeValue on reading and FontSizeText on
 * writing.
 */
#include "print/PrintOptions.h"

#include "base/Numbers.h"
#include "settings/Settings.h"

namespace orvel {

// Six significant digits without trailing zeros: 12.0 gives "12", 10.5 gives "10.5".
QString FontSizeText(double size)
{
    // QString::number never uses the locale's decimal comma.
    return QString::number(size, 'g', 6);
}

double FontSizeValue(const QString &text)
{
    const double v = LeadingNumber(QStringView(text));
    // Both limits are exclusive, so 9999 passes while 0 and 10000 give 0; withSize takes 0 as
    // "keep the size of base".
    return v > 0 && v < 10000 ? v : 0;
}

QString FontText(const QString &name, const QString &sizeText)
{
    return name + QStringLiteral(" (") + sizeText + QLatin1Char(')');
}

namespace {

FontChoice withSize(FontChoice f, const QString &sizeText)
{
    if (const double v = FontSizeValue(sizeText); v > 0)
        f.size = v;
    return f;
}

} // namespace

FontChoice PrinterFont(const Settings &s, const FontChoice &base)
{
    FontChoice f = withSize(base, s.printerFontSize());
    f.name = s.printerFont();
    f.bold = s.printerBold();
    f.italic = s.printerItalic();
    f.underline = s.printerUnderline();
    return f;
}

FontChoice ScreenFont(const Settings &s, const FontChoice &base)
{
    FontChoice f = withSize(base, s.screenFontSize());
    f.name = s.screenFont();
    f.bold = s.screenBold();
    f.italic = s.screenItalic();
    f.underline = s.screenUnderline();
    return f;
}

PrintOptionsState LoadPrintOptions(const Settings &s)
{
    PrintOptionsState st;
    if (s.printerAlwaysIsFile())
        st.destination = PrintDestination::Screen;
    else if (s.printerAlwaysIsPrint())
        st.destination = PrintDestination::Printer;
    else
        st.destination = PrintDestination::None;
    st.concatenate = s.printerFileUseIsAppend();
    // None also loads the printer font, though saving in that state writes no font.
    st.chooser = st.destination == PrintDestination::Screen ? ScreenFont(s) : PrinterFont(s);
    return st;
}

void SavePrintOptions(Settings &s, const PrintOptionsState &st)
{
    const FontChoice &f = st.chooser;
    // With None neither branch runs, so the stored fonts and the always text stay as they were.
    if (st.destination == PrintDestination::Screen) {
        s.setScreenFont(f.name);
        s.setScreenFontSize(FontSizeText(f.size));
        s.setScreenBold(f.bold);
        s.setScreenItalic(f.italic);
        s.setScreenUnderline(f.underline);
        s.setPrinterAlwaysFile();
    } else if (st.destination == PrintDestination::Printer) {
        s.setPrinterFont(f.name);
        s.setPrinterFontSize(FontSizeText(f.size));
        s.setPrinterBold(f.bold);
        s.setPrinterItalic(f.italic);
        s.setPrinterUnderline(f.underline);
        s.setPrinterAlwaysPrint();
    }
    if (st.concatenate)
        s.setPrinterFileUseAppend();
    else
        s.setPrinterFileUseNew();
}

} // namespace orvel
