/*
 * Drives the two setup dialogs, frmNewISDN and frmComSetup, with simulated keys and mouse clicks
 * and checks what they show, what they tell the operator and what they leave in their fields
 * structures. A test fills a registry with ids and MSNs in use, prepares the fields, builds the
 * dialog and hands a script to the modal run. The script is queued before the run starts and
 * executes inside the dialog's own event loop, so it mostly copies what it sees into locals, which
 * the test compares after the dialog has closed. Table-driven tests take their rows from the _data
 * slot of the same name.
 */
#include "devconf/DeviceRecord.h"
#include "devconf/DeviceRegistry.h"
#include "devconf/ui/frmComSetup.h"
#include "devconf/ui/frmNewISDN.h"

#include "common/ScriptedDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using namespace orvel;
using orvel::testing::ScriptedDialogs;

namespace {

// Takes the literals in the order given; the tests pass MSNs and button names through it, and an
// empty pair of braces gives an empty list.
QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *text : texts)
        list << QLatin1String(text);
    return list;
}

// Ids and MSNs in use, as the Device Manager registers them.
DeviceRegistry registryWith(const QList<int> &ids, const QStringList &msns = {})
{
    // Returned by value, so a test keeps the registry in a local of its own. The tests declare
    // that local before the dialog, which means it outlives the dialog built on it.
    DeviceRegistry registry;
    for (int id : ids) {
        DeviceRecord r;
        r.Doid = qint16(id);
        // An id-only record carries "-1" as its MSN, so it takes up none of the plain numbers the
        // tests expect to be proposed. With ids 91 and 92 and the MSN 30 in use, for example, the
        // next MSN is still 31.
        r.DirNo = QStringLiteral("-1");
        registry.RegisterDevice(r);
    }
    for (const QString &msn : msns) {
        DeviceRecord r; // an MSN without an id of its own
        r.DirNo = msn;
        registry.RegisterDevice(r);
    }
    return registry;
}

// The properties as the Device Manager sets them for a new ISDN device.
IsdnWizardFields newDevice(int knownService = 15)
{
    // The default 15 stands for no known service: the wizard is then expected to start with
    // service 0, as the "none known" row of knownServiceProposals checks. Other values are service
    // codes that the wizard should propose first.
    IsdnWizardFields f;
    f.prepareNewDevice();
    f.selKnownService = knownService;
    return f;
}

// ... and for an analog port opened from its tree node.
IsdnWizardFields analogPort(int service, int id, const QString &msn)
{
    // Starts from the new-device state and adds the port's own service, id, MSN and port number,
    // so the analog kind differs from a new device in just these four fields. The service is also
    // given as the known one, which puts it at the head of the service list.
    IsdnWizardFields f = newDevice(service);
    f.selService = service;
    f.selDoid = id;
    f.selDirNo = msn;
    f.selTaPort = 1;
    return f;
}

// Searches the whole widget tree, and both the object name and the type have to match: a check box
// asked for as a QLineEdit is not found. The tests use the result without a check, so a name must
// exist in the dialog; the warning tells which one did not.
template <typename T> T *child(QWidget &w, const char *name)
{
    T *found = w.findChild<T *>(QLatin1String(name));
    if (!found)
        qWarning("no control %s", name);
    return found;
}

// The pages are told apart by object name, such as "frmIntro" or "frmConfig", not by index. The
// result names the current page even when the dialog has already been hidden.
QString page(QWidget &w)
{
    return child<QStackedWidget>(w, "pages")->currentWidget()->objectName();
}

// Keeps the list order, so comparing the result checks the sequence of the entries as well as
// which ones are there.
QStringList items(QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Picks an entry the way the operator does: opens the list, moves to the
// entry and takes it.
void pick(QComboBox *box, const QString &text)
{
    // The match is exact and case-sensitive. A failed check here returns from this helper alone:
    // the failure is recorded, but the calling script runs on with its next step.
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    // Going through the popup makes the combo box emit its activated signal even when the entry
    // taken is already the current one. Setting the index from code would not do that, and
    // analogPortKeepsItsIdForItsService depends on such a repeated pick.
    box->showPopup();
    QAbstractItemView *view = box->view();
    // The list lives in a popup window of its own, so it is that window which must be on screen
    // before a key is sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    view->setCurrentIndex(view->model()->index(index, box->modelColumn()));
    QTest::keyClick(view, Qt::Key_Return);
    // The popup may close a little after the key press; this waits while events go on being
    // processed. Continuing at once could send the script's next keys while the list is still
    // open.
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(box->currentText(), text);
}

// Clicks a check box the way the keyboard does: focus and Space.
void toggle(QCheckBox *box)
{
    // Taking the focus first lets the box that loses it run its leaving check, as it would under a
    // real keyboard. Space then produces a user click, which calling setChecked would not.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
}

void activate(QWidget &w)
{
    // Qt gives the keyboard focus to widgets of the active window. Without this wait, setFocus
    // would not take effect yet and focusWidget() could return null, so the focus checks would
    // fail for reasons outside the dialog.
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

// Replaces a box's text by typing, as the operator does after selecting it.
void retype(QLineEdit *box, const QString &text)
{
    // The text goes in one key at a time, so a dialog that checks on every change sees the steps
    // in between. Typing "52" over a selected "51" passes through "5", and the port wizard's tests
    // depend on this.
    box->setFocus();
    box->selectAll();
    // Typing an empty string sends no key at all and would leave the old text standing, so the
    // selection is deleted instead.
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    else
        QTest::keyClicks(box, text);
}

// Runs the dialog modally with the script acting inside it, as the operator;
// a script that leaves the dialog open has it closed afterwards.
template <typename Dialog, typename Script> void runWith(Dialog &dialog, Script script)
{
    // Must be queued before run(), which does not return until the dialog ends; the timer then
    // fires inside the dialog's event loop. Capturing by reference works because the script is
    // finished before this function returns. The dialog as context object drops the call if the
    // dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&] {
        activate(dialog);
        script();
        // A script that has already ended the dialog must not have its result overwritten, hence
        // the visibility check. Without the forced end, run() would wait for input that never
        // comes.
        if (dialog.isVisible())
            dialog.done(QDialog::Rejected);
    });
    dialog.run();
}

// The device wizard with what it tells the operator recorded.
struct DeviceWizard
{
    // The fields stay the caller's object: the tests read them during the run and again after it.
    // The beep handler captures this, so the structure has to stay where it was built and must not
    // be copied or moved.
    DeviceWizard(IsdnWizardFields &fields, const DeviceRegistry &registry, int model)
        : w(fields, registry, model)
    {
        // Messages are recorded from this call on, so it follows directly on the construction and
        // comes before the run.
        w.setDialogs(dialogs);
        w.setBeepHandler([this] { ++beeps; });
    }
    IsdnWizardExit run(const std::function<void()> &script)
    {
        // Same arrangement as runWith, but it also notes whether the script left the wizard open.
        // In that case the wizard was ended from here, and the returned exit says nothing about
        // what the operator's keys and clicks achieved.
        QTimer::singleShot(0, &w, [&] {
            activate(w);
            script();
            if (w.isVisible()) {
                stillOpen = true;
                w.done(QDialog::Rejected);
            }
        });
        return w.run();
    }
    // T cannot be deduced from the name, so calls have to spell it out, as in
    // wizard.operator()<QLineEdit>("txtDECT0").
    template <typename T> T *operator()(const char *name) { return child<T>(w, name); }

    // What the wizard told the operator, in order.
    QStringList messages() const { return dialogs.texts(); }

    // Declared before the wizard, since members are destroyed in reverse order: the recorder then
    // still exists while the wizard that was given it is taken down.
    ScriptedDialogs dialogs;
    frmNewISDN w;
    // Counts the calls of the beep handler, so a refusal by beep can be told apart from one by
    // message.
    int beeps = 0;
    bool stillOpen = false;
};

// A handset's two MSN entries as the Device Manager's tree keeps them.
QString handsetTag(int id, const QString &msn, int service, const QString &name, bool proff = false)
{
    // Fields not set here keep the record's defaults. Both rows of a handset get the same
    // interface and instance, and handsetIds checks that such values come back unchanged after OK.
    DeviceRecord r;
    r.Doid = qint16(id);
    r.Interface = 0;
    r.Service = service;
    r.DirNo = msn;
    r.HsInstance = 3;
    r.Extra2 = 0;
    r.Proff = proff;
    r.Name = name;
    return RecordToTag(r);
}

