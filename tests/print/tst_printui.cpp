// The printout windows: the viewer with its Edit and File commands, the find
// dialog, the print handling options, and the routing into them, with the
// operator's dialogs and the print queues scripted.

#include "PrintFakes.h"
#include "common/Child.h"
#include "common/CommaLocale.h"
#include "print/PrintoutFile.h"
#include "print/SafetyCopy.h"
#include "print/ui/PrintViewer.h"
#include "print/ui/Printouts.h"
#include "print/ui/frmFind.h"
#include "print/ui/frmOptions.h"
#include "print/ui/frmSDI.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>

#include <cerrno>
#include <cstring>
#include <memory>

using namespace orvel;

namespace {

// The reasons a failed save names: a folder that is not there, and a name
// taken by something that is not a file.
QString NoFolderReason()
{
    // The expected reason comes from the C library's own text for ENOENT, decoded from the local
    // encoding, so the comparison holds whatever language the system words its errors in.
    return QString::fromLocal8Bit(std::strerror(ENOENT));
}

// The reason expected when the target name is taken by a folder. The safety copy and log tests
// provoke it by making a folder called temp.txt or Log2.txt.
QString NotAFileReason()
{
    return QStringLiteral("not a regular file");
}

} // namespace
using namespace printtest;
using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as "<missing>", which keeps it apart from an empty file. It
// also lets QTRY_COMPARE poll for a file that does not exist yet.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Handed to the subsystem through a callback. The scripted dialogs record a message as
// "title|text", so the expected strings below are built as Title, a bar and the text.
const QString Title = u"Hovra Wenta"_s;
const QString CloseQuestion =
    u"Printout Viewer|The text has been changed.\nDo you want to save the changes?"_s;
// Both questions carry a window title of their own before the bar, not Title.
const QString ResetQuestion = u"Reset printout|Content is unsaved - proceed to delete?"_s;

// The printouts subsystem over a settings folder of its own, with scripted
// dialogs and two print queues.
struct Rig
{
    // Members are initialised in the order of their declaration, not of this list: dir has to
    // exist before settings takes its path, and the owning pointers before the references are
    // bound to what they point to.
    Rig()
        : settings(dir.path()), choosersOwned(std::make_unique<ScriptedChoosers>()),
          queuesOwned(std::make_unique<FakeQueues>()), choosers(*choosersOwned), queues(*queuesOwned)
    {
        answerCloseNo(dialogs);
        settings.PreparePrintFile();
        // Two queues, so that a test can answer a dialog with "bridge" and tell that choice from
        // the default "office".
        queues.names = {u"office"_s, u"bridge"_s};
        queues.defaultName = u"office"_s;
        // The fakes move into Printouts here, so choosersOwned and queuesOwned must not be used
        // afterwards. The references choosers and queues stay valid, because moving a unique_ptr
        // hands over the pointer and leaves the object where it is.
        printouts = std::make_unique<Printouts>(
            settings, [] { return Title; }, nullptr, dialogs, std::move(choosersOwned),
            std::move(queuesOwned));
    }
    ~Rig()
    {
        // Leave without questions.
        if (frmSDI *v = viewer()) {
            // With the changed flag cleared, close() has no reason to ask about saving. Tests that
            // opened no viewer, or have already closed theirs, skip this branch.
            v->setViewerChanged(false);
            v->close();
        }
    }
    // Lines given to the sink go straight to the viewer. Tests of the choice between viewer and
    // printer use printouts->router() instead.
    PrintViewer &sink() { return printouts->viewer(); }
    // Null until a first line has opened the window, so edit(), text() and setCaret() may be
    // called only after something was printed.
    frmSDI *viewer() { return printouts->viewer().viewer(); }
    QPlainTextEdit *edit() { return Child<QPlainTextEdit>(*viewer(), u"txtNote"_s); }
    QString text() { return viewer()->viewerText(); }
    // Positions count the text as the viewer holds it, with a line end as one character: in
    // "ab\r\ncd" the c is at 3. With an anchorLength, the selection runs forward from position for
    // that many characters.
    void setCaret(int position, int anchorLength = 0)
    {
        // textCursor() returns a copy, so the moves below take effect only once setTextCursor()
        // has put it back.
        QTextCursor c = edit()->textCursor();
        c.setPosition(position);
        if (anchorLength)
            c.setPosition(position + anchorLength, QTextCursor::KeepAnchor);
        edit()->setTextCursor(c);
    }
    QString path(const char *name) const { return dir.filePath(QLatin1String(name)); }

    // Declared first, so it is destroyed last: the folder has to outlive the settings and whatever
    // still writes into it.
    QTemporaryDir dir;
    Settings settings;
    ScriptedDialogs dialogs;
    // This and queuesOwned hold the fakes only while the constructor runs; from then on Printouts
    // owns them.
    std::unique_ptr<ScriptedChoosers> choosersOwned;
    std::unique_ptr<FakeQueues> queuesOwned;
    // Used by the tests to script answers and read back what was recorded. Valid as long as
    // printouts lives.
    ScriptedChoosers &choosers;
    FakeQueues &queues;
    // Declared last, so it is destroyed first, while the settings and dialogs it was given still
    // exist.
    std::unique_ptr<Printouts> printouts;
};

} // namespace

// Qt Test runs the private slots in the order of declaration and calls a slot ending in _data
// first, to fill the table whose rows the slot of the same name then runs through one by one. Each
// test makes its own settings folder and fakes, and so does each row, so that no printout, setting
// or recorded dialog carries over.
class TestPrintUi : public QObject
{
    Q_OBJECT

private slots:
    void viewerOpensWithTheFirstText();
    void opensOverTheTerminalOnTheScreen();
    void linesGoToTheCaret();
    void newJobAppendsOrClears_data();
    void newJobAppendsOrClears();
    void printModeGoesToThePrinter_data();
    void printModeGoesToThePrinter();
    void deleteCommand_data();
    void deleteCommand();
    void deleteKeyRemovesALineEndAsOne();
    void cutCopyPaste();
    void positionKeptWhenLeft();
    void reset_data();
    void reset();
    void closing_data();
    void closing();
    void saveAs();
    void printing_data();
    void printing();
    void safetyCopyLeavesTheTextUnsaved();
    void safetyCopyFailureToldOnce();
    void saveLogToFile();
    void findDialog();
    void findTakesTheSelection();
    void optionsOpening_data();
    void optionsOpening();
    void optionsEnableRules();
    void optionsSaving_data();
    void optionsSaving();
    void optionsFontChooser();
    void optionsPrinterButton();
};

