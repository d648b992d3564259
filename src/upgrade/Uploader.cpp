#include "upgrade/Uploader.h"

#include "base/Numbers.h"
#include "link/LinkChannel.h"
#include "link/Wait.h"
#include "print/PrintSink.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTime>

#include <algorithm>

namespace orvel {

namespace {

// Where a refused block gives up: the unit is left as it is and the next
// record follows, after a pause that lets the unit settle.
constexpr double UnrecoverablePauseSeconds = 15.0;

} // namespace

Uploader::Uploader(LinkChannel &link, Settings &settings, RecordTable &records, CatalogTable &catalog,
                   UploadFront &front, PrintSink *printSink, QObject *parent)
    : QObject(parent), m_link(link), m_settings(settings), m_records(records), m_catalog(catalog),
      m_front(front), m_printSink(printSink)
{
    m_catalog.message = [this](const QString &text) { m_front.message(text); };
    m_tmrReader.setInterval(ReaderTickMs);
    connect(&m_tmrReader, &QTimer::timeout, this, [this] {
        if (!m_records.ReaderTick())
            m_tmrReader.stop();
    });
}

void Uploader::setProgress(int value, int maximum)
{
    m_progressMax = std::max(0, maximum);
    m_progress = std::clamp(value, 0, m_progressMax);
    m_front.progressChanged(m_progress, m_progressMax);
}

void Uploader::advance(int by)
{
    if (m_progress >= m_progressMax)
        return;
    m_progress = std::min(m_progressMax, m_progress + by);
    m_front.progressChanged(m_progress, m_progressMax);
}

void Uploader::printLine(const QString &text)
{
    if (m_printSink)
        m_printSink->PrintLine(text);
}

UploadResult Uploader::RunUpload(const QString &path)
{
    m_result = UploadResult();
    m_blockCounter = 0;
    if (!QFileInfo(path).isFile()) {
        m_result.failure = QStringLiteral("The image file %1 does not exist.").arg(path);
        return m_result;
    }
    // The whole file is vetted before the unit hears anything: a bad image
    // must not leave it erased and half loaded.
    const ImageCheck check = CheckImage(path);
    if (!check.usable()) {
        m_result.failure = BadFileFormatText(
            check.problem.isEmpty() ? QStringLiteral("the file holds no records") : check.problem);
        m_front.message(m_result.failure);
        return m_result;
    }
    m_running = true;
    if (m_records.OpenImage(path)) {
        for (int i = 0; i < 4; ++i)
            m_records.LoadNextRecord();
        m_tmrReader.start();
        if (StartTransfer())
            TransferAll();
        else
            m_link.LinkClose();
    } else {
        m_result.failure = QStringLiteral("Cannot read %1.").arg(path);
        m_front.message(m_result.failure);
    }
    m_tmrReader.stop();
    m_records.CloseImage();
    m_running = false;
    return m_result;
}

bool Uploader::StartTransfer()
{
    // A serial port that cannot be opened leaves the link closed even where
    // LinkOpen reports success.
    if (!m_link.LinkOpen() || !m_link.linkIsOpen()) {
        m_result.failure = QStringLiteral("cannot start transfer");
        m_front.message(m_result.failure);
        return false;
    }
    m_link.LinkCancel();
    WaitSeconds(0.1);
    m_link.LinkSend("at+whovracswload\r\n");
    // Whatever comes before the unit's sync byte (the echo of the request) is
    // dropped; the whole wait has one limit, however much arrives.
    const QDeadlineTimer deadline(m_limits.longAnswerMs);
    for (;;) {
        const auto b = readByte(int(std::max<qint64>(0, deadline.remainingTime())),
                                QStringLiteral("while waiting for its load mode"), m_limits.longAnswerMs);
        if (!b) {
            m_front.message(m_result.failure);
            return false;
        }
        if (*b == Sync)
            break;
    }
    // What follows the sync byte is drained before the answer, with events
    // running in between.
    while (m_link.RxHasData() && !deadline.hasExpired()) {
        m_link.RxDiscard();
        QCoreApplication::processEvents();
    }
    send(Sync);
    show(QStringLiteral("Sending Catalog"));
    return true;
}

void Uploader::waitForReader()
{
    QEventLoop loop;
    connect(&m_tmrReader, &QTimer::timeout, &loop, &QEventLoop::quit);
    while (!m_records.nextLoaded() && m_records.imageOpen())
        loop.exec();
}

void Uploader::TransferAll()
{
    m_uploadStart = SecondsSinceMidnight();
    m_front.countdownStart();
    while (!stopped()) {
        if (!m_records.nextLoaded() && m_records.imageOpen())
            waitForReader();
        ImageRecord record = m_records.TakeRecord();
        if (!record.Loaded)
            break;
        if (ImageRecord::isSkipped(record.Command))
            continue;
        if (record.Command == ImageRecord::Catalog) {
            m_catalog.ParseCatalog(record.Data);
            // A refused catalog has been told by its message; the records go on.
            m_result.catalogAccepted = SendRecord(record);
            continue;
        }
        if (!record.isBlock()) {
            m_front.message(QStringLiteral("unknown command in block"));
            continue;
        }
        record.Address = m_catalog.SegmentOffset(record);
        ShowBlockProgress(record);
        if (SendRecord(record)) {
            ++m_blockCounter;
            ++m_result.blocksSent;
            advance();
            continue;
        }
        bool sent = false;
        for (int retry = 1; retry <= 2 && !sent && !stopped(); ++retry) {
            printLine(QStringLiteral("\r\n**************retry block%1\r\n").arg(retry));
            if (retry == 1)
                m_link.RxDiscard();
            sent = SendRecord(record);
        }
        if (sent) {
            ++m_result.blocksSent;
            ++m_result.blocksRetried;
        } else if (!stopped()) {
            ++m_result.blocksRefused;
            m_front.message(
                QStringLiteral("Unrecoverable Error - please load software using alternative means"));
            WaitSeconds(UnrecoverablePauseSeconds);
        }
    }
    if (!stopped() && !m_records.problem().isEmpty()) {
        // The file changed under the reader: its rest cannot be trusted.
        m_result.failure = BadFileFormatText(m_records.problem());
    }
    if (stopped()) {
        m_front.message(m_result.failure);
        m_link.LinkClose();
        return;
    }

    show(QStringLiteral("Checking CRC"));
    if (!CheckSegmentCrcs()) {
        if (stopped()) {
            m_front.message(m_result.failure);
            m_link.LinkClose();
            return;
        }
        m_result.crcRequestsEchoed = false;
        m_front.message(QStringLiteral("CRC check failed"));
    }
    m_settings.setDownloadTime(DownloadTimeText(m_uploadStart, SecondsSinceMidnight()));

    setProgress(m_progressMax, m_progressMax);
    show(QStringLiteral("Booting system for the first time"));
    m_result.bootSent = m_link.LinkSendByte(Boot);
    WaitSeconds(0.5);
    m_link.LinkClose();
    WaitSeconds(2);
}

bool Uploader::SendRecord(const ImageRecord &record)
{
    send(record.Command);
    int wrong = 0;
    for (;;) {
        const auto b =
            readByte(m_limits.shortAnswerMs, QStringLiteral("while waiting for the echo of a record"));
        if (!b)
            return false;
        if (*b == record.Command)
            break;
        if (++wrong > m_limits.maxWrongEchoes)
            return false;
        send(record.Command);
        printLine(
            QStringLiteral("send block cmd unexpected got %1expected was %2").arg(*b).arg(record.Command));
    }
    return record.Command == ImageRecord::Catalog ? SendCatalog() : SendBlock(record);
}

bool Uploader::SendCatalog()
{
    send(quint8(m_catalog.EntryCount()));
    sendU32(m_catalog.HeaderValue1());
    send(m_catalog.HeaderByte());
    sendU32(m_catalog.HeaderValue2());
    const auto answer = readByte(m_limits.shortAnswerMs,
                                 QStringLiteral("while waiting for the acknowledgement of the catalog"));
    if (!answer)
        return false;
    if (*answer != Ack) {
        m_front.message(QStringLiteral("cat reject"));
        return false;
    }
    for (int k = 1; k <= m_catalog.EntryCount(); ++k) {
        if (k % 2 == 1)
            advance();
        const CatalogEntry &e = m_catalog.entry(k);
        send(e.SegType);
        send(e.SegId);
        sendU32(e.Value1);
        sendU32(e.Value2);
        send(e.ModuleType);
        if (e.SegType == SegCpm4) {
            send(e.Byte1);
            send(e.Byte2);
            sendU32(e.BaseAddress);
            sendU32(e.Value3);
        } else if (e.SegType == SegSpm4) {
            send(e.Byte1);
            send(e.Byte2);
            sendU32(e.Value4);
            sendU16(e.BaseWord);
            send(e.Bank);
        } else {
            m_front.message(QStringLiteral("unexpected"));
        }
    }
    send(0x00);
    send(0x00);
    show(QStringLiteral("Removing previous installation"));
    if (!ReadAck(m_limits.longAnswerMs, QStringLiteral("while it removed the previous installation"))) {
        if (!stopped())
            m_front.message(QStringLiteral(" send NOK "));
        return false;
    }
    advance(50);
    show(QStringLiteral("Copying Files"));
    return true;
}

bool Uploader::SendBlock(const ImageRecord &record)
{
    send(record.SegType);
    send(record.SegId);
    send(record.Bank);
    sendU32(record.Address);
    sendU16(WordCount(record.DataLength));
    if (!ReadAck(m_limits.shortAnswerMs,
                 QStringLiteral("while waiting for the acknowledgement of a block header")))
        return false;
    if (!stopped())
        m_link.LinkSendBlock(record.Data);
    send(0x00);
    send(record.DataSum);
    return ReadAck(m_limits.shortAnswerMs + wireMs(record.Data.size() + 2),
                   QStringLiteral("while waiting for the acknowledgement of a block's data"));
}

bool Uploader::ReadAck(int limitMs, const QString &step)
{
    const auto b = readByte(limitMs, step);
    return b && *b == Ack;
}

bool Uploader::CheckSegmentCrcs()
{
    for (int k = 1; k <= m_catalog.EntryCount(); ++k) {
        const CatalogEntry &e = m_catalog.entry(k);
        send(CrcCheck);
        const auto echo =
            readByte(m_limits.shortAnswerMs, QStringLiteral("while waiting for the echo of a CRC check"));
        if (!echo || *echo != CrcCheck)
            return false;
        send(e.SegType);
        send(e.SegId);
        show((e.SegType == SegSpm4 ? QStringLiteral("CRC check SPM4 segment ")
                                   : QStringLiteral("CRC check CPM4 segment ")) +
             QString::number(e.SegId));
        if (ReadAck(m_limits.shortAnswerMs, QStringLiteral("while it checked a segment's CRC"))) {
            ++m_result.crcChecks;
            if (k % 2 == 1)
                advance();
        } else if (stopped()) {
            return false;
        } else {
            ++m_result.crcRefused;
        }
    }
    return true;
}

void Uploader::ShowBlockProgress(const ImageRecord &record)
{
    show(BlockProgressText(m_blockCounter, m_totalBlocks, record.Address));
}

std::optional<quint8> Uploader::readByte(int limitMs, const QString &step, int statedMs)
{
    if (stopped())
        return std::nullopt;
    const auto b = m_link.RxReadByte(limitMs);
    if (!b) {
        m_result.failure =
            m_link.linkIsOpen()
                ? QStringLiteral("No answer from the modem unit %1 (%2 s); the upload was stopped.")
                      .arg(step, QString::number((statedMs < 0 ? limitMs : statedMs) / 1000.0))
                : QStringLiteral("The link to the modem unit was lost %1; the upload was stopped.").arg(step);
    }
    return b;
}

void Uploader::send(quint8 byte)
{
    if (!stopped())
        m_link.LinkSendByte(byte);
}

void Uploader::sendU32(quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        send(quint8(v >> shift));
}

void Uploader::sendU16(quint16 v)
{
    send(quint8(v >> 8));
    send(quint8(v));
}

int Uploader::wireMs(qsizetype bytes) const
{
    if (m_link.lanAccess())
        return 0;
    // Start bit, eight data bits, parity and stop bit: eleven bits a byte at most.
    const int baud = std::max(1, IntValue(m_link.SerialSettings()));
    return int(std::min<qint64>(qint64(bytes) * 11 * 1000 / baud, 60 * 60 * 1000));
}

QString Uploader::BlockProgressText(int blockCounter, int totalBlocks, quint32 segmentOffset)
{
    const auto kb = qint64(RoundHalfEven(double(segmentOffset) / 1024.0));
    return QStringLiteral("Block %1 of %2 segment total %3 KB")
        .arg(QString::number(blockCounter).rightJustified(3, QLatin1Char('0')))
        .arg(totalBlocks)
        .arg(kb);
}

quint16 Uploader::WordCount(int dataLength)
{
    return RoundClampedTo<quint16>(dataLength / 2.0);
}

QString Uploader::DownloadTimeText(double start, double end)
{
    if (end < start)
        return {};
    // Single precision, as the duration was always stored: seven significant digits.
    return QStringLiteral(" ") + QString::number(double(float(end - start)), 'g', 7);
}

double Uploader::SecondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

QString RemainingTimeText(const QString &downloadTime, double uploadStart, double now)
{
    const qint64 total = RoundClampedTo<qint64>(LeadingNumber(downloadTime));
    const qint64 elapsed = std::max<qint64>(0, RoundClampedTo<qint64>(now - uploadStart));
    const qint64 r = std::max<qint64>(0, total - elapsed);
    const qint64 s = r % 60;
    const qint64 m = (r - s) / 60;
    if (m > 0)
        return QStringLiteral("%1 minutes and %2 seconds").arg(m).arg(s);
    return QStringLiteral("%1 seconds").arg(s);
}

} // namespace orvel
