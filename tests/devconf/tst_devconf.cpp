/*
 * Checks the path of a device's configuration from text to record and back. A line of
 * blank-separated fields is parsed into a DeviceRecord, which is then written out as a tag, a file
 * line, a command to the unit or a summary. Other tests cut a unit's listing into such lines, have
 * DeviceViews sort them into trees and labels while filling a DeviceRegistry, and check or compare
 * whole files. Build has to run before a view is read, since it fills both the views and the
 * registry they were given. Each test makes its own objects, so none depends on what another left
 * behind.
 */
#include "base/TextUtil.h"
#include "devconf/ConfigFile.h"
#include "devconf/DeviceConfig.h"
#include "devconf/DeviceRecord.h"
#include "devconf/DeviceRegistry.h"
#include "devconf/DeviceViews.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace orvel;

namespace {

// Collects what the configuration code tells the operator.
class RecordingFront : public ConfigFront
{
public:
    // The second argument is dropped, so a test that compares messages sees the text alone.
    void message(const QString &text, const QString & = QString()) override { messages << text; }
    void status(const QString &text) override { statuses << text; }
    // Answers at once without a password, so code that asks for one goes on as if none was given
    // and no test waits for an operator.
    QCoro::Task<std::optional<QString>> askOwnerPassword() override { co_return std::nullopt; }
    QStringList messages;
    QStringList statuses;
};

// An ISDN fax with terminal id 17, which tags and summaries write as hex 11 and file lines as
// decimal 17. Fields not set here keep DeviceRecord's defaults, and several tests spell those out
// in their expected texts, so a changed default shows up there.
DeviceRecord fax11()
{
    DeviceRecord r;
    r.Doid = 0x11;
    r.Service = 6;
    r.Interface = 0;
    r.DirNo = QStringLiteral("40");
    r.Extra1 = 0;
    r.Extra2 = 0;
    r.ExtraHex = QStringLiteral("FFFFFFFF");
    r.Name = QStringLiteral("EDITED");
    return r;
}

QStringList texts(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *t : list)
        out << QLatin1String(t);
    return out;
}

// The device tags of every node and label the views show.
QStringList shownTags(const DeviceViews &views)
{
    QStringList tags;
    // A std::function because the walk calls itself by name, which a plain auto lambda cannot do.
    // It is captured by reference and used only inside this function.
    const std::function<void(const ViewNode &)> walk = [&](const ViewNode &node) {
        if (!node.tag.isEmpty())
            tags << node.tag;
        for (const ViewNode &child : node.children)
            walk(child);
    };
    walk(views.isdnRoot());
    for (const ViewNode &port : views.analogPorts())
        walk(port);
    for (const ViewNode &group : views.handsets())
        walk(group);
    for (const PortLabel &label : views.portLabels()) {
        // Build empties the captions but leaves old tags in place, so a tag counts as shown only
        // when its label has a caption. Without this check a device of an earlier listing would
        // still seem to be in sight.
        if (!label.caption.isEmpty())
            tags << label.tag;
    }
    return tags;
}

// The nodes directly under the ISDN root that stand for a device: those no
// other place of the views took.
QList<ViewNode> unplaced(const DeviceViews &views)
{
    QList<ViewNode> nodes;
    for (const ViewNode &node : views.isdnRoot().children) {
        // Category nodes carry no tag and device nodes do, so the tag tells them apart. Devices
        // inside a category lie one level deeper and are not reached here.
        if (!node.tag.isEmpty())
            nodes << node;
    }
    return nodes;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls the slot with the _data suffix
// first to fill the table of the one it belongs to. A renamed test therefore needs its _data slot
// renamed with it.
class TestDevconf : public QObject
{
    Q_OBJECT

private slots:
    void numberTexts_data();
    void numberTexts();
    void serviceAndInterfaceTables();
    void kindOf_data();
    void kindOf();
    void parseConfigLine_data();
    void parseConfigLine();
    void tagRoundTrip();
    void writeLines_data();
    void writeLines();
    void refusedValues_data();
    void refusedValues();
    void listingExtraction_data();
    void listingExtraction();
    void suggestId_data();
    void suggestId();
    void msnProposals();
    void viewsPerModel_data();
    void viewsPerModel();
    void analogPortsNeedAllFour();
    void unplacedDevicesStayInSight_data();
    void unplacedDevicesStayInSight();
    void handsetGroups();
    void portLabels();
    void summary();
    void fileRoundTrip();
    void wholeFileChecks_data();
    void wholeFileChecks();
    void compareConfigs_data();
    void compareConfigs();
};

// Hex2 gives at least two upper-case digits, and NumText keeps a place for the sign: 10 becomes a
// blank and 10, while -1 has its minus in that place. Tags and command lines are built with these
// blanks, so they count in the comparisons further down.
void TestDevconf::numberTexts_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("hex2");
    QTest::addColumn<QString>("num");
    QTest::newRow("ten") << qint64(10) << "0A"
                         << " 10";
    QTest::newRow("eleven") << qint64(11) << "0B"
                            << " 11";
    QTest::newRow("17") << qint64(17) << "11"
                        << " 17";
    QTest::newRow("171") << qint64(171) << "AB"
                         << " 171";
    QTest::newRow("255") << qint64(255) << "FF"
                         << " 255";
    QTest::newRow("zero") << qint64(0) << "00"
                          << " 0";
    // A negative number is written as its 32-bit pattern with a 0 in front, so -1 gives nine
    // characters. The same form stands for an unset id in the summary test.
    QTest::newRow("minus one") << qint64(-1) << "0FFFFFFFF"
                               << "-1";
}

void TestDevconf::numberTexts()
{
    QFETCH(qint64, n);
    QFETCH(QString, hex2);
    QFETCH(QString, num);
    QCOMPARE(Hex2(n), hex2);
    QCOMPARE(NumText(n), num);
}