// The window is made by the first printed line and not before: neither building the subsystem nor
// a job's end opens it. The font settings are written beforehand so that the new window can be
// checked against them.
void TestPrintUi::viewerOpensWithTheFirstText()
{
    Rig r;
    r.settings.setScreenFont(u"DejaVu Sans Mono"_s);
    // A fractional size shows that the setting is not rounded to whole points on its way into the
    // font.
    r.settings.setScreenFontSize(u"10.5"_s);
    r.settings.setScreenBold(true);
    r.settings.setScreenItalic(true);
    QVERIFY(!r.viewer());
    r.sink().PrintJobComplete(); // nothing opens at a job's end
    QVERIFY(!r.viewer());
    r.sink().PrintLine(u"first\r\n"_s);
    QVERIFY(r.viewer());
    QVERIFY(r.viewer()->isVisible());
    QCOMPARE(r.viewer()->windowTitle(), u"Printout Viewer"_s);
    // The unit's CR LF has become a single "\n" in the viewer.
    QCOMPARE(r.text(), u"first\n"_s);
    const QFont f = r.edit()->font();
    QCOMPARE(f.family(), u"DejaVu Sans Mono"_s);
    QCOMPARE(f.pointSizeF(), 10.5);
    QVERIFY(f.bold());
    QVERIFY(!f.italic()); // the viewer's text is never italic
    QVERIFY(r.edit()->isReadOnly());
    // The process's current directory is the settings folder by now. The canonical path is
    // compared because the temporary folder may be reached through a symbolic link, which
    // currentPath() resolves.
    QCOMPARE(QDir::currentPath(), QDir(r.dir.path()).canonicalPath());
    // The tool bar sits above the text.
    QVERIFY(r.viewer()->picToolbar()->isVisible());
    // QRect::bottom() is top + height - 1, so a tool bar that ends exactly where the text begins
    // still passes.
    QVERIFY(r.viewer()->picToolbar()->geometry().bottom() <= r.edit()->geometry().top());
    QCOMPARE(r.viewer()->action(u"comms1"_s)->toolTip(), u"Save as..."_s);
}

// Centred over a terminal window smaller than itself in the screen's corner,
// the viewer still starts wholly on the screen.
void TestPrintUi::opensOverTheTerminalOnTheScreen()
{
    // Built by hand instead of with Rig, because the viewer needs a terminal window to be centred
    // over.
    QTemporaryDir dir;
    Settings settings(dir.path());
    ScriptedDialogs dialogs;
    ScriptedChoosers choosers;
    FakeQueues queues;
    QWidget terminal;
    // Plain centring would leave the screen here: a viewer of, say, 600 by 400 over this 200 by
    // 100 window would start at (200 - 600) / 2 = -200 and (100 - 400) / 2 = -150.
    terminal.setGeometry(QRect(0, 0, 200, 100));
    terminal.show();
    PrintViewer viewer(PrintContext{settings, dialogs, choosers, queues, [] { return Title; }, &terminal});
    viewer.PrintLine(u"x"_s);
    const QRect area = terminal.screen()->availableGeometry();
    // frameGeometry() includes the title bar and borders, so these have to fit on the screen as
    // well. A failure reports the position reached.
    QVERIFY2(area.contains(viewer.viewer()->frameGeometry()),
             qPrintable(u"%1,%2"_s.arg(viewer.viewer()->x()).arg(viewer.viewer()->y())));
    // The printed line has marked the text as changed; clearing the mark lets the viewer go
    // without a question about saving.
    viewer.viewer()->setViewerChanged(false);
}

// A printed line is inserted at the text cursor, not appended to the text. The cursor moves on
// behind the insertion, so successive lines stay in order wherever the operator has clicked, and a
// selection is replaced.
void TestPrintUi::linesGoToTheCaret()
{
    Rig r;
    r.sink().NewPrintJob();
    r.sink().PrintLine(u"one\r\n"_s);
    r.sink().PrintLine(u"two\r\n"_s);
    QCOMPARE(r.text(), u"one\ntwo\n"_s);
    r.setCaret(2); // the operator clicked into the first line
    // Inserted at 2, between "on" and "e", "[x]" leaves the cursor at 5, and that is where "[y]"
    // goes.
    r.sink().PrintLine(u"[x]"_s);
    r.sink().PrintLine(u"[y]"_s);
    QCOMPARE(r.text(), u"on[x][y]e\ntwo\n"_s);
    // The two insertions moved the second line on by six characters, from 4 to 10.
    r.setCaret(10, 3); // "two" selected: replaced
    r.sink().PrintLine(u"2"_s);
    QCOMPARE(r.text(), u"on[x][y]e\n2\n"_s);
    QVERIFY(r.viewer()->viewerChanged());
}

// The same two jobs run under both values of fileuse: "append" keeps the earlier job, "new" drops
// it when the next one starts.
void TestPrintUi::newJobAppendsOrClears_data()
{
    QTest::addColumn<QString>("fileuse");
    QTest::addColumn<QString>("text");
    QTest::newRow("append") << u"append"_s << u"job 1\njob 2\n"_s;
    QTest::newRow("new") << u"new"_s << u"job 2\n"_s;
}

void TestPrintUi::newJobAppendsOrClears()
{
    QFETCH(QString, fileuse);
    QFETCH(QString, text);
    Rig r;
    r.settings.WriteSetting(u"printer"_s, u"fileuse"_s, fileuse);
    // A full job through the router: start, its lines one at a time, then the end, which receives
    // the whole text once more. Each job must still show up only once.
    for (const char *job : {"job 1\r\n", "job 2\r\n"}) {
        r.printouts->router().StartPrintJob();
        r.printouts->router().AddPrintLine(job);
        r.printouts->router().EndPrintJob(job);
    }
    QCOMPARE(r.text(), text);
    // No destination was set in this test, so the default, the viewer, applies and nothing reaches
    // a queue.
    QVERIFY(r.queues.printed.isEmpty());
}

