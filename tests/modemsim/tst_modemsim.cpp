// The simulated unit's screen session, checked through the real decoder: what
// the unit streams must decode into the screens it means to show.

#include "hml/HmlDecoder.h"
#include "hml/HmlSink.h"
#include "modemsim/ModemSim.h"

#include <QRegularExpression>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTest>

using namespace orvel;

using orvel::modemsim::SimOptions;
using orvel::modemsim::SimUnit;

namespace {

const QByteArray Up = "\x1b[A";
const QByteArray Down = "\x1b[B";
const QByteArray Esc = "\x1b";
const QByteArray Redraw = "\x12";
const QByteArray SoftKey1 = "\x15", SoftKey2 = "\x09", SoftKey3 = "\x0f", SoftKey4 = "\x10";
const QByteArray StartCommand = "AT+WHOVRASTARTHMLB\r";

// No time packets and no wait after a pop-up, unless a test asks for them.
SimOptions quiet()
{
    SimOptions o;
    o.timeInterval = 0;
    o.messageSeconds = 0;
    return o;
}

struct CompressionSink : HmlSink
{
    QByteArray caption;
    bool traceActive() const override { return false; }
    void traceText(const QByteArray &) override {}
    void channelTraceText(int, const QByteArray &) override {}
    void compressionChanged(const QByteArray &c, bool, const QByteArray &) override { caption = c; }
};

QByteArray softKeys(const ScreenModel &m)
{
    QByteArrayList labels;
    for (int n = 1; n <= ScreenModel::SoftKeyCount; ++n)
        labels << m.softKeyLabel(n).replace('&', "").trimmed();
    return labels.join(',');
}

// Display line 0..6 (character screen rows 2..8) as the window shows it, trimmed.
QByteArray displayLine(const VtScreen &screen, int line)
{
    return screen.row(line + 2).mid(1).trimmed();
}

// One unit in its screen session, everything it sends fed to a decoder.
struct Session
{
    explicit Session(const SimOptions &options = quiet()) : unit(options)
    {
        decoder.setSink(&sink);
        QObject::connect(&unit, &SimUnit::transmit, &unit, [this](const QByteArray &bytes) {
            sent += bytes;
            decoder.HmlFeed(bytes);
        });
        unit.receive(StartCommand);
    }
    // Each piece arrives on its own.
    void press(const QByteArrayList &pieces)
    {
        for (const QByteArray &p : pieces)
            press(p);
    }
    void press(const QByteArray &keys)
    {
        sent.clear();
        unit.receive(keys);
    }
    // Waits for the next thing the unit sends by itself.
    bool waitForOutput()
    {
        QSignalSpy spy(&unit, &SimUnit::transmit);
        return spy.wait(5000);
    }
    ScreenModel &model() { return decoder.model(); }
    QByteArray line(int n) { return displayLine(decoder.screen(), n); }

    SimUnit unit;
    CompressionSink sink;
    HmlDecoder decoder;
    QByteArray sent;
};

} // namespace

class TestModemSim : public QObject
{
    Q_OBJECT

private slots:
    void startScreenIsMainMenu();
    void statusOnStart();
    void statusOptions_data();
    void statusOptions();
    void navigation_data();
    void navigation();
    void confirm_data();
    void confirm();
    void redrawResendsCurrentScreen_data();
    void redrawResendsCurrentScreen();
    void timeEveryInterval();
    void statusDrifts();
    void shutdown();
    void printJobs();
    void cancelLeavesSessionMidArrival();
    void sessionOverPty();
    void statusPages_data();
    void statusPages();
    void updateTakesNewReadings();
    void bulletinLogKeys();
};