// The options shared by both rows are read from the second tag. The parsed tag is used without a
// check, so both arguments have to be valid tags, such as the ones handsetTag builds.
IsdnWizardFields handset(const QString &tag1, const QString &tag2)
{
    IsdnWizardFields f = newDevice();
    f.selHsConfig = true;
    f.selHsTag1 = tag1;
    f.selHsTag2 = tag2;
    f.selProff = ParseTag(tag2)->Proff;
    f.selAccessCodes = ParseTag(tag2)->AccessCodes;
    return f;
}

// These texts are compared letter for letter, including the mix of "Data" and "data". The service
// codes used for them in the tests are 0 for 4.8K speech, 1 for 64K speech, 2 for audio, 3 for 56K
// data, 4 for 64K data, 6 for fax and 8 for 128K data.
const QString Speech48 = QStringLiteral("4.8K Speech");
const QString Speech64 = QStringLiteral("64K Speech");
const QString Audio = QStringLiteral("3.1KHz Audio");
const QString V110 = QStringLiteral("56K Data (V110)");
const QString Udi = QStringLiteral("64K data (UDI)");
const QString Fax = QStringLiteral("Fax");
const QString Udi128 = QStringLiteral("128K data (UDI)");
const QString V110k = QStringLiteral("110K data (V110)");

} // namespace

// The test runner finds the private slots by name through the meta-object and calls a slot ending
// in _data to fill the table for the slot without that ending. A new test therefore has to be
// declared under private slots, with its table's name matching exactly.
class TestWizards : public QObject
{
    Q_OBJECT

private slots:
    // The device wizard's intro page.
    void serviceList_data();
    void serviceList();
    void captions_data();
    void captions();
    void illegalAnalogService_data();
    void illegalAnalogService();
    void proposedIdFollowsService_data();
    void proposedIdFollowsService();
    void analogPortKeepsItsIdForItsService();
    void idBox_data();
    void idBox();
    void nextNeedsAnId();

    // The details page and the endings.
    void knownServiceProposals_data();
    void knownServiceProposals();
    void detailsOptions_data();
    void detailsOptions();
    void optionsFollowTheBoxes();
    void exits_data();
    void exits();

    // The handset page.
    void handsetIds_data();
    void handsetIds();
    void handsetNameAndChanges_data();
    void handsetNameAndChanges();
    void handsetEmptyName();
    void handsetServicePick();
    void handsetTypedService();

    // The port wizard.
    void portOpens();
    void portIdTyped_data();
    void portIdTyped();
    void portIdLeftInUse();
    void portMsn();
    void portEndings();
};

void TestWizards::serviceList_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("analog");
    QTest::addColumn<int>("known");
    QTest::addColumn<QStringList>("expected");
    // The full offer in its standard order. The other rows are this list with the entries a model
    // or an analog port lacks taken out, and with the known service, if there is one, moved to the
    // front.
    const QStringList all{Speech48, Speech64, Audio, V110, Udi, Fax, Udi128, V110k};
    QTest::newRow("0 new") << 0 << false << 15 << all;
    // An analog port is not offered the four data services, which leaves speech, audio and fax out
    // of the eight entries.
    QTest::newRow("0 analog") << 0 << true << 0 << QStringList{Speech48, Speech64, Audio, Fax};
    // Known service 6 is fax: it moves from sixth place to first and the other seven keep their
    // order.
    QTest::newRow("0 new under Fax") << 0 << false << 6
                                     << QStringList{Fax, Speech48, Speech64, Audio, V110, Udi, Udi128, V110k};
    QTest::newRow("0 analog Audio") << 0 << true << 2 << QStringList{Audio, Speech48, Speech64, Fax};
    // Models 1 and 2 offer just 4.8K speech and fax. In the next row the known fax comes first, so
    // the same two entries appear in reverse.
    QTest::newRow("1 new") << 1 << false << 15 << QStringList{Speech48, Fax};
    QTest::newRow("2 analog Fax") << 2 << true << 6 << QStringList{Fax, Speech48};
    // Models 3 and 4 lack the 128K and 110K services; the analog row for model 4 loses the
    // remaining data services as well. Models 5 and 6 also lack fax, and model 7 has nothing but
    // 4.8K speech, for a new device and an analog port alike.
    QTest::newRow("3 new") << 3 << false << 15 << QStringList{Speech48, Speech64, Audio, V110, Udi, Fax};
    QTest::newRow("4 analog") << 4 << true << 0 << QStringList{Speech48, Speech64, Audio, Fax};
    QTest::newRow("5 new") << 5 << false << 15 << QStringList{Speech48, Speech64, Audio, V110, Udi};
    QTest::newRow("6 analog") << 6 << true << 0 << QStringList{Speech48, Speech64, Audio};
    QTest::newRow("7 new") << 7 << false << 15 << QStringList{Speech48};
    QTest::newRow("7 analog") << 7 << true << 0 << QStringList{Speech48};
}

void TestWizards::serviceList()
{
    QFETCH(int, model);
    QFETCH(bool, analog);
    QFETCH(int, known);
    QFETCH(QStringList, expected);
    const DeviceRegistry registry;
    IsdnWizardFields f = analog ? analogPort(known, 0x31, QStringLiteral("02")) : newDevice(known);
    DeviceWizard wizard(f, registry, model);
    QStringList shown;
    QString pageShown;
    // The list is copied while the wizard is open and compared afterwards. A failing comparison
    // inside the script would return from the script alone, not from the test.
    wizard.run([&] {
        shown = items(wizard.operator()<QComboBox>("comboDECT0"));
        pageShown = page(wizard.w);
    });
    QCOMPARE(pageShown, QStringLiteral("frmIntro"));
    QCOMPARE(shown, expected);
    // A known service that the model offers is taken over silently; illegalAnalogService covers
    // the ones it does not offer.
    QVERIFY(wizard.messages().isEmpty());
}

void TestWizards::captions_data()
{
    // The kind selects how the fields are prepared in captions(); the other columns are what the
    // wizard then has to show.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("title");
    QTest::newRow("new") << "new"
                         << "Add ISDN device"
                         << "frmIntro"
                         << "ISDN Setup Wizard";
    QTest::newRow("edit") << "edit"
                          << "Edit ISDN device"
                          << "frmConfig"
                          << "ISDN Setup Editor";
    QTest::newRow("analog") << "analog"
                            << "Analog port setup"
                            << "frmIntro"
                            << "Change Port Setup";
    QTest::newRow("handset") << "handset"
                             << "Handset Configuration"
                             << "frmHS"
                             << "Handset Setup Wizard";
}

void TestWizards::captions()
{
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QString, page);
    QFETCH(QString, title);
    const DeviceRegistry registry;
    IsdnWizardFields f = newDevice();
    // The kind "new" matches none of the branches and keeps the plain new-device fields. For
    // "edit", the flag makes the wizard open directly on the details page, so service, id and MSN
    // have to be present from the start.
    if (kind == QLatin1String("edit")) {
        f.selEdit = true;
        f.selService = 6;
        f.selDoid = 0x11;
        f.selDirNo = QStringLiteral("40");
    } else if (kind == QLatin1String("analog")) {
        f = analogPort(0, 0x31, QStringLiteral("02"));
    } else if (kind == QLatin1String("handset")) {
        f = handset(handsetTag(0x21, QStringLiteral("20"), 0, QStringLiteral("HS")),
                    handsetTag(0x22, QStringLiteral("21"), 0, QStringLiteral("HS")));
    }
    DeviceWizard wizard(f, registry, 0);
    QString shownCaption, shownPage, shownTitle;
    wizard.run([&] {
        shownCaption = wizard.w.windowTitle();
        // The local page, fetched from the row, hides the helper of the same name, so the helper
        // needs the leading colons.
        shownPage = ::page(wizard.w);
        // The title sits in a different label on each of these pages, so the page has to be known
        // before the label can be looked up. Anything but the intro and details pages is taken to
        // be the handset page.
        const char *titleName = shownPage == QLatin1String("frmIntro")    ? "Label1_1"
                                : shownPage == QLatin1String("frmConfig") ? "Label1_0"
                                                                          : "lblHsTitle";
        shownTitle = wizard.operator()<QLabel>(titleName)->text();
    });
    QCOMPARE(shownCaption, caption);
    QCOMPARE(shownPage, page);
    QCOMPARE(shownTitle, title);
}