void TestPrintUi::printModeGoesToThePrinter_data()
{
    QTest::addColumn<bool>("printers");
    QTest::newRow("printer installed") << true;
    QTest::newRow("no printer") << false;
}

void TestPrintUi::printModeGoesToThePrinter()
{
    QFETCH(bool, printers);
    Rig r;
    // Only the list is emptied; defaultName still says "office". The message is expected all the
    // same.
    if (!printers)
        r.queues.names.clear();
    r.settings.setPrinterAlwaysPrint();
    r.settings.setPrinterFont(u"DejaVu Serif"_s);
    r.settings.setPrinterFontSize(u"10.5"_s);
    r.settings.setPrinterItalic(true);
    r.settings.setPrinterUnderline(true);
    PrintRouter &router = r.printouts->router();
    router.StartPrintJob();
    router.AddPrintLine("Call log\r\n");
    router.AddPrintLine("1  Voice\r\n");
    router.EndPrintJob("Call log\r\n1  Voice\r\n");
    QVERIFY(!r.viewer()); // never opened in "print" mode
    if (!printers) {
        // The job is not dropped silently: the operator is told once, and no request is made.
        QCOMPARE(r.dialogs.titledTexts(), QStringList{Title + u"|No printer configured"_s});
        QVERIFY(r.queues.printed.isEmpty());
        // Returning here matters, since first() below must not be called on an empty list.
        return;
    }
    QVERIFY(r.dialogs.titledTexts().isEmpty());
    QCOMPARE(r.queues.printed.size(), 1);
    const PrintRequest &p = r.queues.printed.first();
    QCOMPARE(p.queue, u"office"_s);
    QCOMPARE(p.copies, 1);
    // CR LF has become "\n", and one more line end follows the last line. The text appears once,
    // although the router got it both line by line and as a whole.
    QCOMPARE(p.text, u"Call log\n1  Voice\n\n"_s);
    QCOMPARE(p.font.family(), u"DejaVu Serif"_s);
    QCOMPARE(p.font.pointSizeF(), 10.5);
    QVERIFY(p.font.italic());
    QVERIFY(!p.font.bold());
    QVERIFY(!p.font.underline()); // not applied to printer output
}

// In the viewer the text is a, b, line end, c, d at positions 0 to 4, so 5 is the end. Deleting at
// 2 removes the line end as one and joins the lines; selecting 3 from 1 takes "b", the line end
// and "c", which leaves "ad".
void TestPrintUi::deleteCommand_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("after");
    QTest::newRow("one character") << 0 << 0 << u"b\r\ncd"_s;
    QTest::newRow("before CR LF: both go") << 2 << 0 << u"abcd"_s;
    QTest::newRow("selection") << 1 << 3 << u"ad"_s;
    QTest::newRow("at the end: nothing") << 5 << 0 << u"ab\r\ncd"_s;
}

void TestPrintUi::deleteCommand()
{
    QFETCH(int, caret);
    QFETCH(int, selected);
    QFETCH(QString, after);
    Rig r;
    r.sink().PrintLine(u"ab\r\ncd"_s);
    r.setCaret(caret, selected);
    r.viewer()->Delete();
    // The table writes line ends as the unit sends them, so they are converted to the viewer's
    // form before comparing.
    QCOMPARE(r.text(), ViewerLineEnds(after));
    // Saving as well shows that the deletion reaches the file, with no half of a CR LF left
    // behind.
    QVERIFY(r.viewer()->SaveViewerText(r.path("d.txt")));
    QCOMPARE(readAll(r.path("d.txt")), SavedFileBytes(ViewerLineEnds(after)));
}

// The Del key of the window, with the text focused, reaches the command
// (the read-only text does not take it for itself).
void TestPrintUi::deleteKeyRemovesALineEndAsOne()
{
    Rig r;
    r.sink().PrintLine(u"ab\r\ncd\r\n"_s);
    // A window's shortcuts work only while it is active, so the key must not be sent before that.
    QVERIFY(QTest::qWaitForWindowActive(r.viewer()));
    r.edit()->setFocus();
    r.setCaret(2);
    QTest::keyClick(r.edit(), Qt::Key_Delete);
    QCOMPARE(r.text(), u"abcd\n"_s);
}

void TestPrintUi::cutCopyPaste()
{
    // The edit is read-only for typing, yet the window's Cut and Paste commands do change its
    // text.
    Rig r;
    r.sink().PrintLine(u"alpha\r\nbeta\r\n"_s);
    // Four characters from 3: "h", "a", the line end and "b". Cutting them joins "alp" and "eta".
    r.setCaret(3, 4); // "ha\r\nb" as the unit sent it
    r.viewer()->Copy();
    QCOMPARE(QApplication::clipboard()->text(), u"ha\nb"_s);
    r.viewer()->Cut();
    QCOMPARE(r.text(), u"alpeta\n"_s);
    r.setCaret(0);
    r.viewer()->Paste();
    QCOMPARE(r.text(), u"ha\nbalpeta\n"_s);
    r.viewer()->SelectAll();
    QCOMPARE(r.edit()->textCursor().selectionStart(), 0);
    // The selection's end equals the length of the text because both count a line end as one
    // character.
    QCOMPARE(r.edit()->textCursor().selectionEnd(), r.text().size());
}

// The position is stored when the window stops being the active one, hence the second window. It
// is kept in units of 1/1440 inch, not in pixels: at 96 dots per inch 144 is stored as 2160 and
// 288 as 4320.
void TestPrintUi::positionKeptWhenLeft()
{
    Rig r;
    r.sink().PrintLine(u"x"_s);
    QVERIFY(QTest::qWaitForWindowActive(r.viewer()));
    r.viewer()->move(144, 288);
    // The window system may carry out a move later, so the test waits for it before leaving the
    // window.
    QTRY_COMPARE(r.viewer()->pos(), QPoint(144, 288));
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    const double dpiX = r.viewer()->logicalDpiX(), dpiY = r.viewer()->logicalDpiY();
    // Only the left value is waited for; the top one is compared at once, so both have to be
    // stored in the same step.
    QTRY_COMPARE(r.settings.ReadSetting(u"positions"_s, u"PrtViewleft"_s, {}),
                 QString::number(qRound(144 * 1440 / dpiX)));
    QCOMPARE(r.settings.ReadSetting(u"positions"_s, u"PrtViewtop"_s, {}),
             QString::number(qRound(288 * 1440 / dpiY)));
}

