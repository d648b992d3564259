// The trace window, the channel windows and the "T&race" switch as the
// terminal window drives them: control characters, records, logs, "Show Log".

#include "common/Child.h"
#include "settings/Settings.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/frmTraceInstance.h"
#include "trace/ui/frmTracer.h"

#include "common/ScriptedDialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace orvel;
using orvel::testing::ScriptedDialogs;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray sent(const QSignalSpy &spy)
{
    QByteArray out;
    for (const QList<QVariant> &args : spy)
        out += args.at(0).toByteArray();
    return out;
}

// A trace controller over a settings folder of its own, with the editor
// replaced by a recorder that reads the log as the editor would see it.
struct Rig
{
    explicit Rig(QWidget *terminal = nullptr)
        : settings(dir.path()), trace(settings, terminal), spy(&trace, &TraceController::sendToUnit)
    {
        trace.setEditorLauncher([this](const QString &path) {
            opened << path;
            seenByEditor << readAll(path);
            return editorAvailable;
        });
    }

    QTemporaryDir dir;
    Settings settings;
    TraceController trace;
    QSignalSpy spy;
    QStringList opened;
    QList<QByteArray> seenByEditor;
    bool editorAvailable = true;
};

// Closes a window as the window manager's close box does: a close event for
// the platform window, not a call of the widget's close().
void closeBox(QWidget *w)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(w->windowHandle(), &event);
}

} // namespace

class TestTraceUi : public QObject
{
    Q_OBJECT

private slots:
    void switchOnAndOff();
    void notInConsoleModes();
    void recordsShownAndLogged();
    void showLogWhileLogging();
    void flushButton();
    void quitButtonEndsTracing();
    void channelRouting();
    void channelWindowClosedAndReloaded();
    void closeBoxDoesWhatCloseDoes();
    void showLogWithoutEditorTellsWhereTheLogIs();
    void channelWindowsOpenBesideTheTerminal();
    void channelWindowShowsLineEndsOnce();
};

void TestTraceUi::switchOnAndOff()
{
    Rig r;
    QSignalSpy active(&r.trace, &TraceController::traceActiveChanged);
    r.trace.ToggleTrace(false);
    QVERIFY(r.trace.traceActive());
    QVERIFY(r.trace.tracer());
    QVERIFY(r.trace.tracer()->isVisible());
    QCOMPARE(r.trace.tracer()->windowTitle(), QStringLiteral("trace "));
    QCOMPARE(r.trace.tracer()->button(0)->text(), QStringLiteral("Start Logging"));
    QCOMPARE(sent(r.spy), QByteArray("\x03"));

    r.trace.tracer()->move(300, 200);
    r.trace.ToggleTrace(false);
    QVERIFY(!r.trace.traceActive());
    QTRY_VERIFY(!r.trace.tracer()); // the window is unloaded
    QCOMPARE(sent(r.spy), QByteArray("\x03\x05\x04"));
    QCOMPARE(active.count(), 2);
    // Its position is kept for the next time.
    QVERIFY(r.settings.trcLeft() != 500);

    // A mode change closes it only while tracing is on.
    r.spy.clear();
    r.trace.CloseTrace();
    QCOMPARE(r.spy.count(), 0);
}

void TestTraceUi::notInConsoleModes()
{
    Rig r;
    ScriptedDialogs dialogs;
    r.trace.setDialogs(dialogs, [] { return QStringLiteral("Terminal"); });
    const auto messages = [&dialogs] { return dialogs.textsOf(ScriptedDialogs::Kind::Message); };
    r.trace.ToggleTrace(true);
    QCOMPARE(messages().size(), 1);
    QCOMPARE(messages().first(), QStringLiteral("Trace not available in this mode"));
    QVERIFY(!r.trace.traceActive());
    QCOMPARE(r.spy.count(), 0);
}

void TestTraceUi::recordsShownAndLogged()
{
    Rig r;
    r.trace.ToggleTrace(false);
    frmTracer *w = r.trace.tracer();
    QTest::mouseClick(w->button(0), Qt::LeftButton);
    QCOMPARE(w->button(0)->text(), QStringLiteral("Stop Logging"));
    QByteArray logged;
    for (int i = 0; i < 6; ++i) {
        const QByteArray record = QByteArray(199, char('a' + i)) + '!';
        r.trace.traceText(record);
        logged += record + "\r\n";
    }
    // 1200 characters shown: the last 200 stay.
    QCOMPARE(w->shownText().size(), 200);
    QVERIFY(w->shownText().endsWith(QStringLiteral("fff!")));
    QTRY_COMPARE(Child<QPlainTextEdit>(*w, QStringLiteral("lblText"))->toPlainText(), w->shownText());
    // Flushed once the event loop has turned.
    QCOMPARE(readAll(r.dir.filePath(QStringLiteral("trace.log"))), logged);
    r.trace.traceText("last");
    r.trace.closeAll();
    QCOMPARE(readAll(r.dir.filePath(QStringLiteral("trace.log"))), logged + "last\r\n");
}