// A code without a name gives an empty text and a name that is not found gives 0, whatever the
// case of its letters. For interfaces 0 is ISDN's own code too, so a caller cannot tell an unknown
// name from ISDN by the result alone.
void TestDevconf::serviceAndInterfaceTables()
{
    QCOMPARE(ServiceName(6), QStringLiteral("Fax"));
    QCOMPARE(ServiceName(10), QString());
    QCOMPARE(ServiceCode(QStringLiteral("64k data (udi)")), 4);
    QCOMPARE(ServiceCode(QStringLiteral("nothing")), 0);
    QCOMPARE(CategoryKey(5), QString());
    QCOMPARE(CategoryKey(9), QStringLiteral("FV110128"));
    QCOMPARE(InterfaceName(1), QString());
    QCOMPARE(InterfaceName(4), QStringLiteral("RS232(B)"));
    QCOMPARE(InterfaceCode(QStringLiteral("rs232(a)")), 3);
    QCOMPARE(InterfaceCode(QStringLiteral("MPDS")), 0);
    QCOMPARE(InterfaceCode(QStringLiteral("serial")), 0);
}

// The order of the decisions matters here. Id 0 is no device whatever follows. Then the eighth
// field, the analog port, goes before the ninth, the handset, with 255 meaning none: the row with
// 2 and 1 there is an analog port. With both at 255 the interface in the second field decides,
// where 2 and 4 are data ports and 1 still counts as ISDN.
void TestDevconf::kindOf_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind");
    QTest::newRow("id 0") << "0 0 6 40 0 0 1 255 255 0 0 0 1 ff x 0" << int(DeviceKind::None);
    QTest::newRow("analog port beats handset")
        << "5 0 0 01 0 0 1 2 1 0 0 0 1 ff x 0" << int(DeviceKind::AnalogPort);
    QTest::newRow("usb") << "81 2 4 60 0 0 1 255 255 0 0 0 1 ff x 0" << int(DeviceKind::DataPort);
    QTest::newRow("rs232 b") << "82 4 4 61 0 0 1 255 255 0 0 0 1 ff x 0" << int(DeviceKind::DataPort);
    QTest::newRow("isdn on interface 1") << "17 1 6 40 0 0 1 255 255 0 0 0 1 ff x 0" << int(DeviceKind::Isdn);
    QTest::newRow("handset msn") << "3 0 0 22 0 0 1 255 1 0 0 0 1 ff x 0" << int(DeviceKind::HandsetMsn);
}

void TestDevconf::kindOf()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QCOMPARE(int(KindOf(ParseConfigLine(line))), kind);
}

// The reader is lenient about what a field holds but strict about there being at least sixteen of
// them. The stricter rules for a file to be loaded are those of ConfigLinesProblem.
void TestDevconf::parseConfigLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("parses");
    QTest::addColumn<int>("doid");
    QTest::addColumn<QString>("dirNo");
    QTest::addColumn<bool>("chargeTone");
    QTest::newRow("listed line") << "17 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 1" << true << 17 << "40"
                                 << true;
    QTest::newRow("fifteen fields") << "17 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED" << false << -1
                                    << "-1" << false;
    QTest::newRow("extra fields ignored")
        << "17 0 6 40 0 0 1 255 255 0 0 0 1 ff x 1 9 9" << true << 17 << "40" << true;
    // Every blank separates, so two in a row make an empty second field and push the rest along by
    // one. The number becomes 6, which was the service, and the flag is read from x, which is no
    // number and so is off.
    QTest::newRow("double blank shifts fields")
        << "17  0 6 40 0 0 1 255 255 0 0 0 1 ff x 1" << true << 17 << "6" << false;
    // The id is a signed 16-bit number, at most 32767, so 40000 fails the whole line instead of
    // wrapping round to some other id.
    QTest::newRow("id beyond 16 bits")
        << "40000 0 6 40 0 0 1 255 255 0 0 0 1 ff x 0" << false << -1 << "-1" << false;
    QTest::newRow("flag that cannot be read is off")
        << "17 0 6 40 0 0 1 255 255 0 0 0 1 ff x yes" << true << 17 << "40" << false;
    // Reading stops at the first character that is no digit, so 17abc is id 17. A flag is on for
    // any number but 0, as the 2 at the end shows.
    QTest::newRow("leading number of a field")
        << "17abc 0 6 40 0 0 1 255 255 0 0 0 1 ff x 2" << true << 17 << "40" << true;
}

void TestDevconf::parseConfigLine()
{
    QFETCH(QString, line);
    QFETCH(bool, parses);
    QFETCH(int, doid);
    QFETCH(QString, dirNo);
    QFETCH(bool, chargeTone);
    QCOMPARE(ReadConfigLine(line).has_value(), parses);
    const DeviceRecord r = ParseConfigLine(line);
    QCOMPARE(int(r.Doid), doid);
    QCOMPARE(r.DirNo, dirNo);
    QCOMPARE(r.ChargeTone, chargeTone);
    // ReadConfigLine reports a bad line by an empty result, whereas ParseConfigLine always gives a
    // record. For a bad line that is a default one with nothing half read in it, recognisable by
    // id -1.
    if (!parses)
        QCOMPARE(r, DeviceRecord{});
}

void TestDevconf::tagRoundTrip()
{
    const DeviceRecord fax = fax11();
    // The id is hex and service and interface go by name, so reading a tag back needs both name
    // tables. Some numbers keep the sign place of NumText, hence the blanks before 255.
    QCOMPARE(RecordToTag(fax), QStringLiteral("11,Fax,ISDN,40,0,0,1, 255, 255, 0,0,0,1,FFFFFFFF,EDITED,0"));
    QCOMPARE(ParseTag(RecordToTag(fax)), fax);
    QCOMPARE(ParseTag(QStringLiteral("  ") + RecordToTag(fax) + QStringLiteral(" ")), fax);
    // A name or other text must not hold the separator in use, or the tag would split into more
    // fields than it was written with.
    QCOMPARE(ParseTag(RecordToTag(fax, QStringLiteral("|")), QStringLiteral("|")), fax);
    // FFFFFFFD is more than a signed 32-bit number holds, so the reader has to take it as a bit
    // pattern and narrow it to get -3 again.
    DeviceRecord negative = fax;
    negative.Doid = -3; // written as 0FFFFFFFD
    QCOMPARE(ParseTag(RecordToTag(negative)), negative);
    // The same tag without its last field: fifteen fields give no record at all, not one with a
    // default flag.
    QVERIFY(!ParseTag(QStringLiteral("11,Fax,ISDN,40,0,0,1, 255, 255, 0,0,0,1,FFFFFFFF,EDITED")));
    QCOMPARE(ParseConfigLine(ConfigLineOf(fax)), fax);
    QCOMPARE(ConfigLineOf(fax), QStringLiteral("17 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0"));
}