// closeAsks does not follow from emptied. Text that was saved and then reset makes closing ask,
// while unsaved text whose deletion was confirmed does not. Each row therefore states both.
void TestPrintUi::reset_data()
{
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("answerOk");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("emptied");
    QTest::addColumn<bool>("closeAsks");
    QTest::newRow("saved: no question, closing asks") << true << true << QStringList() << true << true;
    QTest::newRow("unsaved, OK: emptied, closing asks nothing")
        << false << true << QStringList{ResetQuestion} << true << false;
    QTest::newRow("unsaved, Cancel: kept") << false << false << QStringList{ResetQuestion} << false << true;
}

void TestPrintUi::reset()
{
    QFETCH(bool, saved);
    QFETCH(bool, answerOk);
    QFETCH(QStringList, asked);
    QFETCH(bool, emptied);
    QFETCH(bool, closeAsks);
    Rig r;
    // A standing answer serves every dialog of its kind, so it is set before the command that may
    // ask.
    r.dialogs.standing[ScriptedDialogs::Kind::OkCancel] =
        answerOk ? OperatorDialogs::Answer::Ok : OperatorDialogs::Answer::Cancel;
    r.sink().PrintLine(u"text\r\n"_s);
    if (saved)
        QVERIFY(r.viewer()->SaveViewerText(r.path("saved.txt")));
    r.viewer()->action(u"comms0"_s)->trigger(); // the tool bar's reset
    QCOMPARE(r.dialogs.titledTexts(), asked);
    QCOMPARE(r.text().isEmpty(), emptied);
    // Forgets the reset's question, so that the check below sees only what closing asks.
    r.dialogs.calls.clear();
    // "No" lets the window close in the rows that ask, so one check of its end serves all three.
    r.dialogs.standing[ScriptedDialogs::Kind::YesNoCancel] = OperatorDialogs::Answer::No;
    // A QPointer turns null when the window is destroyed, which may happen some time after close()
    // returns; hence the wait at the end.
    QPointer<frmSDI> viewer = r.viewer();
    viewer->close();
    QCOMPARE(r.dialogs.titledTexts(), closeAsks ? QStringList{CloseQuestion} : QStringList());
    QTRY_VERIFY(!viewer);
}

// An empty saveAs stands for a cancelled file dialog. The unchanged row answers "Yes" with no file
// on purpose: if the question were asked after all, the window would stay open and the row would
// fail.
void TestPrintUi::closing_data()
{
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("saveAs"); // file name in the folder; "-" a bad path
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("saved");
    const int yes = int(OperatorDialogs::Answer::Yes), no = int(OperatorDialogs::Answer::No),
              cancel = int(OperatorDialogs::Answer::Cancel);
    QTest::newRow("unchanged: closes unasked") << false << yes << QString() << true << false;
    QTest::newRow("No: closes") << true << no << QString() << true << false;
    QTest::newRow("Cancel: stays") << true << cancel << QString() << false << false;
    QTest::newRow("Yes, named: saved and closed") << true << yes << u"out.txt"_s << true << true;
    QTest::newRow("Yes, dialog cancelled: stays") << true << yes << QString() << false << false;
    QTest::newRow("Yes, save fails: stays") << true << yes << u"-"_s << false << false;
}

void TestPrintUi::closing()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(QString, saveAs);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    Rig r;
    r.sink().PrintLine(u"keep me\r\n"_s);
    // Printing has already marked the text as changed, so this matters for the unchanged row.
    r.viewer()->setViewerChanged(changed);
    r.dialogs.standing[ScriptedDialogs::Kind::YesNoCancel] = OperatorDialogs::Answer(answer);
    // "-" becomes a path in a folder that does not exist, so that opening the file fails with the
    // system's "no such file" reason.
    const QString target = saveAs == u"-"_s   ? r.path("missing/out.txt")
                           : saveAs.isEmpty() ? QString()
                                              : r.path("out.txt");
    r.dialogs.standingFile = target;
    QPointer<frmSDI> viewer = r.viewer();
    viewer->close();
    // Asked exactly when the text has changed, whatever the answer is going to be.
    QCOMPARE(r.dialogs.titledTexts().contains(CloseQuestion), changed);
    // Only a "Yes" leads to the file dialog, which starts at the current print file.
    if (!saveAs.isEmpty() && answer == int(OperatorDialogs::Answer::Yes))
        QCOMPARE(r.dialogs.fileStarts(), QStringList{r.settings.PrintFilePath()});
    // Checks both directions: the error appears in the row with the bad path and in no other.
    QCOMPARE(r.dialogs.titledTexts().contains(Title + u"|"_s + FileNameError(target, NoFolderReason())),
             saveAs == u"-"_s);
    QCOMPARE(QFile::exists(r.path("out.txt")), saved);
    if (saved)
        QCOMPARE(readAll(r.path("out.txt")), SavedFileBytes(u"keep me\n"_s));
    if (closes) {
        QTRY_VERIFY(!viewer);
    } else {
        QVERIFY(viewer && viewer->isVisible());
        // A refused close must not cost the operator the printout.
        QCOMPARE(viewer->viewerText(), u"keep me\n"_s);
    }
}