void TestModemSim::startScreenIsMainMenu()
{
    Session s;
    QCOMPARE(s.unit.mode(), SimUnit::Mode::HmlSession);
    QCOMPARE(s.model().screenKind, ScreenKind::Menu);
    QCOMPARE(s.model().menuRecord.title, QByteArray("Main menu"));
    QVERIFY(!s.model().menuRecord.numbered);
    const QList<ListRow> rows = ScreenModel::FillMenuList(s.model().menuRecord, s.model().mailLabel);
    const QList<ListRow> expected = {
        {"ESC", "Exit Menu", 53, false},     {"Men1", "1. Call", 5, true},
        {"Men2", "2. Settings", 8, false},   {"Men3", "3. Status", 9, false},
        {"Men4", "4. Channels", 6, false},   {"Men5", "5. Messages", 27, false},
        {"Men6", "6. Phone book", 5, false}, {"Men9", "7. Exit", 53, false},
        {"MAIL", "Mail", 27, false},
    };
    QCOMPARE(rows, expected);
}

void TestModemSim::statusOnStart()
{
    Session s;
    const ScreenChanges &c = s.decoder.changes();
    for (HmlChange change : {HmlChange::Signal, HmlChange::Time, HmlChange::SimIn, HmlChange::NewMail,
                             HmlChange::Temp, HmlChange::PsuTemp, HmlChange::SpotInfo, HmlChange::Position,
                             HmlChange::Heading, HmlChange::UnitInfo, HmlChange::UserInfo})
        QVERIFY2(c.isSet(change), hmlChangeName(change));
    for (HmlChange change : {HmlChange::SimOut, HmlChange::Expired, HmlChange::Shutdown, HmlChange::NoMail})
        QVERIFY2(!c.isSet(change), hmlChangeName(change));
    QCOMPARE(c.signalText, QByteArray("  52.1"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$"))
                .match(QString::fromLatin1(c.timeText))
                .hasMatch());
    QVERIFY(c.date.isValid());
    QCOMPARE(c.zoneText, QByteArray("UTC"));
    QCOMPARE(c.tempText, QByteArray("41"));
    QCOMPARE(c.psuTempText, QByteArray("38"));
    QCOMPARE(c.spotInfoText, QByteArray("Spot beam 3"));
    QCOMPARE(c.positionText, QByteArray("N55 40.1 E012 34.5"));
    QCOMPARE(c.headingText, QByteArray("270"));
    QCOMPARE(c.unitInfoText, QByteArray("Master MUB on Master SDU"));
    QCOMPARE(c.userInfoText, QByteArray("owner"));
    QCOMPARE(s.sink.caption, QByteArray("v42bis"));
}

void TestModemSim::statusOptions_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("change");
    QTest::addColumn<QByteArray>("compression");
    QTest::newRow("no SIM") << "no-sim" << int(HmlChange::SimOut) << QByteArray("v42bis");
    QTest::newRow("expired") << "expired" << int(HmlChange::Expired) << QByteArray("v42bis");
    QTest::newRow("v44") << "v44" << int(HmlChange::SimIn) << QByteArray("v44");
    QTest::newRow("no compression") << "none" << int(HmlChange::SimIn) << QByteArray("   ");
}

void TestModemSim::statusOptions()
{
    QFETCH(QString, option);
    QFETCH(int, change);
    QFETCH(QByteArray, compression);
    SimOptions o = quiet();
    o.simCard = option != QLatin1String("no-sim");
    o.expired = option == QLatin1String("expired");
    if (option == QLatin1String("v44") || option == QLatin1String("none"))
        QVERIFY(orvel::modemsim::ParseCompression(option, o.compression));
    Session s(o);
    QVERIFY(s.decoder.changes().isSet(HmlChange(change)));
    QCOMPARE(s.sink.caption, compression);
}