void TestWizards::illegalAnalogService_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QString>("shown");
    // An illegal service is reported once and replaced by 4.8K speech; a legal one stays and
    // causes no message. The wording depends on the model: 1 and 2 are called Wenta, while the
    // rows for models 0 and 3 say "this terminal".
    QTest::newRow("V110 on model 0") << 0 << 3 << "56K Data (V110) is illegal for this terminal" << Speech48;
    QTest::newRow("128K on model 3") << 3 << 8 << "128K data (UDI) is illegal for this terminal" << Speech48;
    QTest::newRow("64K speech on Wenta") << 1 << 1 << "64K Speech is illegal for Wenta" << Speech48;
    QTest::newRow("Audio on model 2") << 2 << 2 << "3.1KHz Audio is illegal for Wenta" << Speech48;
    // Fax belongs to the short list of models 1 and 2, so it passes where 64K speech and audio are
    // refused.
    QTest::newRow("Fax on Wenta") << 2 << 6 << QString() << Fax;
    QTest::newRow("Audio on model 5") << 5 << 2 << QString() << Audio;
    QTest::newRow("Fax on model 6") << 6 << 6 << QString() << Fax;
}

void TestWizards::illegalAnalogService()
{
    QFETCH(int, model);
    QFETCH(int, service);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The port's id is registered, as it would be for an existing port, so the test also shows
    // that a port is not moved off an id that it holds itself.
    const DeviceRegistry registry = registryWith({0x31});
    IsdnWizardFields f = analogPort(service, 0x31, QStringLiteral("02"));
    DeviceWizard wizard(f, registry, model);
    QString current, id;
    wizard.run([&] {
        current = wizard.operator()<QComboBox>("comboDECT0")->currentText();
        id = wizard.operator()<QLineEdit>("txtDECT0")->text();
    });
    // Compares the whole list, so a message repeated or added would fail the row too.
    QCOMPARE(wizard.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(current, shown);
    // The property has to follow the replacement, not just the list's text: V110 on model 0 enters
    // as 3 and must come out as 0, the code for 4.8K speech.
    QCOMPARE(f.selService, ServiceCode(shown));
    // The port keeps its id whatever its service.
    QCOMPARE(id, QStringLiteral("31"));
}

void TestWizards::proposedIdFollowsService_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<QList<int>>("inUse");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("fax");
    // The ids are shown as two hex digits. 4.8K speech counts from 01 in these rows, while fax
    // starts at 16 on model 0 and at 11 on models 1, 3 and 4.
    QTest::newRow("model 0") << 0 << QList<int>{} << "01"
                             << "16";
    QTest::newRow("model 3") << 3 << QList<int>{} << "01"
                             << "11";
    QTest::newRow("model 1") << 1 << QList<int>{} << "01"
                             << "11";
    // The first free id at or above the start is proposed: 1 and 2 are taken, which gives 03, and
    // 16 is taken, which gives 17.
    QTest::newRow("model 0, taken") << 0 << QList<int>{1, 2, 0x16} << "03"
                                    << "17";
    // Ids 11 and 12 are taken, so fax moves on to 13, while speech has to skip 01 alone and gets
    // 02.
    QTest::newRow("model 4, taken") << 4 << QList<int>{1, 0x11, 0x12} << "02"
                                    << "13";
}

void TestWizards::proposedIdFollowsService()
{
    QFETCH(int, model);
    QFETCH(QList<int>, inUse);
    QFETCH(QString, first);
    QFETCH(QString, fax);
    const DeviceRegistry registry = registryWith(inUse);
    IsdnWizardFields f = newDevice();
    DeviceWizard wizard(f, registry, model);
    QString proposed, afterFax, afterBack;
    int doidAfterFax = 0;
    wizard.run([&] {
        auto *combo = wizard.operator()<QComboBox>("comboDECT0");
        auto *id = wizard.operator()<QLineEdit>("txtDECT0");
        proposed = id->text();
        pick(combo, Fax);
        afterFax = id->text();
        // Read inside the script, directly after the pick, because the property has to change with
        // the service and not wait for OK.
        doidAfterFax = f.selDoid;
        pick(combo, Speech48);
        afterBack = id->text();
    });
    QCOMPARE(proposed, first);
    QCOMPARE(afterFax, fax);
    // The box shows hexadecimal, so the text "16" stands for the number 22.
    QCOMPARE(doidAfterFax, fax.toInt(nullptr, 16));
    // Nothing has been registered in between, so going back to speech finds the same first free id
    // as at the start.
    QCOMPARE(afterBack, first);
    QCOMPARE(f.selService, 0);
}

void TestWizards::analogPortKeepsItsIdForItsService()
{
    // Picking the port's own service while its id is untouched keeps the id;
    // any other pick proposes one from the service's block, where the port's
    // own id counts as free for it.
    const DeviceRegistry registry = registryWith({0xE1, 1});
    IsdnWizardFields f = analogPort(0, 0xE1, QStringLiteral("01"));
    DeviceWizard wizard(f, registry, 0);
    QString afterSame, afterAudio, afterSpeech;
    wizard.run([&] {
        auto *combo = wizard.operator()<QComboBox>("comboDECT0");
        auto *id = wizard.operator()<QLineEdit>("txtDECT0");
        // Picks the service that is already current. The id E1 has not been touched yet, so it
        // stays although it lies far from the ids otherwise proposed for 4.8K speech.
        pick(combo, Speech48);
        afterSame = id->text();
        // Another service gives up the port's id; 61 is the first one proposed for audio, and it
        // is free here.
        pick(combo, Audio);
        afterAudio = id->text();
        // By now the box holds 61 instead of the port's own id, so returning to the original
        // service does not bring E1 back. A fresh proposal is made, and as id 1 is in use the
        // result is 02.
        pick(combo, Speech48);
        afterSpeech = id->text();
    });
    QCOMPARE(afterSame, QStringLiteral("E1"));
    QCOMPARE(afterAudio, QStringLiteral("61"));
    QCOMPARE(afterSpeech, QStringLiteral("02"));
    QCOMPARE(f.selDoid, 2);
}

void TestWizards::idBox_data()
{
    // The remaining columns give the state after the check: what the box holds, the id property
    // and the control with the focus. A refused entry must leave the property at its starting
    // value, 1 for the new device or 0x40 for the port.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter"); // else the focus leaves with Tab
    QTest::addColumn<bool>("analog");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<int>("doid");
    QTest::addColumn<QString>("focus");
    const QString range = QStringLiteral("A hex value between 1 and FF");
    const QString used = QStringLiteral("The Id is already in use - please delete the existing entry first");
    // Ids 0x30 and 0x40 are in use; a new device starts with the proposal 01,
    // the analog port with its own id 0x40.
    QTest::newRow("1G enter") << "1G" << true << false << range << "" << 1 << "comboDECT0";
    // Enter and leaving differ in where the focus ends after a range error: on the service list
    // after Enter, back in the id box after Tab. The faulty text is cleared in both cases.
    QTest::newRow("1G leave") << "1G" << false << false << range << "" << 1 << "txtDECT0";
    QTest::newRow("FF enter") << "FF" << true << false << ""
                              << "FF" << 0xFF << "comboDECT0";
    // Leading zeros are accepted and stay in the box as typed; the value counts, so "0021" is
    // stored as 0x21.
    QTest::newRow("0021 enter") << "0021" << true << false << ""
                                << "0021" << 0x21 << "comboDECT0";
    QTest::newRow("0021 leave") << "0021" << false << false << ""
                                << "0021" << 0x21 << "cmdTop0";
    QTest::newRow("lower case") << "a5" << false << false << ""
                                << "a5" << 0xA5 << "cmdTop0";
    QTest::newRow("0") << "0" << false << false << range << "" << 1 << "txtDECT0";
    // 100 is hexadecimal here, that is 256 and one above the limit FF. The rows for 0 and -1 test
    // the lower end, where 1 is the smallest id.
    QTest::newRow("100") << "100" << true << false << range << "" << 1 << "comboDECT0";
    QTest::newRow("minus") << "-1" << false << false << range << "" << 1 << "txtDECT0";
    // Leaving the box empty is no error in itself: no message appears and the property keeps the
    // proposal 1. Going on with an empty box is what gets refused, as nextNeedsAnId shows.
    QTest::newRow("empty leave") << "" << false << false << ""
                                 << "" << 1 << "cmdTop0";
    // Unlike a range error, an id in use stays in the box, and the focus returns there after Enter
    // as well as after Tab.
    QTest::newRow("in use leave") << "30" << false << false << used << "30" << 1 << "txtDECT0";
    QTest::newRow("in use enter") << "30" << true << false << used << "30" << 1 << "txtDECT0";
    // The port's own id is registered too, yet retyping it is no conflict. The next row shows that
    // this exception does not extend to another device's id.
    QTest::newRow("port's own id") << "40" << false << true << ""
                                   << "40" << 0x40 << "cmdTop0";
    QTest::newRow("port, other id in use") << "30" << true << true << used << "30" << 0x40 << "txtDECT0";
}