// The first attempt, from the menu, is cancelled and must change nothing; the second, from the
// tool bar, saves and makes the chosen file the one that the next dialog starts from.
void TestPrintUi::saveAs()
{
    Rig r;
    const QString before = r.settings.PrintFilePath();
    QCOMPARE(before, r.path("printer.txt"));
    r.sink().PrintLine(u"line 1\r\nline 2\r\n"_s);
    r.dialogs.standingFile.clear(); // cancelled
    r.viewer()->action(u"mnuSaveAs"_s)->trigger();
    QCOMPARE(r.dialogs.fileStarts(), QStringList{before});
    QCOMPARE(r.settings.printerPath(), before);
    QVERIFY(r.viewer()->viewerChanged());
    // No text file at all: cancelling has not created printer.txt, and a single printed line has
    // not yet produced the safety copy.
    QCOMPARE(QDir(r.dir.path()).entryList({u"*.txt"_s}), QStringList());

    const QString name = r.path("chosen.txt");
    r.dialogs.standingFile = name;
    r.viewer()->action(u"comms1"_s)->trigger();
    // The bytes are spelled out here, where other tests rely on SavedFileBytes(): a heading line,
    // the text with CR LF restored, and one more CR LF.
    QCOMPARE(
        readAll(name),
        QByteArray("Orvel generated file...................................\r\nline 1\r\nline 2\r\n\r\n"));
    // The path is stored only after a successful save; the cancelled attempt left it as it was.
    QCOMPARE(r.settings.printerPath(), name);
    QCOMPARE(r.settings.PrintFilePath(), name);
    QVERIFY(!r.viewer()->viewerChanged());
    QVERIFY(r.dialogs.titledTexts().isEmpty());
}

// "printed" means that a request reached the queue, not that it succeeded, so the error row has it
// true along with its message.
void TestPrintUi::printing_data()
{
    QTest::addColumn<bool>("printers");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("printed");
    QTest::newRow("printed") << true << true << false << QString() << true;
    QTest::newRow("no printer") << false << true << false << u"Printer not configured"_s << false;
    QTest::newRow("dialog cancelled") << true << false << false << QString() << false;
    QTest::newRow("printer error") << true << true << true << u"Error printing"_s << true;
}

void TestPrintUi::printing()
{
    QFETCH(bool, printers);
    QFETCH(bool, accept);
    QFETCH(bool, fails);
    QFETCH(QString, message);
    QFETCH(bool, printed);
    Rig r;
    if (!printers)
        r.queues.names.clear();
    r.choosers.printAccept = accept;
    // Queue and number of copies both differ from the defaults, so a request that ignored the
    // dialog's answer would show.
    r.choosers.printAnswer = PrintChoice{u"bridge"_s, 3};
    r.queues.failPrinting = fails;
    r.sink().PrintLine(u"to paper\r\n"_s);
    r.viewer()->action(u"comms2"_s)->trigger();
    QCOMPARE(r.dialogs.titledTexts(),
             message.isEmpty() ? QStringList() : QStringList{Title + u'|' + message});
    // The dialog opens with the default queue preselected. Without any queue it is not shown at
    // all.
    QCOMPARE(r.choosers.printOffered, printers ? QStringList{u"office"_s} : QStringList());
    QCOMPARE(r.queues.printed.size(), printed ? 1 : 0);
    if (printed) {
        const PrintRequest &p = r.queues.printed.first();
        QCOMPARE(p.queue, u"bridge"_s); // the queue chosen in the dialog
        QCOMPARE(p.copies, 3);
        QCOMPARE(p.text, u"to paper\n\n"_s);
        QCOMPARE(p.font.family(), r.edit()->font().family());
        QCOMPARE(p.font.pointSizeF(), r.edit()->font().pointSizeF());
    }
    QCOMPARE(r.queues.defaultName, u"office"_s); // printing does not change the default
    // Printing counts as keeping the text: closing afterwards asks nothing.
    QCOMPARE(r.viewer()->viewerChanged(), !(printed && !fails));
}

// The safety copy is written while lines come in, without waiting for the job's end. It is not the
// operator's own save, so the changed mark has to survive it and closing must still ask.
void TestPrintUi::safetyCopyLeavesTheTextUnsaved()
{
    Rig r;
    for (int i = 1; i <= 6; ++i)
        r.sink().PrintLine(u"line %1\r\n"_s.arg(i));
    QTRY_COMPARE(readAll(r.path("temp.txt")), SavedFileBytes(r.text()));
    QVERIFY(r.viewer()->viewerChanged());
    // "Cancel" keeps the window open; Rig's destructor closes it afterwards.
    r.dialogs.standing[ScriptedDialogs::Kind::YesNoCancel] = OperatorDialogs::Answer::Cancel;
    r.viewer()->close();
    QCOMPARE(r.dialogs.titledTexts(), QStringList{CloseQuestion});
}

// The copy is tried again and again as lines arrive, and a message each time would bury the
// operator in dialogs. Thirty lines and a job's end must produce just one.
void TestPrintUi::safetyCopyFailureToldOnce()
{
    Rig r;
    QVERIFY(QDir(r.dir.path()).mkdir(u"temp.txt"_s)); // the copy cannot replace a folder
    for (int i = 1; i <= 30; ++i) {
        r.sink().PrintLine(u"line %1\r\n"_s.arg(i));
        // Lets work that waits for the event loop run between the lines, so that the copy has many
        // chances to fail.
        QCoreApplication::processEvents();
    }
    r.sink().PrintJobComplete();
    QCOMPARE(r.dialogs.titledTexts(),
             QStringList{Title + u"|"_s + FileNameError(r.path("temp.txt"), NotAFileReason())});
    QCOMPARE(r.text().count(u'\n'), 30); // the printout itself goes on
}

// A log is saved under a bare name in the settings folder, without a file dialog. Success closes
// the viewer, failure leaves it open with the text marked as changed.
void TestPrintUi::saveLogToFile()
{
    Rig r;
    r.sink().PrintLine(u"Readings from the Idle Screen\r\n"_s);
    // Taken before the save, since the save itself makes the window go away.
    QPointer<frmSDI> viewer = r.viewer();
    r.sink().SaveLogToFile(u"Log1.txt"_s);
    QCOMPARE(readAll(r.path("Log1.txt")), SavedFileBytes(u"Readings from the Idle Screen\n"_s));
    QTRY_VERIFY(!viewer); // closed without a question
    QVERIFY(r.dialogs.titledTexts().isEmpty());

    // A log that cannot be saved stays in the viewer, unsaved.
    QVERIFY(QDir(r.dir.path()).mkdir(u"Log2.txt"_s));
    // The first viewer has closed, so this line opens a new one that holds only the second log.
    r.sink().PrintLine(u"second\r\n"_s);
    r.sink().SaveLogToFile(u"Log2.txt"_s);
    QCOMPARE(r.dialogs.titledTexts(),
             QStringList{Title + u"|"_s + FileNameError(r.path("Log2.txt"), NotAFileReason())});
    QVERIFY(r.viewer() && r.viewer()->isVisible());
    QVERIFY(r.viewer()->viewerChanged());
}

