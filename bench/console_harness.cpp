// Floods the raw console and the trace window over a pseudo-terminal and
// prints what it cost: CPU seconds per MiB, memory while the flood lasts,
// the longest the event loop went without running a 10 ms timer, and whether
// the trace log holds every record. The simulated unit runs in this process,
// so a run with a bare reader (bytes counted, nothing shown) is printed too:
// the console's own cost is the difference. Prints figures; asserts nothing.

#include "hml/HmlDecoder.h"
#include "hml/HmlSink.h"
#include "modemsim/ModemSim.h"
#include "modemsim/SimTracer.h"
#include "settings/Settings.h"
#include "testif/ui/ConsoleBox.h"
#include "testif/ui/RawConsolePage.h"
#include "trace/ui/TraceController.h"
#include "trace/ui/frmTracer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace orvel;

namespace {

constexpr qint64 FloodBytes = 1 << 20;

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A field of /proc/self/status in KiB (VmRSS, VmHWM).
long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toLong();
    }
    return -1;
}

struct Figures
{
    double cpu = 0;
    double wall = 0;
    qint64 maxGapMs = 0;
    qint64 bytes = 0;
    qint64 edits = 0; // changes of the text box's document
    QList<long> rss;  // KiB at a quarter, half, three quarters and the end of the flood
};

// Runs the event loop until done() holds after an arrival, watching a 10 ms
// timer and sampling memory as the flood comes in.
class Flood
{
public:
    Flood(QSerialPort &port, std::function<void(const QByteArray &)> take, std::function<bool()> done)
        : m_port(port), m_take(std::move(take)), m_done(std::move(done))
    {
    }

    // start: sets the flood going; finish: brings the window up to what
    // arrived (it shows text a few dozen times a second while a flood lasts).
    Figures run(const std::function<void()> &start, const std::function<void()> &finish)
    {
        Figures f;
        QEventLoop loop;
        QTimer tick;
        tick.setInterval(10);
        QElapsedTimer sinceTick;
        QObject::connect(&tick, &QTimer::timeout,
                         [&] { f.maxGapMs = std::max(f.maxGapMs, sinceTick.restart()); });
        QTimer giveUp;
        giveUp.setSingleShot(true);
        QObject::connect(&giveUp, &QTimer::timeout, &loop, &QEventLoop::quit);
        const auto conn = QObject::connect(&m_port, &QSerialPort::readyRead, [&] {
            const QByteArray bytes = m_port.readAll();
            f.bytes += bytes.size();
            m_take(bytes);
            while (f.rss.size() < 4 && f.bytes >= FloodBytes * (f.rss.size() + 1) / 4)
                f.rss << statusKiB("VmRSS:");
            if (m_done())
                loop.quit();
        });
        QElapsedTimer wall;
        const double cpu0 = cpuSeconds();
        wall.start();
        sinceTick.start();
        tick.start();
        giveUp.start(120000);
        start();
        loop.exec();
        finish();
        f.cpu = cpuSeconds() - cpu0;
        f.wall = double(wall.elapsed()) / 1000.0;
        QObject::disconnect(conn);
        return f;
    }

private:
    QSerialPort &m_port;
    std::function<void(const QByteArray &)> m_take;
    std::function<bool()> m_done;
};

void print(const char *name, const Figures &f)
{
    const double mib = double(f.bytes) / double(1 << 20);
    std::printf(
        "%-26s %8.2f MiB %7.2f s CPU %6.2f s CPU/MiB %6.2f s wall %5lld ms max gap %5lld edits  RSS KiB:",
        name, mib, f.cpu, f.cpu / mib, f.wall, static_cast<long long>(f.maxGapMs),
        static_cast<long long>(f.edits));
    for (long r : f.rss)
        std::printf(" %ld", r);
    std::printf("\n");
}

bool openPort(QSerialPort &port, const QString &path)
{
    port.setPortName(path);
    port.setBaudRate(115200);
    return port.open(QIODevice::ReadWrite);
}

// lineRate: bytes a second the unit sends at most (0: as fast as it can).
Figures floodConsole(const char *base, int lineRate = 0)
{
    QTemporaryDir dir;
    orvel::modemsim::SimOptions options;
    options.lineRate = lineRate;
    orvel::modemsim::ModemSim sim(options);
    sim.openPty(dir.filePath(QStringLiteral("pty")));
    QSerialPort port;
    openPort(port, sim.pty()->path());

    ConsoleBox box;
    RawConsolePage page(&box);
    box.resize(589, 240);
    box.show();
    page.show();
    QByteArray tail;
    const bool bare = base == nullptr;
    if (!bare)
        page.findChild<QRadioButton *>(QString::fromLatin1(base))->click();
    Flood flood(
        port,
        [&](const QByteArray &bytes) {
            if (!bare)
                page.showReceived(QString::fromLatin1(bytes));
            tail = (tail + bytes).right(6);
        },
        [&] { return tail == "\r\nOK\r\n"; });
    qint64 edits = 0;
    QObject::connect(box.document(), &QTextDocument::contentsChange, [&] { ++edits; });
    Figures f = flood.run([&] { port.write("at+simflood=" + QByteArray::number(FloodBytes) + '\r'); },
                          [&] { box.flushDisplay(); });
    f.edits = edits;
    if (!bare) {
        // What the box shows after the flood: the console's text, every line end one line break.
        const bool same = box.toPlainText() == box.shownText();
        std::printf("%-26s the box holds %lld characters of %lld received, shown %s\n", "",
                    static_cast<long long>(box.consoleText().size()), static_cast<long long>(f.bytes),
                    same ? "whole" : "WRONG");
    }
    return f;
}

