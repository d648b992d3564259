// The console box, the raw console page and the test page as the operator
// uses them: keys, buttons, drops, and what goes out to the link.

#include "testif/TestCommands.h"
#include "testif/ui/ConsoleBox.h"
#include "testif/ui/RawConsolePage.h"
#include "testif/ui/TestPage.h"

#include "common/ScriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

using namespace orvel;
using orvel::testing::ScriptedDialogs;

namespace {

// Searches all levels below the parent for a control with this object name and type. A miss ends
// the whole run through qFatal, so callers use the result without a null check and the missing
// name is printed.
template <typename W> W *child(QWidget *parent, const char *name)
{
    W *w = parent->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Takes the first argument of each recorded signal as bytes, in order of emission. One entry
// stands for one emission, so comparing the list also checks how the bytes were grouped: two
// commands sent in one signal do not match the same two sent apart.
QList<QByteArray> sent(const QSignalSpy &spy)
{
    QList<QByteArray> out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toByteArray();
    return out;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot it is named after. Each test builds its own box and pages on the stack or heap, so none
// depends on what another typed or sent. A box is declared before the page that is given its
// pointer, so that the page is destroyed first.
class TestTestIfUi : public QObject
{
    Q_OBJECT

private slots:
    void consoleShowsLinesAndTakesNoKeys();
    void consoleBoxFollowsTheFlood_data();
    void consoleBoxFollowsTheFlood();
    void sendLineKeys();
    void hexBaseShowsAndSends();
    void notANumberIsRefused_data();
    void notANumberIsRefused();
    void linkOpenFailureSendsNothing();
    void repeatTimer();
    void autoSend();
    void testPageCommands();
    void executeAndRefusals();
    void commandFileDrop();
    void commandFileStops();
};

void TestTestIfUi::consoleShowsLinesAndTakesNoKeys()
{
    // The text is kept in two forms. consoleText() has the characters as they came and is current
    // right after ConsoleAppend(), while toPlainText() is what the widget displays and catches up
    // later, with each line end as a single \n.
    ConsoleBox box;
    box.show();
    box.ConsoleAppend(QStringLiteral("OK\r\n"));
    box.ConsoleAppend(QStringLiteral("ati\r\nHovra\r\n"));
    QCOMPARE(box.consoleText(), QStringLiteral("OK\r\nati\r\nHovra\r\n"));
    // Shown once the event loop turns, one line per unit line.
    QTRY_COMPARE(box.toPlainText(), QStringLiteral("OK\nati\nHovra\n"));

    // The echo's CR and the answer's CR LF, in arrivals of their own, end one line.
    box.clearConsole();
    // flushDisplay() puts the lone CR on display before the rest arrives. The box must then
    // remember that this line has already ended, or the following CR LF would add an empty line
    // between "at" and "OK".
    box.ConsoleAppend(QStringLiteral("at\r"));
    box.flushDisplay();
    box.ConsoleAppend(QStringLiteral("\r\nOK\r\n"));
    QTRY_COMPARE(box.toPlainText(), QStringLiteral("at\nOK\n"));
    box.clearConsole();
    box.ConsoleAppend(QStringLiteral("OK\r\nati\r\nHovra\r\n"));
    box.flushDisplay();

    // Typing and deleting must leave the text alone, but selecting and copying must still work.
    // The copy carries the displayed line ends, \n, not the CR LF that was received.
    QTest::keyClicks(&box, QStringLiteral("typed"));
    QTest::keyClick(&box, Qt::Key_Delete);
    QCOMPARE(box.consoleText(), QStringLiteral("OK\r\nati\r\nHovra\r\n"));
    box.selectAll();
    QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("OK\nati\nHovra\n"));
}

void TestTestIfUi::consoleBoxFollowsTheFlood_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QList<int>>("arrivals"); // received characters per arrival
    QTest::addColumn<int>("turnEvery");       // arrivals between two turns of the event loop

    for (const char *base : {"optAscii", "optHex", "optDec"}) {
        // Each of the 300 arrivals has 67 characters. The numeric bases turn one received
        // character into several shown ones, so the same arrivals fill the box much sooner there
        // than in Ascii.
        QTest::addRow("%s, a line a turn", base) << QString::fromLatin1(base) << QList<int>(300, 67) << 1;
        QTest::addRow("%s, many lines a turn", base)
            << QString::fromLatin1(base) << QList<int>(300, 67) << 40;
        QTest::addRow("%s, around the limits", base)
            << QString::fromLatin1(base) << QList<int>{4999, 2, 4095, 4097, 1, 5000, 17, 9097, 3, 1, 9096}
            << 1;
        // The event loop turns after the second arrival, so the 30000 characters are appended on
        // top of 100 not yet displayed. The last 5 get no turn inside the loop and are picked up
        // by the waiting comparison at the end.
        QTest::addRow("%s, more than the box holds in one turn", base)
            << QString::fromLatin1(base) << QList<int>{100, 30000, 5} << 2;
    }
}

// Feeds the arrivals through the page while keeping a full copy of what should have been appended,
// then derives from that copy what the box must still display. Comparing with the box's own text
// alone would not reveal characters lost or doubled at a cut.
void TestTestIfUi::consoleBoxFollowsTheFlood()
{
    QFETCH(QString, base);
    QFETCH(QList<int>, arrivals);
    QFETCH(int, turnEvery);

    ConsoleBox box;
    RawConsolePage page(&box);
    box.resize(589, 240);
    box.show();
    // click() works although this page is never shown; only the box needs to be visible, for its
    // scroll bar to have a range.
    child<QRadioButton>(&page, base.toLatin1().constData())->click();
    // What the box held before is replaced in part, then wholly.
    QString all = QStringLiteral("before\r\n"); // everything appended, in its form
    box.ConsoleAppend(all);
    box.flushDisplay();
    for (int i = 0; i < arrivals.size(); ++i) {
        QString arrival;
        // Lines hold 3 to 62 letters plus CR LF, and the letter shifts with both arrival and line,
        // so misplaced text shows up in the comparison. For 67 characters the first eight lines
        // add up to 5+6+7+8+9+10+11+12 = 68, so truncating removes just the final LF and the
        // arrival ends in a bare CR.
        for (int n = 0; arrival.size() < arrivals[i]; ++n)
            arrival += QString(n % 60 + 3, QChar(u'a' + (i + n) % 26)) + QStringLiteral("\r\n");
        arrival.truncate(arrivals[i]); // a line end may be cut in two
        page.showReceived(arrival);
        for (QChar c : arrival)
            all += base == QLatin1String("optHex")   ? ConsoleBuffer::HexPiece(c.unicode())
                   : base == QLatin1String("optDec") ? ConsoleBuffer::DecPiece(c.unicode())
                                                     : QString(c);
        // Between turns the arrivals pile up undisplayed. With turnEvery at 40, the display has to
        // take in 40 of them at once.
        if ((i + 1) % turnEvery == 0)
            QCoreApplication::processEvents();
    }
    // The box holds exactly the console's part of everything shown, every
    // line end one line break, and shows its end.
    static const QRegularExpression lineEnd(QStringLiteral("\\r+\\n?|\\n"));
    const QString shownAll = QString(all).replace(lineEnd, QStringLiteral("\n"));
    // The part dropped from the front is converted separately and its length is cut off the
    // converted whole, because the cut can fall inside a line end. If everything is "a\r\nb" and
    // the box keeps "\nb", the dropped "a\r" becomes "a\n", which leaves "b". Converting the kept
    // text directly would wrongly expect an empty line first.
    const QString shownGone =
        all.left(all.size() - box.consoleText().size()).replace(lineEnd, QStringLiteral("\n"));
    const QString shown = shownAll.mid(shownGone.size());
    // The text may exceed MaxChars by up to DropChars, so this bound is the sum of both and not
    // MaxChars alone.
    QVERIFY(box.consoleText().size() <= ConsoleBuffer::MaxChars + ConsoleBuffer::DropChars);
    // Shown within a few dozen milliseconds of the last arrival.
    QTRY_COMPARE(box.toPlainText(), shown);
    QCOMPARE(box.textCursor().position(), shown.size());
    QCOMPARE(box.verticalScrollBar()->value(), box.verticalScrollBar()->maximum());
    // Without a scroll range the check before this one would hold trivially, as 0 equals 0.
    QVERIFY(box.verticalScrollBar()->maximum() > 0);
    box.clearConsole();
    // Clearing takes effect on the display at once, unlike appending, so no waiting comparison is
    // used.
    QCOMPARE(box.toPlainText(), QString());
}

void TestTestIfUi::sendLineKeys()
{
    ConsoleBox box;
    RawConsolePage page(&box);
    page.show();
    QSignalSpy spy(&page, &RawConsolePage::sendBytes);
    auto *line = child<QLineEdit>(&page, "txtRawBytes");
    auto *rec = child<QLabel>(&page, "lblRec");
    QCOMPARE(line->text(), QStringLiteral("at"));

    // In Ascii the page adds the CR itself; the line holds only the text. The label and the
    // history keep it without the CR.
    QTest::keyClick(line, Qt::Key_Return);
    line->setText(QStringLiteral("ati"));
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(sent(spy), (QList<QByteArray>{"at\r", "ati\r"}));
    QCOMPARE(rec->text(), QStringLiteral("ati"));

    // Typing over, then Up, Up, Down, Down brings the typing back.
    line->setText(QStringLiteral("at+g"));
    // Two lines have been sent, so "ati" is entry 1 and "at" is entry 2. Browsing starts at the
    // entry just sent, which is why the first Up shows "at" and not "ati".
    QTest::keyClick(line, Qt::Key_Up);
    QCOMPARE(line->text(), QStringLiteral("at"));
    QTest::keyClick(line, Qt::Key_Up);
    QCOMPARE(line->text(), QString()); // entry 3 is still empty
    QTest::keyClick(line, Qt::Key_Down);
    QTest::keyClick(line, Qt::Key_Down);
    QCOMPARE(line->text(), QStringLiteral("ati"));
    // Escape brings back the line as it was when browsing began.
    QTest::keyClick(line, Qt::Key_Escape);
    QCOMPARE(line->text(), QStringLiteral("at+g"));
    // Down from entry 1 takes what the line then holds as the edit line.
    QTest::keyClick(line, Qt::Key_Down);
    QCOMPARE(line->text(), QStringLiteral("at+g"));

    // Clicking the last-command label copies it into the line.
    QTest::mouseClick(rec, Qt::LeftButton);
    QCOMPARE(line->text(), rec->text());

    box.ConsoleAppend(QStringLiteral("x"));
    QTest::mouseClick(child<QPushButton>(&page, "cmdCls"), Qt::LeftButton);
    QCOMPARE(box.consoleText(), QString());
    QSignalSpy quit(&page, &RawConsolePage::quitRequested);
    QTest::mouseClick(child<QPushButton>(&page, "cmdQuit"), Qt::LeftButton);
    QCOMPARE(quit.count(), 1);
}

void TestTestIfUi::hexBaseShowsAndSends()
{
    ConsoleBox box;
    RawConsolePage page(&box);
    page.show();
    QSignalSpy spy(&page, &RawConsolePage::sendBytes);
    QTest::mouseClick(child<QRadioButton>(&page, "optHex"), Qt::LeftButton);
    QCOMPARE(page.base(), RawConsole::Base::Hex);
    auto *line = child<QLineEdit>(&page, "txtRawBytes");
    // Commas and blanks both separate numbers, and sending rewrites the line with single blanks.
    // No CR is added in this base: the one in the bytes sent comes from the typed 0d.
    line->setText(QStringLiteral("41,54 0d"));
    QTest::mouseClick(child<QPushButton>(&page, "cmdSend"), Qt::LeftButton);
    QCOMPARE(sent(spy), QList<QByteArray>{"AT\r"});
    QCOMPARE(line->text(), QStringLiteral("41 54 0d"));

    // Received characters go through the same base as typed ones: A is 41 in hexadecimal and 65 in
    // decimal. Changing the base affects only later arrivals, so the hexadecimal pieces stay in
    // front of the decimal one.
    page.showReceived(QStringLiteral("AT"));
    QCOMPARE(box.consoleText(), QStringLiteral("h41 h54 "));
    // The numeric forms are shown in a fixed-pitch font, so their columns line up.
    QVERIFY(QFontInfo(box.font()).fixedPitch());
    QTest::mouseClick(child<QRadioButton>(&page, "optDec"), Qt::LeftButton);
    page.showReceived(QStringLiteral("A"));
    QCOMPARE(box.consoleText(), QStringLiteral("h41 h54 d 65 "));
    QVERIFY(QFontInfo(box.font()).fixedPitch());
    QTest::mouseClick(child<QRadioButton>(&page, "optAscii"), Qt::LeftButton);
    page.showReceived(QStringLiteral("OK"));
    QCOMPARE(box.font().family(), QApplication::font(&box).family());
}

void TestTestIfUi::notANumberIsRefused_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");