// The find dialog as the operator works it, on abcabc.
void TestPrintUi::findDialog()
{
    Rig r;
    r.sink().PrintLine(u"abcabc"_s);
    r.setCaret(0);
    bool ran = false;
    // The dialog is modal and runs its own event loop inside trigger(), which returns only when it
    // closes. The steps are therefore queued beforehand and run from that loop.
    QTimer::singleShot(0, this, [&] {
        frmFind *f = r.viewer()->findDialog();
        QVERIFY(f && f->isVisible());
        QVERIFY(f->isModal());
        QVERIFY(!f->cmdFind()->isEnabled());      // nothing to search for yet
        QVERIFY(f->optDirection(0)->isChecked()); // up at the first opening
        QCOMPARE(f->cmdCancel()->toolTip(), u"Return to the printout"_s);
        QTest::keyClicks(f->txtFind(), u"abc"_s);
        QVERIFY(f->cmdFind()->isEnabled());
        f->optDirection(1)->click();
        // The first search downwards starts at the cursor and selects 0 to 3; the next goes on
        // behind that match and selects 3 to 6.
        f->cmdFind()->click();
        QCOMPARE(r.edit()->textCursor().selectionStart(), 0);
        QCOMPARE(r.edit()->textCursor().selectionEnd(), 3);
        f->cmdFind()->click();
        QCOMPARE(r.edit()->textCursor().selectionStart(), 3);
        // There is no third match. The search does not start again from the top; it reports the
        // text as not found and leaves the last match selected.
        f->cmdFind()->click();
        QCOMPARE(r.dialogs.titledTexts(), QStringList{Title + u"|Cannot find \"abc\""_s});
        QCOMPARE(r.edit()->textCursor().selectionStart(), 3);
        QCOMPARE(r.edit()->textCursor().selectionEnd(), 6);
        QVERIFY(f->isVisible()); // "&Find" leaves the dialog open
        QTest::keyClick(f, Qt::Key_Escape);
        ran = true;
    });
    r.viewer()->action(u"mnuFind"_s)->trigger();
    // A failed check inside the lambda leaves only the lambda, so this flag proves that the steps
    // ran to their end.
    QVERIFY(ran);
    QVERIFY(!r.viewer()->findDialog());
    // The state belongs to the PrintViewer and not to the dialog, so text and direction are still
    // there when the dialog is gone.
    FindState &st = r.sink().findState();
    QCOMPARE(st.lastFindText, u"abc"_s);
    QCOMPARE(st.direction, int(FindState::Down));
    // F3 goes on with the kept text; upwards from the match at 3 finds 0.
    st.direction = FindState::Up;
    r.viewer()->action(u"mnuFindNext"_s)->trigger();
    QCOMPARE(r.edit()->textCursor().selectionStart(), 0);
    // Still only the message from before: this search found its match.
    QCOMPARE(r.dialogs.titledTexts().size(), 1);
}

// Text selected when the dialog opens becomes the search text, so "&Find" is enabled from the
// start. The case box writes to the shared state at each click, and "Cancel" does not take that
// back.
void TestPrintUi::findTakesTheSelection()
{
    Rig r;
    r.sink().PrintLine(u"Signal 52.1\r\nsignal 49.9\r\n"_s);
    FindState &st = r.sink().findState();
    st.matchCase = true;
    r.setCaret(0, 6); // "Signal"
    bool ran = false;
    QTimer::singleShot(0, this, [&] {
        frmFind *f = r.viewer()->findDialog();
        QCOMPARE(f->txtFind()->text(), u"Signal"_s);
        QVERIFY(f->cmdFind()->isEnabled());
        QVERIFY(f->chkCase()->isChecked());
        f->chkCase()->click(); // case off now
        QVERIFY(!st.matchCase);
        f->optDirection(1)->click();
        f->cmdFind()->click(); // a new search includes the selected match
        QCOMPARE(r.edit()->textCursor().selectionStart(), 0);
        // The first line is 11 characters and a line end, so "signal" starts at 12. It matches
        // "Signal" only because the case box was cleared.
        f->cmdFind()->click();
        QCOMPARE(r.edit()->textCursor().selectionStart(), 12);
        f->chkCase()->click(); // ticked again, then cancelled: kept
        f->cmdCancel()->click();
        ran = true;
    });
    r.viewer()->Find();
    QVERIFY(ran);
    QVERIFY(st.matchCase);
    QVERIFY(r.dialogs.titledTexts().isEmpty());
}

// The hand-edited row holds a value that is neither "file" nor "print": no destination is checked,
// and the printer's group is the enabled one, since only "file" enables the screen's.
void TestPrintUi::optionsOpening_data()
{
    QTest::addColumn<QString>("always");
    QTest::addColumn<bool>("printers");
    QTest::addColumn<bool>("screenChecked");
    QTest::addColumn<bool>("printerChecked");
    QTest::addColumn<bool>("screenGroup");
    QTest::addColumn<QString>("printerLabel");
    QTest::newRow("file") << u"file"_s << true << true << false << true << u"office"_s;
    QTest::newRow("print") << u"print"_s << true << false << true << false << u"office"_s;
    QTest::newRow("hand-edited") << u"later"_s << true << false << false << false << u"office"_s;
    QTest::newRow("file, no printer")
        << u"file"_s << false << true << false << true << u"No printers configured"_s;
    QTest::newRow("print, no printer")
        << u"print"_s << false << false << true << false << u"No printers configured"_s;
}