void TestModemSim::navigation_data()
{
    QTest::addColumn<QByteArrayList>("keys");
    QTest::addColumn<ScreenKind>("kind");
    // Menus and choices: the title. Painted screens: the text on display line `line`.
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("selected");         // menus and choices
    QTest::addColumn<QByteArray>("keysShown"); // soft key labels; empty: not checked

    const auto menu = [](const char *name, QByteArrayList keys, const char *title, int selected) {
        QTest::newRow(name) << keys << ScreenKind::Menu << -1 << QByteArray(title) << selected
                            << QByteArray();
    };
    const auto choice = [](const char *name, QByteArrayList keys, const char *title, int selected) {
        QTest::newRow(name) << keys << ScreenKind::Choice << -1 << QByteArray(title) << selected
                            << QByteArray("Select,,,Back");
    };
    const auto painted = [](const char *name, QByteArrayList keys, ScreenKind kind, int line,
                            const char *text, const char *keysShown = "") {
        QTest::newRow(name) << keys << kind << line << QByteArray(text) << 0 << QByteArray(keysShown);
    };

    menu("menu id opens submenu", {"2"}, "2 Settings", 21);
    menu("ESC goes back, the entry taken stays selected", {"2", Esc}, "Main menu", 2);
    menu("exit entry goes back", {"2", "29"}, "Main menu", 2);
    menu("unknown id is ignored", {"7"}, "Main menu", 1);
    menu("soft key 4 goes back", {"3", SoftKey4}, "Main menu", 3);
    menu("soft key 1 on the idle screen opens the menu", {Esc, SoftKey1}, "Main menu", 1);
    painted("ESC from the main menu shows the idle screen", {Esc}, ScreenKind::Text, 0, "Ready",
            "Menu,Mail,Status,Info");
    painted("ESC on the idle screen stays", {Esc, Esc}, ScreenKind::Text, 2, "Signal 52.1 dB/Hz");

    choice("two-digit id opens a choice", {"2", "21"}, "Language", 1);
    choice("id digits in one arrival", {"221"}, "Language", 1);
    choice("id digits one by one", {"2", "2", "1"}, "Language", 1);
    choice("cursor down moves the selection", {"2", "21", Down, Down}, "Language", 3);
    choice("cursor up stops at the first item", {"2", "21", Up}, "Language", 1);
    choice("cursor down stops at the last item", {"2", "22", Down, Down, Down}, "Backlight", 4);
    choice("cursor key split over two arrivals", {"2", "21", "\x1b[", "B"}, "Language", 2);
    choice("ESC drops a moved selection", {"2", "21", Down, Esc, "21"}, "Language", 1);

    painted("status text screen", {"3"}, ScreenKind::Text, 0, "Signal    52.1 dB/Hz", "Next,Print,,Back");
    painted("soft key 1 turns to the next page", {"3", SoftKey1}, ScreenKind::Text, 0,
            "Master MUB on Master SDU", ",,,Back");
    painted("mail entry (soft key 2) opens the mailbox", {SoftKey2}, ScreenKind::Text, 1,
            "Read: Weather report 06:00", ",,Erase,Back");
    painted("soft key 3 erases the mail", {SoftKey2, SoftKey3}, ScreenKind::Text, 1, "No messages");

    painted("table: first line current", {"4"}, ScreenKind::Table, 2, "Ch  1  52.1  lock", ",,,Back");
    painted("table: cursor down", {"4", Down}, ScreenKind::Table, 2, "Ch  2  51.7  lock");
    painted("table: line before the current one", {"4", Down}, ScreenKind::Table, 1, "Ch  1  52.1  lock");
    painted("table: cursor up at the top", {"4", Up}, ScreenKind::Table, 2, "Ch  1  52.1  lock");

    menu("9 on the idle screen opens the service menu", {Esc, "9"}, "9 Service", 1);
    menu("service submenus take one digit each", {Esc, "9", "4"}, "94 Diagnostics", 1);
    painted("9 on the main menu is still Exit", {"9"}, ScreenKind::Text, 0, "Ready");
    painted("digits on a text screen without shortcuts do nothing", {"3", "9"}, ScreenKind::Text, 0,
            "Signal    52.1 dB/Hz");
    painted("idle readings", {Esc, "9", "7", "4"}, ScreenKind::Text, 0, "Idle readings", ",Update,,Back");

    painted("field screen prompt", {"1"}, ScreenKind::Field, 0, "Number:", "Dial,Clear,,Back");
    painted("digits are echoed into the field", {"1", "00", "4", "7"}, ScreenKind::Field, 1, "0047");
    painted("backspace", {"1", "0047", "\x08"}, ScreenKind::Field, 1, "004");
    painted("soft key 2 clears the field", {"1", "0047", SoftKey2}, ScreenKind::Field, 1, "");
    painted("letters are not taken", {"1", "4a7"}, ScreenKind::Field, 1, "47");
}