    // The first number is valid in this row and in the decimal one, which shows that a line is
    // refused as a whole and not sent up to the bad field. The message names just the offending
    // field.
    QTest::newRow("hex, letters") << QStringLiteral("optHex") << QStringLiteral("41 zz")
                                  << QStringLiteral("\"zz\" is not a hexadecimal number");
    QTest::newRow("hex, typed as text") << QStringLiteral("optHex") << QStringLiteral("at")
                                        << QStringLiteral("\"at\" is not a hexadecimal number");
    QTest::newRow("dec, hex digits") << QStringLiteral("optDec") << QStringLiteral("65,4f")
                                     << QStringLiteral("\"4f\" is not a decimal number");
}

void TestTestIfUi::notANumberIsRefused()
{
    QFETCH(QString, base);
    QFETCH(QString, line);
    QFETCH(QString, message);

    ConsoleBox box;
    RawConsolePage page(&box);
    page.show();
    QSignalSpy spy(&page, &RawConsolePage::sendBytes);
    QSignalSpy beeps(&page, &RawConsolePage::beepRequested);
    ScriptedDialogs dialogs;
    page.setDialogs(dialogs, [] { return QStringLiteral("Terminal"); });
    // Asks the dialogs again at each call, so the list includes messages shown after this line.
    const auto messages = [&dialogs] { return dialogs.textsOf(ScriptedDialogs::Kind::Message); };
    // A repetition started in Ascii would otherwise tell the operator at every tick.
    child<QCheckBox>(&page, "chkRepeat")->setChecked(true);
    // Sending once with the box ticked is what starts the timer; ticking it does not. The spy is
    // cleared afterwards so that the Ascii send does not count in the checks below.
    page.Send();
    QVERIFY(page.tmrRepeater()->isActive());
    spy.clear();

    QTest::mouseClick(child<QRadioButton>(&page, base.toLatin1().constData()), Qt::LeftButton);
    auto *sendLine = child<QLineEdit>(&page, "txtRawBytes");
    sendLine->setText(line);
    QTest::keyClick(sendLine, Qt::Key_Return);
    QCOMPARE(spy.count(), 0); // not even a zero byte
    QCOMPARE(beeps.count(), 1);
    QCOMPARE(messages().size(), 1);
    QCOMPARE(messages().first(), message);
    // The refusal has to stop the repetition itself, since the tick box is still set.
    QVERIFY(!page.tmrRepeater()->isActive());
    // The line stays as typed for the operator to mend, and is in the history.
    QCOMPARE(sendLine->text(), line);
    QCOMPARE(page.console().history().HistoryFirst(), line);
}