void TestWizards::idBox()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(bool, analog);
    QFETCH(QString, message);
    QFETCH(QString, boxAfter);
    QFETCH(int, doid);
    QFETCH(QString, focus);
    const DeviceRegistry registry = registryWith({0x30, 0x40});
    IsdnWizardFields f = analog ? analogPort(0, 0x40, QStringLiteral("01")) : newDevice();
    DeviceWizard wizard(f, registry, 0);
    QString box, focused;
    bool nextDefault = false;
    wizard.run([&] {
        auto *id = wizard.operator()<QLineEdit>("txtDECT0");
        retype(id, typed);
        if (enter) {
            QTest::keyClick(id, Qt::Key_Return);
        } else {
            QTest::keyClick(id, Qt::Key_Tab);
            QCoreApplication::processEvents(); // the check runs once the focus has moved
        }
        // Box, focus and default button are read before the wizard is closed, because closing it
        // moves the focus away.
        box = id->text();
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        nextDefault = wizard.operator()<QPushButton>("cmdTop1")->isDefault();
    });
    QCOMPARE(wizard.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(box, boxAfter);
    QCOMPARE(f.selDoid, doid);
    QCOMPARE(focused, focus);
    // Only an id taken with Enter makes "Next" the answer to the next Enter.
    QCOMPARE(nextDefault, enter && message.isEmpty());
    // Enter in the id box takes the id and nothing more; it must not press a button and end the
    // wizard.
    QVERIFY(wizard.stillOpen);
}

void TestWizards::nextNeedsAnId()
{
    const DeviceRegistry registry = registryWith({0x30});
    IsdnWizardFields f = newDevice();
    DeviceWizard wizard(f, registry, 0);
    QString afterEmpty, afterInUse, afterGood;
    int beepsAfterEmpty = 0;
    wizard.run([&] {
        auto *id = wizard.operator()<QLineEdit>("txtDECT0");
        auto *next = wizard.operator()<QPushButton>("cmdTop1");
        // An emptied box holds no id, even though 01 was proposed before.
        retype(id, QString());
        QTest::mouseClick(next, Qt::LeftButton);
        afterEmpty = page(wizard.w);
        // Saved at once, so that the count belongs to the empty box alone and not to the steps
        // that follow.
        beepsAfterEmpty = wizard.beeps;
        // An id in use typed and "Next" clicked at once: refused as on leaving.
        retype(id, QStringLiteral("30"));
        QTest::mouseClick(next, Qt::LeftButton);
        // The check on leaving the box runs once the focus has moved, so pending events are
        // handled before the page is read.
        QCoreApplication::processEvents();
        afterInUse = page(wizard.w);
        // 31 is free, so the same click that was refused twice now opens the details page.
        retype(id, QStringLiteral("31"));
        QTest::mouseClick(next, Qt::LeftButton);
        afterGood = page(wizard.w);
    });
    QCOMPARE(afterEmpty, QStringLiteral("frmIntro"));
    QCOMPARE(beepsAfterEmpty, 1);
    QCOMPARE(afterInUse, QStringLiteral("frmIntro"));
    QCOMPARE(wizard.messages(), QStringList{QStringLiteral(
                                    "The Id is already in use - please delete the existing entry first")});
    QCOMPARE(afterGood, QStringLiteral("frmConfig"));
    QCOMPARE(f.selDoid, 0x31);
    // Still one: the empty box is answered with a beep, the id in use with a message, and the good
    // id with neither.
    QCOMPARE(wizard.beeps, 1);
}

void TestWizards::knownServiceProposals_data()
{
    QTest::addColumn<int>("known");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QStringList>("msns");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("msn");
    // The known service decides where both proposals start: 64K speech begins at id 91 and MSN 30.
    QTest::newRow("64K speech") << 1 << QList<int>{} << QStringList{} << "91"
                                << "30";
    // Id and MSN are searched independently: 91 and 92 are taken, giving 93, and MSN 30 is taken,
    // giving 31.
    QTest::newRow("64K speech, taken") << 1 << QList<int>{0x91, 0x92} << strings({"30"}) << "93"
                                       << "31";
    // No id is in use, so 86 is proposed as it stands, while MSN 65 is taken and moves on to 66.
    QTest::newRow("128K data") << 8 << QList<int>{} << strings({"65"}) << "86"
                               << "66";
    // Without a known service the proposals are those of 4.8K speech: id 1 is taken, which gives
    // 02, and MSNs 20 and 21 are taken, which gives 22.
    QTest::newRow("none known") << 15 << QList<int>{1} << strings({"20", "21"}) << "02"
                                << "22";
}

void TestWizards::knownServiceProposals()
{
    QFETCH(int, known);
    QFETCH(QList<int>, ids);
    QFETCH(QStringList, msns);
    QFETCH(QString, id);
    QFETCH(QString, msn);
    const DeviceRegistry registry = registryWith(ids, msns);
    IsdnWizardFields f = newDevice(known);
    DeviceWizard wizard(f, registry, 0);
    QString shownId, shownMsn;
    const IsdnWizardExit exit = wizard.run([&] {
        shownId = wizard.operator()<QLineEdit>("txtDECT0")->text();
        // The MSN box belongs to the details page, so the script has to pass "Next" before reading
        // it.
        QTest::mouseClick(wizard.operator()<QPushButton>("cmdTop1"), Qt::LeftButton);
        shownMsn = wizard.operator()<QLineEdit>("txtIsdnMSN")->text();
        // Enter in the MSN box answers with the details page's OK.
        QTest::keyClick(wizard.operator()<QLineEdit>("txtIsdnMSN"), Qt::Key_Return);
    });
    QCOMPARE(shownId, id);
    QCOMPARE(shownMsn, msn);
    QCOMPARE(exit, IsdnWizardExit::IsdnExit);
    QVERIFY(f.selOK);
    QCOMPARE(f.selDoid, id.toInt(nullptr, 16));
    // 15 is not a service to be stored; it has to be resolved to 4.8K speech, code 0, by the time
    // OK is answered.
    QCOMPARE(f.selService, known == 15 ? 0 : known);
    QCOMPARE(f.selDirNo, msn);
}

void TestWizards::detailsOptions_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("service");
    // Visible: Echo, Access, Pro, Charge, STU, the access-code note.
    QTest::addColumn<QString>("visible");
    QTest::addColumn<bool>("echo");
    // The letters stand in the order of the boxes array in detailsOptions(), and a column that
    // lists them in another order would not match. 4.8K speech on model 0 shows all six controls.
    QTest::newRow("4.8K speech") << 0 << 0 << "EAPCSN" << true;
    // Model 3 lacks the priority box, so P drops out while the other five letters stay.
    QTest::newRow("4.8K speech, model 3") << 3 << 0 << "EACSN" << true;
    // 64K speech has neither the charge nor the STU box, audio keeps just the echo box, and fax
    // and 64K data show none of the six and start with echo off.
    QTest::newRow("64K speech") << 0 << 1 << "EAPN" << true;
    QTest::newRow("audio") << 0 << 2 << "E" << true;
    QTest::newRow("fax") << 0 << 6 << "" << false;
    QTest::newRow("UDI") << 0 << 4 << "" << false;
}

void TestWizards::detailsOptions()
{
    QFETCH(int, model);
    QFETCH(int, service);
    QFETCH(QString, visible);
    QFETCH(bool, echo);
    const DeviceRegistry registry;
    IsdnWizardFields f = newDevice(service);
    f.selEcho = !echo; // a new device's echo follows its service
    DeviceWizard wizard(f, registry, model);
    QString shown;
    bool echoBox = false;
    wizard.run([&] {
        // isVisible() is also false for a control whose page is not the current one, so the
        // details page has to be opened before the boxes are examined.
        QTest::mouseClick(wizard.operator()<QPushButton>("cmdTop1"), Qt::LeftButton);
        const std::array<std::pair<const char *, char>, 6> boxes{{{"CheckEcho", 'E'},
                                                                  {"CheckAccess1", 'A'},
                                                                  {"chkPro0", 'P'},
                                                                  {"CheckCharge2", 'C'},
                                                                  {"CheckSTU", 'S'},
                                                                  {"labAccessCode8", 'N'}}};
        for (const auto &[name, letter] : boxes) {
            if (wizard.operator()<QWidget>(name)->isVisible())
                shown += QLatin1Char(letter);
        }
        echoBox = wizard.operator()<QCheckBox>("CheckEcho")->isChecked();
    });
    QCOMPARE(shown, visible);
    QCOMPARE(f.selEcho, echo);
    QCOMPARE(echoBox, echo);
}