void TestTraceUi::showLogWhileLogging()
{
    Rig r;
    r.trace.ToggleTrace(false);
    frmTracer *w = r.trace.tracer();
    w->toggleLogging();
    r.trace.traceText("one");
    r.trace.traceText("two");
    QTest::mouseClick(w->button(2), Qt::LeftButton);
    // The editor saw a closed and complete file, and logging is off.
    QCOMPARE(r.opened, QStringList{r.dir.filePath(QStringLiteral("trace.log"))});
    QCOMPARE(r.seenByEditor.first(), QByteArray("one\r\ntwo\r\n"));
    QVERIFY(!w->log().isLogging());
    QCOMPARE(w->button(0)->text(), QStringLiteral("Start Logging"));
    r.trace.traceText("three");
    QCOMPARE(readAll(r.dir.filePath(QStringLiteral("trace.log"))), QByteArray("one\r\ntwo\r\n"));
}

void TestTraceUi::flushButton()
{
    Rig r;
    QSignalSpy beeps(&r.trace, &TraceController::beepRequested);
    r.trace.ToggleTrace(false);
    r.trace.traceText("shown");
    r.spy.clear();
    QTest::mouseClick(r.trace.tracer()->button(3), Qt::LeftButton);
    QCOMPARE(sent(r.spy), QByteArray("\x05\x05"));
    QCOMPARE(r.trace.tracer()->shownText(), QString());
    QCOMPARE(beeps.count(), 1);
    QVERIFY(r.trace.traceActive());
}

void TestTraceUi::quitButtonEndsTracing()
{
    Rig r;
    r.trace.ToggleTrace(false);
    r.spy.clear();
    QTest::mouseClick(r.trace.tracer()->button(1), Qt::LeftButton);
    QVERIFY(!r.trace.traceActive());
    QCOMPARE(sent(r.spy), QByteArray("\x05\x04"));
}

void TestTraceUi::channelRouting()
{
    Rig r;
    r.trace.channelTraceText(11, "dropped");
    r.trace.channelTraceText(0, "dropped");
    for (int n = 1; n <= 10; ++n)
        QVERIFY(!r.trace.channelWindow(n));

    r.trace.channelTraceText(1, "first");
    frmTraceInstance *w = r.trace.channelWindow(1);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->windowTitle(), QStringLiteral("Trace Instance 1"));
    QCOMPARE(w->channel(), 1);
    QVERIFY(w->button(1)->isHidden());
    QCOMPARE(w->shownText(), QStringLiteral("first\r\n"));
    QVERIFY(!r.trace.channelWindow(2));

    QTest::mouseClick(w->button(0), Qt::LeftButton);
    const QString log = r.dir.path() + QStringLiteral("/trace 1.log");
    QCOMPARE(w->log().path(), log);
    QCOMPARE(w->windowTitle(), QStringLiteral("Logging to: ") + log);
    r.trace.channelTraceText(1, "second");
    r.trace.channelTraceText(2, "other channel");
    QTest::mouseClick(w->button(2), Qt::LeftButton);
    QCOMPARE(r.opened, QStringList{log});
    QCOMPARE(r.seenByEditor.first(), QByteArray("second\r\n\r\n"));
    QCOMPARE(r.trace.channelWindow(2)->shownText(), QStringLiteral("other channel\r\n"));
}

void TestTraceUi::channelWindowClosedAndReloaded()
{
    Rig r;
    r.trace.channelTraceText(3, "before");
    frmTraceInstance *w = r.trace.channelWindow(3);
    w->toggleLogging();
    w->close();
    QVERIFY(!w->isVisible());
    QVERIFY(!w->log().isLogging());
    // The next record loads the same window again, emptied and not logging,
    // with its channel and log kept.
    r.trace.channelTraceText(3, "after");
    QCOMPARE(r.trace.channelWindow(3), w);
    QVERIFY(w->isVisible());
    QCOMPARE(w->shownText(), QStringLiteral("after\r\n"));
    QCOMPARE(w->button(0)->text(), QStringLiteral("Start Logging"));
    QCOMPARE(w->log().path(), r.dir.path() + QStringLiteral("/trace 3.log"));
}

