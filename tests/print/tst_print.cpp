// The printouts core without widgets: routing of the unit's print jobs, the
// saved file format, replacing files, the safety copy, searching and the
// print handling options.

#include "common/CommaLocale.h"
#include "common/FileSizeLimit.h"
#include "print/FindText.h"
#include "print/PaperPrinter.h"
#include "print/PrintOptions.h"
#include "print/PrintRouter.h"
#include "print/PrintSink.h"
#include "print/PrintoutFile.h"
#include "print/SafetyCopy.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace orvel;
using namespace Qt::StringLiterals;

namespace {

// Checks the print core by driving small pieces of it with scripted input and comparing the exact
// calls, bytes or positions that come out. Routing tests store a setting, fire the start, line and
// end hooks of a router and read the call list of a recorder that plays both viewer and printer.
// Safety copy tests append lines to a growing text, let the event loop turn and compare the file
// on disk with the formatter's output for the same text. Search and option tests feed table rows
// to plain functions. Each test builds its own objects, and those that need files or settings use
// a temporary folder, so the tests do not depend on their order.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Holds no line end: the expected bytes in the rows add the CR LF after it themselves.
const QByteArray Header = "Orvel generated file...................................";

// Records what the routing asks of the viewer and the printer.
struct Recorder : PrintSink, PaperPrinter
{
    // One list for both roles, so the order of calls across viewer and printer is kept and an
    // unwanted call to either one shows up in a comparison.
    QStringList calls;
    void NewPrintJob() override { calls << QStringLiteral("new"); }
    void PrintLine(const QString &text) override { calls << QStringLiteral("line:") + text; }
    void PrintJobComplete() override { calls << QStringLiteral("complete"); }
    void SaveLogToFile(const QString &name) override { calls << QStringLiteral("save:") + name; }
    void PrintJobToPrinter(const QString &job) override { calls << QStringLiteral("paper:") + job; }
};

// A viewer text that the safety copy reads, grown line by line.
struct Text
{
    QString text;
    // The text must grow before the copy is told, because the copy fetches its content through a
    // callback that reads this same string. The reported length includes the line end.
    void add(SafetyCopy &copy, const QString &line)
    {
        text += line;
        copy.lineInserted(line.size());
    }
};

// Lets the copy do its deferred work without a running event loop. The second pass gives events or
// timers started during the first one a chance to run within the same turn.
void spinTurn()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot's _data partner first; the columns
// declared there are what QFETCH reads by name, so names and types must agree on both sides.
class TestPrint : public QObject
{
    Q_OBJECT

private slots:
    void routing_data();
    void routing();
    void routingReadsTheSettingAtEveryHook();
    void savedFileFormat_data();
    void savedFileFormat();
    void viewerLineEnds_data();
    void viewerLineEnds();
    void safetyCopyEverySixthLine();
    void safetyCopyCatchesUpWhenThePrintoutPauses();
    void safetyCopyCostStaysFlat();
    void safetyCopyFlushAndFailure();
    void findNext_data();
    void findNext();
    void findSequence();
    void loadOptions_data();
    void loadOptions();
    void saveOptions_data();
    void saveOptions();
    void fontSizesIgnoreTheLocale();
};

// [printer] always x the three hooks.
void TestPrint::routing_data()
{
    QTest::addColumn<QString>("always"); // "<absent>": no key
    QTest::addColumn<QString>("event");
    QTest::addColumn<QStringList>("calls");
    const QString absent = QStringLiteral("<absent>");
    // The start and line hooks reach the viewer for "file" or a missing key. The end hook goes to
    // paper only for the exact word "print"; "Print" and "screen" still end with "complete",
    // though nothing was shown before it.
    const struct
    {
        QString always;
        QStringList start, line, end;
    } rows[] = {
        {u"file"_s, {u"new"_s}, {u"line:caf\u00e9\r\n"_s}, {u"complete"_s}},
        {absent, {u"new"_s}, {u"line:caf\u00e9\r\n"_s}, {u"complete"_s}},
        {u"print"_s, {}, {}, {u"paper:whole job\r\n"_s}},
        {u"Print"_s, {}, {}, {u"complete"_s}},
        {u"screen"_s, {}, {}, {u"complete"_s}},
    };
    // Every row becomes three cases, one for each hook, so the 5 settings give 15 runs, each with
    // a new router. No hook can lean on an earlier one having been called.
    for (const auto &r : rows) {
        QTest::addRow("%s/start", qPrintable(r.always)) << r.always << u"start"_s << r.start;
        QTest::addRow("%s/line", qPrintable(r.always)) << r.always << u"line"_s << r.line;
        QTest::addRow("%s/end", qPrintable(r.always)) << r.always << u"end"_s << r.end;
    }
}

void TestPrint::routing()
{
    QFETCH(QString, always);
    QFETCH(QString, event);
    QFETCH(QStringList, calls);
    QTemporaryDir dir;
    Settings settings(dir.path());
    // For the "<absent>" rows nothing is written, so the router meets a settings folder without
    // the key and its default is what gets tested.
    if (always != QLatin1String("<absent>"))
        settings.WriteSetting(QStringLiteral("printer"), QStringLiteral("always"), always);
    Recorder r;
    PrintRouter router(settings, r, r);
    if (event == QLatin1String("start"))
        router.StartPrintJob();
    else if (event == QLatin1String("line"))
        router.AddPrintLine("caf\xe9\r\n"); // 8-bit text, one character a byte
    else
        router.EndPrintJob("whole job\r\n");
    // Comparing the whole list also proves silence: with "print", the start and line hooks must
    // leave it empty.
    QCOMPARE(r.calls, calls);
}

void TestPrint::routingReadsTheSettingAtEveryHook()
{
    QTemporaryDir dir;
    Settings settings(dir.path());
    Recorder r;
    PrintRouter router(settings, r, r);
    router.StartPrintJob();
    router.AddPrintLine("one\r\n");
    settings.setPrinterAlwaysPrint(); // changed in the options window during the job
    router.AddPrintLine("two\r\n");
    router.EndPrintJob("one\r\ntwo\r\n");
    // "two" is missing because the setting already said print when that line arrived. The end hook
    // then sends the complete job to paper, including "one", which the viewer had received, and
    // the viewer gets no "complete".
    QCOMPARE(r.calls, QStringList({u"new"_s, u"line:one\r\n"_s, u"paper:one\r\ntwo\r\n"_s}));
}

void TestPrint::savedFileFormat_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Each LF becomes CR LF and one more CR LF closes the file, whether or not the text ends with
    // a line end. So "a\n" in the next row gives a, CR LF, CR LF, and an empty text gives the
    // header followed by two line ends.
    QTest::newRow("two lines") << QStringLiteral("line 1\nline 2") << Header + "\r\nline 1\r\nline 2\r\n";
    QTest::newRow("ends with a line end") << QStringLiteral("a\n") << Header + "\r\na\r\n\r\n";
    QTest::newRow("empty") << QString() << Header + "\r\n\r\n";
    QTest::newRow("8-bit characters stay one byte")
        << QStringLiteral("\u00e9t\u00e9 \u00a0\u00ff") << Header + "\r\n\xe9t\xe9 \xa0\xff\r\n";
    // The euro sign has no Latin-1 byte and is replaced by one question mark, so the character
    // count of the line is kept.
    QTest::newRow("outside 8 bits") << QStringLiteral("\u20ac 5") << Header + "\r\n? 5\r\n";
}

