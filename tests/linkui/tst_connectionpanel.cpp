/*
 * Drives the connection panel through its child widgets, looked up by object name, and checks what
 * reaches the link and what reaches the stored settings. Apart from the plain list lookups, each
 * test builds Settings in its own temporary directory, a LinkChannel over them and a panel over
 * both. PortPanelRefresh() fills the serial widgets from the link and fillFromSettings() fills the
 * LAN page from the settings, so the matching call must come before widgets are read or operated.
 * Spinner changes act on the link at once, while the settings wait for a save button, except for
 * the ERB access box, which is stored when clicked.
 */
#include "common/Child.h"
#include "link/LinkChannel.h"
#include "link/SerialPorts.h"
#include "link/ui/ConnectionPanel.h"
#include "link/ui/UpDown.h"
#include "settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

using namespace orvel;

// The locals of the tests are declared directory, settings, link, panel. They are destroyed in
// reverse, so the panel goes before the link and settings it works on, and the directory goes
// last.
class TestConnectionPanel : public QObject
{
    Q_OBJECT

private slots:
    void lists_data();
    void lists();
    void refreshFillsFromThePort();
    void spinners_data();
    void spinners();
    void savesSerialSettingsAndDevice();
    void lanPage();
    void telnetPortAndUser();
    void telnetSaveRefusesWhatCannotConnect_data();
    void telnetSaveRefusesWhatCannotConnect();
};

// The third column is the index of the speed that came back, not of the index asked for. Index 7
// gives 2400, and 2400 looks up as 0, so a bad index ends at the first entry instead of returning
// to 7.
void TestConnectionPanel::lists_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("indexOfSpeed");
    QTest::newRow("first") << 0 << 2400 << 0;
    QTest::newRow("9600") << 2 << 9600 << 2;
    QTest::newRow("last") << 6 << 115200 << 6;
    QTest::newRow("outside") << 7 << 2400 << 0;
    QTest::newRow("negative") << -1 << 2400 << 0;
}

void TestConnectionPanel::lists()
{
    QFETCH(int, index);
    QFETCH(int, speed);
    QFETCH(int, indexOfSpeed);
    QCOMPARE(SpeedAt(index), speed);
    QCOMPARE(SpeedIndex(speed), indexOfSpeed);
    // A speed not in the list gets the same index as 2400, so a caller cannot tell the two apart
    // by the result.
    QCOMPARE(SpeedIndex(12345), 0);
    QCOMPARE(StopBitsIndex(QStringLiteral("1")), 0);
    QCOMPARE(StopBitsIndex(QStringLiteral("1.5")), 1);
    // Text that is neither "1" nor "1.5" falls through to index 2, the place of two stop bits.
    QCOMPARE(StopBitsIndex(QStringLiteral("x")), 2);
}

void TestConnectionPanel::refreshFillsFromThePort()
{
    QTemporaryDir dir;
    Settings settings(dir.path());
    LinkChannel link(settings);
    // Speed, parity, data bits and stop bits all differ from the 38400,n,8,1 that fresh settings
    // hold, so a panel filled from the settings instead of the port would fail here.
    QVERIFY(link.setSerialSettings(QStringLiteral("9600,e,7,2")));
    link.setCommPort(3);
    ConnectionPanel panel(link, settings);
    panel.PortPanelRefresh();
    QCOMPARE(Child<QLineEdit>(panel, QStringLiteral("txtPort"))->text(), QStringLiteral("com 3"));
    QCOMPARE(Child<UpDown>(panel, QStringLiteral("portSpinner"))->value(), 3);
    QCOMPARE(Child<QLineEdit>(panel, QStringLiteral("txtSpeed"))->text(), QStringLiteral(" 9600"));
    // The speed spinner holds a list index (2 for 9600), while the data spinner below holds the
    // number of bits itself.
    QCOMPARE(Child<UpDown>(panel, QStringLiteral("speedSpinner"))->value(), 2);
    QCOMPARE(Child<QLineEdit>(panel, QStringLiteral("txtData"))->text(), QStringLiteral("7"));
    QCOMPARE(Child<UpDown>(panel, QStringLiteral("dataSpinner"))->value(), 7);
    QCOMPARE(Child<QLineEdit>(panel, QStringLiteral("txtStopBits"))->text(), QStringLiteral("2"));
    QCOMPARE(Child<UpDown>(panel, QStringLiteral("stopSpinner"))->value(), 2);
}