void TestPrintUi::optionsOpening()
{
    QFETCH(QString, always);
    QFETCH(bool, printers);
    QFETCH(bool, screenChecked);
    QFETCH(bool, printerChecked);
    QFETCH(bool, screenGroup);
    QFETCH(QString, printerLabel);
    Rig r;
    if (!printers)
        r.queues.names.clear();
    r.settings.WriteSetting(u"printer"_s, u"always"_s, always);
    r.settings.setPrinterFontSize(u"10.5"_s);
    frmOptions *o = r.printouts->ShowOptions();
    QCOMPARE(o->windowTitle(), u"Printout from modem"_s);
    QVERIFY(!o->isModal());
    // Asking for the options again brings back the open window instead of making a second one.
    QCOMPARE(r.printouts->ShowOptions(), o); // one window
    QCOMPARE(Child<QRadioButton>(*o, u"optGen%1"_s.arg(0))->isChecked(), screenChecked);
    QCOMPARE(Child<QRadioButton>(*o, u"optGen%1"_s.arg(1))->isChecked(), printerChecked);
    QCOMPARE(Child<QRadioButton>(*o, u"optGen%1"_s.arg(1))->text(), u"Print to default printer"_s);
    QCOMPARE(Child<QGroupBox>(*o, u"frmPath"_s)->isEnabled(), screenGroup);
    QCOMPARE(Child<QGroupBox>(*o, u"Frame1"_s)->isEnabled(), !screenGroup);
    QCOMPARE(Child<QLabel>(*o, u"lblPrinter"_s)->text(), printerLabel);
    // The button needs both an installed queue and an enabled group. isEnabled() is also false
    // when a parent is disabled, so one check covers both conditions.
    QCOMPARE(Child<QPushButton>(*o, u"cmdPrinter"_s)->isEnabled(), printers && !screenGroup);
    QCOMPARE(Child<QPushButton>(*o, u"cmdFont"_s)->isEnabled(), printers && !screenGroup);
    // The printer size was set above; the names and the screen's size are the defaults.
    QCOMPARE(Child<QLabel>(*o, u"lblFont"_s)->text(), u"Arial (10.5)"_s);
    QCOMPARE(Child<QLabel>(*o, u"lblScreenFont"_s)->text(), u"Courier (12)"_s);
    QVERIFY(Child<QRadioButton>(*o, u"Option1_%1"_s.arg(1))->isChecked()); // "append" by default
    QVERIFY(Child<QPushButton>(*o, u"cmdOK"_s)->isDefault());
    o->close();
}

void TestPrintUi::optionsEnableRules()
{
    Rig r;
    frmOptions *o = r.printouts->ShowOptions();
    // Starts from the default "file". The last step repeats the first, to show that going back to
    // the screen did not leave the rule stuck.
    const struct
    {
        int click;
        bool screenGroup;
    } steps[] = {{1, false}, {0, true}, {1, false}};
    for (const auto &s : steps) {
        Child<QRadioButton>(*o, u"optGen%1"_s.arg(s.click))->click();
        QCOMPARE(Child<QGroupBox>(*o, u"frmPath"_s)->isEnabled(), s.screenGroup);
        QCOMPARE(Child<QGroupBox>(*o, u"Frame1"_s)->isEnabled(), !s.screenGroup);
        // Disabled groups take no input whatever their buttons' own state.
        QCOMPARE(Child<QPushButton>(*o, u"cmdScreenFont"_s)->isEnabled(), s.screenGroup);
        QCOMPARE(Child<QRadioButton>(*o, u"Option1_%1"_s.arg(0))->isEnabled(), s.screenGroup);
        QCOMPARE(Child<QPushButton>(*o, u"cmdPrinter"_s)->isEnabled(), !s.screenGroup);
    }
    o->close();
}

void TestPrintUi::optionsSaving_data()
{
    QTest::addColumn<QString>("always");
    QTest::addColumn<int>("clickDestination"); // -1: none
    QTest::addColumn<int>("clickFileUse");     // -1: none
    QTest::addColumn<bool>("quit");
    QTest::addColumn<QStringList>("expected"); // key=value of [printer] and [screen] after
    QTest::newRow("screen to printer at once: the viewer font into [printer]")
        << u"file"_s << 1 << -1 << false
        << QStringList{u"printer/always=print"_s, u"printer/fileuse=append"_s, u"printer/font=Courier"_s,
                       u"printer/fontsize=9"_s,   u"printer/bold=yes"_s,       u"printer/italic=no"_s,
                       u"screen/font=Courier"_s,  u"screen/fontsize=9"_s};
    // fileuse becomes "new", while the printer's font keys stay as they were, because the
    // destination is still the screen.
    QTest::newRow("screen, clear each job")
        << u"file"_s << -1 << 0 << false
        << QStringList{u"printer/always=file"_s,   u"printer/fileuse=new"_s, u"printer/font=Arial"_s,
                       u"printer/fontsize=10.5"_s, u"printer/bold=<none>"_s, u"printer/italic=<none>"_s,
                       u"screen/font=Courier"_s,   u"screen/fontsize=9"_s};
    QTest::newRow("printer to screen: the printer font into [screen]")
        << u"print"_s << 0 << 1 << false
        << QStringList{u"printer/always=file"_s,   u"printer/fileuse=append"_s, u"printer/font=Arial"_s,
                       u"printer/fontsize=10.5"_s, u"printer/bold=<none>"_s,    u"printer/italic=<none>"_s,
                       u"screen/font=Arial"_s,     u"screen/fontsize=10.5"_s};
    // The screen group is disabled: its choice cannot be clicked.
    QTest::newRow("hand-edited: only fileuse")
        << u"later"_s << -1 << 0 << false
        << QStringList{u"printer/always=later"_s,  u"printer/fileuse=append"_s, u"printer/font=Arial"_s,
                       u"printer/fontsize=10.5"_s, u"printer/bold=<none>"_s,    u"printer/italic=<none>"_s,
                       u"screen/font=Courier"_s,   u"screen/fontsize=9"_s};
    // Both choices are clicked before quitting, so a setting stored at the click would show up
    // here.
    QTest::newRow("Quit stores nothing")
        << u"file"_s << 1 << 0 << true
        << QStringList{u"printer/always=file"_s,   u"printer/fileuse=<none>"_s, u"printer/font=Arial"_s,
                       u"printer/fontsize=10.5"_s, u"printer/bold=<none>"_s,    u"printer/italic=<none>"_s,
                       u"screen/font=Courier"_s,   u"screen/fontsize=9"_s};
}