// The command word follows the kind of device: updd for ISDN, upta for an analog port and uphs for
// a handset. The bytes are compared exactly, so blanks matter: two stand before a number written
// with its sign place, one before a plain field. Only updd ends in two more zeros and a blank
// before the line end.
void TestDevconf::writeLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("defaults with id 5")
        << "5 15 15 -1 0 0 1 255 255 255 0 0 1 ffffff unset 0"
        << QByteArray("updd  5  15  15 -1  0 0 1  255  255  255 0 0 1 ffffff unset 0 0 0 \r\n");
    QTest::newRow("isdn fax")
        << "17 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0"
        << QByteArray("updd  17  0  6 40  0 0 1  255  255  0 0 0 1 FFFFFFFF EDITED 0 0 0 \r\n");
    QTest::newRow("analog port") << "17 0 6 40 0 0 1 2 255 0 0 0 1 FFFFFFFF EDITED 0"
                                 << QByteArray(
                                        "upta  17  0  6 40  0 0 1  2  255  0 0 0 1 FFFFFFFF EDITED 0\r\n");
    QTest::newRow("handset msn") << "3 0 0 22 -7 1 1 255 1 0 1 0 1 ff BRIDGE 0"
                                 << QByteArray("uphs  3  0  0 22 -7 1 1  255  1  0 1 0 1 ff BRIDGE 0\r\n");
}

void TestDevconf::writeLines()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, sent);
    QCOMPARE(DeviceConfig::WriteLine(ParseConfigLine(line)), sent);
}

// These three fields go into the command as text, so their characters decide how the unit splits
// it. A line end would finish the command early and make the rest a second one, a blank would
// start a new field, and the comma and the bar are the separators of tags and listings.
void TestDevconf::refusedValues_data()
{
    QTest::addColumn<QString>("field"); // dirno, name or hex
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("why");
    QTest::newRow("MSN with CR LF") << "dirno"
                                    << "40\r\nrmdd 17"
                                    << "control character";
    // The second character is the letter O, not a zero.
    QTest::newRow("MSN with a letter") << "dirno"
                                       << "4O"
                                       << "decimal digits";
    QTest::newRow("MSN empty") << "dirno"
                               << ""
                               << "empty";
    QTest::newRow("name with a blank") << "name"
                                       << "ENGINE ROOM"
                                       << "blank";
    QTest::newRow("name with a tab") << "name"
                                     << "A\tB"
                                     << "control character";
    QTest::newRow("name with the tag separator") << "name"
                                                 << "A,B"
                                                 << "\",\"";
    QTest::newRow("name with the listing separator") << "name"
                                                     << "A|B"
                                                     << "\"|\"";
    QTest::newRow("hex text not hex") << "hex"
                                      << "FFXF"
                                      << "hexadecimal";
    // Nine hex digits, one more than the eight that fit in 32 bits.
    QTest::newRow("hex text too wide") << "hex"
                                       << "1FFFFFFFF"
                                       << "hexadecimal";
}

// A value that would change what a command line says is never sent.
void TestDevconf::refusedValues()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, why);
    DeviceRecord r = fax11();
    // The untouched record has to pass first, so that a problem found afterwards comes from the
    // one field replaced.
    QVERIFY(CommandFieldProblem(r).isEmpty());
    QString *target = field == QLatin1String("dirno")  ? &r.DirNo
                      : field == QLatin1String("name") ? &r.Name
                                                       : &r.ExtraHex;
    *target = value;
    const QString problem = CommandFieldProblem(r);
    QVERIFY2(problem.contains(why), qPrintable(problem));

    // The same value in a file line, where a blank splits the field.
    const QString line = ConfigLineOf(r);
    const QString fileProblem = ConfigLinesProblem({ConfigLineOf(fax11()), QString(), line});
    QVERIFY2(fileProblem.startsWith(QLatin1String("Line 3: ")), qPrintable(fileProblem));
}

// A listing starts with <SL>, holds one entry after each <dd> mark and ends with <EOL>. Text
// before the start and after the end, such as an echoed command, does not belong to it.
void TestDevconf::listingExtraction_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");
    const QByteArray body = "|<dd>17 0 6 40 0 0 1 255 255 255 0 0 1 ffffff unset 0|"
                            "<dd>18 0 0 20 0 0 1 255 255 255 0 0 1 ffffff unset 0|<EOL>";
    const QStringList two{QStringLiteral("17 0 6 40 0 0 1 255 255 255 0 0 1 ffffff unset 0"),
                          QStringLiteral("18 0 0 20 0 0 1 255 255 255 0 0 1 ffffff unset 0")};
    QTest::newRow("two devices") << QByteArray("<SL>\r\n" + body) << two;
    // The three characters after the start marker are skipped whatever they are. In the other rows
    // they are CR, LF and the first bar, so here mid(1) takes that bar off the body and abc stands
    // in for all three.
    QTest::newRow("other three characters") << QByteArray("xx<SL>abc" + body.mid(1)) << two;
    QTest::newRow("echo and line ends around") << QByteArray("gadd\r\n<SL>\r\n" + body + "\r\n") << two;
    // A listing without its end may be cut short, so it yields no lines, not even the whole entry
    // that did arrive. Otherwise a partial answer would pass for the unit's full set of devices.
    QTest::newRow("no end marker") << QByteArray("<SL>\r\n|<dd>17 0 6 40 0 0 1 255 255 255 0 0 1 ff x 0|")
                                   << QStringList();
    QTest::newRow("empty listing") << QByteArray("<SL>\r\n|<EOL>") << QStringList();
    // Fewer than three characters lie between the markers, so the skip would run past the end
    // marker. The result still has to be an empty list.
    QTest::newRow("empty listing, nothing between") << QByteArray("<SL><EOL>") << QStringList();
    // The blank after the mark and the line end before the bar are trimmed. Left in place, the
    // blank would count as an empty first field and shift the others.
    QTest::newRow("device with line end")
        << QByteArray("<SL>\r\n|<dd> 5 0 0 20 0 0 1 255 255 0 0 0 1 ff x 0\r\n|<EOL>")
        << QStringList{QStringLiteral("5 0 0 20 0 0 1 255 255 0 0 0 1 ff x 0")};
    // Without its start marker the block is taken from the seventh character.
    QTest::newRow("lower-case start marker") << QByteArray("<sl>\r\n" + body) << two;
    // The end marker is matched with its case, so this listing counts as one without an end.
    QTest::newRow("lower-case end marker")
        << QByteArray("<SL>\r\n|<dd>1 0 0 20 0 0 1 255 255 0 0 0 1 ff x 0|<eol>") << QStringList();
}