void TestWizards::optionsFollowTheBoxes()
{
    // An edited 4.8K speech device shows its own options, and the operator's
    // clicks change the properties at once.
    const DeviceRegistry registry;
    IsdnWizardFields f = newDevice();
    f.selEdit = true;
    f.selService = 0;
    f.selDoid = 0x05;
    f.selDirNo = QStringLiteral("24");
    // The starting values are mixed, so a box showing a fixed state or another option's value
    // would stand out in the list compared below.
    f.selEcho = false;
    f.selSTU = true;
    f.selChargeTone = true;
    f.selProff = true;
    f.selAccessCodes = false;
    DeviceWizard wizard(f, registry, 0);
    QList<bool> shown;
    const IsdnWizardExit exit = wizard.run([&] {
        // The order of the names fixes the order of the expected list: echo off, STU on, charge
        // tone on, priority on, access codes off.
        for (const char *name : {"CheckEcho", "CheckSTU", "CheckCharge2", "chkPro0", "CheckAccess1"})
            shown << wizard.operator()<QCheckBox>(name)->isChecked();
        // One click reverses a box: echo goes from off to on, STU from on to off, and access codes
        // from off to on. The charge box is left alone and has to keep its value.
        toggle(wizard.operator()<QCheckBox>("CheckEcho"));
        toggle(wizard.operator()<QCheckBox>("CheckSTU"));
        toggle(wizard.operator()<QCheckBox>("CheckAccess1"));
        retype(wizard.operator()<QLineEdit>("txtIsdnMSN"), QStringLiteral("25"));
        QTest::mouseClick(wizard.operator()<QPushButton>("cmdTop4"), Qt::LeftButton);
    });
    QCOMPARE(shown, (QList<bool>{false, true, true, true, false}));
    QCOMPARE(exit, IsdnWizardExit::IsdnExit);
    QVERIFY(f.selOK);
    QVERIFY(f.selEcho);
    QVERIFY(!f.selSTU);
    QVERIFY(f.selAccessCodes);
    QVERIFY(f.selChargeTone);
    // Editing the options and the MSN must not assign a new id to an existing device.
    QCOMPARE(f.selDoid, 0x05);
    QCOMPARE(f.selDirNo, QStringLiteral("25"));
}

void TestWizards::exits_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("buttons"); // clicked in order; "Esc" presses Escape
    // When a row leaves the wizard open, the test compares the page left but not the exit and ok
    // columns, whose values then have no effect.
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("pageLeft");
    QTest::addColumn<int>("exit");
    QTest::addColumn<bool>("ok");
    // The table holds the exits as plain integers; exits() converts the returned value the same
    // way before comparing.
    const int isdn = int(IsdnWizardExit::IsdnExit);
    const int hs = int(IsdnWizardExit::HsExit);
    // The buttons by page: on the intro cmdTop0 is Back and cmdTop1 is Next; on the details page
    // cmdTop2 is Back and cmdTop4 is OK; on the handset page cmdTop5 is Back and cmdTop3 is OK.
    QTest::newRow("intro Back") << "new" << strings({"cmdTop0"}) << false << "" << isdn << false;
    QTest::newRow("intro Escape") << "new" << strings({"Esc"}) << false << "" << isdn << false;
    QTest::newRow("details OK") << "new" << strings({"cmdTop1", "cmdTop4"}) << false << "" << isdn << true;
    QTest::newRow("details Back, new")
        << "new" << strings({"cmdTop1", "cmdTop2"}) << true << "frmIntro" << isdn << false;
    // On the details page of a new device Escape acts like Back and returns to the intro. It ends
    // the wizard in the rows that start on the intro or handset page.
    QTest::newRow("details Escape, new")
        << "new" << strings({"cmdTop1", "Esc"}) << true << "frmIntro" << isdn << false;
    QTest::newRow("details bad MSN") << "badmsn" << strings({"cmdTop1", "cmdTop4"}) << true << "frmConfig"
                                     << isdn << false;
    // An edited device has no intro to go back to, so Back on its details page ends the wizard.
    QTest::newRow("edit Back") << "edit" << strings({"cmdTop2"}) << false << "" << isdn << false;
    QTest::newRow("edit OK") << "edit" << strings({"cmdTop4"}) << false << "" << isdn << true;
    QTest::newRow("analog OK") << "analog" << strings({"cmdTop1", "cmdTop4"}) << false << "" << isdn << true;
    QTest::newRow("handset Back") << "handset" << strings({"cmdTop5"}) << false << "" << isdn << false;
    QTest::newRow("handset Escape") << "handset" << strings({"Esc"}) << false << "" << isdn << false;
    // Of the handset rows, OK alone gives the handset exit; Back and Escape report the same exit
    // as the device pages, with selOK false.
    QTest::newRow("handset OK") << "handset" << strings({"cmdTop3"}) << false << "" << hs << true;
}

void TestWizards::exits()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, buttons);
    QFETCH(bool, open);
    QFETCH(QString, pageLeft);
    QFETCH(int, exit);
    QFETCH(bool, ok);
    // Ids and MSNs of the prepared edit, analog and handset entries are all registered, so
    // pressing OK without changes also shows that an entry does not collide with itself.
    const DeviceRegistry registry = registryWith({0x11, 0x21, 0x22, 0x31}, strings({"40", "20", "21", "02"}));
    IsdnWizardFields f = newDevice();
    if (kind == QLatin1String("edit")) {
        f.selEdit = true;
        f.selService = 6;
        f.selDoid = 0x11;
        f.selDirNo = QStringLiteral("40");
    } else if (kind == QLatin1String("analog")) {
        f = analogPort(0, 0x31, QStringLiteral("02"));
    } else if (kind == QLatin1String("handset")) {
        f = handset(handsetTag(0x21, QStringLiteral("20"), 0, QStringLiteral("HS")),
                    handsetTag(0x22, QStringLiteral("21"), 0, QStringLiteral("HS")));
    }
    // Starting from the opposite value makes a wizard that never writes the flag fail the row.
    f.selOK = !ok; // left over from a previous use
    DeviceWizard wizard(f, registry, 0);
    QString shownPage;
    const IsdnWizardExit ended = wizard.run([&] {
        for (const QString &button : buttons) {
            if (button == QLatin1String("Esc")) {
                // Sent to whichever control has the focus, as a real key press would be, so the
                // control's own handling of Escape is part of what is tested.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            } else {
                // The faulty MSN is typed just before OK, since the box can be used once the
                // details page is showing. "2a" contains a letter, so OK has to leave that page
                // open.
                if (kind == QLatin1String("badmsn") && button == QLatin1String("cmdTop4"))
                    retype(wizard.operator()<QLineEdit>("txtIsdnMSN"), QStringLiteral("2a"));
                QTest::mouseClick(wizard.w.findChild<QPushButton *>(button), Qt::LeftButton);
            }
        }
        // Read before the wizard is closed from outside; the name stays empty when the buttons
        // have ended it.
        if (wizard.w.isVisible())
            shownPage = page(wizard.w);
    });
    QCOMPARE(wizard.stillOpen, open);
    QCOMPARE(shownPage, pageLeft);
    // The exit and the flag mean something only if the wizard ended by itself; otherwise run() has
    // forced it shut.
    if (!open) {
        QCOMPARE(int(ended), exit);
        QCOMPARE(f.selOK, ok);
    }
    // Applies to the bad MSN as well: that refusal comes without a message.
    QVERIFY(wizard.messages().isEmpty());
    // OK without an edit has to hand back the device exactly as it came in, not with fresh
    // proposals.
    if (kind == QLatin1String("edit") && ok) {
        QCOMPARE(f.selDoid, 0x11);
        QCOMPARE(f.selService, 6);
        QCOMPARE(f.selDirNo, QStringLiteral("40"));
    }
    if (kind == QLatin1String("analog") && ok) {
        QCOMPARE(f.selDoid, 0x31);
        QCOMPARE(f.selDirNo, QStringLiteral("02"));
    }
}

