// The Device Manager window against the simulated unit over a real
// pseudo-terminal: what it reads and shows, and what its actions send.

#include "common/Child.h"
#include "common/ScriptedDialogs.h"
#include "common/SimFixture.h"
#include "devconf/ui/frmComSetup.h"
#include "devconf/ui/frmDev.h"
#include "devconf/ui/frmNewISDN.h"
#include "link/LinkChannel.h"
#include "print/PrintSink.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

using namespace orvel;
using orvel::testing::ScriptedDialogs;
using Kind = ScriptedDialogs::Kind;

namespace {

// Stands in for the printer in printSummary. Lines are joined just as they arrive, with no
// separator added, so the text keeps whatever line ends the window sent and a test can check them.
// A new job clears the text but leaves the complete flag alone.
class CollectingSink : public PrintSink
{
public:
    void NewPrintJob() override { text.clear(); }
    void PrintLine(const QString &line) override { text += line; }
    void PrintJobComplete() override { complete = true; }
    void SaveLogToFile(const QString &) override {}
    QString text;
    bool complete = false;
};

// The part number a unit of the terminal model answers, so that the
// simulated unit carries what the model's Device Manager shows.
QByteArray partNumberOf(int model)
{
    // Index 1 and 2 share one name, so two models answer the same part number. A number outside 0
    // to 6 does not read past the array but takes "unknown"; everyListedDeviceIsShown uses 7 for
    // that case.
    static const char *const names[] = {"korro", "wenta", "wenta", "tulva", "gabrio", "rovena", "skelda"};
    return orvel::modemsim::PartNumberForModel(
        QLatin1String(model >= 0 && model <= 6 ? names[model] : "unknown"));
}

// Works on its own copy of the options and replaces just the part number, so a part number set by
// the caller is lost while the table, the start level and the other switches stay as given.
orvel::modemsim::SimOptions ofModel(orvel::modemsim::SimOptions options, int model)
{
    options.partNumber = partNumberOf(model);
    return options;
}

// One complete setup for a test: the simulated unit, an open link to it, scripted answers in place
// of real boxes, and the window itself. A test changes the scripted answers, calls an action of
// the window, waits with idle() and then compares the boxes shown, the bytes the unit received and
// the table it now holds.
struct Manager
{
    // The one model number goes both to the unit, as its part number, and to the window, so the
    // two agree. The device table is a separate option, and some tests set it to that of another
    // model. A test that builds a wizard itself has to pass it this same number; 3 is the default
    // here.
    explicit Manager(const orvel::modemsim::SimOptions &options = {}, int model = 3)
        : fixture(ofModel(options, model)), link(fixture.settings)
    {
        // The link has to be open before the window exists, because the window starts reading by
        // itself: openingReadsTheViews calls nothing but ready() after this constructor.
        link.LinkOpen();
        // OK where a box offers it; a question (whether to stop a job) is
        // answered No unless a test says otherwise.
        dialogs.standing[Kind::Question] = OperatorDialogs::Answer::No;
        // The answer to the password box. wrongPasswordChangesNothing replaces it after the
        // opening with one the unit refuses.
        dialogs.standingPassword = QStringLiteral("hovra");
        dev = std::make_unique<frmDev>(link, fixture.settings, model, &sink);
        // Set before show(), so that a box raised while the window opens goes to the script
        // instead of waiting on the screen for a click nobody makes.
        dev->setDialogs(dialogs);
        dev->show();
    }
    // True once the window has reached Ready and no job runs; false after 20 seconds. The wait
    // keeps the event loop turning, which the window needs to make progress. Tests use it after
    // the opening and again after a Refresh.
    bool ready()
    {
        return QTest::qWaitFor([this] { return dev->state() == frmDev::State::Ready && !dev->busy(); },
                               20000);
    }
    // The job an action started has ended.
    bool idle()
    {
        // Leaves the state out, unlike ready(), because some jobs end with the window gone, such
        // as a load that restarts the unit. The condition is tested at once, so an action that
        // starts no job passes immediately, and an action that does start one must report busy()
        // before it returns or the wait ends too early.
        return QTest::qWaitFor([this] { return !dev->busy(); }, 30000);
    }
    // Holds the traffic from the opening onwards, not just that of the last action. A test that
    // wants to show what one action did not send notes the size first and looks at mid() from
    // there.
    QByteArray received() { return fixture.unit().received(); }
    // The boxes shown, in order: a message under the window's own title by
    // its text alone, every other box as "title: text".
    QStringList boxes() const
    {
        QStringList shown;
        for (const ScriptedDialogs::Call &call : dialogs.calls) {
            // Password boxes and file choices are left out of the list: asked() counts the former,
            // and the scripted dialogs keep the details of the latter. A test that compares the
            // whole list therefore need not mention them.
            if (call.kind == Kind::Password || call.kind == Kind::OpenFile || call.kind == Kind::SaveFile)
                continue;
            // Kind and title must both match. The refusal to delete a category is a plain message
            // and appears by its text alone, whereas the removal prompt has the same title but
            // another kind and appears as "Device Manager: Remove Terminal Id: 11? ".
            const bool plain = call.kind == Kind::Message && call.title == QLatin1String("Device Manager");
            shown << (plain ? call.text : call.title + QStringLiteral(": ") + call.text);
        }
        return shown;
    }
    // The cast gives QCOMPARE an int on both sides when the count is compared with a literal.
    int asked() const { return int(dialogs.callsOf(Kind::Password).size()); }
    // Reads the first column of the top level only. In the handset tree that leaves out the
    // handsets listed below "Missing ENGINE-ROOM", which tests reach through child().
    QStringList topTexts(QTreeWidget *tree)
    {
        QStringList texts;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            texts << tree->topLevelItem(i)->text(0);
        return texts;
    }

    // The order of these members matters. The link is built from the fixture's settings, and the
    // window is given the link, the settings, the sink and the dialogs; as members are destroyed
    // in reverse order, the window goes first, while all it refers to still exists.
    SimFixture fixture;
    LinkChannel link;
    CollectingSink sink;
    ScriptedDialogs dialogs;
    std::unique_ptr<frmDev> dev;
};

// Options for a unit whose session already starts at owner level. Tests use it where the password
// and the change of level are not the subject; closingLines shows that the window then leaves out
// "usermode" when it closes.
orvel::modemsim::SimOptions owner()
{
    orvel::modemsim::SimOptions o;
    o.startOwner = true;
    return o;
}

} // namespace

