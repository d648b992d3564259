#include "modemsim/SimScreens.h"

namespace orvel::modemsim {

namespace {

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
    for (qint32 i = 0; i < items.size(); ++i)
        s.entries.append(item(i + 1, items.at(i)));
    s.selectedId = selectedId;
    s.softKeys = {SimKey{"Select", 9, SimAction::Confirm, {}}, none(), none(), back()};
    s.confirmText = title + "|%1 selected";
    return s;
}

SimScreen text(const QByteArray &name, const QList<QByteArray> &rows, const std::array<SimKey, 4> &keys)
{
    SimScreen s;
    s.name = name;
    s.kind = SimScreenKind::Text;
    s.rows = rows;
    s.softKeys = keys;
    return s;
}

} // namespace

const SimScreen *SimScreens::find(const QByteArray &name) const
{
    const auto it = m_screens.constFind(name);
    return it == m_screens.cend() ? nullptr : &*it;
}

SimScreens SimScreens::standard()
{
    SimScreens t;
    t.startPath = {"idle", "main"};

    t.add(text("idle", {"Ready", "%SPOT%", "Signal %SIG% dB/Hz", "%MAIL%"},
               {opens("Menu", 3, "main"), opens("Mail", 5, "mailbox"), opens("Status", 6, "status"),
                opens("Info", 2, "info")}));

    t.add(menu("main", "Main menu",
               {menuEntry(1, "Call", 5, "call"), menuEntry(2, "Settings", 8, "settings"),
                menuEntry(3, "Status", 9, "status"), menuEntry(4, "Channels", 6, "channels"),
                menuEntry(5, "Messages", 27, "mailbox"), exitEntry(9)}));
    t.add(menu("settings", "2 Settings",
               {menuEntry(21, "Language", 3, "language"), menuEntry(22, "Backlight", 4, "backlight"),
                menuEntry(23, "Unit info", 39, "info"), exitEntry(29)}));

    t.add(choice("language", "Language", {"English", "Deutsch", "Francais", "Norsk", "Espanol"}, 1));
    t.add(choice("backlight", "Backlight", {"Off", "Low", "Medium", "High"}, 3));

    t.add(text("status",
               {"Signal    %SIG% dB/Hz", "Unit temp %TEMP% C", "PSU temp  %PSU% C", "%SPOT%", "Pos  %POS%",
                "Head %HEAD%"},
               {opens("Next", 6, "info"), SimKey{"Print", 4, SimAction::Print, {}}, none(), back()}));
    t.add(text("info", {"%UNIT%", "User %USER%", "Data %COMP%"}, {none(), none(), none(), back()}));

    SimScreen mailbox = text("mailbox", {"Mailbox", "%MAIL%"},
                             {none(), none(), SimKey{"Erase", 8, SimAction::EraseMail, {}}, back()});
    mailbox.marksMailRead = true;
    t.add(mailbox);

    SimScreen call;
    call.name = "call";
    call.kind = SimScreenKind::Field;
    call.title = "Number:";
    call.softKeys = {SimKey{"Dial", 9, SimAction::Confirm, {}}, SimKey{"Clear", 8, SimAction::ClearField, {}},
                     none(), back()};
    call.confirmText = "Calling|%1";
    t.add(call);

    SimScreen channels;
    channels.name = "channels";
    channels.kind = SimScreenKind::Table;
    const QList<QByteArray> levels = {"52.1", "51.7", "49.9", "53.0", "50.4", "48.8", "52.6", "47.2"};
    for (qint32 i = 0; i < levels.size(); ++i) {
        const QByteArray lock = i % 3 == 2 ? "free" : "lock";
        channels.entries.append(item(i + 1, "Ch " + QByteArray::number(i + 1).rightJustified(2) + "  " +
                                                levels.at(i) + "  " + lock));
    }
    channels.softKeys = {none(), none(), none(), back()};
    channels.confirmText = "Channel|%1";
    t.add(channels);
    return t;
}

} // namespace orvel::modemsim