void TestDevconf::listingExtraction()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    QCOMPARE(ExtractConfigLines(text), lines);
}

// Each service has its own block of ids. A preferred id inside that block is returned even when in
// use, which lets an existing device keep its own. Otherwise the first free id of the block is
// suggested, and 0 means the service has no block.
void TestDevconf::suggestId_data()
{
    QTest::addColumn<int>("service");
    QTest::addColumn<int>("preferred");
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("expected");
    QTest::newRow("speech, 1 and 2 in use") << 0 << 9999 << 3 << 3;
    QTest::newRow("preferred inside the block though in use") << 1 << 0x95 << 3 << 0x95;
    QTest::newRow("no block for the service") << 5 << 9999 << 3 << 0;
    // The fax block depends on the model: it starts at 0x16 on model 0. Elsewhere it starts at
    // 0x11, and since that is registered the next row expects 0x12.
    QTest::newRow("fax on model 0") << 6 << 0 << 0 << 0x16;
    QTest::newRow("fax elsewhere, 0x11 in use") << 6 << 0 << 3 << 0x12;
    // The preferred id 2 is not in the block of service 2, so it is passed over and the block's
    // first id, 0x61, is suggested because nobody holds it.
    QTest::newRow("preferred outside but free") << 2 << 0x02 << 3 << 0x61;
    QTest::newRow("preferred outside and first taken") << 4 << 0x99 << 3 << 0x51;
}

void TestDevconf::suggestId()
{
    QFETCH(int, service);
    QFETCH(int, preferred);
    QFETCH(int, model);
    QFETCH(int, expected);
    DeviceRegistry reg;
    // Ids in these lines are decimal, the table's are partly hex: 17 is 0x11 and 149 is 0x95. With
    // 1 and 2 they are the only ids in use for every row.
    for (const char *line :
         {"1 0 0 20 0 0 1 255 255 0 0 0 1 ff x 0", "2 0 0 21 0 0 1 255 255 0 0 0 1 ff x 0",
          "17 0 6 40 0 0 1 255 255 0 0 0 1 ff x 0", "149 0 1 30 0 0 1 255 255 0 0 0 1 ff x 0"})
        reg.RegisterDevice(ParseConfigLine(QLatin1String(line)));
    QCOMPARE(int(reg.SuggestId(service, preferred, model)), expected);
}

// Candidates come as a fixed list for a service, and the second argument chooses a different list,
// which for service 0 starts at 01 instead of 20. The first free one is the first candidate that
// no registered device has as its number.
void TestDevconf::msnProposals()
{
    QCOMPARE(DeviceRegistry::MsnCandidates(3, false),
             (QStringList{QStringLiteral("50"), QStringLiteral("51"), QStringLiteral("52"),
                          QStringLiteral("53"), QStringLiteral("54")}));
    QCOMPARE(DeviceRegistry::MsnCandidates(0, true).first(), QStringLiteral("01"));
    QCOMPARE(DeviceRegistry::MsnCandidates(15, false), QStringList{QStringLiteral("00")});
    DeviceRegistry reg;
    // One record is registered again and again with only its number changed, so its id stays the
    // default. The numbers still have to count one by one.
    DeviceRecord r;
    r.DirNo = QStringLiteral("20");
    reg.RegisterDevice(r);
    r.DirNo = QStringLiteral("21");
    reg.RegisterDevice(r);
    QCOMPARE(reg.FirstFreeMsn(0, false), QStringLiteral("22"));
    for (int n = 22; n <= 29; ++n) {
        r.DirNo = QString::number(n);
        reg.RegisterDevice(r);
    }
    // With 20 to 29 all taken the list is used up, and the answer is an empty text, not a number
    // from another list. The list chosen by true is untouched, so 01 is still free.
    QCOMPARE(reg.FirstFreeMsn(0, false), QString());
    QCOMPARE(reg.FirstFreeMsn(0, true), QStringLiteral("01"));
}

// The categories shown depend on the model: all eight for 0, the first six of them for 3, only two
// for 1. A model number that is not recognised gets five, without Fax. The last column says
// whether the 64K Speech device of the test finds a category.
void TestDevconf::viewsPerModel_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<bool>("speech64Shown");
    QTest::newRow("Korro") << 0
                           << texts({"4.8K Speech", "Fax", "64K Speech", "3.1KHz Audio", "64K data (UDI)",
                                     "56K Data (V110)", "128K data (UDI)", "110K data (V110)"})
                           << true;
    QTest::newRow("Wenta") << 1 << texts({"4.8K Speech", "Fax"}) << false;
    QTest::newRow("Tulva") << 3
                           << texts({"4.8K Speech", "Fax", "64K Speech", "3.1KHz Audio", "64K data (UDI)",
                                     "56K Data (V110)"})
                           << true;
    QTest::newRow("not recognised") << 7
                                    << texts({"4.8K Speech", "64K Speech", "3.1KHz Audio", "64K data (UDI)",
                                              "56K Data (V110)"})
                                    << true;
}