void TestPrint::savedFileFormat()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(SavedFileHeader().size(), 55);
    QCOMPARE(SavedFileBytes(text), bytes);
}

void TestPrint::viewerLineEnds_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb\r\n") << QStringLiteral("a\nb\n");
    QTest::newRow("LF") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    QTest::newRow("lone CR") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
    // Only CR followed by LF counts as a pair. Here the LF stands as it is and the CR after it is
    // a lone one, which becomes a second LF.
    QTest::newRow("LF CR is two") << QStringLiteral("a\n\rb") << QStringLiteral("a\n\nb");
}

void TestPrint::viewerLineEnds()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(ViewerLineEnds(in), out);
}

// A 13-line job, one line an event-loop turn: the copy follows after lines 6
// and 12 and holds exactly the text up to them.
void TestPrint::safetyCopyEverySixthLine()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.txt"));
    Text t;
    // The callback holds a reference to the text, so the text is declared before the copy and
    // outlives it.
    SafetyCopy copy(path, [&] { return t.text; });
    QSignalSpy written(&copy, &SafetyCopy::written);
    QString at6, at12;
    for (int i = 1; i <= 13; ++i) {
        t.add(copy, QStringLiteral("line %1\n").arg(i));
        // Checked before the event loop turns: the counter returns to 0 as the sixth line is
        // inserted, not when the file is written later.
        QCOMPARE(copy.linesSinceAutosave(), i % 6);
        spinTurn();
        if (i == 6)
            at6 = t.text;
        if (i == 12)
            at12 = t.text;
        if (i < 6)
            QVERIFY(!QFile::exists(path));
        else if (i < 12)
            QCOMPARE(readAll(path), SavedFileBytes(at6));
        else
            QCOMPARE(readAll(path), SavedFileBytes(at12));
    }
    QCOMPARE(written.size(), 2);
}