void TestWizards::handsetIds_data()
{
    QTest::addColumn<QString>("msn0");
    QTest::addColumn<QString>("id0");
    QTest::addColumn<QString>("id1");
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("focus");
    const QString unique = QStringLiteral("Terminal Id must be unique - you have set them equal...");
    const QString range = QStringLiteral("The terminal id must be a value between 0 and FF (hex)");
    const QString used = QStringLiteral("The terminal id is already in use");
    // The rows start with 21/"20" and 22/"21"; 0x30 belongs to another device.
    QTest::newRow("unchanged") << "20"
                               << "21"
                               << "22" << QString() << QString();
    // Identical texts are answered with the uniqueness message, and the focus goes to the first id
    // box.
    QTest::newRow("equal") << "20"
                           << "21"
                           << "21" << unique << "tstHsDoid0";
    // "0021" has the same value as "21" but not the same text, so the uniqueness message does not
    // apply. It is refused as an id in use, with the focus on the second box.
    QTest::newRow("equal values, not texts") << "20"
                                             << "21"
                                             << "0021" << used << "tstHsDoid1";
    // Both ids are registered, but to this same handset, so the two rows may exchange them.
    QTest::newRow("swapped") << "20"
                             << "22"
                             << "21" << QString() << QString();
    QTest::newRow("free id") << "20"
                             << "45"
                             << "22" << QString() << QString();
    // Zero is a valid id on this page, unlike in the id box of the intro page, where the range
    // starts at 1.
    QTest::newRow("zero") << "20"
                          << "0"
                          << "22" << QString() << QString();
    QTest::newRow("other device's id") << "20"
                                       << "30"
                                       << "22" << used << "tstHsDoid0";
    QTest::newRow("not hex") << "20"
                             << "1G"
                             << "22" << range << "tstHsDoid0";
    QTest::newRow("too big") << "20"
                             << "21"
                             << "100" << range << "tstHsDoid1";
    QTest::newRow("empty id") << "20"
                              << ""
                              << "22" << range << "tstHsDoid0";
    // The second character is the letter O, not a zero, so the text looks like a number but is not
    // one.
    QTest::newRow("MSN not numeric") << "2O"
                                     << "21"
                                     << "22"
                                     << "The MSN must be a decimal numeric"
                                     << "txtHsMsn0";
    QTest::newRow("MSN empty") << ""
                               << "21"
                               << "22"
                               << "The MSN must be a decimal numeric"
                               << "txtHsMsn0";
}

void TestWizards::handsetIds()
{
    QFETCH(QString, msn0);
    QFETCH(QString, id0);
    QFETCH(QString, id1);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    const DeviceRegistry registry = registryWith({0x21, 0x22, 0x30}, strings({"20", "21"}));
    const QString tag1 = handsetTag(0x21, QStringLiteral("20"), 0, QStringLiteral("BRIDGE"));
    const QString tag2 = handsetTag(0x22, QStringLiteral("21"), 0, QStringLiteral("BRIDGE"));
    IsdnWizardFields f = handset(tag1, tag2);
    DeviceWizard wizard(f, registry, 0);
    QString focused;
    const IsdnWizardExit exit = wizard.run([&] {
        retype(wizard.operator()<QLineEdit>("txtHsMsn0"), msn0);
        retype(wizard.operator()<QLineEdit>("tstHsDoid0"), id0);
        // The checks wait for OK. In the swapped row both boxes hold 22 until this line replaces
        // the second one, and that passing conflict must not produce a message.
        retype(wizard.operator()<QLineEdit>("tstHsDoid1"), id1);
        QTest::mouseClick(wizard.operator()<QPushButton>("cmdTop3"), Qt::LeftButton);
        if (wizard.w.isVisible())
            focused = QApplication::focusWidget()->objectName();
    });
    // A refusal gives exactly one message, keeps the wizard open with the focus on the faulty box
    // and leaves both tags as they were. The exit is not compared, because the wizard was closed
    // from outside.
    if (!message.isEmpty()) {
        QCOMPARE(wizard.messages(), QStringList{message});
        QVERIFY(wizard.stillOpen);
        QCOMPARE(focused, focus);
        QCOMPARE(f.selHsTag1, tag1);
        QCOMPARE(f.selHsTag2, tag2);
        return;
    }
    QVERIFY(wizard.messages().isEmpty());
    QCOMPARE(exit, IsdnWizardExit::HsExit);
    QVERIFY(f.selOK);
    const DeviceRecord r1 = *ParseTag(f.selHsTag1);
    const DeviceRecord r2 = *ParseTag(f.selHsTag2);
    QCOMPARE(r1.Doid, qint16(id0.toInt(nullptr, 16)));
    QCOMPARE(r2.Doid, qint16(id1.toInt(nullptr, 16)));
    // The texts can be compared directly because the accepted rows write an unchanged id just as
    // it was shown, without extra zeros. The MSN stays the same in these rows, so the id alone
    // decides the flag.
    QCOMPARE(f.selHs1Changed, id0 != QLatin1String("21"));
    QCOMPARE(f.selHs2Changed, id1 != QLatin1String("22"));
    // Everything else of the entries stays as it was.
    DeviceRecord unchanged1 = *ParseTag(tag1);
    // Copying the new id into the old record leaves it as the one permitted difference, so a
    // single comparison covers the remaining fields.
    unchanged1.Doid = r1.Doid;
    QCOMPARE(r1, unchanged1);
}

void TestWizards::handsetNameAndChanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed"); // empty: the name box is left alone
    QTest::addColumn<bool>("clickPro");
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("changed");
    // The name is converted to upper case on OK even if nobody touched it, and the result differs
    // from the stored "unset", so the entry counts as changed.
    QTest::newRow("unset, untouched") << "unset" << QString() << false << "UNSET" << true;
    QTest::newRow("upper case, untouched") << "BRIDGE" << QString() << false << "BRIDGE" << false;
    // Blanks become hyphens along with the change to upper case.
    QTest::newRow("typed with blanks") << "BRIDGE"
                                       << "aft deck 2" << false << "AFT-DECK-2" << true;
    // The converted name is what gets compared with the stored one: "bridge" becomes BRIDGE again,
    // so there is no change to report.
    QTest::newRow("typed the same") << "BRIDGE"
                                    << "bridge" << false << "BRIDGE" << false;
    QTest::newRow("priority clicked") << "BRIDGE" << QString() << true << "BRIDGE" << true;
}

void TestWizards::handsetNameAndChanges()
{
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(bool, clickPro);
    QFETCH(QString, written);
    QFETCH(bool, changed);
    const DeviceRegistry registry = registryWith({0x21, 0x22}, strings({"20", "21"}));
    const QString tag1 = handsetTag(0x21, QStringLiteral("20"), 0, name);
    const QString tag2 = handsetTag(0x22, QStringLiteral("21"), 0, name);
    IsdnWizardFields f = handset(tag1, tag2);
    DeviceWizard wizard(f, registry, 0);
    QString shownName;
    bool proVisible = false;
    wizard.run([&] {
        auto *box = wizard.operator()<QLineEdit>("txtName");
        // Read before any typing: the stored name has to appear as it is, and the conversion
        // happens later.
        shownName = box->text();
        proVisible = wizard.operator()<QCheckBox>("chkPro1")->isVisible();
        if (!typed.isEmpty())
            retype(box, typed);
        if (clickPro)
            toggle(wizard.operator()<QCheckBox>("chkPro1"));
        QTest::mouseClick(wizard.operator()<QPushButton>("cmdTop3"), Qt::LeftButton);
    });
    QCOMPARE(shownName, name);
    QVERIFY(proVisible);
    QVERIFY(f.selOK);
    // Name and priority belong to the handset as a whole, so a change to either marks both
    // entries, even though neither id nor MSN was edited.
    QCOMPARE(f.selHs1Changed, changed);
    QCOMPARE(f.selHs2Changed, changed);
    const DeviceRecord r1 = *ParseTag(f.selHsTag1);
    const DeviceRecord r2 = *ParseTag(f.selHsTag2);
    QCOMPARE(r1.Name, written);
    QCOMPARE(r2.Name, written);
    // Both tags start without priority, so one click turns it on and no click leaves it off.
    QCOMPARE(r1.Proff, clickPro);
    QCOMPARE(r2.Proff, clickPro);
    QCOMPARE(f.selProff, clickPro);
}