void TestDevconf::viewsPerModel()
{
    QFETCH(int, model);
    QFETCH(QStringList, categories);
    QFETCH(bool, speech64Shown);
    DeviceRegistry reg;
    RecordingFront front;
    DeviceViews views(reg, front);
    // Id 145 is 0x91 with service 1, 64K Speech. The second line has id 0 and is no device, so it
    // must appear neither in the tree nor in the registry.
    views.Build({QStringLiteral("145 0 1 30 0 0 1 255 255 0 0 0 1 ff x 0"),
                 QStringLiteral("0 0 0 20 0 0 1 255 255 0 0 0 1 ff x 0")},
                model);
    const ViewNode &root = views.isdnRoot();
    QCOMPARE(root.key, QStringLiteral("ISDN"));
    QCOMPARE(root.text, QStringLiteral("ISDN DEVICE"));
    QCOMPARE(root.icon, 17);
    // From here on this name hides the helper function texts in the test.
    QStringList texts;
    int shown = 0;
    for (const ViewNode &c : root.children) {
        if (!c.tag.isEmpty())
            continue; // a device without a category of its own
        texts << c.text;
        shown += int(c.children.size());
    }
    QCOMPARE(texts, categories);
    QCOMPARE(shown, speech64Shown ? 1 : 0);
    // Registered whether in its category or not; the id-0 entry never.
    QCOMPARE(reg.IdsInUse(), QList<qint16>{145});
    if (speech64Shown) {
        // The position in texts serves as the position among the root's children, which holds only
        // while no device node stands before the category.
        const ViewNode &node = root.children[texts.indexOf(QStringLiteral("64K Speech"))].children.first();
        QCOMPARE(node.text, QStringLiteral("Terminal Id: 91.  MSN: 30"));
        QCOMPARE(node.icon, 5);
        QCOMPARE(node.key, node.tag);
        // Build selects the device it placed in a category. When no category took one, the root
        // itself stays selected, as the other branch checks.
        QCOMPARE(views.selectedIsdnKey(), node.key);
        QVERIFY(unplaced(views).isEmpty());
    } else {
        // A model without the category still shows the device, under the
        // root, with its service.
        QCOMPARE(unplaced(views).size(), 1);
        QCOMPARE(unplaced(views)[0].text, QStringLiteral("Terminal Id: 91.  MSN: 30  (64K Speech, ISDN)"));
        QCOMPARE(ParseTag(unplaced(views)[0].tag)->Doid, qint16(0x91));
        QCOMPARE(unplaced(views)[0].icon, 5);
        QCOMPARE(views.selectedIsdnKey(), QStringLiteral("ISDN"));
    }
}

void TestDevconf::analogPortsNeedAllFour()
{
    DeviceRegistry reg;
    RecordingFront front;
    DeviceViews views(reg, front);
    QStringList lines;
    // Port codes count from 0 and the Tel names from 1: the last turn makes id 3, number 03 and
    // port code 2, shown as Tel 3.
    for (int port = 0; port < 3; ++port)
        lines
            << QStringLiteral("%1 0 0 0%2 0 0 1 %3 255 0 0 0 1 ff x 0").arg(port + 1).arg(port + 1).arg(port);
    views.Build(lines, 3);
    QVERIFY(views.analogPorts().isEmpty());
    // Short of four, the ports are no analog tree, but they are the unit's
    // devices: under the ISDN root and registered.
    QCOMPARE(unplaced(views).size(), 3);
    QCOMPARE(unplaced(views)[2].text, QStringLiteral("Terminal Id: 03.  MSN: 03  (4.8K Speech, Tel 3)"));
    QCOMPARE(reg.IdsInUse(), (QList<qint16>{1, 2, 3}));

    // Id 9 on port code 3 completes the four, and its service shows that a fax may sit on an
    // analog port too. Id 10 claims port code 1, which id 2 already has.
    lines << QStringLiteral("9 0 6 04 0 0 1 3 255 0 0 0 1 ff x 0")
          << QStringLiteral("10 0 0 05 0 0 1 1 255 0 0 0 1 ff x 0"); // a second port 1
    // The second Build works on the same views and registry. It has to drop what the first one
    // left, or ids 1 to 3 would appear twice.
    views.Build(lines, 3);
    // The front has collected since the start of the test, so exactly one message also proves that
    // the first Build, with a port short, raised none. The text is compared letter for letter.
    QCOMPARE(front.messages, QStringList{QStringLiteral(
                                 "Config Error - Dupliacte ta port: possibly incorrect version of this "
                                 "program used")});
    QCOMPARE(views.analogPorts().size(), 4);
    // The first entry for a port keeps it: Tel 2 is still id 2 after id 10 claimed the same port.
    QCOMPARE(views.analogPorts()[1].text, QStringLiteral("Tel 2 Id: 02. MSN: 02"));
    QCOMPARE(views.analogPorts()[3].text, QStringLiteral("Tel 4 Id: 09. MSN: 04"));
    QCOMPARE(views.analogPorts()[3].icon, 21);
    // The second entry for port 1 is the one to remove: it stays in sight.
    QCOMPARE(unplaced(views).size(), 1);
    QCOMPARE(unplaced(views)[0].text, QStringLiteral("Terminal Id: 0A.  MSN: 05  (4.8K Speech, Tel 2)"));
    QCOMPARE(reg.IdsInUse(), (QList<qint16>{1, 2, 3, 9, 10}));
}