// Bursts of lines of every size, each followed by a pause: once the printout
// pauses, the copy holds all but at most the last five lines.
void TestPrint::safetyCopyCatchesUpWhenThePrintoutPauses()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.txt"));
    Text t;
    SafetyCopy copy(path, [&] { return t.text; });
    int lines = 0;
    const QString long80 = QString(79, QLatin1Char('x')) + QLatin1Char('\n');
    // The running totals are 1, 5, 12, 262, 265, 1465, 1476 and 1482. The first two stay below six
    // lines, where no file is expected; the last is a multiple of six.
    for (int burst : {1, 4, 7, 250, 3, 1200, 11, 6}) {
        for (int i = 0; i < burst; ++i) {
            t.add(copy, long80);
            ++lines;
            if (i % 3 == 0)
                spinTurn(); // several lines per turn, as a serial port delivers them
        }
        // The pause must outlast the quiet time, or a postponed copy could still be waiting. The
        // retrying check after it allows for a slow machine.
        QTest::qWait(SafetyCopy::QuietMs * 2);
        QTRY_VERIFY(!copy.isDue());
        const QByteArray file = readAll(path);
        // With 12 lines copied the file has 14 line feeds, and 14 - 2 = 12. Below six lines the
        // count is set to 0 by hand, since the "<missing>" marker would give -2.
        const qsizetype copied = lines < 6 ? 0 : file.count('\n') - 2; // header and trailing line end
        QVERIFY2(lines - copied <= 5,
                 qPrintable(QStringLiteral("%1 lines, %2 copied").arg(lines).arg(copied)));
        // The copy may lag behind the text, so it is tested as a prefix. Its closing CR LF is cut
        // off first, because at that place the full text goes on with the next line.
        if (lines >= 6)
            QVERIFY(SavedFileBytes(t.text).startsWith(file.chopped(2)));
    }
}

// One line a turn, as the worst case for coalescing: the copy is not
// rewritten at every sixth line of a long printout, and over the whole job
// it writes a bounded multiple of the text, not a multiple of its square.
void TestPrint::safetyCopyCostStaysFlat()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.txt"));
    Text t;
    SafetyCopy copy(path, [&] { return t.text; });
    qint64 bytesWritten = 0;
    int writes = 0;
    connect(&copy, &SafetyCopy::written, this, [&] {
        // Every write is counted with the full size of the file at that moment, as the copy is
        // rewritten whole. A new QFileInfo for each signal avoids a cached size.
        bytesWritten += QFileInfo(path).size();
        ++writes;
    });
    // Must be a multiple of six: the last line then makes a copy due, and the flush after the loop
    // can bring the file up to the complete text. With a remainder, the size comparison below
    // would fail.
    const int lines = 6000;
    const QString line = QString(59, QLatin1Char('y')) + QLatin1Char('\n');
    for (int i = 0; i < lines; ++i) {
        t.add(copy, line);
        spinTurn();
    }
    copy.flush();
    const qint64 finalSize = QFileInfo(path).size();
    QCOMPARE(finalSize, SavedFileBytes(t.text).size());
    // Copying at every sixth line would write about lines / 12 times the
    // final size; the coalesced copy stays within a few times it.
    QVERIFY2(bytesWritten <= 6 * finalSize,
             qPrintable(QStringLiteral("%1 bytes written for %2").arg(bytesWritten).arg(finalSize)));
    // 6000 / 6 / 10 = 100, so fewer than 100 writes are allowed where a write at every sixth line
    // would make 1000.
    QVERIFY2(writes < lines / 6 / 10, qPrintable(QString::number(writes)));
}