void TestModemSim::navigation()
{
    QFETCH(QByteArrayList, keys);
    QFETCH(ScreenKind, kind);
    QFETCH(int, line);
    QFETCH(QByteArray, text);
    QFETCH(int, selected);
    QFETCH(QByteArray, keysShown);

    Session s;
    s.press(keys);
    const ScreenModel &m = s.model();
    QCOMPARE(m.screenKind, kind);
    if (kind == ScreenKind::Menu || kind == ScreenKind::Choice) {
        const ScreenRecord &r = kind == ScreenKind::Menu ? m.menuRecord : m.choiceRecord;
        QCOMPARE(r.title, text);
        QCOMPARE(r.selectedId, selected);
    } else {
        QVERIFY(!m.awaitPaint);
        QCOMPARE(s.line(line), text);
    }
    if (!keysShown.isEmpty())
        QCOMPARE(softKeys(m), keysShown);
}

void TestModemSim::confirm_data()
{
    QTest::addColumn<QByteArrayList>("keys");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<ScreenKind>("kindAfter");
    QTest::addColumn<QByteArray>("titleAfter"); // menus; a painted screen's first line
    QTest::addColumn<QByteArrayList>("reopen"); // keys that show the taken value again
    QTest::addColumn<int>("reopenedSelection");

    QTest::newRow("choice") << QByteArrayList{"2", "21", Down} << QByteArray("Language|Deutsch selected")
                            << ScreenKind::Menu << QByteArray("2 Settings") << QByteArrayList{"21"} << 2;
    QTest::newRow("choice by soft key")
        << QByteArrayList{"2", "22", Up, SoftKey1} << QByteArray("Backlight|Low selected") << ScreenKind::Menu
        << QByteArray("2 Settings") << QByteArrayList{"22"} << 2;
    QTest::newRow("field") << QByteArrayList{"1", "0047"} << QByteArray("Calling|0047") << ScreenKind::Menu
                           << QByteArray("Main menu") << QByteArrayList{} << 0;
    QTest::newRow("table line") << QByteArrayList{"4", Down, Down} << QByteArray("Channel|Ch  3  49.9  free")
                                << ScreenKind::Table << QByteArray("") << QByteArrayList{} << 0;
}

void TestModemSim::confirm()
{
    QFETCH(QByteArrayList, keys);
    QFETCH(QByteArray, message);
    QFETCH(ScreenKind, kindAfter);
    QFETCH(QByteArray, titleAfter);
    QFETCH(QByteArrayList, reopen);
    QFETCH(int, reopenedSelection);

    Session s;
    s.press(keys);
    if (keys.last() != SoftKey1)
        s.press("\r");
    // The pop-up first, alone: the screen below follows once it has been read.
    QCOMPARE(s.model().screenKind, ScreenKind::Message);
    QCOMPARE(s.decoder.changes().messageText, message);
    QVERIFY(s.waitForOutput());
    QCOMPARE(s.model().screenKind, kindAfter);
    if (kindAfter == ScreenKind::Menu)
        QCOMPARE(s.model().menuRecord.title, titleAfter);
    if (!reopen.isEmpty()) {
        s.press(reopen);
        QCOMPARE(s.model().choiceRecord.selectedId, reopenedSelection);
    }
}

void TestModemSim::redrawResendsCurrentScreen_data()
{
    QTest::addColumn<QByteArrayList>("keys");
    QTest::newRow("main menu") << QByteArrayList{};
    QTest::newRow("submenu") << QByteArrayList{"2"};
    QTest::newRow("moved choice") << QByteArrayList{"2", "21", Down};
    QTest::newRow("field with digits") << QByteArrayList{"1", "123"};
    QTest::newRow("moved table (table refresh)") << QByteArrayList{"4", Down, Down, Down};
    QTest::newRow("status text") << QByteArrayList{"3"};
    QTest::newRow("idle text") << QByteArrayList{Esc};
    QTest::newRow("status page 3") << QByteArrayList{Esc, "9", "8", "2", Down, Down, Down, Down};
}

