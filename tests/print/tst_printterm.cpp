// Print jobs from the simulated unit through the terminal window: into the
// printout viewer in "file" mode, onto the default print queue in "print"
// mode; and the window's "Print &handling" entry.

#include "PrintFakes.h"
#include "app/TerminalFixture.h"
#include "devconf/ui/frmDev.h"
#include "modemsim/SimPrintJob.h"
#include "print/PrintoutFile.h"
#include "print/SafetyCopy.h"
#include "print/ui/PrintViewer.h"
#include "print/ui/Printouts.h"
#include "print/ui/frmOptions.h"
#include "print/ui/frmSDI.h"
#include "ui/CenterOver.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>

using namespace orvel;
using namespace printtest;
using namespace termtest;
using namespace Qt::StringLiterals;

namespace {

// The terminal with scripted print dialogs and queues, in a session.
struct PrintingTerminal
{
    PrintingTerminal() : choosers(new ScriptedChoosers), queues(new FakeQueues)
    {
        answerCloseNo(t.dialogs);
        queues->names = {u"office"_s};
        queues->defaultName = u"office"_s;
        t.window->setPrintServices(std::unique_ptr<PrintChoosers>(choosers),
                                   std::unique_ptr<PrintSystem>(queues));
    }
    ~PrintingTerminal()
    {
        if (frmSDI *v = viewer())
            v->setViewerChanged(false);
    }
    frmSDI *viewer() { return t.window->printouts().viewer().viewer(); }

    Terminal t;
    ScriptedChoosers *choosers;
    FakeQueues *queues;
};

QString joined(const QList<QByteArray> &lines)
{
    QString s;
    for (const QByteArray &l : lines)
        s += QString::fromLatin1(l) + u'\n';
    return s;
}

} // namespace

class TestPrintTerm : public QObject
{
    Q_OBJECT

private slots:
    void jobIntoTheViewer();
    void jobOntoThePrinter();
    void statusReportFromTheUnitsKey();
    void printHandlingMenu();
    void printSummaryLeavesTheDeviceManagerUsable();
};

void TestPrintTerm::jobIntoTheViewer()
{
    PrintingTerminal p;
    WAIT_FOR_SESSION(p.t);
    const QList<QByteArray> lines = modemsim::CallLogLines(14, QDateTime::currentDateTimeUtc());
    p.t.unit().session().sendPrintJob(lines);
    QTRY_VERIFY_WITH_TIMEOUT(p.viewer() && p.viewer()->viewerText() == joined(lines), 5000);
    QVERIFY(p.viewer()->isVisible());
    // The job's end brought the safety copy up to date.
    QFile copy(p.t.fixture.settings.folder() + u"/temp.txt"_s);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), SavedFileBytes(joined(lines)));
    QVERIFY(p.queues->printed.isEmpty());
    QVERIFY(p.t.dialogs.titledTexts().isEmpty());
}

void TestPrintTerm::jobOntoThePrinter()
{
    PrintingTerminal p;
    p.t.fixture.settings.setPrinterAlwaysPrint();
    WAIT_FOR_SESSION(p.t);
    const QList<QByteArray> lines = modemsim::CallLogLines(5, QDateTime::currentDateTimeUtc());
    p.t.unit().session().sendPrintJob(lines);
    QTRY_COMPARE_WITH_TIMEOUT(p.queues->printed.size(), 1, 5000);
    QCOMPARE(p.queues->printed.first().queue, u"office"_s);
    QCOMPARE(p.queues->printed.first().text, joined(lines) + u'\n');
    QVERIFY(!p.viewer());
}

// The unit's status page has a "Print" soft key that prints the page.
void TestPrintTerm::statusReportFromTheUnitsKey()
{
    PrintingTerminal p;
    WAIT_FOR_SESSION(p.t);
    QCOMPARE(p.t.unit().session().current().name, QByteArray("idle"));
    p.t.session.keys().SendSoftKey(3); // "Status"
    QTRY_COMPARE_WITH_TIMEOUT(p.t.unit().session().current().name, QByteArray("status"), 5000);
    p.t.session.keys().SendSoftKey(2); // "Print"
    QTRY_VERIFY_WITH_TIMEOUT(p.viewer() && p.viewer()->viewerText().startsWith(u"Status report"_s), 5000);
    QVERIFY(p.viewer()->viewerText().contains(u"Unit temp"_s));
}

void TestPrintTerm::printHandlingMenu()
{
    PrintingTerminal p;
    QAction *entry = menuEntry(*p.t.window, "mnuPrintHandling");
    QCOMPARE(entry->text(), u"Print &handling"_s);
    QCOMPARE(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    entry->trigger();
    frmOptions *o = p.t.window->printouts().options();
    QVERIFY(o && o->isVisible());
    QVERIFY(!o->isModal());
    QCOMPARE(o->parentWidget(), p.t.window.get());
}

// "Print Summary" shows the summary in the viewer without taking the Device
// Manager away from the operator: the viewer is not modal, and the Device
// Manager stays the window that holds the terminal. The Device Manager itself
// opens centred over the terminal window, its whole frame on the screen.
void TestPrintTerm::printSummaryLeavesTheDeviceManagerUsable()
{
    PrintingTerminal p;
    WAIT_FOR_SESSION(p.t);
    QPointer<frmDev> dev;
    QPoint placedAt;
    p.t.window->configureDeviceManager = [&](frmDev &d) {
        dev = &d;
        const QRect area = p.t.window->screen()->availableGeometry();
        placedAt = OnScreenPosition(FrameSize(&d),
                                    CenterOverPosition(FrameSize(&d), p.t.window->frameGeometry()), area);
    };
    QAction *devices = menuEntry(*p.t.window, "mnuDevMgr");
    devices->setVisible(true);
    devices->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(dev && dev->isVisible(), 30000);
    QCOMPARE(dev->pos(), placedAt);
    QVERIFY(dev->screen()->availableGeometry().contains(dev->frameGeometry()));

    // The first reading holds the menus until it has ended.
    QMenu *menu = Child<QMenu>(*dev, u"mnuDevices"_s);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isEnabled(), 60000);
    Child<QAction>(*dev, u"mnuPrint"_s)->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(p.viewer() && p.viewer()->isVisible(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isEnabled(), 60000);
    QVERIFY(!p.viewer()->viewerText().isEmpty());
    QCOMPARE(p.viewer()->windowModality(), Qt::NonModal);
    QCOMPARE(QApplication::activeModalWidget(), dev.data());

    dev->close();
    QTRY_VERIFY_WITH_TIMEOUT(!dev, 30000);
    QVERIFY(p.viewer()->isVisible());
}

QTEST_MAIN(TestPrintTerm)
#include "tst_printterm.moc"
