/*
 * Builds the unit's screens as data and looks them up by name. The small builders fill in what
 * screens of one kind share, standard puts the tree together from them, and two helpers add the
 * service branch and the PIN entry. Screens are linked by the names in the targets of keys and
 * entries, so one can name another that is added later, but the spelling must match. A screen is
 * completed before it is handed to add.
 */
#include "modemsim/SimScreens.h"

namespace orvel::modemsim {

namespace {

// Rows of the character screen the unit paints its text into.
constexpr int DisplayRows = 7;

// Fills an unused place among the four soft keys. The place in the array decides which key is
// meant, so gaps have to be filled.
SimKey none()
{
    return {"   ", 0, SimAction::None, {}};
}
SimKey back()
{
    return {"Back", 7, SimAction::Back, {}};
}
SimKey opens(const QByteArray &label, int picture, const QByteArray &target)
{
    return {label, picture, SimAction::Open, target};
}

// Makes entries that open a screen. One with another action is written out as a SimEntry, as the
// main menu's phone book entry is.
SimEntry menuEntry(qint32 id, const QByteArray &text, int picture, const QByteArray &target)
{
    return {id, text, picture, SimAction::Open, target};
}

// A choice item or a table line.
SimEntry item(qint32 id, const QByteArray &text)
{
    SimEntry e;
    e.id = id;
    e.text = text;
    return e;
}

// Does the same as the Back key. The id is left to the caller because it follows the menu's
// numbering: 9 in the main menu, 29 in the settings.
SimEntry exitEntry(qint32 id)
{
    return {id, "Exit", 53, SimAction::Back, {}};
}

SimScreen menu(const QByteArray &name, const QByteArray &title, const QList<SimEntry> &entries)
{
    SimScreen s;
    s.name = name;
    s.kind = SimScreenKind::Menu;
    s.title = title;
    s.entries = entries;
    // The mail entry the terminal adds to an unnumbered menu sends soft key 2.
    s.softKeys = {none(), opens("Mail", 5, "mailbox"), none(), back()};
    return s;
}

SimScreen choice(const QByteArray &name, const QByteArray &title, const QList<QByteArray> &items,
                 qint32 selectedId)
{
    SimScreen s;
    s.name = name;
    s.kind = SimScreenKind::Choice;
    s.title = title;
    // Ids count from 1 in list order, and selectedId means such an id, not an index: 1 is
    // "English" in the language list and 3 is "Medium" for the backlight.
    for (qint32 i = 0; i < items.size(); ++i)
        s.entries.append(item(i + 1, items.at(i)));
    s.selectedId = selectedId;
    s.softKeys = {SimKey{"Select", 9, SimAction::Confirm, {}}, none(), none(), back()};
    // Taking "Deutsch" in the language list shows "Language" with "Deutsch selected" below it.
    s.confirmText = title + "|%1 selected";
    return s;
}

// Leaves pageRows at 0, so all rows form one page. A caller with more rows than the display holds
// has to set it on the result.
SimScreen text(const QByteArray &name, const QList<QByteArray> &rows, const std::array<SimKey, 4> &keys)
{
    SimScreen s;
    s.name = name;
    s.kind = SimScreenKind::Text;
    s.rows = rows;
    s.softKeys = keys;
    return s;
}

// The service menu and what it reaches: tests, readings and reports for the
// installer and for the terminal's bulletin log, which walks them with a
// fixed key sequence. Its entries are chosen by one digit each, level by
// level ("9", "7", "4" from the idle screen).
void addServiceScreens(SimScreens &t)
{
    const SimKey updateKey{"Update", 9, SimAction::Update, {}};

    // The number in a title repeats the digits that lead there from the idle screen: 9 here, 97
    // for the tests, 947 for the reports. Changing an id therefore means changing the titles below
    // it and any fixed key sequence through it.
    t.add(menu("service", "9 Service",
               {menuEntry(1, "Unit info", 39, "info"), menuEntry(4, "Diagnostics", 6, "diagnostics"),
                menuEntry(7, "Tests", 9, "tests"), menuEntry(8, "Status", 9, "statusmenu")}));

    t.add(menu("tests", "97 Tests",
               {menuEntry(1, "Self test", 9, "selftest"), menuEntry(4, "Idle readings", 6, "idlereadings")}));
    t.add(text("selftest",
               {"Self test", "", "RAM        pass", "Flash      pass", "DSP        pass", "Synthesizer lock",
                "Antenna    pass"},
               {updateKey, none(), none(), back()}));
    // Soft key 2 takes new readings, which the idle screen then shows.
    t.add(text("idlereadings",
               {"Idle readings", "Taken %TIME% UTC", "C/No      %SIG% dBHz", "Rx level  %RXLEV% dBm",
                "Freq err  %FERR% Hz", "%SPOT%", "Pos  %POS%"},
               {none(), updateKey, none(), back()}));

    t.add(menu("statusmenu", "98 Status",
               {menuEntry(1, "Channels", 6, "channels"), menuEntry(2, "System status", 9, "sysstatus")}));
    // Four pages of seven rows; the heading on the third row carries the page
    // number in its first three characters.
    QList<QByteArray> statusRows;
    // Appends one page: two common rows, the numbered heading and the readings. Pages are cut by
    // counting rows, so each call must pass exactly four readings to make seven rows; one more or
    // fewer would shift the headings of the pages after it. The "of 4" is plain text and does not
    // follow the number of calls.
    const auto page = [&statusRows](int n, const QByteArray &heading, const QList<QByteArray> &readings) {
        const QByteArray number = QByteArray::number(n);
        statusRows << "System status"
                   << "Page " + number + " of 4" << number + ": " + heading << readings;
    };
    page(1, "RF levels",
         {"C/No      %SIG% dBHz", "Rx level  %RXLEV% dBm", "Tx power  0.0 W idle", "Freq err  %FERR% Hz"});
    page(2, "Temperatures", {"Unit      %TEMP% C", "PSU       %PSU% C", "HPA       36 C", "Antenna   29 C"});
    page(3, "Supply and channels",
         {"Supply    24.1 V", "Antenna   27.8 V", "Signalling  locked", "Traffic     idle"});
    page(4, "Software", {"MUB   4.12 build 0318", "SDU   2.07", "Boot  1.03", "DSP   3.21"});
    SimScreen sys =
        text("sysstatus", statusRows, {none(), SimKey{"Print", 4, SimAction::Print, {}}, none(), back()});
    // The 28 rows at 7 a page give pageCount() = (28 + 6) / 7 = 4. Left at 0, they would count as
    // a single page.
    sys.pageRows = DisplayRows;
    t.add(sys);

    t.add(menu("diagnostics", "94 Diagnostics",
               {menuEntry(1, "Satellite link", 6, "diaglink"), menuEntry(2, "Network", 5, "diagnet"),
                menuEntry(3, "Position", 4, "diaggps"), menuEntry(7, "Reports", 27, "reports"),
                menuEntry(8, "Power supply", 8, "diagpower"), menuEntry(9, "Antenna", 3, "diagantenna")}));
    // Update is on soft key 1 here but on soft key 2 in the idle readings, so a key sequence has
    // to press the one that fits the screen. The screens using these keys have seven rows each,
    // which fills the display.
    const std::array<SimKey, 4> diagKeys = {updateKey, none(), none(), back()};
    t.add(text("diaglink",
               {"Satellite link", "%SPOT% on Sat 2 East", "C/No      %SIG% dBHz", "Rx level  %RXLEV% dBm",
                "Freq err  %FERR% Hz", "Bit errors 0", "Updated %TIME% UTC"},
               diagKeys));
    t.add(text("diagnet",
               {"Network", "Registered  LES 112", "Ocean region East", "Logged on 06:12 UTC", "Calls today 3",
                "Data      V.42bis", "Updated %TIME% UTC"},
               diagKeys));
    t.add(text("diaggps",
               {"Position", "%POS%", "Heading   %HEAD%", "Fix 3D, 7 satellites", "HDOP      1.2",
                "Speed     11.5 kn", "Updated %TIME% UTC"},
               diagKeys));
    // Only rows with a field in percent signs can change on Update: here the two temperatures and
    // the time. The voltages and the hours are constant text.
    t.add(text("diagpower",
               {"Power supply", "Input     24.1 V", "Antenna   27.8 V", "PSU temp  %PSU% C",
                "Unit temp %TEMP% C", "On time   1843 h", "Updated %TIME% UTC"},
               diagKeys));
    t.add(text("diagantenna",
               {"Antenna", "Steered, tracking", "Azimuth   132.4", "Elevation 28.7", "C/No      %SIG% dBHz",
                "Cable loss 4.2 dB", "Updated %TIME% UTC"},
               diagKeys));

    t.add(menu("reports", "947 Reports",
               {menuEntry(1, "Call counters", 5, "calls"), menuEntry(2, "Link statistics", 6, "linkstats"),
                menuEntry(3, "Alarm log", 8, "alarms")}));
    // The reports offer no Update. Their rows are constant text, except for the current C/No in
    // the link statistics.
    const std::array<SimKey, 4> reportKeys = {none(), none(), none(), back()};
    t.add(text("calls",
               {"Call counters", "Voice out   41  in   17", "Fax out      3  in    2",
                "Data out    12  in    0", "Failed       2", "Minutes   318", "Since 2026.01.01"},
               reportKeys));
    t.add(text("linkstats",
               {"Link statistics", "Logons        27", "Spot changes   4", "Lost signal    1",
                "C/No min  45.2 dBHz", "C/No max  55.8 dBHz", "C/No now  %SIG% dBHz"},
               reportKeys));
    t.add(text("alarms",
               {"Alarm log", "06:12 Logon", "05:58 Antenna blocked", "05:57 Signal lost", "02:40 Spot beam 3",
                "Yesterday 2 alarms", "End of log"},
               reportKeys));
}

// The PIN entry: digits go into a masked field, OK (soft key 1 or CR) tries
// them. It has no way back: only the right PIN leaves it. Display line 3
// says what is asked for.
void addPinScreen(SimScreens &t)
{
    // No key or entry in this tree opens this screen, and startPath does not list it, so whoever
    // runs the screens has to bring it up by the PinEntry name.
    SimScreen pin;
    pin.name = SimScreens::PinEntry;
    pin.kind = SimScreenKind::Field;
    pin.title = "PIN code:";
    // The three empty strings keep the hint on the fourth display row and the attempts on the
    // fifth; removing one would move both up.
    pin.rows = {"", "", "", "Enter PIN, then OK", "Attempts left: %PINLEFT%"};
    pin.masked = true;
    pin.softKeys = {SimKey{"OK", 9, SimAction::Confirm, {}}, SimKey{"Clear", 8, SimAction::ClearField, {}},
                    none(), none()};
    t.add(pin);
}

} // namespace

const SimScreen *SimScreens::find(const QByteArray &name) const
{
    // The pointer leads into m_screens, so it must not outlive this object or be kept across a
    // change to the map. An unknown name gives null, which a caller has to expect for a misspelt
    // target.
    const auto it = m_screens.constFind(name);
    return it == m_screens.cend() ? nullptr : &*it;
}

SimScreens SimScreens::standard()
{
    SimScreens t;
    // Both names must belong to screens added below. They stand in the order of nesting: idle is
    // the outer screen, and its Menu key opens main.
    t.startPath = {"idle", "main"};

    // The idle readings: what the unit shows while nothing else is open.
    SimScreen idle = text("idle",
                          {"Ready", "%MAIL%", "Signal %SIG% dB/Hz", "%SPOT% on Sat 2 East",
                           "Registered  LES 112", "Time %TIME% UTC", "Pos  %POS%"},
                          {opens("Menu", 3, "main"), opens("Mail", 5, "mailbox"),
                           opens("Status", 6, "status"), opens("Info", 2, "info")});
    // The service menu is reached from here; the main menu keeps its 9 for Exit.
    idle.entries = {menuEntry(9, "Service", 39, "service")};
    t.add(idle);

    t.add(menu("main", "Main menu",
               {menuEntry(1, "Call", 5, "call"), menuEntry(2, "Settings", 8, "settings"),
                menuEntry(3, "Status", 9, "status"), menuEntry(4, "Channels", 6, "channels"),
                menuEntry(5, "Messages", 27, "mailbox"),
                // The phone book is moved by the terminal, not shown here.
                SimEntry{6, "Phone book", 5, SimAction::BookMode, {}}, exitEntry(9)}));
    // Ids here carry the menu's own number as their first digit, so 23 is the third entry of menu
    // 2. The service menus have numbered titles too but keep single-digit ids.
    t.add(menu("settings", "2 Settings",
               {menuEntry(21, "Language", 3, "language"), menuEntry(22, "Backlight", 4, "backlight"),
                menuEntry(23, "Unit info", 39, "info"), exitEntry(29)}));

    t.add(choice("language", "Language", {"English", "Deutsch", "Francais", "Norsk", "Espanol"}, 1));
    t.add(choice("backlight", "Backlight", {"Off", "Low", "Medium", "High"}, 3));

    // Next opens the info screen one level down, so Back from there returns to this screen first.
    t.add(text("status",
               {"Signal    %SIG% dB/Hz", "Unit temp %TEMP% C", "PSU temp  %PSU% C", "%SPOT%", "Pos  %POS%",
                "Head %HEAD%"},
               {opens("Next", 6, "info"), SimKey{"Print", 4, SimAction::Print, {}}, none(), back()}));
    // Reached from the idle screen, the settings, the status screen and the service menu. Back
    // names no target and goes up one level, so it returns to whichever of them opened it.
    t.add(text("info", {"%UNIT%", "User %USER%", "Data %COMP%"}, {none(), none(), none(), back()}));

    SimScreen mailbox = text("mailbox", {"Mailbox", "%MAIL%"},
                             {none(), none(), SimKey{"Erase", 8, SimAction::EraseMail, {}}, back()});
    // Showing the mailbox is enough to mark new mail as read; deleting it takes soft key 3.
    mailbox.marksMailRead = true;
    t.add(mailbox);

    SimScreen call;
    call.name = "call";
    call.kind = SimScreenKind::Field;
    call.title = "Number:";
    call.softKeys = {SimKey{"Dial", 9, SimAction::Confirm, {}}, SimKey{"Clear", 8, SimAction::ClearField, {}},
                     none(), back()};
    // The field's contents replace %1: entering 4721955000 and pressing Dial shows "Calling" with
    // the number below it.
    call.confirmText = "Calling|%1";
    t.add(call);

    SimScreen channels;
    channels.name = "channels";
    channels.kind = SimScreenKind::Table;
    const QList<QByteArray> levels = {"52.1", "51.7", "49.9", "53.0", "50.4", "48.8", "52.6", "47.2"};
    for (qint32 i = 0; i < levels.size(); ++i) {
        // Every third channel is free, which among these eight means 3 and 6. The third line reads
        // "Ch  3  49.9  free"; the number is padded to two places so that the columns line up.
        const QByteArray lock = i % 3 == 2 ? "free" : "lock";
        channels.entries.append(item(i + 1, "Ch " + QByteArray::number(i + 1).rightJustified(2) + "  " +
                                                levels.at(i) + "  " + lock));
    }
    channels.softKeys = {none(), none(), none(), back()};
    // %1 becomes the line that was taken, so the pop-up repeats the channel's number, level and
    // state.
    channels.confirmText = "Channel|%1";
    t.add(channels);

    // Adds the "service" screen that entry 9 of the idle screen names; without this call that
    // entry would lead to a name find does not know.
    addServiceScreens(t);
    addPinScreen(t);
    return t;
}

} // namespace orvel::modemsim