// What the unit sends on the redraw request alone must rebuild the whole
// screen in a terminal that has seen nothing before.
void TestModemSim::redrawResendsCurrentScreen()
{
    QFETCH(QByteArrayList, keys);
    Session s;
    s.press(keys);
    s.press(Redraw);
    HmlDecoder fresh;
    fresh.HmlFeed(s.sent);

    const ScreenModel &a = s.model();
    const ScreenModel &b = fresh.model();
    QCOMPARE(b.screenKind, a.screenKind);
    if (a.screenKind == ScreenKind::Menu)
        QCOMPARE(b.menuRecord, a.menuRecord);
    if (a.screenKind == ScreenKind::Choice)
        QCOMPARE(b.choiceRecord, a.choiceRecord);
    QCOMPARE(softKeys(b), softKeys(a));
    for (int line = 0; line < 7; ++line)
        QCOMPARE(displayLine(fresh.screen(), line), s.line(line));
    QVERIFY(!b.awaitPaint);
    QVERIFY(fresh.changes().isSet(HmlChange::Signal));
    QVERIFY(fresh.changes().isSet(HmlChange::Time));
}

void TestModemSim::timeEveryInterval()
{
    SimOptions o = quiet();
    o.timeInterval = 0.01;
    Session s(o);
    for (int tick = 0; tick < 3; ++tick) {
        s.decoder.changes().set(HmlChange::Time, false);
        s.sent.clear();
        QVERIFY(s.waitForOutput());
        QVERIFY2(s.sent.startsWith("<hml><Time>"), s.sent.constData());
        QVERIFY(s.decoder.changes().isSet(HmlChange::Time));
    }
    // The time stops with the session.
    s.press("\x18");
    QCOMPARE(s.unit.mode(), SimUnit::Mode::Command);
    QSignalSpy spy(&s.unit, &SimUnit::transmit);
    QVERIFY(!spy.wait(100));
}

void TestModemSim::statusDrifts()
{
    Session s;
    QSet<QByteArray> signal{s.decoder.changes().signalText};
    QSet<QByteArray> temp{s.decoder.changes().tempText};
    for (int i = 0; i < 20; ++i) {
        s.unit.session().tick();
        signal << s.decoder.changes().signalText;
        temp << s.decoder.changes().tempText;
    }
    QVERIFY(signal.size() > 2);
    QVERIFY(temp.size() > 1);
    // A redraw shows the values as they are now.
    s.press(Redraw);
    HmlDecoder fresh;
    fresh.HmlFeed(s.sent);
    QCOMPARE(fresh.changes().signalText, s.decoder.changes().signalText);
    QCOMPARE(fresh.changes().tempText, s.decoder.changes().tempText);
}

void TestModemSim::shutdown()
{
    SimOptions o = quiet();
    o.shutdownAfter = 0;
    Session s(o);
    QVERIFY(!s.decoder.changes().isSet(HmlChange::Shutdown));
    QVERIFY(s.waitForOutput());
    QVERIFY(s.decoder.changes().isSet(HmlChange::Shutdown));
    QCOMPARE(s.unit.mode(), SimUnit::Mode::Command);
}

// A call log after the session starts (--print-after, --print-lines), and
// the status page's "Print" key.
void TestModemSim::printJobs()
{
    SimOptions o = quiet();
    o.printAfter = 0;
    o.printLines = 8;
    Session s(o);
    QVERIFY(s.waitForOutput());
    const ScreenChanges &c = s.decoder.changes();
    QVERIFY(c.isSet(HmlChange::PrintStarted));
    QVERIFY(c.isSet(HmlChange::PrintFinished));
    const QList<QByteArray> lines = c.printJobText.split('\n');
    QCOMPARE(lines.size(), 9); // eight lines, each with CR LF
    QVERIFY(lines.first().startsWith("Call log  "));
    QVERIFY(lines.at(1).startsWith("     1  "));
    for (int i = 0; i < 8; ++i)
        QVERIFY(lines.at(i).endsWith('\r'));

    s.press("3");
    s.press(QByteArray(1, '\x09')); // soft key 2, "Print"
    QVERIFY(c.printJobText.startsWith("Status report  "));
    QVERIFY(c.printJobText.contains("Signal    52.1 dB/Hz\r\n"));
}

