// Printing for real: a job rendered through QPrinter into a PDF and read back
// with pdftotext, and, where a CUPS server can be run (as root, with the
// cups-pdf virtual printer installed), a print job of the unit through a
// private CUPS server into a PDF. Every wait is bounded; the server is
// stopped however the test ends.

#include "PrintFakes.h"
#include "print/PrintRouter.h"
#include "print/ui/JobPrinter.h"
#include "print/ui/PrintSystem.h"
#include "print/ui/PrintViewer.h"
#include "settings/Settings.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvel;
using namespace printtest;
using namespace Qt::StringLiterals;

namespace {

const char *const Ppd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
const char *const Backend = "/usr/lib/cups/backend/cups-pdf";

// The text of a PDF, pages separated by form feeds; empty when unreadable.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Runs a CUPS command against the private server; false on failure.
bool cupsCommand(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok = p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    return ok;
}

void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// A CUPS server of the test's own: its configuration, spool and socket in a
// temporary folder, run in the foreground and stopped with the object. It
// is started under timeout(1) too, so that even a killed test leaves no
// server behind for long.
class PrivateCups
{
public:
    explicit PrivateCups(const QString &root) : m_root(root) {}
    ~PrivateCups() { stop(); }

    QString socket() const { return m_root + u"/cups.sock"_s; }
    QString serverRoot() const { return m_root + u"/etc"_s; }
    QString log() const { return m_root + u"/log/error_log"_s; }

    // Why the server cannot run here, or empty.
    static QString unavailable()
    {
        if (::geteuid() != 0)
            return u"the CUPS end-to-end test runs a CUPS server and needs root"_s;
        for (const char *f : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", Backend, Ppd})
            if (!QFile::exists(QLatin1String(f)))
                return u"%1 is missing (Debian: cups, printer-driver-cups-pdf)"_s.arg(QLatin1String(f));
        if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
            return u"pdftotext is missing (Debian: poppler-utils)"_s;
        return {};
    }

    bool start()
    {
        QDir dir(m_root);
        for (const char *sub : {"etc", "cache", "state", "spool", "tmp", "log"})
            if (!dir.mkpath(QLatin1String(sub)))
                return false;
        // The filters run as the unprivileged user of the server.
        ::chmod(QFile::encodeName(m_root).constData(), 0755);
        ::chmod(QFile::encodeName(m_root + u"/tmp"_s).constData(), 01777);
        const QByteArray r = QFile::encodeName(m_root);
        writeFile(serverRoot() + u"/cups-files.conf"_s,
                  "ServerRoot " + r + "/etc\nRequestRoot " + r + "/spool\nCacheDir " + r +
                      "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nAccessLog " + r +
                      "/log/access_log\nErrorLog " + r + "/log/error_log\nPageLog " + r +
                      "/log/page_log\nSystemGroup root\n");
        writeFile(serverRoot() + u"/cupsd.conf"_s,
                  "LogLevel warn\nListen " + QFile::encodeName(socket()) +
                      "\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                      "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                      "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        QStringList args{u"-f"_s, u"-c"_s, serverRoot() + u"/cupsd.conf"_s, u"-s"_s,
                         serverRoot() + u"/cups-files.conf"_s};
        const QString timeout = QStandardPaths::findExecutable(u"timeout"_s);
        if (!timeout.isEmpty()) {
            args.prepend(u"/usr/sbin/cupsd"_s);
            args.prepend(u"300"_s);
            m_server.start(timeout, args);
        } else {
            m_server.start(u"/usr/sbin/cupsd"_s, args);
        }
        if (!m_server.waitForStarted(10000))
            return false;
        for (int i = 0; i < 100; ++i) {
            if (QFile::exists(socket()) && cupsCommand(u"lpstat"_s, {u"-r"_s}))
                return true;
            if (m_server.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(100);
        }
        return false;
    }

    void stop()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.terminate();
        if (!m_server.waitForFinished(10000)) {
            m_server.kill();
            m_server.waitForFinished(5000);
        }
    }

private:
    QString m_root;
    QProcess m_server;
};

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void renderedTextReadsBack();
    void jobThroughCups();

private:
    QTemporaryDir m_cupsDir{u"/tmp/orvel-cups-XXXXXX"_s}; // a short path: the socket's name is limited
    QTemporaryDir m_home;
};

void TestPrinting::initTestCase()
{
    QVERIFY(m_cupsDir.isValid());
    // The printing library reads where its server is once, at its first
    // use: point it at the private server before anything prints. The
    // printer options (the default queue) go there too, not to the system's.
    qputenv("CUPS_SERVER", QFile::encodeName(m_cupsDir.path() + u"/cups.sock"_s));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(m_cupsDir.path() + u"/etc"_s));
    // The operator's own default queue is kept in the home folder's printer
    // options; the test's choice goes to a home of its own.
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
}