struct ForwardSink : HmlSink
{
    TraceController *trace = nullptr;
    qint64 general = 0;
    bool traceActive() const override { return trace->traceActive(); }
    void traceText(const QByteArray &text) override
    {
        ++general;
        trace->traceText(text);
    }
    void channelTraceText(int channel, const QByteArray &text) override
    {
        trace->channelTraceText(channel, text);
    }
    void compressionChanged(const QByteArray &, bool, const QByteArray &) override {}
};

void floodTrace()
{
    QTemporaryDir dir;
    orvel::modemsim::SimOptions options;
    options.traceChannels = 2;
    orvel::modemsim::ModemSim sim(options);
    sim.openPty(dir.filePath(QStringLiteral("pty")));
    QSerialPort port;
    openPort(port, sim.pty()->path());

    Settings settings(dir.path());
    TraceController trace(settings, nullptr);
    trace.setEditorLauncher([](const QString &) { return true; });
    trace.ToggleTrace(false);
    trace.tracer()->toggleLogging();
    ForwardSink sink;
    sink.trace = &trace;
    HmlDecoder decoder;
    decoder.setSink(&sink);

    // The records the unit streams, up to 1 MiB, and what the log must hold.
    orvel::modemsim::SimTracer records(options);
    QByteArray stream;
    qint64 generalRecords = 0, expectedLog = 0;
    for (qint64 n = 0; stream.size() < FloodBytes; ++n) {
        const QByteArray r = records.record(n);
        stream += r;
        if (r.startsWith("<Trace>")) {
            ++generalRecords;
            expectedLog += r.size() - 11; // the header goes, the text and CR LF stay
        }
    }
    Flood flood(
        port, [&](const QByteArray &bytes) { decoder.HmlFeed(bytes); },
        [&] { return sink.general == generalRecords; });
    qint64 edits = 0;
    QObject::connect(trace.tracer()->findChild<QPlainTextEdit *>()->document(),
                     &QTextDocument::contentsChange, [&] { ++edits; });
    Figures f = flood.run([&] { sim.serialUnit()->send(stream); }, [&] { trace.tracer()->flushPending(); });
    f.edits = edits;
    print("trace window, logging", f);
    trace.closeAll();
    const qint64 logged = QFileInfo(dir.filePath(QStringLiteral("trace.log"))).size();
    std::printf("%-26s %lld records, trace.log %lld bytes of %lld expected (%s)\n", "",
                static_cast<long long>(sink.general), static_cast<long long>(logged),
                static_cast<long long>(expectedLog), logged == expectedLog ? "nothing lost" : "MISMATCH");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // The cases to run, by name (without arguments all but "paced", which
    // takes a second).
    QStringList cases = app.arguments().mid(1);
    if (cases.isEmpty())
        cases = {QStringLiteral("bare"), QStringLiteral("ascii"), QStringLiteral("hex"),
                 QStringLiteral("dec"), QStringLiteral("trace")};
    std::printf("1 MiB at full speed over a pseudo-terminal; peak RSS before: %ld KiB\n",
                statusKiB("VmHWM:"));
    for (const QString &c : std::as_const(cases)) {
        if (c == QLatin1String("bare"))
            print("bare reader (no console)", floodConsole(nullptr));
        else if (c == QLatin1String("ascii"))
            print("console, Ascii", floodConsole("optAscii"));
        else if (c == QLatin1String("hex"))
            print("console, Hex", floodConsole("optHex"));
        else if (c == QLatin1String("dec"))
            print("console, Dec", floodConsole("optDec"));
        else if (c == QLatin1String("paced"))
            // The flood spread over about a second: the box is shown many times.
            print("console, Ascii, 1 MiB/s", floodConsole("optAscii", 1 << 20));
        else if (c == QLatin1String("trace"))
            floodTrace();
        else
            std::fprintf(stderr, "unknown case %s (bare, ascii, hex, dec, paced, trace)\n", qPrintable(c));
    }
    std::printf("peak RSS after: %ld KiB\n", statusKiB("VmHWM:"));
    return 0;
}