// Each row starts from the port at 9600,e,7,2, puts one spinner at "from" and steps it. The other
// parts of the settings text must come through unchanged.
void TestConnectionPanel::spinners_data()
{
    QTest::addColumn<QString>("spinner");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("steps"); // positive up, negative down
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("settings");
    // Index 2 steps down to 1, which is 4800. The speed box's leading space travels into the
    // link's settings text; the data and stop rows keep "9600" without it because they leave the
    // speed part alone.
    QTest::newRow("speed down") << "speed" << 2 << -1 << " 4800"
                                << " 4800,e,7,2";
    QTest::newRow("speed up past the list") << "speed" << 6 << 6 << " 115200"
                                            << " 115200,e,7,2";
    // The start value is already past the last index, 6. After one more step up the spinner must
    // still end within the list, with the last speed shown.
    QTest::newRow("speed at 12 clamps to 6") << "speed" << 11 << 1 << " 115200"
                                             << " 115200,e,7,2";
    QTest::newRow("data down") << "data" << 7 << -1 << "6"
                               << "9600,e,6,2";
    QTest::newRow("data up stops at 8") << "data" << 7 << 3 << "8"
                                        << "9600,e,8,2";
    // The stop spinner counts list positions, not stop bits: 2 is "2", 1 is "1.5" and 0 is "1".
    // One step down from 2 therefore gives 1.5, and the next row's step from 1 to 0 gives 1.
    QTest::newRow("stop 1.5") << "stop" << 2 << -1 << "1.5"
                              << "9600,e,7,1.5";
    QTest::newRow("stop 1") << "stop" << 1 << -1 << "1"
                            << "9600,e,7,1";
}

void TestConnectionPanel::spinners()
{
    QFETCH(QString, spinner);
    QFETCH(int, from);
    QFETCH(int, steps);
    QFETCH(QString, box);
    QFETCH(QString, settings);
    QTemporaryDir dir;
    Settings store(dir.path());
    LinkChannel link(store);
    QVERIFY(link.setSerialSettings(QStringLiteral("9600,e,7,2")));
    ConnectionPanel panel(link, store);
    panel.PortPanelRefresh();
    UpDown *updown = spinner == QLatin1String("speed")  ? Child<UpDown>(panel, QStringLiteral("speedSpinner"))
                     : spinner == QLatin1String("data") ? Child<UpDown>(panel, QStringLiteral("dataSpinner"))
                                                        : Child<UpDown>(panel, QStringLiteral("stopSpinner"));
    QLineEdit *text = spinner == QLatin1String("speed") ? Child<QLineEdit>(panel, QStringLiteral("txtSpeed"))
                      : spinner == QLatin1String("data")
                          ? Child<QLineEdit>(panel, QStringLiteral("txtData"))
                          : Child<QLineEdit>(panel, QStringLiteral("txtStopBits"));
    updown->setValue(from);
    // The sign of "steps" picks the direction and its size the number of single steps, so a limit
    // is met the way repeated clicks meet it: data 7 with three steps up passes 8 and stays there.
    for (int i = 0; i < std::abs(steps); ++i)
        steps > 0 ? updown->stepUp() : updown->stepDown();
    QCOMPARE(text->text(), box);
    QCOMPARE(link.SerialSettings(), settings);
    // The text alone would not show an overrun. A spinner left at 12 would display 115200 too, but
    // would need several steps down before the speed moved.
    if (spinner == QLatin1String("speed"))
        QVERIFY(updown->value() <= 6);
    // Changes act on the port only; the settings file is written by saving.
    QCOMPARE(store.portSettings(), QStringLiteral("38400,n,8,1"));
}