// Qt Test calls each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name. Every test builds its own Manager, so no table, setting or
// scripted answer carries over from one test or row to the next, and tests can be run singly or in
// another order.
class TestDevManager : public QObject
{
    Q_OBJECT

private slots:
    void openingReadsTheViews();
    void silentInterface();
    void addCaptionFollowsTheNode_data();
    void addCaptionFollowsTheNode();
    void removeDevice();
    void wrongPasswordChangesNothing();
    void buzzerTest();
    void closingLines_data();
    void closingLines();
    void saveAndLoad();
    void saveKeepsTheFileOfAnUnwholeListing();
    void saveTellsWhatWasSaved();
    void loadFile_data();
    void loadFile();
    void loadStopsAtASilentUnit();
    void printSummary();
    void addFaxWithTheWizard();
    void changeDataPortId();
    void editIsdnDevice();
    void configureHandset();
    void illegalAnalogServiceOnKorro();
    void changeAnalogPortService();
    void everyListedDeviceIsShown_data();
    void everyListedDeviceIsShown();
    void removeADeviceWithoutCategory();
    void factoryDefault();
    void loadShowsWhatTheUnitLost();
    void closingDuringRefresh_data();
    void closingDuringRefresh();
};

// Nothing is called but the wait, so what is compared here is the result of the window's own first
// reading of the default table at user level. Many later tests rely on these positions and texts.
void TestDevManager::openingReadsTheViews()
{
    Manager m;
    QVERIFY(m.ready());
    QCOMPARE(m.dev->windowTitle(), QStringLiteral("Device Manager (User level access)"));
    QTreeWidgetItem *root = Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("ISDN DEVICE"));
    QStringList categories;
    int devices = 0;
    // Devices are counted as children of the category nodes, so a device placed directly under the
    // root would show up as an extra category and not in the count of 6.
    for (int i = 0; i < root->childCount(); ++i) {
        categories << root->child(i)->text(0);
        devices += root->child(i)->childCount();
    }
    // The order is part of the check: other tests reach the fax device as child 1 of the root and
    // then child 0.
    QCOMPARE(categories.join(QLatin1Char('|')),
             QStringLiteral("4.8K Speech|Fax|64K Speech|3.1KHz Audio|64K data (UDI)|56K Data (V110)"));
    QCOMPARE(devices, 6);
    // The views show ids in hexadecimal, while the commands and the unit's table use decimal: this
    // fax device, 11 here, is 17 in "rmdd  17".
    QCOMPARE(root->child(1)->child(0)->text(0), QStringLiteral("Terminal Id: 11.  MSN: 40"));
    QCOMPARE(m.topTexts(Child<QTreeWidget>(*m.dev, QStringLiteral("treePOTS"))).size(), 4);
    QCOMPARE(m.topTexts(Child<QTreeWidget>(*m.dev, QStringLiteral("treePOTS"))).first(),
             QStringLiteral("Tel 1 Id: 05. MSN: 01"));
    QCOMPARE(m.topTexts(Child<QTreeWidget>(*m.dev, QStringLiteral("treeHovra"))),
             (QStringList{QStringLiteral("HANDSET BRIDGE DISTRESS"), QStringLiteral("Missing ENGINE-ROOM")}));
    QCOMPARE(Child<QLabel>(*m.dev, QStringLiteral("lblPortDesc0"))->text(),
             QStringLiteral("  Id= 52h  MSN= 61"));
    QCOMPARE(Child<QLabel>(*m.dev, QStringLiteral("lblPortDesc2"))->text(),
             QStringLiteral("  Id= 54h  MSN= 63"));
    QCOMPARE(Child<QGroupBox>(*m.dev, QStringLiteral("frmPorts"))->title(),
             QStringLiteral("Serial Ports - 64K UDI"));
    QVERIFY(!m.dev->busy());
    QVERIFY(m.boxes().isEmpty());
}

// The unit gives no answer on its configuration interface. The wait is on the title, which names
// the access level as unknown once the window has given up; the tree is then wholly empty, without
// even the root node.
void TestDevManager::silentInterface()
{
    orvel::modemsim::SimOptions o;
    o.configSilent = true;
    Manager m(o);
    QTRY_COMPARE_WITH_TIMEOUT(m.dev->windowTitle(), QStringLiteral("Device Manager (Unknown level access)"),
                              20000);
    QCOMPARE(m.boxes().size(), 1); // the reply wait's box with what came
    QVERIFY(m.dev->findChild<QStatusBar *>()->currentMessage() ==
            QStringLiteral("Configuration Interface Unavailable"));
    QCOMPARE(Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->topLevelItemCount(), 0);
}

// The key is what a tree node carries in Qt::UserRole. It comes in three forms here: a category
// name, the comma-separated record of a device with its id in hexadecimal and its service second,
// and the bare "ISDN" of the root.
void TestDevManager::addCaptionFollowsTheNode_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("64K Speech category") << "ISDNSPEECH64"
                                         << "Add ISDN device (64K Speech)" << true;
    QTest::newRow("device with id 1B") << "1B,Fax,ISDN,41,0,0,1, 255, 255, 0,0,0,1,ff,x,0"
                                       << "Add ISDN device" << false;
    // Same layout as the row before but a different outcome: here the caption names the service
    // taken from the record and the entry stays enabled.
    QTest::newRow("speech device with id A5") << "A5,4.8K Speech,ISDN,22,0,0,1, 255, 255, 0,0,0,1,ff,x,0"
                                              << "Add ISDN device (4.8K Speech)" << true;
    QTest::newRow("root") << "ISDN"
                          << "Add ISDN device" << true;
}

// Checks that the caption and state of the Add entry follow from the key of the clicked node
// alone.
void TestDevManager::addCaptionFollowsTheNode()
{
    QFETCH(QString, key);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);
    Manager m;
    QVERIFY(m.ready());
    // The item is made by hand and never put into the tree, so any key can be tried without a unit
    // that holds such a device. The handler must manage without a parent or a place in the tree.
    QTreeWidgetItem item(QStringList{QStringLiteral("node")});
    item.setData(0, Qt::UserRole, key);
    m.dev->IsdnNodeClicked(&item);
    QCOMPARE(Child<QAction>(*m.dev, QStringLiteral("mnuPopAdd"))->text(), caption);
    QCOMPARE(Child<QAction>(*m.dev, QStringLiteral("mnuPopAdd"))->isEnabled(), enabled);
}

// Two attempts on one window: first with the root selected, which is refused by a message, then
// with the fax device, which is really removed from the unit.
void TestDevManager::removeDevice()
{
    Manager m;
    QVERIFY(m.ready());
    QTreeWidgetItem *root = Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->topLevelItem(0);
    QTreeWidgetItem *fax = root->child(1)->child(0);
    Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->setCurrentItem(root);
    m.dev->RemoveSelectedDevice();
    QVERIFY(m.idle());
    QCOMPARE(m.boxes(), QStringList{QStringLiteral("This category indication cannot be deleted")});

    Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->setCurrentItem(fax);
    m.dev->RemoveSelectedDevice();
    QVERIFY(m.idle());
    // Counts both attempts together, so it also shows that the refused one on the root never asked
    // for a password.
    QCOMPARE(m.asked(), 1);
    // The standing answer to a question is No, and yet the removal goes through, so this prompt is
    // not of the Question kind. The trailing blank belongs to its text.
    QCOMPARE(m.boxes().last(), QStringLiteral("Device Manager: Remove Terminal Id: 11? "));
    // Id 11 in the tree is 1 * 16 + 1 = 17 on the line. Both the lock and the removal must have
    // been sent; their order is not checked here.
    QVERIFY(m.received().contains("lckd  17\r\n"));
    QVERIFY(m.received().contains("rmdd  17\r\n"));
    // The unit's own table is the final proof. A line starts with the id, and its fourth field is
    // the MSN, so this is device 17 with MSN 40.
    QVERIFY(!m.fixture.unit().config().tableLines().join('\n').contains("17 0 6 40"));
    // Its category is selected afterwards, now empty.
    QTreeWidgetItem *current = Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->currentItem();
    QCOMPARE(current->text(0), QStringLiteral("Fax"));
    QCOMPARE(current->childCount(), 0);
    QVERIFY(current->isExpanded());
    QVERIFY(!m.dev->busy());
}