void TestModemSim::cancelLeavesSessionMidArrival()
{
    Session s;
    // Keys before the cancel still count; what follows it is a command line.
    s.press(QByteArray("2\x18"
                       "AT\r"));
    QCOMPARE(s.model().menuRecord.title, QByteArray("2 Settings"));
    QCOMPARE(s.unit.mode(), SimUnit::Mode::Command);
    QVERIFY(s.sent.endsWith("AT\r\r\nOK\r\n"));
    // A new session starts again at the main menu.
    s.press(StartCommand);
    QCOMPARE(s.model().menuRecord.title, QByteArray("Main menu"));
}

void TestModemSim::sessionOverPty()
{
    orvel::modemsim::ModemSim sim(quiet());
    QVERIFY2(sim.openPty(), qPrintable(sim.errorString()));
    QSerialPort port(sim.pty()->path());
    QVERIFY(port.open(QIODevice::ReadWrite));
    HmlDecoder decoder;
    connect(&port, &QSerialPort::readyRead, this, [&] { decoder.HmlFeed(port.readAll()); });

    port.write(StartCommand);
    QTRY_COMPARE(decoder.model().screenKind, ScreenKind::Menu);
    QCOMPARE(decoder.model().menuRecord.title, QByteArray("Main menu"));
    port.write("3");
    QTRY_COMPARE(decoder.model().screenKind, ScreenKind::Text);
    QTRY_COMPARE(displayLine(decoder.screen(), 0), QByteArray("Signal    52.1 dB/Hz"));
    QCOMPARE(sim.serialUnit()->received(), StartCommand + "3");
}

void TestModemSim::statusPages_data()
{
    QTest::addColumn<QByteArrayList>("keys"); // after opening the status pages
    QTest::addColumn<int>("page");

    QTest::newRow("opens at the first page") << QByteArrayList{} << 1;
    QTest::newRow("one press scrolls half a page") << QByteArrayList{Down} << 1;
    QTest::newRow("two presses turn the page") << QByteArrayList{Down, Down} << 2;
    QTest::newRow("both presses in one arrival") << QByteArrayList{Down + Down} << 2;
    QTest::newRow("the last page") << QByteArrayList{Down, Down, Down, Down, Down, Down} << 4;
    QTest::newRow("no page after the last") << QByteArrayList(10, Down) << 4;
    QTest::newRow("back up") << QByteArrayList{Down, Down, Down, Down, Up, Up} << 2;
    QTest::newRow("no page before the first") << QByteArrayList{Up, Up} << 1;
    QTest::newRow("a press back undoes a half step") << QByteArrayList{Down, Up, Down, Up} << 1;
    QTest::newRow("opened again at the first page") << QByteArrayList{Down, Down, Esc, "2"} << 1;
}

// The system status in four pages; the heading on display line 2 numbers the
// page in its first three characters, and Print prints the page shown.
void TestModemSim::statusPages()
{
    QFETCH(QByteArrayList, keys);
    QFETCH(int, page);
    Session s;
    s.press({Esc, "9", "8", "2"});
    s.press(keys);
    QCOMPARE(s.line(0), QByteArray("System status"));
    QCOMPARE(s.line(1), "Page " + QByteArray::number(page) + " of 4");
    QVERIFY(s.line(2).startsWith(QByteArray::number(page) + ": "));
    for (int line = 3; line <= 6; ++line)
        QVERIFY(!s.line(line).isEmpty());

    s.press(SoftKey2);
    const QByteArray printed = s.decoder.changes().printJobText;
    for (int p = 1; p <= 4; ++p)
        QCOMPARE(printed.contains("\r\n" + QByteArray::number(p) + ": "), p == page);
}