void TestConnectionPanel::savesSerialSettingsAndDevice()
{
    QTemporaryDir dir;
    Settings settings(dir.path());
    LinkChannel link(settings);
    ApplySerialSettings(link, settings);
    link.setHandshaking(0);
    ConnectionPanel panel(link, settings);
    panel.PortPanelRefresh();
    Child<UpDown>(panel, QStringLiteral("portSpinner"))->stepUp();
    QCOMPARE(Child<QLineEdit>(panel, QStringLiteral("txtPort"))->text(), QStringLiteral("com 2"));
    // The path is not a listed item, and setCurrentText() shows such text only in an editable
    // combo box. The spaces around it must be gone from the stored device.
    Child<QComboBox>(panel, QStringLiteral("deviceBox"))
        ->setCurrentText(QStringLiteral(" /dev/serial/by-id/usb-adapter "));
    QSignalSpy saved(&panel, &ConnectionPanel::serialSaved);
    Child<QPushButton>(panel, QStringLiteral("saveSerialButton"))->click();
    QCOMPARE(saved.count(), 1);
    QCOMPARE(settings.portCom(), 2);
    QCOMPARE(settings.portFlow(), 0);
    // No speed widget was touched and fresh settings hold 38400, so the stored text is not just
    // the old setting written back.
    QCOMPARE(settings.portSettings(), QStringLiteral("115200,n,8,1"));
    QCOMPARE(settings.portDevice(), QStringLiteral("/dev/serial/by-id/usb-adapter"));
}

void TestConnectionPanel::lanPage()
{
    QTemporaryDir dir;
    Settings settings(dir.path());
    settings.setLan(true);
    settings.setLanAddress(QStringLiteral("10.1.2.3"));
    LinkChannel link(settings);
    ConnectionPanel panel(link, settings);
    panel.fillFromSettings();
    // With LAN enabled in the settings the panel opens on its second tab.
    QCOMPARE(Child<QTabBar>(panel, QStringLiteral("tabConnect"))->currentIndex(), 1);
    QVERIFY(Child<QCheckBox>(panel, QStringLiteral("chkEnableLAN"))->isChecked());
    QVERIFY(Child<QLineEdit>(panel, QStringLiteral("txtLanIP"))->isEnabled());
    QCOMPARE(Child<QLineEdit>(panel, QStringLiteral("txtLanIP"))->text(), QStringLiteral("10.1.2.3"));

    QSignalSpy erb(&panel, &ConnectionPanel::erbAccessChanged);
    Child<QCheckBox>(panel, QStringLiteral("chkEnableERB"))->click();
    QCOMPARE(erb.count(), 1);
    QVERIFY(settings.erbAccess()); // stored at once
    Child<QCheckBox>(panel, QStringLiteral("chkEnableLAN"))->click();
    QVERIFY(!Child<QLineEdit>(panel, QStringLiteral("txtLanIP"))->isEnabled());
    QVERIFY(settings.lan()); // not stored before saving
    QSignalSpy saved(&panel, &ConnectionPanel::lanSaved);
    Child<QPushButton>(panel, QStringLiteral("Command1"))->click();
    QCOMPARE(saved.count(), 1);
    QVERIFY(!settings.lan());
    // Switching LAN off disables the address box, but saving still keeps the address for the next
    // time LAN is enabled.
    QCOMPARE(settings.lanAddress(), QStringLiteral("10.1.2.3"));
}