void TestPrint::safetyCopyFlushAndFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("temp.txt"));
    Text t;
    SafetyCopy copy(path, [&] { return t.text; });
    for (int i = 0; i < 5; ++i)
        t.add(copy, QStringLiteral("x\n"));
    // The loop above does not turn the event loop, so any file found in this part comes from the
    // direct calls alone.
    copy.flush(); // nothing due yet: no copy
    QVERIFY(!QFile::exists(path));
    t.add(copy, QStringLiteral("sixth\n"));
    QVERIFY(copy.isDue());
    copy.flush(); // a due copy is written at once
    QCOMPARE(readAll(path), SavedFileBytes(t.text));
    t.add(copy, QStringLiteral("seventh\n"));
    copy.flush();
    // The seventh line is only the first of a new group of six, so nothing was due and the flush
    // left the file without it.
    QVERIFY(readAll(path) != SavedFileBytes(t.text));
    copy.catchUp(); // the end of a job: everything so far
    QCOMPARE(readAll(path), SavedFileBytes(t.text));

    // The folder "gone" does not exist, so the file cannot be opened. This copy reads the same
    // text but counts its own lines; the lines added through it do not advance the first copy's
    // counter.
    SafetyCopy broken(dir.filePath(QStringLiteral("gone/temp.txt")), [&] { return t.text; });
    QSignalSpy failed(&broken, &SafetyCopy::writeFailed);
    for (int i = 0; i < 6; ++i)
        t.add(broken, QStringLiteral("y\n"));
    spinTurn();
    QCOMPARE(failed.size(), 1);
    QVERIFY(!broken.isDue()); // not retried at every turn; the next sixth line tries again
    spinTurn();
    QCOMPARE(failed.size(), 1);

    // A copy that fails part way (as on a full disk) leaves the last good
    // copy whole, and says why.
    const QByteArray good = readAll(path);
    QSignalSpy partWay(&copy, &SafetyCopy::writeFailed);
    {
        // The limit lets the new copy start but not finish: it has 16 bytes to spare, while the y
        // lines and the long z line add far more. It is confined to this block so that the checks
        // below run without it.
        const FileSizeLimit limit(rlim_t(good.size()) + 16);
        QVERIFY(limit.set());
        t.add(copy, QString(200, QLatin1Char('z')) + QLatin1Char('\n'));
        copy.catchUp();
    }
    QCOMPARE(partWay.size(), 1);
    QVERIFY(!partWay.first().first().toString().isEmpty());
    QCOMPARE(readAll(path), good);
}

void TestPrint::findNext_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<bool>("newSearch");
    // Together with newSearch this tells a repeated search from a fresh one: it is repeated when
    // newSearch is off and the selection still starts at the last find position.
    QTest::addColumn<int>("lastFindPos");
    QTest::addColumn<int>("found"); // -1: not found

    const int up = FindState::Up, down = FindState::Down;
    QTest::newRow("down, first search takes the match at the caret")
        << u"abcabc"_s << u"abc"_s << down << false << 0 << true << 0 << 0;
    // Selection and last position are both 0, so the search begins at 1 and finds 3. In the row
    // with selection 3 and last position 0 it begins at 3 itself and finds the match there.
    QTest::newRow("down, repeated search skips the current match")
        << u"abcabc"_s << u"abc"_s << down << false << 0 << false << 0 << 3;
    QTest::newRow("down, repeated from the last match: none left")
        << u"abcabc"_s << u"abc"_s << down << false << 3 << false << 3 << -1;
    QTest::newRow("down, caret moved since: counts as fresh")
        << u"abcabc"_s << u"abc"_s << down << false << 3 << false << 0 << 3;
    QTest::newRow("up, repeated from the match at 3")
        << u"abcabc"_s << u"abc"_s << up << false << 3 << false << 3 << 0;
    // The caret is at 4. The match at 3 starts one before it and is passed over; the one at 1 is
    // taken. In the "aab" row the match starts at 1 with the caret at 3, two before it, and is
    // found.
    QTest::newRow("up, fresh: the match just before the caret is skipped")
        << u"xaxa"_s << u"a"_s << up << false << 4 << true << 0 << 1;
    QTest::newRow("up, from the start") << u"abc"_s << u"abc"_s << up << false << 0 << true << 0 << -1;
    QTest::newRow("up, never the current match")
        << u"abcabc"_s << u"abc"_s << up << false << 0 << false << 0 << -1;
    QTest::newRow("up, fresh: a match two before the caret")
        << u"aab"_s << u"ab"_s << up << false << 3 << true << 0 << 1;
    QTest::newRow("down, caret at the end") << u"abc"_s << u"c"_s << down << false << 3 << true << 0 << -1;
    QTest::newRow("case off: ABC finds abc")
        << u"xxabc"_s << u"ABC"_s << down << false << 0 << true << 0 << 2;
    QTest::newRow("case on: ABC does not find abc")
        << u"xxabc"_s << u"ABC"_s << down << true << 0 << true << 0 << -1;
    QTest::newRow("case off, 8-bit letters")
        << u"caf\u00e9"_s << u"\u00c9"_s << down << false << 0 << true << 0 << 3;
    // The text has indexes a 0, b 1, LF 2, c 3, d 4, LF 5, c 6. From the caret at 4 the next "cd"
    // is at 6; counting line ends as two would give 8.
    QTest::newRow("positions count a line end as one")
        << u"ab\ncd\ncd"_s << u"cd"_s << down << false << 4 << true << 0 << 6;
}