void TestDevconf::unplacedDevicesStayInSight_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("underRoot"); // texts of the devices under the root, in order

    // Model 1 has categories for 4.8K Speech and Fax only. The fax, id 17, is therefore placed and
    // missing from the expected list, while the other three stand under the root in listing order.
    QTest::newRow("services the model has no category for")
        << 1
        << texts({"145 0 1 30 0 0 1 255 255 0 0 0 1 ff x 0", "97 0 2 41 0 0 1 255 255 0 0 0 1 ff x 0",
                  "17 0 6 40 0 0 1 255 255 0 0 0 1 ff x 0", "81 0 4 60 0 0 1 255 255 0 0 0 1 ff x 0"})
        << texts({"Terminal Id: 91.  MSN: 30  (64K Speech, ISDN)",
                  "Terminal Id: 61.  MSN: 41  (3.1KHz Audio, ISDN)",
                  "Terminal Id: 51.  MSN: 60  (64K data (UDI), ISDN)"});
    // Model 0 has the most categories, yet none for services 5, 15 and 12. Service 12 has no name
    // either, so its number is shown instead.
    QTest::newRow("services no model has a category for")
        << 0
        << texts({"33 0 5 70 0 0 1 255 255 0 0 0 1 ff x 0", "34 5 15 71 0 0 1 255 255 0 0 0 1 ff x 0",
                  "35 0 12 72 0 0 1 255 255 0 0 0 1 ff x 0"})
        << texts({"Terminal Id: 21.  MSN: 70  (MPDS, ISDN)", "Terminal Id: 22.  MSN: 71  (None, None)",
                  "Terminal Id: 23.  MSN: 72  (service 12, ISDN)"});
    // Both lines are on interface 3, whose label holds one device. The later one, id 90, takes it
    // and the earlier one, id 82 or 52 hex, moves under the root. Analog ports work the other way
    // round, as there the first keeps its place.
    QTest::newRow("a data port listed twice")
        << 3
        << texts({"82 3 4 61 0 0 0 255 255 255 0 0 1 ff x 0", "90 3 4 69 0 0 0 255 255 255 0 0 1 ff x 0"})
        << texts({"Terminal Id: 52.  MSN: 61  (64K data (UDI), RS232(A))"});
    // The first copy goes into the Fax category and the second under the root. Both have the same
    // tag, so the tag alone cannot serve as the key of both nodes.
    QTest::newRow("one device listed twice")
        << 3 << texts({"17 0 6 40 0 0 1 255 255 0 0 0 1 ff x 0", "17 0 6 40 0 0 1 255 255 0 0 0 1 ff x 0"})
        << texts({"Terminal Id: 11.  MSN: 40  (Fax, ISDN)"});
}

// Whatever the listing holds that no view has a place for is shown under the
// ISDN root with its service and where it is attached, and registered: the
// operator can see every id in use and select it to remove it.
void TestDevconf::unplacedDevicesStayInSight()
{
    QFETCH(int, model);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, underRoot);
    DeviceRegistry reg;
    RecordingFront front;
    DeviceViews views(reg, front);
    views.Build(lines, model);
    QStringList shown;
    for (const ViewNode &node : unplaced(views))
        shown << node.text;
    QCOMPARE(shown, underRoot);
    const QStringList tags = shownTags(views);
    // Looks for each line's tag in any of the views, not just under the root, so a device dropped
    // by all of them fails here with its line.
    for (const QString &line : lines) {
        const DeviceRecord r = ParseConfigLine(line);
        QVERIFY2(tags.contains(RecordToTag(r)), qPrintable(line));
        QVERIFY2(reg.IdInUse(r.Doid), qPrintable(line));
    }
    // Keys stay unique in the tree, also for a line listed twice.
    QStringList allKeys;
    const std::function<void(const ViewNode &)> walk = [&](const ViewNode &node) {
        allKeys << node.key;
        for (const ViewNode &child : node.children)
            walk(child);
    };
    walk(views.isdnRoot());
    // A set drops repeats, so equal sizes mean that no two nodes share a key.
    QCOMPARE(QSet<QString>(allKeys.begin(), allKeys.end()).size(), allKeys.size());
    QVERIFY(front.messages.isEmpty());
}

// Handsets are grouped by instance, the ninth field, and not by name. Ids 3 and 5 share instance
// 1, while id 6 has the same name but instance 2. Instance 254 marks a handset that is missing.
void TestDevconf::handsetGroups()
{
    DeviceRegistry reg;
    RecordingFront front;
    DeviceViews views(reg, front);
    views.Build({QStringLiteral("3 0 0 22 0 0 1 255 1 0 1 0 1 ff BRIDGE 0"),
                 QStringLiteral("4 0 0 23 0 0 1 255 254 0 0 0 1 ff ENGINE 0"),
                 QStringLiteral("5 0 1 31 0 0 1 255 1 0 0 0 1 ff BRIDGE 0"),
                 QStringLiteral("6 0 0 24 0 0 1 255 2 0 0 0 1 ff BRIDGE 0")},
                3);
    const QList<ViewNode> &groups = views.handsets();
    QCOMPARE(groups.size(), 3);
    // The heading says DISTRESS because id 3 has a 1 in its eleventh field. Id 5 has 0 there, yet
    // its key gets the same ending, as it follows the group and not the single device.
    QCOMPARE(groups[0].text, QStringLiteral("HANDSET BRIDGE DISTRESS"));
    QCOMPARE(groups[0].icon, 4);
    QCOMPARE(groups[0].children.size(), 2);
    QCOMPARE(groups[0].children[1].text, QStringLiteral("64K Speech ID:05 MSN:31"));
    QCOMPARE(groups[0].children[1].key, groups[0].children[1].tag + QStringLiteral(",DISTRESS"));
    QCOMPARE(groups[1].text, QStringLiteral("Missing ENGINE"));
    QCOMPARE(groups[1].icon, 9);
    // Another handset of the same name keeps its own group.
    QCOMPARE(groups[2].text, QStringLiteral("HANDSET BRIDGE"));
    QCOMPARE(groups[2].children.size(), 1);
    // The numbers come in the order of the listing, neither sorted nor grouped by handset: 31
    // stands before 24.
    QCOMPARE(reg.MsnsInUse(), (texts({"22", "23", "31", "24"})));
}