void TestTestIfUi::linkOpenFailureSendsNothing()
{
    ConsoleBox box;
    RawConsolePage page(&box);
    // The callback stands for a link that cannot be opened. The page asks it before recording the
    // line, so the history stays empty, whereas a line refused for a bad number is recorded.
    page.setLinkOpen([] { return false; });
    QSignalSpy spy(&page, &RawConsolePage::sendBytes);
    page.Send();
    QCOMPARE(spy.count(), 0);
    QCOMPARE(page.console().history().HistoryFirst(), QString());

    TestPage test;
    test.setLinkOpen([] { return false; });
    QSignalSpy testSpy(&test, &TestPage::sendBytes);
    test.TestEnter();
    test.TestLeave();
    QTest::mouseClick(child<QPushButton>(&test, "cmdExecute"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&test, "cmdDSP"), Qt::LeftButton);
    QCOMPARE(testSpy.count(), 0);
    // The caption must not change to "Stop", because nothing was started that the next press could
    // stop.
    QCOMPARE(child<QPushButton>(&test, "cmdExecute")->text(), QStringLiteral("Execute"));
}

void TestTestIfUi::repeatTimer()
{
    ConsoleBox box;
    RawConsolePage page(&box);
    page.show();
    QCOMPARE(page.tmrRepeater()->interval(), 500);
    QSignalSpy spy(&page, &RawConsolePage::sendBytes);
    child<QCheckBox>(&page, "chkRepeat")->setChecked(true);
    QVERIFY(!page.tmrRepeater()->isActive());
    page.Send();
    QVERIFY(page.tmrRepeater()->isActive());
    // Each tick sends the line again, in the base chosen meanwhile.
    QTest::mouseClick(child<QRadioButton>(&page, "optDec"), Qt::LeftButton);
    child<QLineEdit>(&page, "txtRawBytes")->setText(QStringLiteral("65"));
    // wait() runs the event loop until the next emission. Its limit of 2000 ms is four times the
    // interval, which leaves slack on a busy machine. The decimal 65 arrives as the single byte A
    // without a CR, so the tick has read both the new text and the new base.
    QVERIFY(spy.wait(2000));
    QCOMPARE(spy.last().at(0).toByteArray(), QByteArray("A"));
    QVERIFY(page.tmrRepeater()->isActive());
    child<QCheckBox>(&page, "chkRepeat")->setChecked(false);
    QVERIFY(!page.tmrRepeater()->isActive());
}

