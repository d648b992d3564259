#pragma once
// The print handling options without their window: where printouts go, whether
// the viewer keeps earlier jobs, and the one current font that the options
// window's font chooser holds for both destinations. Loading reads the
// [printer] and [screen] keys; saving writes them as the window's "Save" does.

#include <QString>

namespace orvel {

class Settings;

struct FontChoice
{
    QString name;
    double size = 12; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    bool operator==(const FontChoice &) const = default;
};

// A font size as it is stored and shown: "12", "10.5" (a full stop, whatever
// the locale).
QString FontSizeText(double size);
// The stored size text as points; nothing usable (not a positive number) gives 0.
double FontSizeValue(const QString &text);
// A font label: name + " (" + size + ")".
QString FontText(const QString &name, const QString &sizeText);

// The five font keys of a section; a size that is not a positive number
// leaves the size of base.
FontChoice PrinterFont(const Settings &settings, const FontChoice &base = {});
FontChoice ScreenFont(const Settings &settings, const FontChoice &base = {});

enum class PrintDestination
{
    None, // [printer] always holds another text: printouts are dropped
    Screen,
    Printer
};

struct PrintOptionsState
{
    PrintDestination destination = PrintDestination::Screen;
    bool concatenate = true; // [printer] fileuse "append"
    FontChoice chooser;      // of the destination selected at opening
};

PrintOptionsState LoadPrintOptions(const Settings &settings);

// Screen: the chooser's font into [screen], [printer] always "file".
// Printer: the chooser's font into [printer], [printer] always "print".
// None: neither. Then [printer] fileuse.
void SavePrintOptions(Settings &settings, const PrintOptionsState &state);

// Enable rules: the "Print to screen settings" group is enabled exactly when
// the screen is the destination; the "Printer settings" group is always the
// opposite.
inline bool ScreenGroupEnabled(PrintDestination d)
{
    return d == PrintDestination::Screen;
}
inline bool PrinterGroupEnabled(PrintDestination d)
{
    return !ScreenGroupEnabled(d);
}

} // namespace orvel