// The place of a label is not its interface code: interface 3 fills the first label and interface
// 2 the third. Captions show ids in hex, so 81 becomes 51h and 113 becomes 71h.
void TestDevconf::portLabels()
{
    DeviceRegistry reg;
    RecordingFront front;
    DeviceViews views(reg, front);
    views.Build({QStringLiteral("81 2 4 60 0 0 1 255 255 0 0 0 1 ff x 0"),
                 QStringLiteral("113 3 3 50 0 0 1 255 255 0 0 0 1 ff x 0")},
                3);
    QCOMPARE(views.portLabels()[2].caption, QStringLiteral("  Id= 51h  MSN= 60"));
    QCOMPARE(views.portLabels()[0].caption, QStringLiteral("  Id= 71h  MSN= 50"));
    QCOMPARE(views.portLabels()[1].caption, QString());
    QCOMPARE(ParseTag(views.portLabels()[2].tag)->Doid, qint16(0x51));
    // A new reading empties the captions but keeps the tags until replaced.
    views.Build({}, 3);
    QCOMPARE(views.portLabels()[2].caption, QString());
    QVERIFY(!views.portLabels()[2].tag.isEmpty());
}

void TestDevconf::summary()
{
    QCOMPARE(
        DeviceSummary(fax11()),
        QStringLiteral("ID = 11 MSN 40\r\n    Service Fax on the  ISDN interface\r\n    Attributes: \r\n"));
    // Against the plain fax above, the sixth, seventh, thirteenth and last fields are turned
    // round, and each adds one attribute. Two of them are worded for the value 0, so a device with
    // default flags lists no attributes. The eleventh field adds the distress box.
    const DeviceRecord handset = ParseConfigLine(QStringLiteral("3 0 0 22 0 1 0 255 1 0 1 0 0 ff BRIDGE 1"));
    QCOMPARE(DeviceSummary(handset),
             QStringLiteral(
                 "ID = 03 MSN 22\r\n    Service 4.8K Speech on the  ISDN interface\r\n"
                 "    Attributes:  Stu capable EchoCancel OFF  Access codes surpressed  Charge Tone applies"
                 "\r\n    Distress Box attached\r\n    Handset Name = BRIDGE\r\n"));
    const DeviceRecord port = ParseConfigLine(QStringLiteral("2 0 2 02 0 0 1 1 255 0 0 0 1 ff x 0"));
    QVERIFY(DeviceSummary(port).contains(QLatin1String("    Service 3.1KHz Audio on  Tel 2\r\n")));
    // A line that cannot be read still gets its entry, made from the default record with id -1.
    // Two lines therefore give four parts: the heading, one part for each line and the closing
    // text.
    const QStringList job = ConfigSummary({ConfigLineOf(fax11()), QStringLiteral("bad")});
    QCOMPARE(job.size(), 4);
    QCOMPARE(job.first(), QStringLiteral("Modem configuration\r\n"));
    QCOMPARE(job[1], DeviceSummary(fax11()) + QStringLiteral("\r\n"));
    QVERIFY(job[2].startsWith(QLatin1String("ID = 0FFFFFFFF MSN -1")));
    QCOMPARE(job.last(), QStringLiteral("--- complete\r\n"));
}

void TestDevconf::fileRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.cfg"));
    const QStringList lines{ConfigLineOf(fax11()),
                            QStringLiteral("18 0 0 20 0 0 1 255 255 255 0 0 1 ffffff unset 0")};
    QVERIFY(SaveConfigFile(path, lines));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the bytes on disk are compared: each line ends in
    // CR LF, the last one too. Loading takes those ends off again, as the next check shows.
    QCOMPARE(f.readAll(), QByteArray("17 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0\r\n"
                                     "18 0 0 20 0 0 1 255 255 255 0 0 1 ffffff unset 0\r\n"));
    QCOMPARE(LoadConfigFile(path), lines);
    QVERIFY(ConfigLinesProblem(lines).isEmpty());

    QString why;
    QVERIFY(!LoadConfigFile(dir.filePath(QStringLiteral("none.cfg")), &why));
    QVERIFY(!why.isEmpty());
    QVERIFY(!SaveConfigFile(dir.filePath(QStringLiteral("no/such/folder.cfg")), lines, &why));
    // Lines that would change the unit in ways nobody meant are refused.
    const QStringList bad{
        QStringLiteral("17 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED"),
        QStringLiteral("17 0 6 40 0 0 1 255 99999 0 0 0 1 FFFFFFFF EDITED 0"),
        QStringLiteral("17 0 6 40 0 0 2 255 255 0 0 0 1 FFFFFFFF EDITED 0"),
        QStringLiteral("17.0 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0"),
    };
    // In turn: a field short, a number out of range, a flag other than 0 or 1, and an id that is
    // not a whole number. ParseConfigLine would read 17.0 as 17, so this check must not rely on
    // it. The empty line in front makes the expected number 2.
    for (const QString &line : bad) {
        const QString problem = ConfigLinesProblem({QString(), line});
        QVERIFY2(problem.startsWith(QLatin1String("Line 2: ")),
                 qPrintable(line + QLatin1String(": ") + problem));
    }
}

