/*
 * Loads an image file into the unit from the command line, without the window. The file is checked
 * and its digest compared with the recorded one before any session is set up, so a bad file, an
 * image already loaded or a mere check ends the command early. Otherwise a job borrows the link,
 * runs the uploader and leaves its outcome in a result that is read after the job has ended.
 * Results go to out, problems and progress to err, and both also into the report when there is
 * one. The exit code is 0 for a complete upload or when nothing needed sending, and 1 otherwise.
 */
#include "app/UploadCommand.h"

#include "app/CommandRun.h"
#include "app/ModeReport.h"
#include "base/TextUtil.h"
#include "print/PrintSink.h"
#include "session/TermSession.h"
#include "settings/Settings.h"
#include "upgrade/ImageFile.h"
#include "upgrade/Uploader.h"

#include <QTextStream>

namespace orvel {

namespace {

// Shows the uploader's messages as lines of text on the error stream, which keeps standard output
// for the command's result.
class CommandUploadFront : public UploadFront
{
public:
    explicit CommandUploadFront(QTextStream &err) : m_err(err) {}
    void message(const QString &text) override { m_err << text << Qt::endl; }
    void progressText(const QString &text) override
    {
        // Repeated progress text is written once: "A", "A", "B" gives two lines.
        if (text != m_last)
            m_err << text << Qt::endl;
        m_last = text;
    }
    void progressChanged(int, int) override {}
    void waiting(const QString &text) override { m_err << text << Qt::endl; }

private:
    QTextStream &m_err;
    QString m_last;
};

// The lines the window writes into the printout viewer (retries, wrong
// echoes) go to standard error, one per line.
class StandardErrorSink : public PrintSink
{
public:
    explicit StandardErrorSink(QTextStream &err) : m_err(err) {}
    void NewPrintJob() override {}
    void PrintLine(const QString &text) override
    {
        // Carriage returns and outer blanks are removed, since the text may carry its own line
        // ends: "\r\nretry\r\n" becomes "retry", and a text of line ends alone writes nothing.
        const QString line = QString(text).remove(QLatin1Char('\r')).trimmed();
        if (!line.isEmpty())
            m_err << line << Qt::endl;
    }
    void PrintJobComplete() override {}
    void SaveLogToFile(const QString &) override {}

private:
    QTextStream &m_err;
};

} // namespace

QCoro::Task<int> RunUploadCommand(Settings &settings, QString file, UploadCommandOptions options,
                                  QTextStream &out, QTextStream &err, ModeReport *report)
{
    // This only tells and records the problem; the caller still has to return 1 itself.
    const auto fail = [&err, report](const QString &text) {
        err << text << Qt::endl;
        if (report)
            report->fail(text);
    };
    QByteArray image;
    // The tests below go from the general to the particular: the file is there, it could be read,
    // its records can be used. Each has its own message, and all of them come before anything is
    // sent.
    const ImageCheck check = CheckImage(file, {}, &image);
    if (!check.exists) {
        fail(QStringLiteral("No image file ") + file);
        co_return 1;
    }
    if (!check.readProblem.isEmpty()) {
        fail(ImageReadText(file, check.readProblem) +
             QStringLiteral("\nNothing was sent to the modem unit."));
        co_return 1;
    }
    if (!check.usable()) {
        fail(file + QStringLiteral(": ") +
             BadFileFormatText(check.problem.isEmpty() ? QStringLiteral("the file holds no records")
                                                       : check.problem) +
             QStringLiteral("\nNothing was sent to the modem unit."));
        co_return 1;
    }
    // The digest is taken from the bytes the check has read, which are then freed: the uploader is
    // given the file's name, not these bytes.
    const QString digest = ImageDigest(image);
    image.clear();
    const QString recorded = settings.uploadSha256();
    const QString recordedTime = settings.uploadTime();
    // Filled in before the early returns, so that a skipped or check-only run also reports both
    // digests.
    if (report) {
        report->details = QJsonObject{{QStringLiteral("file"), file},
                                      {QStringLiteral("sha256"), digest},
                                      {QStringLiteral("recorded_sha256"), recorded},
                                      {QStringLiteral("recorded_time"), recordedTime}};
    }
    // With no recorded digest the image never counts as already loaded.
    const bool already = !recorded.isEmpty() && recorded == digest;
    if (already && !options.force) {
        out << file << " is the image last loaded whole into the unit (" << recordedTime
            << "); nothing was sent. --force sends it again." << Qt::endl;
        co_return 0;
    }
    // A check stops before the settings are written or a session is made. Here changed means that
    // a real run would send the image; an image already loaded gets this far only with --force.
    if (options.check) {
        if (report)
            report->changed = true;
        out << file << " would be loaded into the unit: "
            << (recorded.isEmpty() ? QStringLiteral("no upload is recorded in these settings")
                : already          ? QStringLiteral("--force sends it again")
                          : QStringLiteral("the last image loaded whole was another (%1)").arg(recordedTime))
            << "." << Qt::endl;
        co_return 0;
    }
    // Stored only now that the upload will really run; the early returns above leave the settings
    // as they were.
    settings.setDownload(file);
    settings.setBlocks(check.count);

    UploadResult result;
    // The unit may run no software to start a session with: the link is set
    // up from the settings and lent without a start. The job takes the file
    // by reference: a copy of this coroutine's parameter captured in it was
    // released once too often by the compiler, freeing the text the command
    // line still held.
    co_await RunWithoutWindow(
        settings, err, SessionNeed::NoStart,
        [&settings, &err, &result, &file, &check](TermSession &session) -> QCoro::Task<int> {
            CommandUploadFront front(err);
            StandardErrorSink sink(err);
            RecordTable records;
            CatalogTable catalog;
            const std::unique_ptr<LinkLoan> loan =
                co_await session.borrowLink(TerminalState::Upgrade, LoanEnd::Stay);
            JobControl control;
            loan->holdJob(&control);
            // Declared last and so destroyed first, while the loan, the tables and the front it
            // was built with still exist.
            Uploader uploader(loan->link(), settings, records, catalog, front, &sink);
            uploader.setTotalBlocks(check.count);
            // The range goes past the number of blocks: for an image of 500 blocks it ends at 596.
            uploader.setProgress(1, check.count + 96);
            // The outcome leaves through the captured result; the 0 returned below is not the
            // command's exit code.
            result = co_await uploader.RunUpload(file, &control);
            co_return 0;
        });
    if (report) {
        // From the catalog on the unit may have erased its software.
        report->changed = result.stage >= UnitStage::CatalogSent;
        const QJsonObject counts{{QStringLiteral("blocks_in_image"), result.blocksInImage},
                                 {QStringLiteral("blocks_sent"), result.blocksSent},
                                 {QStringLiteral("blocks_retried"), result.blocksRetried},
                                 {QStringLiteral("blocks_refused"), result.blocksRefused},
                                 {QStringLiteral("crc_checks"), result.crcChecks},
                                 {QStringLiteral("crc_refused"), result.crcRefused},
                                 {QStringLiteral("boot_sent"), result.bootSent},
                                 {QStringLiteral("seconds"), double(result.elapsedMs) / 1000.0}};
        // The counts are added to the file and digest entries set earlier, not put in their place.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            report->details.insert(it.key(), it.value());
        if (!result.complete()) {
            // Said on standard error already, by the upload's own report.
            if (!result.failure.isEmpty())
                report->fail(result.failure);
            // The state of the unit is reported for every incomplete upload, also when there is no
            // failure text.
            report->fail(UnitStateText(result));
        }
    }
    if (!result.failure.isEmpty())
        co_return 1;
    // Reached only without a failure text, yet the upload may still be incomplete; then this
    // summary is written and the exit code is 1. With 500 blocks sent and 3 retried the line
    // begins "500 blocks sent (3 on a retry)".
    out << result.blocksSent << " blocks sent";
    if (result.blocksRetried > 0)
        out << " (" << result.blocksRetried << " on a retry)";
    out << ", " << result.blocksRefused << " refused; " << result.crcChecks << " segment CRC checks passed, "
        << result.crcRefused << " refused; "
        << (result.bootSent ? "the unit was told to boot." : "no boot sent.") << Qt::endl;
    // An upload that was not complete has been told on standard error, with
    // what the unit now holds.
    co_return result.complete() ? 0 : 1;
}

} // namespace orvel