void TestPrint::findNext()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(int, direction);
    QFETCH(bool, matchCase);
    QFETCH(int, selectionStart);
    QFETCH(bool, newSearch);
    QFETCH(int, lastFindPos);
    QFETCH(int, found);
    FindState st;
    st.lastFindText = needle;
    st.direction = direction;
    st.matchCase = matchCase;
    st.newSearch = newSearch;
    st.lastFindPos = lastFindPos;
    const std::optional<qsizetype> pos = FindNext(text, selectionStart, st);
    QCOMPARE(pos.has_value() ? int(*pos) : -1, found);
    // A miss stores the selection start, so pressing again at the same place counts as a repeated
    // search. The new search mark is cleared on a hit and on a miss alike.
    QCOMPARE(int(st.lastFindPos), found >= 0 ? found : selectionStart);
    QVERIFY(!st.newSearch);
}

// The dialog's "&Find" pressed three times on abcabc, down from the start.
void TestPrint::findSequence()
{
    const QString text = QStringLiteral("abcabc");
    FindState st;
    st.lastFindText = QStringLiteral("abc");
    st.direction = FindState::Down;
    st.newSearch = true;
    qsizetype selection = 0;
    QList<qsizetype> results;
    for (int i = 0; i < 3; ++i) {
        const std::optional<qsizetype> pos = FindNext(text, selection, st);
        results << (pos ? *pos : -1);
        if (pos)
            selection = *pos;
    }
    // The first press is fresh and finds 0. The second starts at 1 and finds 3. The third starts
    // at 4 and finds nothing, and the selection stays at 3 since the search does not wrap around.
    QCOMPARE(results, QList<qsizetype>({0, 3, -1}));
    QCOMPARE(selection, 3);
}

void TestPrint::loadOptions_data()
{
    QTest::addColumn<QString>("always");
    QTest::addColumn<QString>("fileuse");
    QTest::addColumn<int>("destination");
    QTest::addColumn<bool>("concatenate");
    QTest::addColumn<QString>("chooserFont");
    // A null string means the key is not written at all. Missing keys give the screen and
    // concatenation on, while a present but unknown fileuse such as "APPEND" turns concatenation
    // off.
    QTest::newRow("defaults") << QString() << QString() << int(PrintDestination::Screen) << true
                              << u"Viewer Mono"_s;
    QTest::newRow("print, new") << u"print"_s << u"new"_s << int(PrintDestination::Printer) << false
                                << u"Paper Sans"_s;
    QTest::newRow("hand-edited") << u"later"_s << u"append"_s << int(PrintDestination::None) << true
                                 << u"Paper Sans"_s;
    QTest::newRow("file, odd fileuse")
        << u"file"_s << u"APPEND"_s << int(PrintDestination::Screen) << false << u"Viewer Mono"_s;
}

void TestPrint::loadOptions()
{
    QFETCH(QString, always);
    QFETCH(QString, fileuse);
    QFETCH(int, destination);
    QFETCH(bool, concatenate);
    QFETCH(QString, chooserFont);
    QTemporaryDir dir;
    Settings s(dir.path());
    if (!always.isNull())
        s.WriteSetting(QStringLiteral("printer"), QStringLiteral("always"), always);
    if (!fileuse.isNull())
        s.WriteSetting(QStringLiteral("printer"), QStringLiteral("fileuse"), fileuse);
    // The two fonts differ in name, size, bold and italic, so a chooser filled partly from the
    // wrong section fails at least one check. Bold for the screen and italic for the printer are
    // left unset and must read as off.
    s.setScreenFont(QStringLiteral("Viewer Mono"));
    s.setScreenFontSize(QStringLiteral("9"));
    s.setScreenItalic(true);
    s.setPrinterFont(QStringLiteral("Paper Sans"));
    s.setPrinterFontSize(QStringLiteral("10.5"));
    s.setPrinterBold(true);
    const PrintOptionsState st = LoadPrintOptions(s);
    QCOMPARE(int(st.destination), destination);
    QCOMPARE(st.concatenate, concatenate);
    QCOMPARE(st.chooser.name, chooserFont);
    const bool screen = chooserFont == QLatin1String("Viewer Mono");
    QCOMPARE(st.chooser.size, screen ? 9.0 : 10.5);
    QCOMPARE(st.chooser.bold, !screen);
    QCOMPARE(st.chooser.italic, screen);
}