void TestPrinting::renderedTextReadsBack()
{
    if (QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty())
        QSKIP("pdftotext is missing (Debian: poppler-utils)");
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"job.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QString text = u"Call log 2026-05-04\n\n"_s;
    for (int i = 1; i <= 80; ++i)
        text += u"%1  Voice  +4721955000  0:%2\n"_s.arg(i, 3).arg(i % 60, 2, 10, QLatin1Char('0'));
    text += u"caf\u00e9 "_s + QString(60, u'w') + u" end\n"_s;
    QFont font(u"DejaVu Sans Mono"_s);
    font.setPointSize(12);
    QVERIFY(RenderText(printer, text, font));

    const QString back = pdfText(pdf);
    QVERIFY2(!back.isEmpty(), "pdftotext read nothing");
    const QStringList pages = back.split(u'\f', Qt::SkipEmptyParts);
    QVERIFY2(pages.size() >= 2, qPrintable(u"%1 pages"_s.arg(pages.size()))); // 80 lines do not fit one page
    // The layout of the extracted text spaces words its own way.
    const QString words = back.simplified();
    QVERIFY(words.contains(u"Call log 2026-05-04"_s));
    qsizetype at = 0;
    for (int i = 1; i <= 80; ++i) {
        const QString line = u"%1 Voice +4721955000 0:%2"_s.arg(i).arg(i % 60, 2, 10, QLatin1Char('0'));
        const qsizetype found = words.indexOf(line, at);
        QVERIFY2(found >= at, qPrintable(u"line %1 missing or out of order"_s.arg(i)));
        at = found;
    }
    QVERIFY(back.contains(u"caf\u00e9"_s));
    QVERIFY(back.contains(u"end"_s));           // the long line wrapped, not cut
    QVERIFY(!pages.last().trimmed().isEmpty()); // the closing line end opens no empty page
}

// "print" mode: the unit's job goes through the routing, the job printer and
// the system's default queue (a private CUPS server with a cups-pdf queue)
// and comes out as a PDF that holds the job's lines.
void TestPrinting::jobThroughCups()
{
    if (const QString why = PrivateCups::unavailable(); !why.isEmpty())
        QSKIP(qPrintable(u"skipped: "_s + why));
    PrivateCups cups(m_cupsDir.path());
    if (!cups.start())
        QSKIP("skipped: the private CUPS server did not start (no sandbox rights for cupsd here?)");

    QString out;
    QVERIFY2(
        cupsCommand(u"lpadmin"_s,
                    {u"-p"_s, u"orvel-pdf"_s, u"-E"_s, u"-v"_s, u"cups-pdf:/"_s, u"-P"_s, QLatin1String(Ppd)},
                    &out),
        qPrintable(out));
    // The virtual printer takes PostScript; made by cairo, the fonts keep
    // names that let the text be read back out of the final PDF.
    QVERIFY2(cupsCommand(u"lpadmin"_s,
                         {u"-p"_s, u"orvel-pdf"_s, u"-o"_s, u"pdftops-renderer-default=pdftocairo"_s}, &out),
             qPrintable(out));
    QVERIFY2(
        cupsCommand(u"lpadmin"_s, {u"-p"_s, u"orvel-spare"_s, u"-E"_s, u"-v"_s, u"file:/dev/null"_s}, &out),
        qPrintable(out));
    QVERIFY2(cupsCommand(u"lpadmin"_s, {u"-d"_s, u"orvel-spare"_s}, &out), qPrintable(out));

    QTemporaryDir dir;
    Settings settings(dir.path());
    settings.setPrinterAlwaysPrint();
    settings.setPrinterFont(u"DejaVu Sans"_s);
    ScriptedDialogs dialogs;
    ScriptedChoosers choosers;
    PrintSystem system;
    QTRY_VERIFY_WITH_TIMEOUT(system.queues().contains(u"orvel-pdf"_s), 10000);
    QCOMPARE(system.defaultQueue(), u"orvel-spare"_s);
    // "Printer..." in the options: the chosen queue becomes the default.
    QVERIFY(system.makeDefault(u"orvel-pdf"_s));
    QCOMPARE(system.defaultQueue(), u"orvel-pdf"_s);
    QCOMPARE(QPrinterInfo::defaultPrinterName(), u"orvel-pdf"_s);
    QVERIFY(QFile(m_home.filePath(u".cups/lpoptions"_s)).size() > 0);

    const passwd *pw = ::getpwuid(::geteuid());
    QVERIFY(pw);
    const QString outFolder = QFile::decodeName(pw->pw_dir) + u"/PDF"_s; // cups-pdf's "Out ${HOME}/PDF"
    const QStringList before = QDir(outFolder).entryList({u"*.pdf"_s}, QDir::Files);

    // The unit's job, as the session hands it over.
    PrintViewer viewer(PrintContext{settings, dialogs, choosers, system, [] { return u"Title"_s; }, nullptr});
    JobPrinter paper(PrintContext{settings, dialogs, choosers, system, [] { return u"Title"_s; }, nullptr});
    PrintRouter router(settings, viewer, paper);
    const QByteArray marker = "ORVEL-" + QByteArray::number(::getpid());
    QByteArray job = "Call log " + marker + "\r\n";
    for (int i = 1; i <= 5; ++i)
        job += "  " + QByteArray::number(i) + "  Voice  +4721955000\r\n";
    router.StartPrintJob();
    router.AddPrintLine(job);
    router.EndPrintJob(job);
    QVERIFY(!viewer.viewer());
    QCOMPARE(dialogs.titledTexts(), QStringList());

    QString produced;
    for (int i = 0; i < 600 && produced.isEmpty(); ++i) {
        for (const QString &f : QDir(outFolder).entryList({u"*.pdf"_s}, QDir::Files))
            if (!before.contains(f))
                produced = outFolder + u'/' + f;
        if (produced.isEmpty())
            QTest::qWait(100);
    }
    QFile errors(cups.log());
    const QString serverLog =
        errors.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(errors.readAll()) : QString();
    QVERIFY2(!produced.isEmpty(),
             qPrintable(u"no PDF in %1 within 60 s; server log:\n"_s.arg(outFolder) + serverLog));
    QTest::qWait(500); // the backend writes the file under its final name; let it finish
    const QString back = pdfText(produced).simplified();
    QFile::remove(produced);
    QString expected = u"Call log "_s + QString::fromLatin1(marker);
    for (int i = 1; i <= 5; ++i)
        expected += u" %1 Voice +4721955000"_s.arg(i);
    QCOMPARE(back, expected);
}

QTEST_MAIN(TestPrinting)
#include "tst_printing.moc"