// Soft key 2 on the idle readings takes a new measurement: a new signal
// level comes with the screen, and the idle screen shows it.
void TestModemSim::updateTakesNewReadings()
{
    Session s;
    s.press({Esc, "9", "7", "4"});
    const QByteArray signal = s.decoder.changes().signalText;
    const QByteArray shown = s.line(2);
    QVERIFY(shown.contains(signal.trimmed()));
    s.press(SoftKey2);
    QCOMPARE(s.line(0), QByteArray("Idle readings"));
    QVERIFY(s.decoder.changes().signalText != signal);
    QVERIFY(s.line(2) != shown);
    QVERIFY(s.line(2).contains(s.decoder.changes().signalText.trimmed()));
    s.press({Esc, Esc, Esc});
    QCOMPARE(s.line(2), "Signal " + s.decoder.changes().signalText.trimmed() + " dB/Hz");
}

// The key sequence of the terminal's bulletin log, key by key as it sends
// them: every place where the log reads the display shows readings.
void TestModemSim::bulletinLogKeys()
{
    Session s;
    const auto backOut = [&s] { s.press(QByteArrayList(7, Esc)); };

    backOut();
    s.press({"9", "7", "4", SoftKey2});
    backOut();
    // The idle readings, and the signal beside them (display line 7).
    QCOMPARE(s.line(0), QByteArray("Ready"));
    for (int line = 2; line <= 6; ++line)
        QVERIFY2(!s.line(line).isEmpty(), qPrintable(QString::number(line)));
    bool number = false;
    s.decoder.changes().signalText.trimmed().toDouble(&number);
    QVERIFY(number);

    s.press({"9", "8", "2"});
    QSet<QByteArray> pages;
    for (int page = 1; page <= 4; ++page) {
        if (page > 1)
            s.press({Down, Down});
        QVERIFY(s.line(2).startsWith(QByteArray::number(page) + ": "));
        QVERIFY(!s.line(2).mid(3).trimmed().isEmpty());
        QByteArray rows = s.line(2);
        for (int line = 3; line <= 6; ++line) {
            QVERIFY(!s.line(line).isEmpty());
            rows += '|' + s.line(line);
        }
        pages << rows;
    }
    QCOMPARE(pages.size(), 4);
    backOut();

    s.press({SoftKey2, SoftKey2, SoftKey1});
    backOut();
    backOut();
    QCOMPARE(s.line(0), QByteArray("Ready"));

    // Each diagnostics screen takes soft key 1, and ESC comes back to the menu.
    const QList<std::pair<QByteArray, QByteArray>> diagnostics = {{"1", "Satellite link"},
                                                                  {"2", "Network"},
                                                                  {"3", "Position"},
                                                                  {"8", "Power supply"},
                                                                  {"9", "Antenna"}};
    s.press({"9", "4"});
    for (const auto &[digit, title] : diagnostics) {
        s.press({digit, SoftKey1});
        QCOMPARE(s.model().screenKind, ScreenKind::Text);
        QCOMPARE(s.line(0), title);
        s.press(Esc);
        QCOMPARE(s.model().menuRecord.title, QByteArray("94 Diagnostics"));
    }
    // The report screens, printed whole.
    const QList<std::pair<QByteArrayList, QByteArray>> reports = {
        {{"7", "1"}, "Call counters"}, {{"2"}, "Link statistics"}, {{"3"}, "Alarm log"}};
    for (const auto &[digits, title] : reports) {
        s.press(digits);
        QCOMPARE(s.line(0), title);
        for (int line = 1; line <= 6; ++line)
            QVERIFY2(!s.line(line).isEmpty(), title.constData());
        s.press(Esc);
        QCOMPARE(s.model().menuRecord.title, QByteArray("947 Reports"));
    }
    backOut();
    QCOMPARE(s.line(0), QByteArray("Ready"));
}

QTEST_GUILESS_MAIN(TestModemSim)
#include "tst_modemsim.moc"
