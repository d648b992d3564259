// A 100,000-line print job into the printout viewer with the safety copy on,
// one line a turn of the event loop (the worst case for coalescing the copy:
// the unit's lines usually arrive several to a turn). Prints, for blocks of
// 1000 lines at the start, the middle and the end of the job, the wall and CPU
// time per line and the bytes written per line (the process's write count
// from /proc/self/io). Asserts nothing.

#include "print/PrintSink.h"
#include "print/SafetyCopy.h"
#include "print/ui/PrintChoosers.h"
#include "print/ui/PrintSystem.h"
#include "print/ui/PrintViewer.h"
#include "print/ui/frmSDI.h"
#include "settings/Settings.h"
#include "ui/OperatorDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using namespace orvel;

namespace {

double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Bytes the process has handed to write() so far.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int block = lines >= 100000 ? 10000 : 1000;
    QTemporaryDir dir;
    Settings settings(dir.path());
    QtOperatorDialogs dialogs;
    PrintChoosers choosers;
    PrintSystem system;
    PrintViewer viewer(PrintContext{settings, dialogs, choosers, system, [] { return QString(); }, nullptr});
    PrintSink &sink = viewer;

    sink.NewPrintJob();
    frmSDI *window = viewer.viewer();
    std::printf("%d lines of 100 characters, one a turn; blocks of %d lines\n", lines, block);
    std::printf("%-18s %12s %12s %16s %14s\n", "lines", "wall us/line", "cpu us/line", "bytes written/line",
                "text size");
    const qint64 start = bytesWritten();
    QElapsedTimer wall;
    double cpu0 = 0;
    qint64 w0 = 0;
    qint64 textSize = 0;
    for (int i = 1; i <= lines; ++i) {
        if ((i - 1) % block == 0) {
            wall.start();
            cpu0 = cpuSeconds();
            w0 = bytesWritten();
        }
        const QString line =
            QStringLiteral("%1  2026-05-04 12:00:00  Voice      +4721955000     3:07  ").arg(i, 6) +
            QString(38, QLatin1Char('.')) + QStringLiteral("\r\n");
        sink.PrintLine(line);
        textSize += line.size() - 1;
        QCoreApplication::processEvents();
        if (i % block == 0) {
            const int b = i / block;
            const int blocks = lines / block;
            if (b == 1 || b == (blocks + 1) / 2 || b == blocks)
                std::printf("%8d-%-9d %12.1f %12.1f %16.0f %11.2f MB\n", i - block + 1, i,
                            double(wall.nsecsElapsed()) / 1000.0 / block, (cpuSeconds() - cpu0) * 1e6 / block,
                            double(bytesWritten() - w0) / block, double(textSize) / 1e6);
        }
    }
    const qint64 before = bytesWritten();
    sink.PrintJobComplete();
    const qint64 total = bytesWritten();
    std::printf("end of the job: %lld bytes written\n", before >= 0 ? total - before : -1);
    std::printf("whole job: %.0f bytes written per line\n", double(total - start) / lines);
    std::printf("viewer holds %lld characters; temp.txt %lld bytes; copy up to date: %s\n",
                qint64(window->viewerText().size()),
                qint64(QFileInfo(dir.filePath(QStringLiteral("temp.txt"))).size()),
                window->safetyCopy()->isDue() ? "no" : "yes");
    window->setViewerChanged(false);
    window->close();
    return 0;
}