void TestDevconf::wholeFileChecks_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("problem"); // the start of the reason; empty: the unit takes the file

    const QString fax = QStringLiteral("17 0 6 40 0 0 1 255 255 0 0 0 1 FFFFFFFF EDITED 0");
    const QString tel2 = QStringLiteral("6 0 0 02 0 0 1 1 255 255 0 0 1 ffffff unset 0");
    // Gives a copy of the line with one field replaced. Fields count from 0 here: 0 is the id, 1
    // the interface, 2 the service, 7 the analog port and 8 the handset instance.
    const auto with = [](QString line, int field, const QString &value) {
        QStringList f = line.split(QLatin1Char(' '));
        f[field] = value;
        return f.join(QLatin1Char(' '));
    };
    QTest::newRow("good, with blank lines") << QStringList{fax, QString(), tel2} << QString();
    // What comes after the sixteenth field is ignored, as the reader does.
    QTest::newRow("fields after the sixteenth")
        << QStringList{fax + QStringLiteral(" 7 x|y"), tel2 + QLatin1Char(' ')} << QString();
    QTest::newRow("fifteen fields") << QStringList{fax.section(QLatin1Char(' '), 0, 14)}
                                    << QStringLiteral("Line 1: it has 15 fields instead of 16");
    // Uses the highest codes the tables know, service 15 and interface 5, and the highest id
    // taken, 255, so a limit set one too low fails here.
    QTest::newRow("every service and interface of the tables")
        << QStringList{with(fax, 2, QStringLiteral("15")),
                       with(with(tel2, 0, QStringLiteral("255")), 1, QStringLiteral("5"))}
        << QString();
    QTest::newRow("id 0") << QStringList{with(fax, 0, QStringLiteral("0"))}
                          << QStringLiteral("Line 1: the terminal id 0 ");
    QTest::newRow("id 300") << QStringList{fax, with(fax, 0, QStringLiteral("300"))}
                            << QStringLiteral("Line 2: the terminal id 300 ");
    QTest::newRow("id -7") << QStringList{with(fax, 0, QStringLiteral("-7"))}
                           << QStringLiteral("Line 1: the terminal id -7 ");
    // The third line also repeats Tel 2 of the second. The id is checked first, so that is the
    // reason given, in decimal and hex.
    QTest::newRow("id twice") << QStringList{fax, tel2, with(tel2, 0, QStringLiteral("17"))}
                              << QStringLiteral("Line 3: the terminal id 17 (11h) is on line 1 already");
    QTest::newRow("service 99") << QStringList{with(fax, 2, QStringLiteral("99"))}
                                << QStringLiteral("Line 1: the service code 99 ");
    QTest::newRow("interface 77") << QStringList{with(fax, 1, QStringLiteral("77"))}
                                  << QStringLiteral("Line 1: the interface code 77 ");
    // KindOf treats interface 1 as ISDN, but the code has no name in the table, so a file that
    // uses it is refused.
    QTest::newRow("interface 1") << QStringList{with(fax, 1, QStringLiteral("1"))}
                                 << QStringLiteral("Line 1: the interface code 1 ");
    QTest::newRow("analog port 7") << QStringList{with(tel2, 7, QStringLiteral("7"))}
                                   << QStringLiteral("Line 1: the analog port 7 ");
    QTest::newRow("handset instance 0") << QStringList{with(fax, 8, QStringLiteral("0"))}
                                        << QStringLiteral("Line 1: the handset instance 0 ");
    // The ids differ, 6 and 8, so only the shared port code 1 can be the reason, named as the
    // operator knows it.
    QTest::newRow("Tel 2 twice") << QStringList{tel2, fax, with(tel2, 0, QStringLiteral("8"))}
                                 << QStringLiteral("Line 3: Tel 2 is on line 1 already");
    QTest::newRow("empty file") << QStringList{} << QStringLiteral("It holds no device.");
    QTest::newRow("blank lines only")
        << QStringList{QString(), QString()} << QStringLiteral("It holds no device.");
}

// A bulk load clears the unit before its first device goes out, so every
// line the unit would refuse, and a file that would leave it empty, is found
// before anything is sent.
void TestDevconf::wholeFileChecks()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, problem);
    const QString found = ConfigLinesProblem(lines);
    if (problem.isEmpty())
        QVERIFY2(found.isEmpty(), qPrintable(found));
    else
        QVERIFY2(found.startsWith(problem), qPrintable(found));
}

// Runs the tests under a QCoreApplication, so no display is needed. The macro needs only the class
// declaration above it, which is why test functions can still be defined below.
QTEST_GUILESS_MAIN(TestDevconf)
void TestDevconf::compareConfigs_data()
{
    QTest::addColumn<QStringList>("held");
    QTest::addColumn<QStringList>("wanted");
    // "+line", "-line", "line>line" (before>after).
    QTest::addColumn<QStringList>("expected");
    const QString a = QStringLiteral("1 0 0 20 0 1 1 255 255 0 0 0 1 ffffff unset 0");
    // The seventeenth field is not read, so this line gives the same record as the one above and
    // must not count as a difference.
    const QString aLonger = QStringLiteral("1 0 0 20 0 1 1 255 255 0 0 0 1 ffffff unset 0 ignored");
    const QString aRenamed = QStringLiteral("1 0 0 20 0 1 1 255 255 0 0 0 1 ffffff BRIDGE 0");
    const QString b = QStringLiteral("2 0 0 21 0 0 1 255 255 0 0 0 1 ffffff unset 1");
    const QString c = QStringLiteral("17 0 6 40 0 0 0 255 255 0 0 0 1 ffffff unset 0");
    QTest::newRow("same devices, other order, a field past the last")
        << QStringList{a, b} << QStringList{b, aLonger, QString()} << QStringList{};
    // Both lines have id 1, so the new name makes one change and not a removal with an addition.
    QTest::newRow("one renamed") << QStringList{a, b} << QStringList{aRenamed, b}
                                 << QStringList{a + u'>' + aRenamed};
    // Ids 2 and 17 have no partner on the other side, so they stay apart as one removed and one
    // added.
    QTest::newRow("added and removed")
        << QStringList{a, b} << QStringList{a, c} << QStringList{u'+' + c, u'-' + b};
    // A device the unit lists twice is one too many for a file that has it once.
    QTest::newRow("listed twice") << QStringList{a, a, b} << QStringList{a, b} << QStringList{u'-' + a};
    QTest::newRow("empty unit") << QStringList{} << QStringList{a} << QStringList{u'+' + a};
}

// The comparison that decides whether a load sends anything: by record, so
// that only a real difference counts, and paired by terminal id so that a
// changed device reads as one change.
void TestDevconf::compareConfigs()
{
    QFETCH(QStringList, held);
    QFETCH(QStringList, wanted);
    QFETCH(QStringList, expected);
    const ConfigDifference d = CompareConfigs(held, wanted);
    QStringList got;
    for (const QString &line : d.added)
        got << u'+' + line;
    for (const QString &line : d.removed)
        got << u'-' + line;
    for (const ConfigDifference::Change &change : d.changed)
        got << change.before + u'>' + change.after;
    // The table does not fix an order among the differences, so both lists are sorted before they
    // are compared.
    got.sort();
    expected.sort();
    QCOMPARE(got, expected);
    QCOMPARE(d.isEmpty(), expected.isEmpty());
}

#include "tst_devconf.moc"