// The session starts at user level, so a removal needs the password first. With a wrong one the
// unit's table must stay the same line for line.
void TestDevManager::wrongPasswordChangesNothing()
{
    Manager m;
    QVERIFY(m.ready());
    m.dialogs.standingPassword = QStringLiteral("guess");
    const QByteArrayList before = m.fixture.unit().config().tableLines();
    Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))
        ->setCurrentItem(
            Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->topLevelItem(0)->child(1)->child(0));
    m.dev->RemoveSelectedDevice();
    QVERIFY(m.idle());
    // The list holds this box and no other, so the password is checked before the operator is
    // asked to confirm the removal.
    QCOMPARE(m.boxes(), QStringList{QStringLiteral("Login: Invalid Password, try again!")});
    QVERIFY(!m.received().contains("rmdd"));
    QCOMPARE(m.fixture.unit().config().tableLines(), before);
}

// Goes through the handset menu twice, for a handset with a distress box and for one without, and
// looks at the menu entry as well as at what is sent.
void TestDevManager::buzzerTest()
{
    Manager m;
    QVERIFY(m.ready());
    QTreeWidget *tree = Child<QTreeWidget>(*m.dev, QStringLiteral("treeHovra"));
    tree->setCurrentItem(tree->topLevelItem(0));
    // Sets the menu up for the handset selected at this moment, so it has to be called again after
    // each change of selection, as below.
    m.dev->PrepareHandsetMenu();
    QVERIFY(Child<QAction>(*m.dev, QStringLiteral("tstBuzzer"))->isVisible());
    m.dev->TestBuzzer();
    QVERIFY(m.idle());
    QCOMPARE(m.boxes().last(),
             QStringLiteral("The distress buzzer should now sound - press OK to end the test"));
    // The two commands must stand next to each other: the buzzer is switched on, the scripted OK
    // ends the box, and the buzzer is switched off for the same id 9 with nothing sent in between.
    // The check is retried because the last bytes may still be on their way when the job ends.
    QTRY_VERIFY(m.received().contains("tstDistress  9\r\ntstDistOff  9\r\n"));

    tree->setCurrentItem(tree->topLevelItem(1)->child(0));
    m.dev->PrepareHandsetMenu();
    QVERIFY(!Child<QAction>(*m.dev, QStringLiteral("tstBuzzer"))->isVisible());
    // Called directly although the menu entry is hidden, so the action has to deal with such a
    // handset itself: it shows the message and sends the switch-off with id 0.
    m.dev->TestBuzzer();
    QVERIFY(m.idle());
    QCOMPARE(m.boxes().last(), QStringLiteral("This handset is not connected to a distress box."));
    QTRY_VERIFY(m.received().endsWith("tstDistOff  0\r\n"));
    // Uses the selection left from above, a handset without a distress box; its id 11 is decimal,
    // as in every command.
    m.dev->TestHandset();
    QTRY_VERIFY(m.received().endsWith("tsths  11\r\n"));
}

void TestDevManager::closingLines_data()
{
    QTest::addColumn<bool>("startOwner");
    QTest::addColumn<QByteArray>("ending");
    QTest::newRow("opened at user level") << false << QByteArray("usermode\r\nquit\r\n");
    QTest::newRow("opened at owner level") << true << QByteArray("gtlevel\r\n");
}

// What the window sends on closing depends on the level it found when it opened: a session that
// began at user level is put back there, one that began at owner level is left as it is.
void TestDevManager::closingLines()
{
    QFETCH(bool, startOwner);
    QFETCH(QByteArray, ending);
    orvel::modemsim::SimOptions o;
    o.startOwner = startOwner;
    Manager m(o);
    QVERIFY(m.ready());
    m.dev->close();
    // "quit" is the last thing sent, so once it has arrived the traffic is complete and the
    // absence of "usermode" in the owner row means something. Checked earlier, it might merely not
    // have come yet.
    QTRY_VERIFY(m.received().endsWith("quit\r\n"));
    QCOMPARE(m.received().contains("usermode"), !startOwner);
    QVERIFY(m.received().contains(ending));
    QCOMPARE(m.dev->state(), frmDev::State::Closing);
}

// Three steps on one window and one path: save the table, refuse a damaged file, load a good one.
// The last step must stay last, because it restarts the unit and closes the window.
void TestDevManager::saveAndLoad()
{
    Manager m(owner());
    QVERIFY(m.ready());
    const QString path = m.fixture.dir.filePath(QStringLiteral("unit.cfg"));
    // The same path answers the save dialog and, later, the open dialog.
    m.dialogs.standingFile = path;
    m.dev->SaveConfig();
    QVERIFY(m.idle());
    QCOMPARE(m.dev->state(), frmDev::State::Ready);
    // The chosen path is also remembered in the settings.
    QCOMPARE(m.fixture.settings.doidFile(), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), m.fixture.unit().config().tableLines().join("\r\n") + "\r\n");
    file.close();

    // A bad file is refused with its line, and nothing is sent.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The MSN of the second line is a digit 2 followed by the letter O, so field 4 is not a
    // number. The first line is valid, which shows that one good line is not sent ahead of a bad
    // one.
    file.write("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n5 0 0 2O 0 0 1 255 255 0 0 0 1 ff x 0\r\n");
    // Closed before the window reads it: text still in the buffer of this QFile would be missing
    // from the file on disk.
    file.close();
    // Marks where the traffic of the load begins, so that the check for "ladd" below covers this
    // load alone.
    const qsizetype sentBefore = m.received().size();
    m.dev->LoadConfig();
    QVERIFY(m.idle());
    QVERIFY2(m.boxes().last().startsWith(QLatin1String("Line 2: field 4 (MSN)")),
             qPrintable(m.boxes().last()));
    QVERIFY(!m.received().mid(sentBefore).contains("ladd"));

    // A good one replaces the unit's table, and the unit restarts.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n");
    file.close();
    m.dev->LoadConfig();
    QVERIFY(m.idle());
    // The table is replaced and not merged: the many devices of the default table are gone and the
    // file's single line is all that is left.
    QCOMPARE(m.fixture.unit().config().tableLines(),
             QByteArrayList{"1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0"});
    QVERIFY(m.received().contains("at+whovrareset\r\n"));
    QVERIFY(!m.dev->isVisible());
}