// OK with the name box emptied: refused once, in the wizard, which stays
// open with the other edits; a name typed then is written with them.
void TestWizards::handsetEmptyName()
{
    const DeviceRegistry registry = registryWith({0x21, 0x22}, strings({"20", "21"}));
    const QString tag1 = handsetTag(0x21, QStringLiteral("20"), 0, QStringLiteral("BRIDGE"));
    const QString tag2 = handsetTag(0x22, QStringLiteral("21"), 0, QStringLiteral("BRIDGE"));
    IsdnWizardFields f = handset(tag1, tag2);
    DeviceWizard wizard(f, registry, 0);
    bool openAfterRefusal = false;
    QString msnAfterRefusal;
    QString focused;
    const IsdnWizardExit exit = wizard.run([&] {
        // An edit in a different box, made before the refusal, shows whether the other input
        // survives it.
        retype(wizard.operator()<QLineEdit>("txtHsMsn0"), QStringLiteral("29"));
        retype(wizard.operator()<QLineEdit>("txtName"), QString());
        QTest::mouseClick(wizard.operator()<QPushButton>("cmdTop3"), Qt::LeftButton);
        openAfterRefusal = wizard.w.isVisible();
        msnAfterRefusal = wizard.operator()<QLineEdit>("txtHsMsn0")->text();
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // Checked between the two OK clicks, because the second one sets the flag and rewrites the
        // tags. A failure here leaves just the script, after which the wizard is closed from
        // outside.
        QVERIFY(!f.selOK);
        QCOMPARE(f.selHsTag1, tag1);
        retype(wizard.operator()<QLineEdit>("txtName"), QStringLiteral("aft deck"));
        QTest::mouseClick(wizard.operator()<QPushButton>("cmdTop3"), Qt::LeftButton);
    });
    // One message in total, so the second OK, with a name typed in, has to pass without a further
    // remark.
    QCOMPARE(wizard.messages(), QStringList{QStringLiteral("The Name/Location must not be empty")});
    QVERIFY(openAfterRefusal);
    QCOMPARE(msnAfterRefusal, QStringLiteral("29"));
    QCOMPARE(focused, QStringLiteral("txtName"));
    QCOMPARE(exit, IsdnWizardExit::HsExit);
    QVERIFY(f.selOK);
    QCOMPARE(ParseTag(f.selHsTag1)->Name, QStringLiteral("AFT-DECK"));
    QCOMPARE(ParseTag(f.selHsTag1)->DirNo, QStringLiteral("29"));
    QCOMPARE(ParseTag(f.selHsTag2)->Name, QStringLiteral("AFT-DECK"));
}

void TestWizards::handsetServicePick()
{
    // Row 1 starts as 64K speech with id 0x91; row 0 as 4.8K speech.
    const DeviceRegistry registry = registryWith({1, 2, 0x21, 0x91}, strings({"20", "21", "30"}));
    const QString tag1 = handsetTag(0x21, QStringLiteral("20"), 0, QStringLiteral("HS"));
    const QString tag2 = handsetTag(0x91, QStringLiteral("30"), 1, QStringLiteral("HS"));
    IsdnWizardFields f = handset(tag1, tag2);
    DeviceWizard wizard(f, registry, 0);
    QStringList offered;
    QString startService, msnPicked, idPicked, msnBack, idBack;
    const IsdnWizardExit exit = wizard.run([&] {
        auto *combo = wizard.operator()<QComboBox>("comboHS1");
        auto *msn = wizard.operator()<QLineEdit>("txtHsMsn1");
        auto *id = wizard.operator()<QLineEdit>("tstHsDoid1");
        offered = items(combo);
        startService = combo->currentText();
        // 4.8K speech has ids 1 and 2 and MSNs 20 and 21 in use, so the row should move to id 3
        // and MSN 22.
        pick(combo, Speech48);
        msnPicked = msn->text();
        idPicked = id->text();
        pick(combo, Speech64);
        msnBack = msn->text();
        idBack = id->text();
        // Picked once more so that OK writes the new service and not the starting values just
        // restored.
        pick(combo, Speech48);
        QTest::mouseClick(wizard.operator()<QPushButton>("cmdTop3"), Qt::LeftButton);
    });
    // A handset row offers the same four services as an analog port on model 0, without the data
    // services.
    QCOMPARE(offered, (QStringList{Speech48, Speech64, Audio, Fax}));
    QCOMPARE(startService, Speech64);
    // The first free MSN and id of the new service, the id without a leading zero.
    QCOMPARE(msnPicked, QStringLiteral("22"));
    QCOMPARE(idPicked, QStringLiteral("3"));
    // Picking the starting service again puts the starting values back.
    QCOMPARE(msnBack, QStringLiteral("30"));
    QCOMPARE(idBack, QStringLiteral("91"));
    QCOMPARE(exit, IsdnWizardExit::HsExit);
    // The pick was made in the second row, so the first entry must not be reported as changed.
    QVERIFY(!f.selHs1Changed);
    QVERIFY(f.selHs2Changed);
    const DeviceRecord r2 = *ParseTag(f.selHsTag2);
    QCOMPARE(r2.Service, 0);
    QCOMPARE(r2.Doid, qint16(3));
    QCOMPARE(r2.DirNo, QStringLiteral("22"));
}

void TestWizards::handsetTypedService()
{
    // A typed service name the row may take counts as picking it; any other
    // text goes back to the row's service.
    const DeviceRegistry registry = registryWith({0x21, 0x22}, strings({"20", "21"}));
    IsdnWizardFields f = handset(handsetTag(0x21, QStringLiteral("20"), 0, QStringLiteral("HS")),
                                 handsetTag(0x22, QStringLiteral("21"), 0, QStringLiteral("HS")));
    // Model 1 allows just 4.8K speech and fax, which makes 64K speech a correctly spelled name
    // that the row still may not take.
    DeviceWizard wizard(f, registry, 1);
    QString afterBad, afterFax, faxId;
    bool proVisible = true;
    wizard.run([&] {
        auto *combo = wizard.operator()<QComboBox>("comboHS0");
        proVisible = wizard.operator()<QCheckBox>("chkPro1")->isVisible();
        combo->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("64K Speech"));
        // Moving the focus away is what ends the typing and makes the wizard judge the text. 64K
        // speech is rejected, and the list returns to 4.8K speech.
        wizard.operator()<QLineEdit>("txtName")->setFocus();
        afterBad = combo->currentText();
        combo->setFocus();
        combo->lineEdit()->selectAll();
        // Typed in lower case on purpose: the name is recognised regardless of case and then shown
        // in its proper spelling.
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("fax"));
        wizard.operator()<QLineEdit>("txtName")->setFocus();
        afterFax = combo->currentText();
        // A typed service has the same effect as a picked one, so the id moves to the first free
        // fax id for this model, 11.
        faxId = wizard.operator()<QLineEdit>("tstHsDoid0")->text();
        QTest::mouseClick(wizard.operator()<QPushButton>("cmdTop3"), Qt::LeftButton);
    });
    QVERIFY(!proVisible); // Wenta has no priority service
    QCOMPARE(afterBad, Speech48);
    QCOMPARE(afterFax, Fax);
    QCOMPARE(faxId, QStringLiteral("11"));
    QCOMPARE(ParseTag(f.selHsTag1)->Service, 6);
}

void TestWizards::portOpens()
{
    const DeviceRegistry registry = registryWith({0x05});
    PortWizardFields f;
    f.selOrigDoid = 0x05;
    // In this test the value 3 has to appear as the port name RS232(A).
    f.selIntManager = 3;
    f.selOrigDN = QStringLiteral("60");
    f.selAffectedIndex = 0;
    f.selNewDoid = 0x77; // left over from a previous use
    f.selOK = true;
    frmComSetup w(f, registry);
    QString port, id, msn, caption;
    // Starts as true, so the check further down fails unless the script ran and found the flag
    // cleared.
    bool selOK = true;
    runWith(w, [&] {
        port = child<QLabel>(w, "lblPortname")->text();
        id = child<QLineEdit>(w, "txtPortField0")->text();
        msn = child<QLineEdit>(w, "txtPortField1")->text();
        caption = w.windowTitle();
        selOK = f.selOK;
    });
    QCOMPARE(port, QStringLiteral("RS232(A)"));
    // The id is written in hexadecimal without a leading zero, unlike the two-digit proposals of
    // the device wizard.
    QCOMPARE(id, QStringLiteral("5"));
    QCOMPARE(msn, QStringLiteral("60"));
    QCOMPARE(caption, QStringLiteral("Serial Port Setup"));
    QVERIFY(!selOK);
    // Opening the wizard resets the new id to the port's present one, so the leftover 0x77 cannot
    // pass for a choice made this time.
    QCOMPARE(f.selNewDoid, 0x05);
}