void TestTraceUi::closeBoxDoesWhatCloseDoes()
{
    Rig r;
    r.trace.ToggleTrace(false);
    r.trace.tracer()->toggleLogging();
    r.trace.traceText("kept");
    r.spy.clear();
    closeBox(r.trace.tracer());
    // As "Quit": tracing ends at the unit, the log is complete, the window goes.
    QVERIFY(!r.trace.traceActive());
    QCOMPARE(sent(r.spy), QByteArray("\x05\x04"));
    QCOMPARE(readAll(r.dir.filePath(QStringLiteral("trace.log"))), QByteArray("kept\r\n"));
    QTRY_VERIFY(!r.trace.tracer());

    // A channel window hides with its log closed; its next record loads it again.
    r.trace.channelTraceText(2, "one");
    frmTraceInstance *w = r.trace.channelWindow(2);
    QCOMPARE(w->windowTitle(), QStringLiteral("Trace Instance 2"));
    w->toggleLogging();
    r.trace.channelTraceText(2, "two");
    closeBox(w);
    QVERIFY(!w->isVisible());
    QVERIFY(!w->log().isLogging());
    QCOMPARE(readAll(r.dir.filePath(QStringLiteral("trace 2.log"))), QByteArray("two\r\n\r\n"));
    r.trace.channelTraceText(2, "three");
    QCOMPARE(r.trace.channelWindow(2), w);
    QVERIFY(w->isVisible());
}

void TestTraceUi::showLogWithoutEditorTellsWhereTheLogIs()
{
    Rig r;
    r.editorAvailable = false;
    ScriptedDialogs dialogs;
    r.trace.setDialogs(dialogs, [] { return QStringLiteral("Terminal"); });
    const auto messages = [&dialogs] { return dialogs.textsOf(ScriptedDialogs::Kind::Message); };
    r.trace.ToggleTrace(false);
    frmTracer *w = r.trace.tracer();
    w->toggleLogging();
    r.trace.traceText("one");
    QTest::mouseClick(w->button(2), Qt::LeftButton);
    const QString log = r.dir.filePath(QStringLiteral("trace.log"));
    QCOMPARE(r.opened, QStringList{log});
    QCOMPARE(messages().size(), 1);
    QCOMPARE(messages().first(), TraceController::NoEditorMessage(log));
    QVERIFY(messages().first().endsWith(log));
    // The file it names is closed and complete.
    QVERIFY(!w->log().isLogging());
    QCOMPARE(readAll(log), QByteArray("one\r\n"));

    // A channel window's log the same.
    r.trace.channelTraceText(4, "x");
    QTest::mouseClick(r.trace.channelWindow(4)->button(2), Qt::LeftButton);
    QCOMPARE(messages().size(), 2);
    QVERIFY(messages().last().endsWith(r.dir.path() + QStringLiteral("/trace 4.log")));
    // With an editor there is nothing to tell.
    r.editorAvailable = true;
    QTest::mouseClick(w->button(2), Qt::LeftButton);
    QCOMPARE(messages().size(), 2);
}

void TestTraceUi::channelWindowsOpenBesideTheTerminal()
{
    QWidget terminal;
    terminal.setWindowTitle(QStringLiteral("terminal"));
    // Room beside it on the test screen (800 by 600).
    terminal.setGeometry(40, 40, 200, 300);
    terminal.show();
    terminal.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&terminal));

    Rig r(&terminal);
    r.trace.channelTraceText(1, "first");
    r.trace.channelTraceText(3, "third");
    frmTraceInstance *one = r.trace.channelWindow(1);
    frmTraceInstance *three = r.trace.channelWindow(3);
    QVERIFY(QTest::qWaitForWindowExposed(one));
    QVERIFY(QTest::qWaitForWindowExposed(three));
    // Beside it, covering none of it, each channel a little lower.
    for (frmTraceInstance *w : {one, three})
        QVERIFY2(!w->frameGeometry().intersects(terminal.frameGeometry()), qPrintable(w->windowTitle()));
    QCOMPARE(three->y() - one->y(), 2 * TraceController::ChannelCascade);
    // The keyboard stays with the terminal window.
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), &terminal);
    QVERIFY(one->testAttribute(Qt::WA_ShowWithoutActivating));
}

void TestTraceUi::channelWindowShowsLineEndsOnce()
{
    Rig r;
    // Records of 197 characters and their CR LF: when the text outgrows 1000
    // characters, the 200 that stay begin with the LF of a CR LF.
    QString all;
    for (int i = 0; i < 6; ++i) {
        const QByteArray record(197, char('a' + i));
        r.trace.channelTraceText(5, record);
        all += QString::fromLatin1(record) + QStringLiteral("\r\n");
    }
    frmTraceInstance *w = r.trace.channelWindow(5);
    QCOMPARE(w->shownText(), all.right(200));
    QVERIFY(w->shownText().startsWith(QLatin1Char('\n')));
    // The box shows each line end as one line break, and no empty first line
    // for the line end whose CR went.
    auto *box = w->findChild<QPlainTextEdit *>(QStringLiteral("lblText"));
    QTRY_COMPARE(box->toPlainText(), QString(197, QLatin1Char('f')) + QStringLiteral("\n"));
}

QTEST_MAIN(TestTraceUi)
#include "tst_traceui.moc"