// Devices > Save: the dialog adds ".cfg" to a name typed without a suffix
// (the load dialog's filter would hide the file otherwise), and the operator
// is told which file now holds how many devices.
void TestDevManager::saveTellsWhatWasSaved()
{
    Manager m;
    QVERIFY(m.ready());
    const QString path = m.fixture.dir.filePath(QStringLiteral("unit.cfg"));
    m.dialogs.standingFile = path;
    m.dev->SaveConfig();
    QVERIFY(m.idle());
    QCOMPARE(m.dialogs.fileChoices.size(), 1);
    QCOMPARE(m.dialogs.fileChoices[0].suffix, QStringLiteral("cfg"));
    QCOMPARE(m.dialogs.fileChoices[0].filter, QStringLiteral("Config Files (*.cfg)"));
    const QByteArrayList table = m.fixture.unit().config().tableLines();
    // The path is filled in last, so a percent sign followed by a digit in it could not be
    // mistaken for a place mark by a later arg().
    QCOMPARE(m.boxes(), QStringList{QStringLiteral("%1 devices saved to %2.").arg(table.size()).arg(path)});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), table.join("\r\n") + "\r\n");
}

void TestDevManager::loadFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("boxes");    // as shown; PATH stands for the file's path
    QTest::addColumn<QByteArrayList>("table"); // what the unit holds afterwards; empty: as before

    // Fields after the sixteenth are ignored, as the reader ignores them, and
    // never sent. After the restart command, and before the window goes, the
    // operator is told what the unit now holds.
    QTest::newRow("fields after the sixteenth")
        << QByteArray("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0 9 9\r\n"
                      "17 0 6 40 0 0 0 255 255 0 0 0 1 FFFFFFFF EDITED 0 later|fields\r\n")
        << QStringList{QStringLiteral(
                           "Device Manager: The terminal will automatically restart when complete"),
                       QStringLiteral("The terminal holds the 2 devices of PATH. It is restarting now.")}
        << QByteArrayList{"1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0",
                          "17 0 6 40 0 0 0 255 255 0 0 0 1 FFFFFFFF EDITED 0"};
    // The whole file is checked before the question: a bad last line is
    // found before the operator is asked, and nothing is sent.
    QTest::newRow("a bad line") << QByteArray("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n"
                                              "2 0 0 21 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n"
                                              "5 0 0 2O 0 0 1 255 255 0 0 0 1 ff x 0\r\n")
                                << QStringList{QStringLiteral(
                                       "Line 3: field 4 (MSN) \"2O\" is not made of decimal digits.\n"
                                       "Nothing was sent to the terminal.")}
                                << QByteArrayList{};
    // The final 0 of an otherwise good line is left out. The fields are counted before their
    // contents matter, so the message speaks of 15 instead of 16 and names no single field.
    QTest::newRow("fifteen fields")
        << QByteArray("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset\r\n")
        << QStringList{QStringLiteral(
               "Line 1: it has 15 fields instead of 16 (fields are separated by single "
               "blanks).\nNothing was sent to the terminal.")}
        << QByteArrayList{};
}

