#pragma once
// One screen of the simulated unit's user interface, as data: what it shows and
// what its keys do. SimScreens holds the tree of screens, SimSession runs it and
// paints the current screen into the stream.

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <array>

namespace orvel::modemsim {

enum class SimScreenKind
{
    Menu,
    Choice,
    Text,
    Field,
    Table
};

// What a key or a menu entry does.
enum class SimAction
{
    None,
    Open,       // opens the screen named by the target, one level down
    Back,       // one level up, as ESC
    Confirm,    // as CR: takes the choice, the field or the table line
    ClearField, // empties the field of a field screen
    EraseMail,  // deletes the stored mail
    Print,      // prints the screen's rows as a report
    Update,     // takes new readings and shows the screen with them
    BookMode,   // hands the phone book to the terminal: "<BookMode>" in the stream
};

struct SimKey
{
    QByteArray label; // blanks: no key
    int picture = 0;
    SimAction action = SimAction::None;
    QByteArray target;
};

// A menu entry, a choice item or a table line (the last two are taken with CR
// and have no action of their own).
struct SimEntry
{
    qint32 id = 0;
    QByteArray text;
    int picture = 0; // menus only
    SimAction action = SimAction::None;
    QByteArray target;
};

struct SimScreen
{
    QByteArray name;
    SimScreenKind kind = SimScreenKind::Text;
    // Menus and choices: the list title (a leading digit numbers a menu). Field
    // screens: the prompt painted above the field.
    QByteArray title;
    QList<SimEntry> entries;
    qint32 selectedId = 0; // choices: the item chosen until the operator changes it
    // Text screens: the rows painted from the first display line down; a status
    // field such as %SIG% stands for its current value (SimStatus::expand).
    // A text screen's entries are shortcuts: a digit opens the entry's target
    // as on a menu.
    // Field screens: rows painted as on a text screen, around the prompt and
    // the field (an empty row paints nothing).
    QList<QByteArray> rows;
    // Text screens in pages: this many rows make a page (0: one page). Cursor
    // down and up turn the pages.
    int pageRows = 0;
    std::array<SimKey, 4> softKeys;
    // Pop-up after a confirmation, "line 1|line 2"; %1 stands for the chosen
    // item, the field's contents or the table line.
    QByteArray confirmText;
    bool marksMailRead = false; // showing the screen reads the new mail
    bool masked = false;        // field screens: the field shows a star for each character

    int pageCount() const
    {
        return pageRows > 0 ? std::max(1, int((rows.size() + pageRows - 1) / pageRows)) : 1;
    }

    const SimEntry *entry(qint32 id) const
    {
        for (const SimEntry &e : entries)
            if (e.id == id)
                return &e;
        return nullptr;
    }
};

} // namespace orvel::modemsim