void TestPrint::saveOptions_data()
{
    QTest::addColumn<int>("destination");
    QTest::addColumn<bool>("concatenate");
    QTest::addColumn<QStringList>("written"); // section/key=value, in file order of the table below
    const QStringList screenKeys = {u"screen/font=Chosen"_s, u"screen/fontsize=10.5"_s, u"screen/bold=yes"_s,
                                    u"screen/italic=no"_s, u"screen/underline=yes"_s};
    const QStringList printerKeys = {u"printer/font=Chosen"_s, u"printer/fontsize=10.5"_s,
                                     u"printer/bold=yes"_s, u"printer/italic=no"_s,
                                     u"printer/underline=yes"_s};
    QTest::newRow("screen, clear") << int(PrintDestination::Screen) << false
                                   << screenKeys +
                                          QStringList{u"printer/always=file"_s, u"printer/fileuse=new"_s};
    QTest::newRow("printer, concatenate")
        << int(PrintDestination::Printer) << true
        << printerKeys + QStringList{u"printer/always=print"_s, u"printer/fileuse=append"_s};
    // With no destination chosen there is no section for the font and no value for "always", so
    // both are left alone; the concatenation choice is still stored.
    QTest::newRow("neither: only fileuse")
        << int(PrintDestination::None) << true << QStringList{u"printer/fileuse=append"_s};
}

void TestPrint::saveOptions()
{
    QFETCH(int, destination);
    QFETCH(bool, concatenate);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    Settings s(dir.path());
    PrintOptionsState st;
    st.destination = PrintDestination(destination);
    st.concatenate = concatenate;
    st.chooser = FontChoice{QStringLiteral("Chosen"), 10.5, true, false, true};
    SavePrintOptions(s, st);
    QStringList found;
    // The loops fix the order of the found list: screen before printer, and the keys as listed
    // here. The expected lists must follow the same order.
    for (const char *section : {"screen", "printer"})
        for (const char *key : {"font", "fontsize", "bold", "italic", "underline", "always", "fileuse"}) {
            // The fallback text marks a key that was never written, so the comparison also catches
            // keys saved to a section that should have stayed untouched.
            const QString v =
                s.ReadSetting(QLatin1String(section), QLatin1String(key), QStringLiteral("<none>"));
            if (v != QLatin1String("<none>"))
                found << QStringLiteral("%1/%2=%3").arg(QLatin1String(section), QLatin1String(key), v);
        }
    QCOMPARE(found, written);
}

void TestPrint::fontSizesIgnoreTheLocale()
{
    CommaLocale comma;
    // Without an active comma locale the checks would pass even for code that follows the locale,
    // so the test is skipped instead of giving an empty success.
    if (!comma.active())
        QSKIP(CommaLocale::Missing);
    QCOMPARE(FontSizeText(10.5), QStringLiteral("10.5"));
    QCOMPARE(FontSizeText(12), QStringLiteral("12"));
    QCOMPARE(FontSizeValue(QStringLiteral("10.5")), 10.5);
    QCOMPARE(FontSizeValue(QStringLiteral(" 9")), 9.0);
    // Text that is not a number and negative sizes both come back as 0, while a leading space is
    // accepted.
    QCOMPARE(FontSizeValue(QStringLiteral("abc")), 0.0);
    QCOMPARE(FontSizeValue(QStringLiteral("-3")), 0.0);
    QCOMPARE(FontText(QStringLiteral("Arial"), QStringLiteral("12")), QStringLiteral("Arial (12)"));
}

// Starts a QCoreApplication without a GUI, which the event loop turns and timers need but which
// requires no display. The moc file is included below because the Q_OBJECT class is declared in
// this source file.
QTEST_GUILESS_MAIN(TestPrint)
#include "tst_print.moc"