// Runs one file through LoadConfig and takes one of two endings: an empty expected table means
// that the load was refused and the window stays open and Ready, any other that the unit was
// rewritten and restarted and the window closed.
void TestDevManager::loadFile()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArrayList, table);
    Manager m(owner());
    QVERIFY(m.ready());
    const QByteArrayList before = m.fixture.unit().config().tableLines();
    const QString path = m.fixture.dir.filePath(QStringLiteral("load.cfg"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();
    m.dialogs.standingFile = path;
    const qsizetype sentBefore = m.received().size();
    m.dev->LoadConfig();
    QVERIFY(m.idle());
    // The directory is made anew for each row, so its path is not known when the rows are written;
    // it is put in for PATH here, in this test's own copy of the list.
    boxes.replaceInStrings(QStringLiteral("PATH"), path);
    QCOMPARE(m.boxes(), boxes);
    if (table.isEmpty()) {
        QVERIFY(!m.received().mid(sentBefore).contains("ladd"));
        QCOMPARE(m.fixture.unit().config().tableLines(), before);
        QVERIFY(m.dev->isVisible());
        QCOMPARE(m.dev->state(), frmDev::State::Ready);
        return;
    }
    QCOMPARE(m.fixture.unit().config().tableLines(), table);
    // The file's first line ends in "unset 0 9 9", but what is sent ends in "unset 0 0 0 ": after
    // the sixteenth field come two zeros that the window supplies, and not the file's 9 9.
    QVERIFY(m.received().contains("updd  1  0  0 20  0 0 1  255  255  0 0 0 1 ffffff unset 0 0 0 \r\n"));
    QVERIFY(m.received().contains("at+whovrareset\r\n"));
    QVERIFY(!m.dev->isVisible());
}

// Devices > Save with a listing that never ends: the operator's earlier
// backup stays as it was, and the operator is told.
void TestDevManager::saveKeepsTheFileOfAnUnwholeListing()
{
    orvel::modemsim::SimOptions o;
    // The unit's listing lacks its closing mark. The window still opens and becomes Ready, so the
    // incomplete listing is met again by the save, which must not take it for a full backup.
    o.listingWithoutEol = true;
    Manager m(o);
    QVERIFY(m.ready());
    const QString path = m.fixture.dir.filePath(QStringLiteral("backup.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n");
    file.close();
    m.dialogs.standingFile = path;
    // Boxes from the opening, if there were any, are dropped, so that the count of 1 below covers
    // the save alone.
    m.dialogs.calls.clear();
    m.dev->SaveConfig();
    QVERIFY(m.idle());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Had the window opened the file for writing before it knew the listing was whole, the old
    // backup would be emptied by now. The comparison shows that it was not touched.
    QCOMPARE(file.readAll(), QByteArray("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n"));
    QCOMPARE(m.boxes().size(), 1);
    QVERIFY2(m.boxes()[0].contains(QLatin1String("did not come whole")) && m.boxes()[0].contains(path),
             qPrintable(m.boxes()[0]));
}

// The unit falls silent after two devices of five: the window says where the
// load stopped and what the unit holds, and neither waits out the remaining
// lines nor restarts the unit.
void TestDevManager::loadStopsAtASilentUnit()
{
    orvel::modemsim::SimOptions o = owner();
    // The unit answers two device writes and then no more, so the third line of the file is the
    // first without a reply.
    o.silentAfterWrites = 2;
    Manager m(o);
    QVERIFY(m.ready());
    const QString path = m.fixture.dir.filePath(QStringLiteral("five.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int id = 1; id <= 5; ++id)
        file.write(QByteArray::number(id) + " 0 0 2" + QByteArray::number(id) +
                   " 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n");
    file.close();
    m.dialogs.standingFile = path;
    m.dev->LoadConfig();
    QVERIFY(m.idle());
    QVERIFY2(m.boxes().filter(QStringLiteral("stopped answering at line 3")).size() == 1,
             qPrintable(m.boxes().join(u'|')));
    QVERIFY2(m.boxes().filter(QStringLiteral("2 of 5 devices")).size() == 1,
             qPrintable(m.boxes().join(u'|')));
    // Two writes that were answered and the third that was not make 3. A count of 5 would mean
    // that the window went on through the remaining lines.
    QCOMPARE(m.received().count("updd"), 3);
    QVERIFY(!m.received().contains("badd"));
    QVERIFY(!m.received().contains("at+whovrareset"));
    // The window stays open and usable after the broken load, since no restart was sent.
    QCOMPARE(m.dev->state(), frmDev::State::Ready);
}

// The printout goes to the collecting sink. Its beginning, one handset line and its end are
// compared with their line ends, and the sink must have been told that the job is complete.
void TestDevManager::printSummary()
{
    Manager m;
    QVERIFY(m.ready());
    m.dev->PrintSummary();
    QVERIFY(m.idle());
    QVERIFY(m.sink.complete);
    QVERIFY(m.sink.text.startsWith(QLatin1String("Modem configuration\r\nID = 01 MSN 20\r\n")));
    QVERIFY(m.sink.text.contains(QLatin1String("    Handset Name = BRIDGE\r\n")));
    QVERIFY(m.sink.text.endsWith(QLatin1String("--- complete\r\n")));
}

// Presses the wizard's buttons by name, one event-loop turn apart, once it runs.
void pressLater(QDialog &wizard, const QStringList &buttons)
{
    // Posted before run() is called and carried out when the wizard's own event loop turns. The
    // wizard is the context object, so nothing fires if it is destroyed first. The button names
    // are captured by value, because the caller's list is a temporary that is gone by then.
    QTimer::singleShot(0, &wizard, [&wizard, buttons] {
        for (const QString &name : buttons) {
            auto *button = wizard.findChild<QPushButton *>(name);
            // Visibility is checked as well, since a button may exist on a page that is not shown.
            // A failure is recorded for the running test, but it leaves only this lambda.
            QVERIFY2(button && button->isVisible(), qPrintable(name));
            QTest::mouseClick(button, Qt::LeftButton);
            // Lets the page change caused by the click take effect before the next button is
            // looked for.
            QCoreApplication::processEvents();
        }
    });
}

// Adds a device without typing anything: the wizard's own proposals for id, MSN and service are
// accepted and must end up unchanged in the unit and in the tree.
void TestDevManager::addFaxWithTheWizard()
{
    Manager m(owner());
    QVERIFY(m.ready());
    ScriptedDialogs wizardDialogs;
    // The window calls this hook where it needs the wizard. The fields are passed by reference, so
    // what the wizard writes into them is what the window sends afterwards, and the return value
    // tells it how the wizard ended. The wizard gets dialogs of its own, which keeps its boxes
    // apart from those of the window.
    m.dev->runDeviceWizard = [&](IsdnWizardFields &fields) {
        frmNewISDN wizard(fields, m.dev->registry(), 3, m.dev.get());
        wizard.setDialogs(wizardDialogs);
        // "Next" and then "OK", with the proposed values left as they are.
        pressLater(wizard, {QStringLiteral("cmdTop1"), QStringLiteral("cmdTop4")});
        return wizard.run();
    };
    // Under the Fax category: a fax device, with the first free id and MSN
    // (0x11 and 0x12 are taken, one by an analog port; MSNs 40 and 41 too).
    QTreeWidgetItem *faxCategory =
        Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->topLevelItem(0)->child(1);
    Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->setCurrentItem(faxCategory);
    m.dev->AddFromSelection();
    QVERIFY(m.idle());
    QVERIFY2(wizardDialogs.texts().isEmpty(), qPrintable(wizardDialogs.texts().join(QLatin1Char('|'))));
    // The first free id is 0x13, which is 1 * 16 + 3 = 19 on the line; the tree shows it as 13
    // further down.
    QVERIFY(m.received().contains("lckd  19\r\n"));
    QVERIFY(m.received().contains("updd  19  0  6 42  0 0 0  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 \r\n"));
    QVERIFY(
        m.fixture.unit().config().tableLines().contains("19 0 6 42 0 0 0 255 255 0 0 0 1 FFFFFFFF EDITED 0"));
    // Shown after the re-reading, and selected.
    QTreeWidgetItem *current = Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->currentItem();
    QVERIFY(current);
    QCOMPARE(current->text(0), QStringLiteral("Terminal Id: 13.  MSN: 42"));
    QCOMPARE(current->parent()->text(0), QStringLiteral("Fax"));
}

// An id is what the unit knows a device by, so changing it means taking the old entry out and
// writing a new one: 0x52 is 82, and the new 0x5A is 5 * 16 + 10 = 90. The MSN 61 must be carried
// over to the new entry.
void TestDevManager::changeDataPortId()
{
    Manager m(owner());
    QVERIFY(m.ready());
    ScriptedDialogs wizardDialogs;
    m.dev->runPortWizard = [&](PortWizardFields &fields) {
        frmComSetup wizard(fields, m.dev->registry(), m.dev.get());
        wizard.setDialogs(wizardDialogs);
        QTimer::singleShot(0, &wizard, [&wizard] {
            auto *id = wizard.findChild<QLineEdit *>(QStringLiteral("txtPortField0"));
            id->setFocus();
            // With the old text selected, the typed characters replace it instead of being added
            // to "52".
            id->selectAll();
            QTest::keyClicks(id, QStringLiteral("5A"));
            QTest::mouseClick(wizard.findChild<QPushButton *>(QStringLiteral("Command1_1")), Qt::LeftButton);
        });
        // This hook returns nothing, unlike the one for devices, so the window learns the outcome
        // from the fields alone.
        wizard.run();
    };
    m.dev->EditPort(0); // RS232(A), id 0x52
    QVERIFY(m.idle());
    QVERIFY2(wizardDialogs.calls.isEmpty(), qPrintable(wizardDialogs.texts().join(QLatin1Char('|'))));
    QVERIFY(m.received().contains("lckd  82\r\n"));
    QVERIFY(m.received().contains("rmdd  82\r\n"));
    QVERIFY(m.received().contains("updd  90  3  4 61  0 0 0  255  255  255 0 0 1 ffffff unset 0 0 0 \r\n"));
    QCOMPARE(Child<QLabel>(*m.dev, QStringLiteral("lblPortDesc0"))->text(),
             QStringLiteral("  Id= 5Ah  MSN= 61"));
}

// Changes the MSN of the fax device from 40 to 49. The id stays 17, so the same entry is written
// again, and the tree selects it under its new text after the re-reading.
void TestDevManager::editIsdnDevice()
{
    Manager m(owner());
    QVERIFY(m.ready());
    ScriptedDialogs wizardDialogs;
    m.dev->runDeviceWizard = [&](IsdnWizardFields &fields) {
        frmNewISDN wizard(fields, m.dev->registry(), 3, m.dev.get());
        wizard.setDialogs(wizardDialogs);
        QTimer::singleShot(0, &wizard, [&wizard] {
            // Editing opens on the details page: only the MSN and options change.
            auto *msn = wizard.findChild<QLineEdit *>(QStringLiteral("txtIsdnMSN"));
            QVERIFY(msn->isVisible());
            msn->setText(QStringLiteral("49"));
            QTest::mouseClick(wizard.findChild<QPushButton *>(QStringLiteral("cmdTop4")), Qt::LeftButton);
        });
        return wizard.run();
    };
    QTreeWidgetItem *fax =
        Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->topLevelItem(0)->child(1)->child(0);
    m.dev->EditNode(fax);
    QVERIFY(m.idle());
    QVERIFY2(wizardDialogs.calls.isEmpty(), qPrintable(wizardDialogs.texts().join(QLatin1Char('|'))));
    QVERIFY(m.received().contains("updd  17  0  6 49  0 0 0  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 \r\n"));
    QCOMPARE(Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->currentItem()->text(0),
             QStringLiteral("Terminal Id: 11.  MSN: 49"));
}

// Renames a handset that the unit keeps as two entries, ids 9 and 10. One run of the wizard has to
// write the new name to both, or the two would disagree.
void TestDevManager::configureHandset()
{
    Manager m(owner());
    QVERIFY(m.ready());
    ScriptedDialogs wizardDialogs;
    m.dev->runDeviceWizard = [&](IsdnWizardFields &fields) {
        frmNewISDN wizard(fields, m.dev->registry(), 3, m.dev.get());
        wizard.setDialogs(wizardDialogs);
        QTimer::singleShot(0, &wizard, [&wizard] {
            auto *name = wizard.findChild<QLineEdit *>(QStringLiteral("txtName"));
            QVERIFY(name->isVisible());
            name->clear();
            // Typed in small letters with a blank, the name is sent as BRIDGE-DECK. The blank
            // could not stay, as blanks separate the fields of a line.
            QTest::keyClicks(name, QStringLiteral("bridge deck"));
            QTest::mouseClick(wizard.findChild<QPushButton *>(QStringLiteral("cmdTop3")), Qt::LeftButton);
        });
        return wizard.run();
    };
    Child<QTreeWidget>(*m.dev, QStringLiteral("treeHovra"))
        ->setCurrentItem(Child<QTreeWidget>(*m.dev, QStringLiteral("treeHovra"))->topLevelItem(0));
    m.dev->ConfigureHandset();
    QVERIFY(m.idle());
    QVERIFY2(wizardDialogs.calls.isEmpty(), qPrintable(wizardDialogs.texts().join(QLatin1Char('|'))));
    QVERIFY(m.received().contains("uphs  9  0  0 22  0 0 1  255  1  255 1 0 1 ffffff BRIDGE-DECK 0\r\n"));
    QVERIFY(m.received().contains("uphs  10  0  0 23  0 0 1  255  1  255 1 0 1 ffffff BRIDGE-DECK 0\r\n"));
    // Handset entries are written with "uphs" and without the lock that the other device changes
    // in these tests send first.
    QVERIFY(!m.received().contains("lckd  9"));
    QCOMPARE(Child<QTreeWidget>(*m.dev, QStringLiteral("treeHovra"))->topLevelItem(0)->text(0),
             QStringLiteral("HANDSET BRIDGE-DECK DISTRESS"));
}

// The unit holds a service on Tel 4 that this model does not allow. The wizard must say so and
// offer an allowed one instead, and leaving it with "Back" must not write anything.
void TestDevManager::illegalAnalogServiceOnKorro()
{
    orvel::modemsim::SimOptions o = owner();
    QByteArrayList table = orvel::modemsim::SimConfig::DefaultTable(partNumberOf(0));
    for (QByteArray &line : table) {
        // Only the entry of Tel 4 is exchanged. Its third field, the service, goes from 6 for fax
        // to 3 for 56K data, and its eighth field is 3 because the ports are counted from 0.
        if (line.startsWith("18 0 6 04"))
            line = "18 0 3 04 0 0 0 3 255 255 0 0 1 ffffff unset 0"; // Tel 4 as 56K data
    }
    o.deviceTable = table;
    Manager m(o, 0);
    QVERIFY(m.ready());
    ScriptedDialogs wizardDialogs;
    QString offered;
    m.dev->runDeviceWizard = [&](IsdnWizardFields &fields) {
        frmNewISDN wizard(fields, m.dev->registry(), 0, m.dev.get());
        wizard.setDialogs(wizardDialogs);
        QTimer::singleShot(0, &wizard, [&wizard, &offered] {
            // Copied out while the wizard is running, because the wizard and its combo box are
            // gone when run() has returned.
            offered = Child<QComboBox>(wizard, QStringLiteral("comboDECT0"))->currentText();
            QTest::mouseClick(wizard.findChild<QPushButton *>(QStringLiteral("cmdTop0")), Qt::LeftButton);
        });
        return wizard.run();
    };
    // The opening has sent a good deal already, so only what follows this point can show that the
    // edit wrote nothing.
    const qsizetype before = m.received().size();
    m.dev->EditNode(Child<QTreeWidget>(*m.dev, QStringLiteral("treePOTS"))->topLevelItem(3));
    QVERIFY(m.idle());
    QCOMPARE(wizardDialogs.texts(),
             QStringList{QStringLiteral("56K Data (V110) is illegal for this terminal")});
    QCOMPARE(offered, QStringLiteral("4.8K Speech"));
    // Back: nothing is written.
    QVERIFY(!m.received().mid(before).contains("upta"));
}

// Tel 2 -> Change Port Settings -> Fax -> Next -> OK on the default unit.
// The wizard proposes a new id for the new service; the unit replaces the
// port's entry instead of adding a second one for Tel 2, so that the reading
// that follows, and every later one, shows the four ports without the
// duplicate port message.
void TestDevManager::changeAnalogPortService()
{
    Manager m(owner(), 1);
    QVERIFY(m.ready());
    ScriptedDialogs wizardDialogs;
    m.dev->runDeviceWizard = [&](IsdnWizardFields &fields) {
        frmNewISDN wizard(fields, m.dev->registry(), 1, m.dev.get());
        wizard.setDialogs(wizardDialogs);
        QTimer::singleShot(0, &wizard, [&wizard] {
            auto *service = Child<QComboBox>(wizard, QStringLiteral("comboDECT0"));
            service->setFocus();
            // One step down from the present service, 4.8K Speech, reaches Fax; the check after it
            // stops the clicks if the order of the list changes.
            QTest::keyClick(service, Qt::Key_Down);
            QCOMPARE(service->currentText(), QStringLiteral("Fax"));
            QTest::mouseClick(Child<QPushButton>(wizard, QStringLiteral("cmdTop1")), Qt::LeftButton);
            QTest::mouseClick(Child<QPushButton>(wizard, QStringLiteral("cmdTop4")), Qt::LeftButton);
        });
        return wizard.run();
    };
    // The tree widget stays the same through every reading, but its items may be replaced, so they
    // are fetched anew from it each time and never kept.
    QTreeWidget *pots = Child<QTreeWidget>(*m.dev, QStringLiteral("treePOTS"));
    QCOMPARE(pots->topLevelItem(1)->text(0), QStringLiteral("Tel 2 Id: 06. MSN: 02"));
    pots->setCurrentItem(pots->topLevelItem(1));
    Child<QAction>(*m.dev, QStringLiteral("telChange"))->trigger();
    QVERIFY(m.idle());
    QVERIFY2(wizardDialogs.calls.isEmpty(), qPrintable(wizardDialogs.texts().join(QLatin1Char('|'))));
    // 0x11 and 0x12 are taken by the fax device and Tel 4: the port gets 0x13.
    QVERIFY(m.received().contains("upta  19  0  6 02  0 0 1  1  255  0 0 0 1 FFFFFFFF EDITED 0\r\n"));

    QByteArrayList tel2;
    // The eighth field holds the analog port counted from 0, so "1" is Tel 2. Devices without a
    // port, such as the fax device, have 255 there and are passed over. Exactly one line may be
    // left, the one with the new id 19.
    for (const QByteArray &line : m.fixture.unit().config().tableLines()) {
        if (line.split(' ').value(7) == "1")
            tel2 << line;
    }
    QCOMPARE(tel2, QByteArrayList{"19 0 6 02 0 0 1 1 255 0 0 0 1 FFFFFFFF EDITED 0"});
    QVERIFY2(m.boxes().isEmpty(), qPrintable(m.boxes().join(u'|')));
    QCOMPARE(m.topTexts(pots).size(), 4);
    QCOMPARE(m.topTexts(pots)[1], QStringLiteral("Tel 2 Id: 13. MSN: 02"));

    // A second reading: an old entry for Tel 2 still held by the unit would come up again here, as
    // a fifth line or as a message about the duplicate.
    m.dev->Refresh();
    QVERIFY(m.ready());
    QVERIFY2(m.boxes().isEmpty(), qPrintable(m.boxes().join(u'|')));
    QCOMPARE(m.topTexts(pots)[1], QStringLiteral("Tel 2 Id: 13. MSN: 02"));
}

void TestDevManager::everyListedDeviceIsShown_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("tableOf"); // the model whose built-in table the unit holds
    QTest::addColumn<QString>("idInUse");
    QTest::addColumn<int>("underRoot"); // devices no other view has a place for
    // The gap at index 2 drops that model from the rows, because it answers the same part number
    // as index 1. Index 7 lies beyond the known models and gives a unit that answers the part
    // number for "unknown".
    const char *const names[] = {"Korro", "Wenta", nullptr, "Tulva", "Gabrio", "Rovena", "Skelda", "unknown"};
    for (int model = 0; model <= 7; ++model) {
        if (names[model])
            QTest::addRow("%s unit", names[model]) << model << model << QStringLiteral("01") << 0;
    }
    // A unit that lists what the model has no category for: 64K speech,
    // 3.1 kHz audio and 64K data on a Wenta.
    QTest::newRow("Tulva's table on a Wenta") << 1 << 3 << QStringLiteral("61") << 3;
}

// Every device the unit lists appears in a view, and an id that New ISDN
// refuses as in use belongs to a device the operator can see (and select to
// remove).
void TestDevManager::everyListedDeviceIsShown()
{
    QFETCH(int, model);
    QFETCH(int, tableOf);
    QFETCH(QString, idInUse);
    QFETCH(int, underRoot);
    orvel::modemsim::SimOptions o = owner();
    // The table is set apart from the part number, which Manager derives from the model. That is
    // how a unit of one model can list the devices of another, as in the last row.
    o.deviceTable = orvel::modemsim::SimConfig::DefaultTable(partNumberOf(tableOf));
    Manager m(o, model);
    QVERIFY(m.ready());
    QVERIFY2(m.boxes().isEmpty(), qPrintable(m.boxes().join(u'|')));

    QStringList shown;
    for (const char *name : {"treedev", "treePOTS", "treeHovra"}) {
        // Goes through all levels of the tree. Nodes that stand for a device carry its record as a
        // tag in Qt::UserRole + 1; for categories and other headings it is empty, so they are
        // skipped.
        for (QTreeWidgetItemIterator it(Child<QTreeWidget>(*m.dev, QLatin1String(name))); *it; ++it) {
            if (!(*it)->data(0, Qt::UserRole + 1).toString().isEmpty())
                shown << (*it)->data(0, Qt::UserRole + 1).toString();
        }
    }
    // The serial ports are labels and not tree items, so their tags come from the window's views.
    // An empty label is a port without a device.
    for (int i = 0; i < 3; ++i) {
        if (!Child<QLabel>(*m.dev, QStringLiteral("lblPortDesc%1").arg(i))->text().isEmpty())
            shown << m.dev->views().portLabels()[size_t(i)].tag;
    }
    // The unit's line is turned into the same tag form the views hold, so the comparison covers
    // the whole record and not just the id.
    for (const QByteArray &line : *o.deviceTable)
        QVERIFY2(shown.contains(RecordToTag(ParseConfigLine(QString::fromLatin1(line)))), line.constData());
    QTreeWidgetItem *root = Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->topLevelItem(0);
    int devicesUnderRoot = 0;
    // A category has an empty tag and counts 0. What counts 1 is a device put straight under the
    // root because its model has no category for it: 3 for the mixed row, 0 for the others.
    for (int i = 0; i < root->childCount(); ++i)
        devicesUnderRoot += root->child(i)->data(0, Qt::UserRole + 1).toString().isEmpty() ? 0 : 1;
    QCOMPARE(devicesUnderRoot, underRoot);

    ScriptedDialogs wizardDialogs;
    m.dev->runDeviceWizard = [&](IsdnWizardFields &fields) {
        frmNewISDN wizard(fields, m.dev->registry(), model, m.dev.get());
        wizard.setDialogs(wizardDialogs);
        QTimer::singleShot(0, &wizard, [&wizard, &idInUse] {
            // "Next" checks the id box as leaving it does.
            auto *id = Child<QLineEdit>(wizard, QStringLiteral("txtDECT0"));
            id->selectAll();
            QTest::keyClicks(id, idInUse);
            // This click must be refused with the message compared below, leaving the wizard on
            // the same page; the "Back" that follows ends it, so that run() returns.
            Child<QPushButton>(wizard, QStringLiteral("cmdTop1"))->click();
            Child<QPushButton>(wizard, QStringLiteral("cmdTop0"))->click();
        });
        return wizard.run();
    };
    m.dev->NewIsdnDevice();
    QVERIFY(m.idle());
    QCOMPARE(
        wizardDialogs.texts(),
        QStringList{QStringLiteral("The Id is already in use - please delete the existing entry first")});
    // The box takes the id in hexadecimal: "61" is 97. The cast brings it to the width used for
    // the comparison with the record's id.
    const qint16 id = qint16(idInUse.toInt(nullptr, 16));
    // A tag that cannot be parsed gives no value, so this is tested before the id in it is read.
    QVERIFY(std::any_of(shown.begin(), shown.end(),
                        [id](const QString &tag) { return ParseTag(tag) && ParseTag(tag)->Doid == id; }));
}

// A 3.1 kHz audio device on a Wenta, which has no category for it, is shown
// under the root and removed from there like any other device.
void TestDevManager::removeADeviceWithoutCategory()
{
    orvel::modemsim::SimOptions o = owner();
    o.deviceTable = orvel::modemsim::SimConfig::DefaultTable(partNumberOf(3));
    Manager m(o, 1);
    QVERIFY(m.ready());
    QTreeWidget *tree = Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"));
    // Looks the device up again at every call and gives null when it is not there, so the same
    // lambda serves before and after the removal without holding on to an item that the re-reading
    // may have deleted. Outside a category the text also names the service, in brackets.
    const auto audio = [tree]() -> QTreeWidgetItem * {
        const QList<QTreeWidgetItem *> found =
            tree->findItems(QStringLiteral("Terminal Id: 61.  MSN: 41  (3.1KHz Audio, ISDN)"),
                            Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    };
    QVERIFY(audio());
    QCOMPARE(audio()->parent(), tree->topLevelItem(0));
    tree->setCurrentItem(audio());
    m.dev->RemoveSelectedDevice();
    QVERIFY(m.idle());
    QCOMPARE(m.boxes(), QStringList{QStringLiteral("Device Manager: Remove Terminal Id: 61? ")});
    // 0x61 is 6 * 16 + 1 = 97.
    QVERIFY(m.received().contains("rmdd  97\r\n"));
    QVERIFY(!audio());
    QVERIFY(!m.fixture.unit().config().tableLines().join('\n').contains("97 0 2 41"));
    // There is no category to fall back to as in removeDevice, so the selection goes to the root.
    QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
}

// The warning comes first, then the unit's table is overwritten and the unit restarted. The window
// closes and must not be left with a job still marked as running.
void TestDevManager::factoryDefault()
{
    Manager m(owner());
    QVERIFY(m.ready());
    m.dev->RestoreFactoryDefault();
    QVERIFY(m.idle());
    QCOMPARE(m.boxes().first(),
             QStringLiteral(
                 "Device Manager: This will overwrite the current configuration and restart the terminal"));
    QCOMPARE(m.fixture.unit().config().tableLines(), orvel::modemsim::SimConfig::FactoryTable());
    QVERIFY(m.received().contains("at+whovrareset\r\n"));
    QVERIFY(!m.dev->isVisible());
    QVERIFY(!m.dev->busy());
}

// The unit takes every line of the file but keeps one device less: the
// window reads the configuration back and shows the operator the line the
// unit lost, as the command line prints it, before the unit restarts.
void TestDevManager::loadShowsWhatTheUnitLost()
{
    orvel::modemsim::SimOptions o = owner();
    // Makes the unit lose device 2 although it accepts the line, so the loss can be found only by
    // reading the table back.
    o.loadDropsDevice = 2;
    Manager m(o);
    QVERIFY(m.ready());
    const QString path = m.fixture.dir.filePath(QStringLiteral("three.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1 0 0 20 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n"
               "2 0 0 21 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n"
               "3 0 0 22 0 0 1 255 255 0 0 0 1 ffffff unset 0\r\n");
    file.close();
    m.dialogs.standingFile = path;
    m.dev->LoadConfig();
    QVERIFY(m.idle());
    const QStringList shown = m.boxes().filter(QStringLiteral("differs from"));
    QVERIFY2(shown.size() == 1, qPrintable(m.boxes().join(u'|')));
    QVERIFY2(shown[0].contains(QLatin1String("it holds 2 devices, the file 3")), qPrintable(shown[0]));
    QVERIFY2(shown[0].contains(QLatin1String("missing: 2 0 0 21 0 0 1 255 255 0 0 0 1 ffffff unset 0")),
             qPrintable(shown[0]));
    // Device 1 arrived and must not be listed. The blank after the 1 ends the id, so the check is
    // for that one device.
    QVERIFY(!shown[0].contains(QLatin1String("missing: 1 ")));
    QVERIFY(m.received().contains("at+whovrareset\r\n"));
    QVERIFY(!m.dev->isVisible());
}

void TestDevManager::closingDuringRefresh_data()
{
    QTest::addColumn<OperatorDialogs::Answer>("answer");
    QTest::newRow("the operator stops the job") << OperatorDialogs::Answer::Yes;
    QTest::newRow("the operator lets it run") << OperatorDialogs::Answer::No;
}

// Closing 150 ms into a Refresh asks the operator. Yes: the reading stops,
// the interface is left with "usermode" and "quit", nothing follows them,
// and the window closes. No: the reading goes on and the window stays.
void TestDevManager::closingDuringRefresh()
{
    QFETCH(OperatorDialogs::Answer, answer);
    Manager m;
    QVERIFY(m.ready());
    // Leaves the question about closing as the only box that can be counted below.
    m.dialogs.calls.clear();
    m.dialogs.standing[Kind::Question] = answer;
    m.dev->Refresh();
    QTest::qWait(150);
    // Guards the premise of the test: had the reading ended within the 150 ms, close() would have
    // no job to ask about.
    QVERIFY(m.dev->busy());
    m.dev->close();
    // Read straight after close() without a wait, so the question has to be put while the window
    // handles the close.
    QCOMPARE(m.boxes().size(), 1);
    QVERIFY2(m.boxes()[0].contains(QLatin1String("Stop it and close")), qPrintable(m.boxes()[0]));
    QVERIFY(m.idle());
    if (answer == OperatorDialogs::Answer::Yes) {
        QTRY_VERIFY(!m.dev->isVisible());
        QTest::qWait(3000); // past the listing's poll that would ask for it again
        const QByteArray received = m.received();
        QVERIFY2(received.endsWith("usermode\r\nquit\r\n"), received.right(60).constData());
        // Stopping the job and closing the window both lead to the end of the session, and "quit"
        // may be sent just once for the two.
        QCOMPARE(received.count("quit"), 1);
    } else {
        QVERIFY(m.dev->isVisible());
        QCOMPARE(m.dev->state(), frmDev::State::Ready);
        QVERIFY(!m.received().contains("quit"));
        // All 6 categories are there, as after an undisturbed opening, so the reading ran to its
        // end after the answer No.
        QCOMPARE(Child<QTreeWidget>(*m.dev, QStringLiteral("treedev"))->topLevelItem(0)->childCount(), 6);
    }
}

// Supplies main() with the application object that widgets need and runs the slots of the class.
// The moc output is included after it because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestDevManager)
#include "tst_devmanager.moc"