void TestTestIfUi::autoSend()
{
    ConsoleBox box;
    RawConsolePage page(&box);
    page.show();
    QSignalSpy spy(&page, &RawConsolePage::sendBytes);
    QSignalSpy changed(&page, &RawConsolePage::autoSendChanged);
    auto *line = child<QLineEdit>(&page, "txtRawBytes");
    child<QCheckBox>(&page, "chkAutoSend")->setChecked(true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(page.autoSend());
    // isHidden() tells whether the line itself was hidden, regardless of whether its window is on
    // screen.
    QVERIFY(line->isHidden());
    QCOMPARE(line->text(), QString());
    QVERIFY(!child<QRadioButton>(&page, "optHex")->isEnabled());
    QVERIFY(!child<QRadioButton>(&page, "optDec")->isEnabled());
    QCOMPARE(child<QLabel>(&page, "lblRawBytes")->text(), QStringLiteral("auto sending typed characters..."));
    // A character that still reaches the line goes out at once.
    line->show();
    QTest::keyClick(line, Qt::Key_Q);
    QCOMPARE(sent(spy), QList<QByteArray>{"q"});
    QCOMPARE(line->text(), QString());

    child<QCheckBox>(&page, "chkAutoSend")->setChecked(false);
    QVERIFY(!line->isHidden());
    QVERIFY(child<QRadioButton>(&page, "optHex")->isEnabled());
    QCOMPARE(child<QLabel>(&page, "lblRawBytes")->text(), QStringLiteral("Send"));
}

void TestTestIfUi::testPageCommands()
{
    TestPage page;
    page.show();
    QSignalSpy spy(&page, &TestPage::sendBytes);
    page.TestEnter();
    // One field serves both buttons: the text is sent with "dsp " or with "command " in front,
    // depending on the one pressed.
    child<QLineEdit>(&page, "txtRaw")->setText(QStringLiteral("rd 4"));
    QTest::mouseClick(child<QPushButton>(&page, "cmdDSP"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&page, "cmdCPU"), Qt::LeftButton);
    auto *traceButton = child<QPushButton>(&page, "cmdDSPShort0");
    QTest::mouseClick(traceButton, Qt::LeftButton);
    QCOMPARE(traceButton->text(), QStringLiteral("NoTrace"));
    QTest::mouseClick(child<QPushButton>(&page, "cmdDSPShort1"), Qt::LeftButton);
    page.TestLeave();
    // The literal is split after \x18 because a hex escape takes in all hex digits that follow,
    // and the "a" of "at" is one. The compiler joins the two parts, so this is still a single
    // entry. Leaving likewise sends its two lines in one emission.
    QCOMPARE(sent(spy), (QList<QByteArray>{"\x18"
                                           "at+whovratest\r\n",
                                           "dsp rd 4\r\n", "command rd 4\r\n", "trace\r\n", "flush\r\n",
                                           "quit\r\nat\r\n"}));
}

void TestTestIfUi::executeAndRefusals()
{
    TestPage page;
    page.show();
    QSignalSpy spy(&page, &TestPage::sendBytes);
    ScriptedDialogs dialogs;
    page.setDialogs(dialogs, [] { return QStringLiteral("Terminal"); });
    const auto messages = [&dialogs] { return dialogs.textsOf(ScriptedDialogs::Kind::Message); };
    QSignalSpy beeps(&page, &TestPage::beepRequested);
    auto *execute = child<QPushButton>(&page, "cmdExecute");

    // One button starts and stops, and its caption holds the state: reading "Stop" means that the
    // next press sends the stop command.
    QTest::mouseClick(execute, Qt::LeftButton);
    QCOMPARE(execute->text(), QStringLiteral("Stop"));
    QTest::mouseClick(execute, Qt::LeftButton);
    QCOMPARE(execute->text(), QStringLiteral("Execute"));
    QCOMPARE(sent(spy), (QList<QByteArray>{"tdm 12800 12800 1.0 3 1 0 12.0\r\n", "stop\r\n"}));

    // An antenna gain out of range: field reset, operator told, nothing sent,
    // and the button reads "Stop" so the next press stops.
    auto *gain = child<QLineEdit>(&page, "txtGain");
    auto *rxOnly = child<QRadioButton>(&page, "optRxOnly");
    // Disabled by hand so that the check further down can tell that the refusal enabled it.
    rxOnly->setEnabled(false);
    gain->setText(QStringLiteral("17.5"));
    spy.clear();
    QTest::mouseClick(execute, Qt::LeftButton);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(gain->text(), QStringLiteral("12.0"));
    QCOMPARE(messages().size(), 1);
    QCOMPARE(messages().first(), QStringLiteral("Antenna gain between 12.0 and 17.0"));
    QCOMPARE(beeps.count(), 1);
    QVERIFY(rxOnly->isEnabled());
    QCOMPARE(execute->text(), QStringLiteral("Stop"));
    QTest::mouseClick(execute, Qt::LeftButton);
    QCOMPARE(sent(spy), QList<QByteArray>{"stop\r\n"});

    // An RFB level out of range: reset to "0" with a beep and no message.
    auto *rfb = child<QLineEdit>(&page, "txtRfb");
    rfb->setText(QStringLiteral("64"));
    QVERIFY(page.BuildChannelCommand().isEmpty());
    QCOMPARE(rfb->text(), QStringLiteral("0"));
    QCOMPARE(messages().size(), 1);
    QCOMPARE(beeps.count(), 2);
    QCOMPARE(rfb->maxLength(), 4);
    QCOMPARE(rfb->toolTip(), QStringLiteral("Also know as EIRP"));
}

void TestTestIfUi::commandFileDrop()
{
    QTemporaryDir dir;
    const QString one = dir.filePath(QStringLiteral("cmds.txt"));
    QFile f(one);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("at\r\nati\r\n");
    f.close();

    TestPage page;
    page.show();
    QSignalSpy spy(&page, &TestPage::sendBytes);
    ScriptedDialogs dialogs;
    page.setDialogs(dialogs, [] { return QStringLiteral("Terminal"); });
    const auto messages = [&dialogs] { return dialogs.textsOf(ScriptedDialogs::Kind::Message); };
    auto *line = child<QLineEdit>(&page, "txtRaw");

    // Plays a drag as two events, since a widget that has not accepted the enter would not be
    // offered the drop. sendEvent() delivers before it returns, so the MIME data and events can
    // live on the stack. A failing QVERIFY in here leaves only the lambda, and the test goes on.
    auto drop = [&](const QList<QUrl> &urls) {
        QMimeData mime;
        mime.setUrls(urls);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(QPoint(5, 5), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(line, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent event(QPointF(5, 5), actions, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(line, &event);
    };
    // The same file twice counts as two. The drag is accepted all the same; the refusal comes with
    // the drop.
    drop({QUrl::fromLocalFile(one), QUrl::fromLocalFile(one)});
    QCOMPARE(messages().size(), 1);
    QCOMPARE(messages().first(), QStringLiteral("Select exactly one file"));
    QVERIFY(!page.commandFileRunning());

    drop({QUrl::fromLocalFile(one)});
    QVERIFY(page.commandFileRunning());
    QVERIFY(spy.count() == 0); // paced: nothing goes out at once
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    QCOMPARE(sent(spy), (QList<QByteArray>{"command at\r\n", "command ati\r\n"}));
    QTRY_VERIFY(!page.commandFileRunning());
    // The file's path must not end up as text in the line it was dropped on.
    QCOMPARE(line->text(), QString());
}

// Leaving the test interface, another file and the page's end each stop a
// file being sent: nothing of it goes out afterwards.
void TestTestIfUi::commandFileStops()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first.txt"));
    const QString second = dir.filePath(QStringLiteral("second.txt"));
    for (const auto &[path, text] :
         {std::pair{first, QByteArray("a\rb\rc\rd\re\rf\r")}, std::pair{second, QByteArray("x\r")}}) {
        // The file object goes out of scope with each pass, which flushes and closes it before the
        // page reads it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // Held by pointer so that the page can be destroyed in mid-send while the spy lives on.
    auto page = std::make_unique<TestPage>();
    QSignalSpy spy(page.get(), &TestPage::sendBytes);
    page->sendCommandFile(first);
    QTRY_COMPARE(spy.count(), 1);
    page->TestLeave();
    QVERIFY(!page->commandFileRunning());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toByteArray(), TestCommands::TestLeave());
    // Five lines, b to f, are still unsent. Waiting eight paces gives them time to appear if the
    // job were still running, so an unchanged count means that it has stopped.
    QTest::qWait(8 * CommandFile::PaceMs);
    QCOMPARE(spy.count(), 2);

    // A second file replaces the first one at once.
    spy.clear();
    page->sendCommandFile(first);
    QTRY_COMPARE(spy.count(), 1);
    page->sendCommandFile(second);
    QTRY_VERIFY(!page->commandFileRunning());
    QTest::qWait(4 * CommandFile::PaceMs);
    QCOMPARE(sent(spy), (QList<QByteArray>{"command a\r\n", "command x\r\n"}));

    // The page goes while a file is sent: the job ends without it.
    spy.clear();
    page->sendCommandFile(first);
    QTRY_COMPARE(spy.count(), 1);
    page.reset();
    // Lets a tick that was already due come round after the page is gone. The spy keeps what it
    // recorded from the destroyed page, so its count can still be read.
    QTest::qWait(4 * CommandFile::PaceMs);
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestTestIfUi)
#include "tst_testifui.moc"