void TestWizards::portIdTyped_data()
{
    QTest::addColumn<QList<int>>("inUse");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<int>("newId");
    const QString range = QStringLiteral("Out of range");
    const QString used =
        QStringLiteral("The selected Id is already used - please delete the existing entry first");
    // The port has id 0x51; typing replaces the selected text key by key.
    QTest::newRow("free id") << QList<int>{0x51} << "52" << QStringList{} << "52" << 0x52;
    QTest::newRow("lower case") << QList<int>{0x51} << "fe" << QStringList{} << "fe" << 0xFE;
    // FF lies outside the range here, although the device wizard accepts it. "F" alone is still
    // fine; the second key is refused and brings back the port's own 51, not the "F" before it.
    QTest::newRow("FF free") << QList<int>{0x51} << "FF" << QStringList{range} << "51" << 0x51;
    // For FF the in-use message takes the place of the range message and comes while typing. An id
    // in use inside the range waits until the box is left, as portIdLeftInUse shows.
    QTest::newRow("FF in use") << QList<int>{0x51, 0xFF} << "FF" << QStringList{used} << "51" << 0x51;
    QTest::newRow("zero") << QList<int>{0x51} << "0" << QStringList{range} << "51" << 0x51;
    QTest::newRow("not hex") << QList<int>{0x51} << "G" << QStringList{range} << "51" << 0x51;
    QTest::newRow("emptied") << QList<int>{0x51} << "" << QStringList{range} << "51" << 0x51;
    // "1" and "12" are accepted on the way, but 123 is too large, and both the box and the new id
    // fall back to 51.
    QTest::newRow("three digits") << QList<int>{0x51} << "123" << QStringList{range} << "51" << 0x51;
}

void TestWizards::portIdTyped()
{
    QFETCH(QList<int>, inUse);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(QString, boxAfter);
    QFETCH(int, newId);
    const DeviceRegistry registry = registryWith(inUse);
    PortWizardFields f;
    f.selOrigDoid = 0x51;
    f.selIntManager = 2;
    f.selOrigDN = QStringLiteral("60");
    frmComSetup w(f, registry);
    ScriptedDialogs told;
    w.setDialogs(told);
    QString box;
    bool accepted = false;
    runWith(w, [&] {
        retype(child<QLineEdit>(w, "txtPortField0"), typed);
        // Read before the button is clicked, so it shows the reaction to the typing alone.
        box = child<QLineEdit>(w, "txtPortField0")->text();
        QTest::mouseClick(child<QPushButton>(w, "Command1_1"), Qt::LeftButton);
        accepted = !w.isVisible();
    });
    // One refused key must give one message; putting the old text back must not set off a second
    // check with a message of its own.
    QCOMPARE(told.texts(), messages);
    QCOMPARE(box, boxAfter);
    QVERIFY(accepted);
    QCOMPARE(f.selNewDoid, newId);
    // Putting the old id back counts as an accepted value too.
    QVERIFY(f.selOK);
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void TestWizards::portIdLeftInUse()
{
    // An id in use but inside the range is accepted key by key and refused
    // when the box is left, by Tab or by a click on either button.
    const QString used =
        QStringLiteral("The selected Id is already used - please delete the existing entry first");
    // Fields, registry and dialog are built anew on each pass, so one way of leaving cannot
    // influence the next.
    for (const char *leave : {"tab", "Command1_0", "Command1_1"}) {
        const DeviceRegistry registry = registryWith({0x51, 0x30});
        PortWizardFields f;
        f.selOrigDoid = 0x51;
        f.selIntManager = 4;
        f.selOrigDN = QStringLiteral("61");
        frmComSetup w(f, registry);
        ScriptedDialogs told;
        w.setDialogs(told);
        QString box;
        int whileTyped = 0;
        runWith(w, [&] {
            auto *id = child<QLineEdit>(w, "txtPortField0");
            retype(id, QStringLiteral("30"));
            // After "3" and then "30" the property already holds 0x30, although that id belongs to
            // another device; the refusal later has to undo this.
            whileTyped = f.selNewDoid;
            if (QLatin1String(leave) == QLatin1String("tab")) {
                QTest::keyClick(id, Qt::Key_Tab);
                QCoreApplication::processEvents();
            } else {
                QTest::mouseClick(child<QPushButton>(w, leave), Qt::LeftButton);
            }
            // The dialog object lives until the end of the pass, so its box can still be read if
            // the click has closed the window.
            box = id->text();
        });
        QCOMPARE(whileTyped, 0x30);
        QCOMPARE(told.texts(), QStringList{used});
        QCOMPARE(box, QStringLiteral("51"));
        QCOMPARE(f.selNewDoid, 0x51);
    }
}

void TestWizards::portMsn()
{
    const DeviceRegistry registry = registryWith({0x51});
    PortWizardFields f;
    f.selOrigDoid = 0x51;
    f.selIntManager = 2;
    f.selOrigDN = QStringLiteral("60");
    frmComSetup w(f, registry);
    ScriptedDialogs told;
    w.setDialogs(told);
    QString afterEmpty, afterLetter;
    bool okAfterEmpty = true;
    runWith(w, [&] {
        auto *msn = child<QLineEdit>(w, "txtPortField1");
        // An empty MSN is not numeric, so the last accepted text, 60, returns immediately and
        // selOK stays false.
        retype(msn, QString());
        afterEmpty = msn->text();
        okAfterEmpty = f.selOK;
        // "6" replaces the selected text and is accepted; the "x" makes it "6x", which is refused
        // and goes back to "6", not to the original 60. Together with the emptied box this makes
        // two messages.
        retype(msn, QStringLiteral("6x"));
        afterLetter = msn->text();
        // Accepted edits are written as they are typed, so leaving with Back does not take them
        // away again.
        QTest::mouseClick(child<QPushButton>(w, "Command1_0"), Qt::LeftButton);
    });
    QCOMPARE(told.texts(),
             (QStringList{QStringLiteral("Must be numeric"), QStringLiteral("Must be numeric")}));
    QCOMPARE(afterEmpty, QStringLiteral("60"));
    QVERIFY(!okAfterEmpty);
    // "6" was accepted on its own before the letter came.
    QCOMPARE(afterLetter, QStringLiteral("6"));
    // The accepted MSN is stored in the same field that supplied the starting value, so the old 60
    // is gone afterwards.
    QCOMPARE(f.selOrigDN, QStringLiteral("6"));
    QVERIFY(f.selOK);
}

void TestWizards::portEndings()
{
    // Back without an edit writes nothing, even after the focus passed
    // through both boxes; Escape ends nothing.
    const DeviceRegistry registry = registryWith({0x51});
    PortWizardFields f;
    f.selOrigDoid = 0x51;
    f.selIntManager = 3;
    f.selOrigDN = QStringLiteral("60");
    frmComSetup w(f, registry);
    ScriptedDialogs told;
    w.setDialogs(told);
    bool openAfterEscape = false;
    bool closedByBack = false;
    runWith(w, [&] {
        auto *id = child<QLineEdit>(w, "txtPortField0");
        // A plain QDialog would close on this key, so the test makes sure the dialog holds it
        // back.
        QTest::keyClick(id, Qt::Key_Escape);
        openAfterEscape = w.isVisible();
        // Enter and the two Tab presses take the focus through both boxes without changing their
        // text, so the leaving checks run on the original values and must neither complain nor set
        // selOK.
        QTest::keyClick(id, Qt::Key_Return);
        QTest::keyClick(id, Qt::Key_Tab);
        QTest::keyClick(child<QLineEdit>(w, "txtPortField1"), Qt::Key_Tab);
        QCoreApplication::processEvents();
        QTest::mouseClick(child<QPushButton>(w, "Command1_0"), Qt::LeftButton);
        // Distinguishes a dialog ended by the button from one that runWith would have to close.
        closedByBack = !w.isVisible();
    });
    QVERIFY(openAfterEscape);
    QVERIFY(closedByBack);
    QVERIFY(told.texts().isEmpty());
    QVERIFY(!f.selOK);
    QCOMPARE(f.selNewDoid, 0x51);
    QCOMPARE(f.selOrigDN, QStringLiteral("60"));
}

// Supplies a main() that creates the QApplication the widgets need and runs the slots. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestWizards)
#include "tst_wizards.moc"