void TestPrintUi::optionsSaving()
{
    QFETCH(QString, always);
    QFETCH(int, clickDestination);
    QFETCH(int, clickFileUse);
    QFETCH(bool, quit);
    QFETCH(QStringList, expected);
    // Declared before Rig so that it covers the whole life of the settings and windows. With a
    // decimal comma, 10.5 could otherwise be stored as "10,5".
    CommaLocale comma; // sizes are stored with a full stop in every locale
    Rig r;
    r.settings.WriteSetting(u"printer"_s, u"always"_s, always);
    r.settings.setScreenFontSize(u"9"_s);
    r.settings.setScreenBold(true);
    r.settings.setPrinterFontSize(u"10.5"_s);
    r.settings.WriteSetting(u"screen"_s, u"font"_s, u"Courier"_s);
    r.settings.WriteSetting(u"printer"_s, u"font"_s, u"Arial"_s);
    QPointer<frmOptions> o = r.printouts->ShowOptions();
    // The destination goes first, because it decides whether the file use buttons are enabled and
    // a click on them counts.
    if (clickDestination >= 0)
        Child<QRadioButton>(*o, u"optGen%1"_s.arg(clickDestination))->click();
    if (clickFileUse >= 0)
        Child<QRadioButton>(*o, u"Option1_%1"_s.arg(clickFileUse))->click();
    if (quit)
        Child<QPushButton>(*o, u"Command3"_s)->click();
    else
        Child<QPushButton>(*o, u"cmdOK"_s)->click();
    // Both "Save" and "Quit" close and destroy the window; the settings are read only after that.
    QTRY_VERIFY(!o);
    QStringList found;
    // The order of the keys has to match the lists in the table, since the two are compared as a
    // whole.
    for (const QString &k :
         {u"printer/always"_s, u"printer/fileuse"_s, u"printer/font"_s, u"printer/fontsize"_s,
          u"printer/bold"_s, u"printer/italic"_s, u"screen/font"_s, u"screen/fontsize"_s}) {
        const QStringList parts = k.split(u'/');
        found << k + u'=' + r.settings.ReadSetting(parts[0], parts[1], u"<none>"_s);
    }
    QCOMPARE(found, expected);
}

// One font chooser serves both buttons; what it holds at "Save" is stored
// under the destination selected then.
void TestPrintUi::optionsFontChooser()
{
    CommaLocale comma;
    Rig r;
    // Makes the printer the destination, so that its font is the one loaded and its font button
    // can be clicked.
    r.settings.setPrinterAlwaysPrint();
    r.settings.setPrinterFont(u"Paper"_s);
    r.settings.setPrinterFontSize(u"11"_s);
    QPointer<frmOptions> o = r.printouts->ShowOptions();
    QFont chosen(u"Chosen"_s);
    chosen.setPointSizeF(10.5);
    chosen.setItalic(true);
    chosen.setUnderline(true);
    r.choosers.fontAnswer = chosen;

    r.choosers.fontAccept = false; // cancelled: the label shows what was loaded
    Child<QPushButton>(*o, u"cmdFont"_s)->click();
    // The chooser opens with the font currently held, here the one loaded from [printer].
    QCOMPARE(r.choosers.fontOffered.last(), u"Paper (11)"_s);
    QCOMPARE(Child<QLabel>(*o, u"lblFont"_s)->text(), u"Paper (11)"_s);

    r.choosers.fontAccept = true;
    Child<QPushButton>(*o, u"cmdFont"_s)->click();
    QCOMPARE(Child<QLabel>(*o, u"lblFont"_s)->text(), u"Chosen (10.5)"_s);
    Child<QRadioButton>(*o, u"optGen%1"_s.arg(0))->click(); // now to the screen, without choosing again
    Child<QPushButton>(*o, u"cmdOK"_s)->click();
    QTRY_VERIFY(!o);
    // The chosen font is held by the window and not by a section, so selecting the screen
    // afterwards sends it to [screen].
    QCOMPARE(r.settings.screenFont(), u"Chosen"_s);
    QCOMPARE(r.settings.screenFontSize(), u"10.5"_s);
    QVERIFY(r.settings.screenItalic());
    QVERIFY(r.settings.screenUnderline());
    QVERIFY(!r.settings.screenBold());
    QVERIFY(r.settings.printerAlwaysIsFile());
    QCOMPARE(r.settings.printerFont(), u"Paper"_s); // the printer's keys untouched
}

// The printer button changes the system's default queue as soon as its dialog is accepted. It is
// not part of what "Save" stores, so "Quit" does not undo it.
void TestPrintUi::optionsPrinterButton()
{
    Rig r;
    r.settings.setPrinterAlwaysPrint();
    frmOptions *o = r.printouts->ShowOptions();
    r.choosers.printAccept = false;
    Child<QPushButton>(*o, u"cmdPrinter"_s)->click();
    QCOMPARE(r.queues.defaultName, u"office"_s);
    r.choosers.printAccept = true;
    r.choosers.printAnswer = PrintChoice{u"bridge"_s, 1};
    Child<QPushButton>(*o, u"cmdPrinter"_s)->click();
    // The second dialog is offered "office" again, as the cancelled first one changed nothing.
    QCOMPARE(r.choosers.printOffered, QStringList({u"office"_s, u"office"_s}));
    QCOMPARE(r.queues.defaultName, u"bridge"_s); // at once, before "Save"
    QCOMPARE(Child<QLabel>(*o, u"lblPrinter"_s)->text(), u"bridge"_s);
    Child<QPushButton>(*o, u"Command3"_s)->click();
    QCOMPARE(r.queues.defaultName, u"bridge"_s);
}

// Supplies main() with the QApplication that the widgets need. The test class is declared in this
// source file, so its moc output has to be included below it.
QTEST_MAIN(TestPrintUi)
#include "tst_printui.moc"