// The page shows the port the connection goes to (the front end's in ERB
// access mode, the server's otherwise) and the login's user name, and saves
// what the operator typed to the key of each mode.
void TestConnectionPanel::telnetPortAndUser()
{
    QTemporaryDir dir;
    Settings settings(dir.path());
    settings.setLan(true);
    settings.setErbAccess(true);
    // Written as raw text under their keys, so the values shown below also prove which keys the
    // panel's port and user name are read from.
    settings.WriteSetting(QStringLiteral("config"), QStringLiteral("erbport"), QStringLiteral("2024"));
    settings.WriteSetting(QStringLiteral("config"), QStringLiteral("username"), QStringLiteral("maint"));
    LinkChannel link(settings);
    ConnectionPanel panel(link, settings);
    panel.fillFromSettings();
    auto *port = Child<QLineEdit>(panel, QStringLiteral("txtLanPort"));
    auto *user = Child<QLineEdit>(panel, QStringLiteral("txtUserName"));
    auto *erb = Child<QCheckBox>(panel, QStringLiteral("chkEnableERB"));
    auto *save = Child<QPushButton>(panel, QStringLiteral("Command1"));
    QCOMPARE(port->text(), QStringLiteral("2024"));
    QCOMPARE(user->text(), QStringLiteral("maint"));
    QVERIFY(user->isEnabled());

    // Without ERB access the box shows the server's port; the user name
    // means nothing then.
    erb->click();
    QCOMPARE(port->text(), QStringLiteral("3000"));
    QVERIFY(!user->isEnabled());
    port->setText(QStringLiteral("3100"));
    // Back to ERB access: the front end's port again, the typed one kept aside.
    erb->click();
    QCOMPARE(port->text(), QStringLiteral("2024"));
    port->setText(QStringLiteral("2025"));
    user->setText(QStringLiteral(" ops "));
    QVERIFY(save->isEnabled());
    save->click();
    // One save stores both ports: 2025 from the box and 3100, typed earlier for the other mode and
    // no longer visible.
    QCOMPARE(settings.lanPort(), quint16(3100));
    QCOMPARE(settings.erbPort(), quint16(2025));
    QCOMPARE(settings.userName(), QStringLiteral("ops"));
    QVERIFY(settings.erbAccess());
    // The link goes where the page said.
    QCOMPARE(link.remotePort(), quint16(2025));
    // Only the mode changes here, with no save and no new link: remotePort() follows the current
    // settings, so the same link moves from 2025 to 3100.
    settings.setErbAccess(false);
    QCOMPARE(link.remotePort(), quint16(3100));

    // Opened again, the page shows what was saved.
    settings.setErbAccess(true);
    ConnectionPanel again(link, settings);
    again.fillFromSettings();
    QCOMPARE(Child<QLineEdit>(again, QStringLiteral("txtLanPort"))->text(), QStringLiteral("2025"));
    QCOMPARE(Child<QLineEdit>(again, QStringLiteral("txtUserName"))->text(), QStringLiteral("ops"));
}

void TestConnectionPanel::telnetSaveRefusesWhatCannotConnect_data()
{
    QTest::addColumn<bool>("erb");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("savable");
    QTest::newRow("port 0") << true << "0"
                            << "root" << false;
    // Above the 65535 a quint16 can hold. A bare conversion would wrap 70000 to 4464 and store a
    // port nobody typed.
    QTest::newRow("port 70000") << false << "70000"
                                << "root" << false;
    QTest::newRow("no port") << true << ""
                             << "root" << false;
    // A name of spaces only counts as empty. The next row shows that the name is required in ERB
    // access mode alone.
    QTest::newRow("no user in ERB access mode") << true << "24"
                                                << "  " << false;
    QTest::newRow("no user, plain LAN") << false << "3000"
                                        << "" << true;
    QTest::newRow("highest port") << true << "65535"
                                  << "root" << true;
}

void TestConnectionPanel::telnetSaveRefusesWhatCannotConnect()
{
    QFETCH(bool, erb);
    QFETCH(QString, port);
    QFETCH(QString, user);
    QFETCH(bool, savable);
    QTemporaryDir dir;
    Settings settings(dir.path());
    settings.setLan(true);
    // The mode is set before the page is filled, so the typed port belongs to that mode without a
    // click on the box.
    settings.setErbAccess(erb);
    LinkChannel link(settings);
    ConnectionPanel panel(link, settings);
    panel.fillFromSettings();
    Child<QLineEdit>(panel, QStringLiteral("txtLanPort"))->setText(port);
    Child<QLineEdit>(panel, QStringLiteral("txtUserName"))->setText(user);
    auto *save = Child<QPushButton>(panel, QStringLiteral("Command1"));
    QCOMPARE(save->isEnabled(), savable);
    save->click(); // a disabled button takes no click
    const quint16 stored = erb ? settings.erbPort() : settings.lanPort();
    // A refused save must leave the mode's default port in place, as nothing else was ever stored
    // in this directory.
    QCOMPARE(stored,
             savable ? quint16(port.toUInt()) : (erb ? Settings::DefaultErbPort : Settings::DefaultLanPort));
    // Holds for the plain LAN row too: that save goes through with an empty name box, yet must not
    // replace the user name with nothing.
    QCOMPARE(settings.userName(), QStringLiteral("root"));
}

// Widgets need a QApplication, which this macro creates here; the guiless variant makes only a
// QCoreApplication, and constructing the panel would abort.
QTEST_MAIN(TestConnectionPanel)
#include "tst_connectionpanel.moc"
