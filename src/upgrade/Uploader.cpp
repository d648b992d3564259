/*
 * Sends a software image to the modem unit and reports how far it got. RunUpload() vets the file,
 * fills the record table from the vetted bytes and starts a timer that keeps reading ahead;
 * StartTransfer() then brings the unit into its load mode, and TransferAll() sends the records,
 * asks for the segment CRC checks and sends the boot byte. The steps share m_result: a step that
 * fails writes its reason there, and from then on send() and readByte() do nothing, so the callers
 * unwind without touching the link. The stage kept in m_result, moved on as the unit answers,
 * decides what UnitStateText() says about the unit.
 */
#include "upgrade/Uploader.h"

#include "base/Numbers.h"
#include "base/TextUtil.h"
#include "link/LinkChannel.h"
#include "print/PrintSink.h"
#include "settings/Settings.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDeadlineTimer>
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
    // The table keeps this callback, which captures this, so no catalog may be parsed through that
    // table once the Uploader is gone.
    m_catalog.message = [this](const QString &text) { m_front.message(text); };
    m_tmrReader.setInterval(ReaderTickMs);
    connect(&m_tmrReader, &QTimer::timeout, this, [this] {
        // The tick that finds the file closed stops the timer. This slot is connected before
        // awaitReader() waits on the same timeout, so the tick has already loaded its record, or
        // closed the file, when the waiting coroutine looks again.
        if (!m_records.ReaderTick())
            m_tmrReader.stop();
    });
}

void Uploader::setProgress(int value, int maximum)
{
    // The maximum is settled first because std::clamp needs a lower bound no higher than the upper
    // one: a negative maximum becomes 0, and 7 of 5 becomes 5 of 5.
    m_progressMax = std::max(0, maximum);
    m_progress = std::clamp(value, 0, m_progressMax);
    m_front.progressChanged(m_progress, m_progressMax);
}

void Uploader::advance(int by)
{
    // At the end of the bar nothing is signalled. A step that is too large stops at the maximum:
    // 98 of 100 advanced by 50 gives 100.
    if (m_progress >= m_progressMax)
        return;
    m_progress = std::min(m_progressMax, m_progress + by);
    m_front.progressChanged(m_progress, m_progressMax);
}

void Uploader::printLine(const QString &text)
{
    // The print sink is optional; without one the line is dropped.
    if (m_printSink)
        m_printSink->PrintLine(text);
}

// Runs one upload from file to boot. path is taken by value because the coroutine outlives the
// call that started it. control is only borrowed: it must live until the task ends, and m_control
// is cleared on each way out so that no later call reaches it.
QCoro::Task<UploadResult> Uploader::RunUpload(QString path, JobControl *control)
{
    // Starts from a blank result, so that a failure left by an earlier upload is not taken for one
    // of this run.
    m_result = UploadResult();
    m_control = control;
    m_blockCounter = 0;
    // The whole file is read and vetted before the unit hears anything, and
    // the bytes vetted are the bytes sent: a bad image, or one changed since
    // it was chosen, must not leave the unit erased and half loaded.
    QByteArray image;
    const ImageCheck check = CheckImage(path, {}, &image);
    // A missing file is told only through the returned result; the refusals below also go to the
    // operator through report().
    if (!check.exists) {
        m_result.failure = QStringLiteral("The image file %1 does not exist.").arg(path);
        m_control = nullptr;
        co_return m_result;
    }
    if (!check.readProblem.isEmpty()) {
        // When the file was read and no problem was named, usable() can fail only because the
        // count is 0, hence the text about no records.
        m_result.failure = ImageReadText(path, check.readProblem);
    } else if (!check.usable()) {
        m_result.failure = BadFileFormatText(
            check.problem.isEmpty() ? QStringLiteral("the file holds no records") : check.problem);
    }
    if (stopped()) {
        co_await report();
        m_control = nullptr;
        co_return m_result;
    }
    m_result.blocksInImage = check.blocks;
    m_result.sha256 = ImageDigest(image);
    m_running = true;
    m_elapsed.start();
    // The link's mode is read once for the whole upload: the loop below
    // reads no settings file.
    struct AccessHold
    {
        // Releasing the hold in a destructor covers each way out of the coroutine from here on.
        // Copying is deleted because a second copy would release the same hold twice.
        explicit AccessHold(LinkChannel &link) : link(link) { link.holdAccess(true); }
        ~AccessHold() { link.holdAccess(false); }
        AccessHold(const AccessHold &) = delete;
        AccessHold &operator=(const AccessHold &) = delete;
        LinkChannel &link;
    } hold(m_link);
    m_records.OpenImage(image);
    // Loads a few records ahead so that the sender need not wait for the first timer tick. An
    // image with fewer than four is fine, since LoadNextRecord() does nothing at the end.
    for (int i = 0; i < 4; ++i)
        m_records.LoadNextRecord();
    m_tmrReader.start();
    // TransferAll() closes the link on each of its own ways out, so only a failed start has to
    // close it here.
    const bool started = co_await StartTransfer();
    if (started)
        co_await TransferAll();
    else
        co_await m_link.LinkClose();
    // The reader is stopped before its image is closed, also when the upload ended early with
    // records still unread.
    m_tmrReader.stop();
    m_records.CloseImage();
    m_running = false;
    // Only an image the unit took whole is the one it now runs.
    if (m_result.complete())
        m_settings.setLastUpload(m_result.sha256, QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    co_await report();
    m_control = nullptr;
    co_return m_result;
}

QCoro::Task<void> Uploader::report()
{
    if (m_result.complete())
        co_return;
    // For an untouched unit the failure text is enough; at later stages the operator also needs to
    // know what state the unit was left in, which follows on a line of its own.
    const QString state = m_result.stage == UnitStage::Untouched ? QString() : UnitStateText(m_result);
    QString text =
        m_result.failure.isEmpty() ? QStringLiteral("The upload was not complete.") : m_result.failure;
    if (!state.isEmpty())
        text += QLatin1Char('\n') + state;
    co_await tell(text);
}

// Shows a message and holds the upload until messagesRead() finishes; the next byte to the unit
// waits for that too.
QCoro::Task<void> Uploader::tell(QString text)
{
    m_front.message(text);
    co_await m_front.messagesRead();
}

void Uploader::noteCancel()
{
    // The first reason wins: a cancel that arrives after a failure does not replace its text, and
    // calling this twice changes nothing.
    if (stopped())
        return;
    m_result.cancelled = true;
    m_result.failure = QStringLiteral("The upload was cancelled; nothing more was sent to the modem unit.");
}

// Pauses and records a cancel that cut the pause short. The end of TransferAll() calls the free
// Pause() instead, so that a cancel after the boot byte is not written into the result.
QCoro::Task<bool> Uploader::pause(double seconds)
{
    const bool whole = co_await Pause(seconds, m_control);
    if (!whole)
        noteCancel();
    co_return whole;
}

namespace {

// Ends whatever the unit's screen session was doing, as the link's own
// cancel does, before the load request.
constexpr char CancelByte = 24;

} // namespace

// Opens the link, asks for the load mode and waits for the unit's sync byte. On false the reason
// is already in m_result and the link may still be open; the caller closes it.
QCoro::Task<bool> Uploader::StartTransfer()
{
    // A serial port that cannot be opened leaves the link closed even where
    // LinkOpen reports success.
    const bool opened = co_await m_link.LinkOpen();
    if (!opened || !m_link.linkIsOpen()) {
        m_result.failure = QStringLiteral("cannot start transfer");
        co_return false;
    }
    m_link.LinkSend(QByteArray(1, CancelByte));
    // The two pauses put 0.15 s between the cancel byte and the load request. A cancel in either
    // returns before the request has gone out.
    const bool calm = co_await pause(0.05);
    if (!calm)
        co_return false;
    const bool ready = co_await pause(0.1);
    if (!ready)
        co_return false;
    m_link.LinkSend("at+whovracswload\r\n");
    // Set before the wait, so that a unit that never answers is reported as having been sent the
    // load request and nothing else.
    m_result.stage = UnitStage::LoadRequested;
    m_front.waiting(QStringLiteral("Waiting up to %1 for the modem unit to enter its load mode.")
                        .arg(DurationText(m_limits.longAnswerMs)));
    const bool synced = co_await AwaitSync();
    if (!synced)
        co_return false;
    // Returning the sync byte completes the handshake; only then is the unit counted as being in
    // its load mode.
    send(Sync);
    m_result.stage = UnitStage::InLoadMode;
    show(QStringLiteral("Sending Catalog"));
    co_return true;
}

namespace {

// What the unit sent instead of its sync byte, for a message: the count and
// the first bytes, quoted short and escaped.
QString sentInstead(qint64 count, const QByteArray &head)
{
    // The quote and the dots go in through one arg() call, which replaces both places in a single
    // pass. In two chained calls, a "%3" among the unit's own bytes would be taken for the
    // placeholder.
    return QStringLiteral(" It sent %1 bytes without its sync byte, beginning: \"%2\"%3")
        .arg(count)
        .arg(QuotedFromPeer(head), count > head.size() ? QStringLiteral("...") : QString());
}

} // namespace

// Finds the sync byte in whatever the unit sends, then empties the input so that the next byte
// read belongs to the answer. Returns false with the reason in m_result on silence, a lost link, a
// flood or a cancel.
QCoro::Task<bool> Uploader::AwaitSync()
{
    // Whatever comes before the unit's sync byte (the echo of the request) is
    // dropped, each arrival at once; between arrivals the wait awaits the
    // link's data. The whole wait has one time limit, and a flood of bytes
    // without the sync ends it too.
    const QDeadlineTimer deadline(m_limits.longAnswerMs);
    QByteArray head;
    qint64 before = 0;
    qint64 after = 0;
    for (;;) {
        // Each wait gets what is left of the one deadline, while the message states the whole
        // limit: with a limit of 60000 and 2000 left, the text still says 60 s.
        const auto first =
            co_await readByte(int(std::max<qint64>(0, deadline.remainingTime())),
                              QStringLiteral("while waiting for its load mode"), m_limits.longAnswerMs);
        if (!first) {
            // A cancel keeps its own text; the bytes received explain only a failed wait.
            if (before > 0 && !m_result.cancelled)
                m_result.failure += sentInstead(before, head);
            co_return false;
        }
        // The sync byte may arrive in the middle of other bytes, so the whole arrival is searched.
        // With 10 bytes and the sync at index 6, six are dropped before it and 10 - 6 - 1 = 3
        // follow it.
        const QByteArray arrival = QByteArray(1, char(*first)) + m_link.RxTake();
        const qsizetype sync = arrival.indexOf(char(Sync));
        const QByteArray dropped = sync < 0 ? arrival : arrival.left(sync);
        // head stops growing at MaxQuotedBytes while before goes on counting. The difference tells
        // sentInstead() that the quote is cut short.
        head += dropped.left(std::max<qsizetype>(0, MaxQuotedBytes - head.size()));
        before += dropped.size();
        if (sync >= 0) {
            after = arrival.size() - sync - 1;
            break;
        }
        // Tested only for an arrival without the sync byte, so a sync found in time wins even when
        // the bytes ahead of it pass the limit.
        if (before > m_limits.maxBytesAroundSync) {
            m_result.failure =
                QStringLiteral("The modem unit sent more than %1 bytes without entering its load mode; the "
                               "upload was stopped.")
                    .arg(m_limits.maxBytesAroundSync) +
                sentInstead(before, head);
            co_return false;
        }
    }
    // What follows the sync byte is drained before the answer: what waits
    // now, then what the events due meanwhile bring, for as long as bytes
    // keep coming at once, and no longer than a bounded count of them.
    after += m_link.rx().size();
    m_link.RxDiscard();
    for (;;) {
        // Calls AwaitByte() directly with no waiting time: silence is the good end here, and
        // readByte() could record it as a failure.
        const std::optional<quint8> more = co_await AwaitByte(m_link, 0, m_control);
        if (!more)
            break;
        after += 1 + m_link.rx().size();
        m_link.RxDiscard();
        if (after > m_limits.maxBytesAroundSync) {
            m_result.failure = QStringLiteral("The modem unit kept sending after its sync byte (more than %1 "
                                              "bytes); the upload was stopped.")
                                   .arg(m_limits.maxBytesAroundSync);
            co_return false;
        }
    }
    // A cancel also makes AwaitByte() return nothing, which the loop above takes for silence, so
    // it is looked for separately.
    if (m_control && m_control->cancelled()) {
        noteCancel();
        co_return false;
    }
    co_return true;
}

// Waits until the next record is loaded or the image is closed; the caller must handle both. It
// needs the reader's timer running, which holds while the image is open, because the timer stops
// only on a tick that finds it closed.
QCoro::Task<void> Uploader::awaitReader()
{
    while (!m_records.nextLoaded() && m_records.imageOpen())
        co_await qCoro(&m_tmrReader, &QTimer::timeout);
}

// Sends the records in file order, then the CRC requests and the boot byte. A refused catalog or
// block does not end the loop by itself; a recorded failure or cancel does, and then the link is
// closed with neither CRC requests nor boot byte sent.
QCoro::Task<void> Uploader::TransferAll()
{
    m_uploadStart = SecondsSinceMidnight();
    m_front.countdownStart();
    while (!stopped()) {
        if (!m_records.nextLoaded() && m_records.imageOpen())
            co_await awaitReader();
        // The wait for the reader does not watch the job's control, so a cancel made meanwhile is
        // picked up here, before another record is taken.
        if (m_control && m_control->cancelled()) {
            noteCancel();
            break;
        }
        ImageRecord record = m_records.TakeRecord();
        // After the wait, a record that is not loaded means the image is closed and the table used
        // up: either its normal end or a read problem, which is told apart after the loop.
        if (!record.Loaded)
            break;
        if (ImageRecord::isSkipped(record.Command))
            continue;
        if (record.Command == ImageRecord::Catalog) {
            // The catalog is parsed before it is sent because SendCatalog() sends the parsed
            // table, not the record's bytes; of the record, only the command byte goes out.
            m_catalog.ParseCatalog(record.Data);
            // What the catalog told is read before the unit hears it.
            co_await m_front.messagesRead();
            // A refused catalog has been told by its message; the records go on.
            m_result.catalogAccepted = co_await SendRecord(record);
            if (m_echoesExhausted && !stopped()) {
                // The unit never took the catalog's command: it is out of
                // step, and blocks sent now would land where it expects a
                // catalog. The upload ends with the catalog's refusal.
                m_result.failure =
                    QStringLiteral("cat reject\nThe modem unit answered the catalog's command %1 times with "
                                   "another byte; the upload was stopped.")
                        .arg(m_limits.maxWrongEchoes + 1);
            }
            continue;
        }
        if (!record.isBlock()) {
            co_await tell(QStringLiteral("unknown command in block"));
            continue;
        }
        // Replaces the file's absolute address with the offset under the catalog parsed last, so a
        // catalog must come before its blocks. This is done once, outside the retries, which send
        // the same record again.
        record.Address = m_catalog.SegmentOffset(record);
        ShowBlockProgress(record);
        const bool first = co_await SendRecord(record);
        if (first) {
            ++m_blockCounter;
            ++m_result.blocksSent;
            advance();
            continue;
        }
        bool sent = false;
        // Two retries after the first attempt make three in all. A failure or cancel recorded on
        // the way ends them early.
        for (int retry = 1; retry <= 2 && !sent && !stopped(); ++retry) {
            printLine(QStringLiteral("\r\n**************retry block%1\r\n").arg(retry));
            // Drops what is left of the first attempt's answers, so that a stale byte is not read
            // as the echo of the repeated command.
            if (retry == 1)
                m_link.RxDiscard();
            sent = co_await SendRecord(record);
        }
        // blocksSent counts a block whichever attempt got through, and blocksRetried marks those
        // that needed more than one.
        if (sent) {
            ++m_result.blocksSent;
            ++m_result.blocksRetried;
        } else if (!stopped()) {
            ++m_result.blocksRefused;
            co_await tell(
                QStringLiteral("Unrecoverable Error - please load software using alternative means"));
            co_await pause(UnrecoverablePauseSeconds);
        }
    }
    if (!stopped() && !m_records.problem().isEmpty()) {
        // The file changed under the reader: its rest cannot be trusted.
        m_result.failure = BadFileFormatText(m_records.problem());
    }
    if (stopped()) {
        co_await m_link.LinkClose();
        co_return;
    }

    show(QStringLiteral("Checking CRC"));
    // Kept in the result because UnitStateText() sets the passed checks against this number.
    m_result.segments = m_catalog.EntryCount();
    const bool checked = co_await CheckSegmentCrcs();
    if (!checked) {
        // False has two meanings here: a stopped upload ends without the boot byte, while a CRC
        // request that was not echoed is noted and told, and the unit is still booted.
        if (stopped()) {
            co_await m_link.LinkClose();
            co_return;
        }
        m_result.crcRequestsEchoed = false;
        co_await tell(QStringLiteral("CRC check failed"));
    }
    // The time covers the records and the CRC checks but not the boot and its pauses;
    // RemainingTimeText() later counts down from such a text.
    m_settings.setDownloadTime(DownloadTimeText(m_uploadStart, SecondsSinceMidnight()));

    setProgress(m_progressMax, m_progressMax);
    show(QStringLiteral("Booting system for the first time"));
    // Sent past send(), which returns nothing: the result must know whether the boot byte really
    // went out, and the stage moves only if it did.
    m_result.bootSent = m_link.LinkSendByte(Boot);
    // Taken before the closing pauses, so that they do not count in the time the operator is told.
    m_result.elapsedMs = m_elapsed.elapsed();
    if (m_result.bootSent)
        m_result.stage = UnitStage::BootSent;
    // The unit has everything by now: a cancel only shortens the pauses.
    const bool settled = co_await Pause(0.5, m_control);
    co_await m_link.LinkClose();
    if (settled)
        co_await Pause(2, m_control);
}

// Sends the command byte and waits for the unit to echo it before the body follows. False covers a
// stopped upload, a refused record and a command never echoed; m_echoesExhausted singles out the
// last. The record is a copy, so the caller can send its own again.
QCoro::Task<bool> Uploader::SendRecord(ImageRecord record)
{
    m_echoesExhausted = false;
    send(record.Command);
    int wrong = 0;
    for (;;) {
        const auto b = co_await readByte(m_limits.shortAnswerMs,
                                         QStringLiteral("while waiting for the echo of a record"));
        if (!b)
            co_return false;
        if (*b == record.Command)
            break;
        // Each wrong echo up to the limit has the command sent again. With a limit of 3, the
        // fourth wrong byte gives up after four sends, which is why TransferAll() reports the
        // limit plus one.
        if (++wrong > m_limits.maxWrongEchoes) {
            m_echoesExhausted = true;
            co_return false;
        }
        send(record.Command);
        printLine(
            QStringLiteral("send block cmd unexpected got %1expected was %2").arg(*b).arg(record.Command));
    }
    // Whatever is not a catalog goes out as a block, so the caller must have sorted out skipped
    // and unknown commands first.
    if (record.Command == ImageRecord::Catalog)
        co_return co_await SendCatalog();
    co_return co_await SendBlock(std::move(record));
}

// Sends the header of the parsed catalog, then its entries, and waits for the unit to remove its
// old software. Both the header and the whole catalog must be acknowledged.
QCoro::Task<bool> Uploader::SendCatalog()
{
    send(quint8(m_catalog.EntryCount()));
    sendU32(m_catalog.HeaderValue1());
    send(m_catalog.HeaderByte());
    sendU32(m_catalog.HeaderValue2());
    const auto answer = co_await readByte(
        m_limits.shortAnswerMs, QStringLiteral("while waiting for the acknowledgement of the catalog"));
    if (!answer)
        co_return false;
    // The stage is left alone here: no entry has been sent yet.
    if (*answer != Ack) {
        co_await tell(QStringLiteral("cat reject"));
        co_return false;
    }
    for (int k = 1; k <= m_catalog.EntryCount(); ++k) {
        // Entries count from 1 and the bar moves on the odd ones, one step for two entries rounded
        // up: five entries give three steps, at 1, 3 and 5.
        if (k % 2 == 1)
            advance();
        const CatalogEntry &e = m_catalog.entry(k);
        // The order on the wire is the protocol's, not that of the struct: the module type follows
        // the two values.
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
            // An SPM4 entry goes out as 20 bytes, one fewer than its 21 in the file, because Spare
            // is not sent.
            send(e.Byte1);
            send(e.Byte2);
            sendU32(e.Value4);
            sendU16(e.BaseWord);
            send(e.Bank);
        } else {
            co_await tell(QStringLiteral("unexpected"));
        }
    }
    send(0x00);
    send(0x00);
    // After a stop send() has dropped bytes, so the catalog must not be recorded as sent. From
    // this stage on the old software may be gone, even if the acknowledgement never comes.
    if (!stopped())
        m_result.stage = UnitStage::CatalogSent;
    show(QStringLiteral("Removing previous installation"));
    m_front.waiting(QStringLiteral("Waiting up to %1 for the modem unit to remove its previous installation.")
                        .arg(DurationText(m_limits.longAnswerMs)));
    const bool erased =
        co_await ReadAck(m_limits.longAnswerMs, QStringLiteral("while it removed the previous installation"));
    if (!erased) {
        // A stopped upload already has its reason, which report() tells; only an answer other than
        // the acknowledgement is told here.
        if (!stopped())
            co_await tell(QStringLiteral(" send NOK "));
        co_return false;
    }
    m_result.stage = UnitStage::Erased;
    advance(50);
    show(QStringLiteral("Copying Files"));
    co_return true;
}

// Sends a block in two halves, each acknowledged: first where it goes and how long it is, then the
// data. A refused header therefore costs no data transfer.
QCoro::Task<bool> Uploader::SendBlock(ImageRecord record)
{
    send(record.SegType);
    send(record.SegId);
    send(record.Bank);
    sendU32(record.Address);
    sendU16(WordCount(record.DataLength));
    const bool header = co_await ReadAck(
        m_limits.shortAnswerMs, QStringLiteral("while waiting for the acknowledgement of a block header"));
    if (!header)
        co_return false;
    // The data bypasses send(), so the check for a stopped upload has to be made here.
    if (!stopped())
        m_link.LinkSendBlock(record.Data);
    send(0x00);
    send(record.DataSum);
    // On a serial line the data is still leaving while the wait runs, so its transfer time is
    // added to the limit; the 2 stands for the zero byte and the sum sent after the data.
    co_return co_await ReadAck(m_limits.shortAnswerMs + wireMs(record.Data.size() + 2),
                               QStringLiteral("while waiting for the acknowledgement of a block's data"));
}

// False means either no byte or a wrong one; callers tell a stopped upload from a refusal with
// stopped().
QCoro::Task<bool> Uploader::ReadAck(int limitMs, QString step)
{
    const auto b = co_await readByte(limitMs, std::move(step));
    co_return b &&*b == Ack;
}

// Asks the unit to check each segment of the catalog in turn. True means that each request was
// echoed, not that each check passed: a refused check is counted in crcRefused and the next
// segment follows.
QCoro::Task<bool> Uploader::CheckSegmentCrcs()
{
    for (int k = 1; k <= m_catalog.EntryCount(); ++k) {
        const CatalogEntry &e = m_catalog.entry(k);
        send(CrcCheck);
        // A request the unit lets pass without its echo is a request not
        // echoed, whatever the reason: the unit holds every block by now, so
        // it is still told to boot.
        const auto echo = co_await readByte(m_limits.shortAnswerMs,
                                            QStringLiteral("while waiting for the echo of a CRC check"), -1,
                                            TimeLimit::Answers);
        if (!echo || *echo != CrcCheck)
            co_return false;
        send(e.SegType);
        send(e.SegId);
        show((e.SegType == SegSpm4 ? QStringLiteral("CRC check SPM4 segment ")
                                   : QStringLiteral("CRC check CPM4 segment ")) +
             QString::number(e.SegId));
        const bool acked =
            co_await ReadAck(m_limits.shortAnswerMs, QStringLiteral("while it checked a segment's CRC"));
        if (acked) {
            ++m_result.crcChecks;
            if (k % 2 == 1)
                advance();
        } else if (stopped()) {
            co_return false;
        } else {
            ++m_result.crcRefused;
        }
    }
    co_return true;
}

void Uploader::ShowBlockProgress(const ImageRecord &record)
{
    show(BlockProgressText(m_blockCounter, m_totalBlocks, record.Address));
}

// Reads one byte within the limit and turns its absence into a reason in m_result. Under
// TimeLimit::Answers silence on an open link is left to the caller, but a lost link is still a
// failure. statedMs, unless negative, is the limit named in the message.
QCoro::Task<std::optional<quint8>> Uploader::readByte(int limitMs, QString step, int statedMs,
                                                      TimeLimit timeLimit)
{
    // Once the upload has stopped, the reads still ahead return at once instead of each waiting
    // out its limit.
    if (stopped())
        co_return std::nullopt;
    const std::optional<quint8> b = co_await AwaitByte(m_link, limitMs, m_control);
    if (!b) {
        // The cancel is looked at first because it too ends the wait without a byte, and would
        // otherwise be reported as silence.
        if (m_control && m_control->cancelled())
            noteCancel();
        else if (timeLimit == TimeLimit::Answers && m_link.linkIsOpen())
            co_return std::nullopt;
        else
            m_result.failure =
                m_link.linkIsOpen()
                    ? QStringLiteral("No answer from the modem unit %1 (%2 s); the upload was stopped.")
                          .arg(step, QString::number((statedMs < 0 ? limitMs : statedMs) / 1000.0))
                    : QStringLiteral("The link to the modem unit was lost %1; the upload was stopped.")
                          .arg(step);
    }
    co_return b;
}

void Uploader::send(quint8 byte)
{
    // This test lets the senders write long runs of bytes without checking for a stop after each
    // one.
    if (!stopped())
        m_link.LinkSendByte(byte);
}

void Uploader::sendU32(quint32 v)
{
    // Highest byte first, unlike the little-endian image file: 0x00012345 goes out as 00 01 23 45.
    for (int shift = 24; shift >= 0; shift -= 8)
        send(quint8(v >> shift));
}

void Uploader::sendU16(quint16 v)
{
    // Highest byte first as well: 12800 is 0x3200 and goes out as 32 00.
    send(quint8(v >> 8));
    send(quint8(v));
}

// The time the bytes need on a serial line, 0 over the LAN. A full block of 25600 bytes with its 2
// closing bytes at 9600 baud gives 25602 * 11 * 1000 / 9600 = 29335 ms.
int Uploader::wireMs(qsizetype bytes) const
{
    if (m_link.lanAccess())
        return 0;
    // Start bit, eight data bits, parity and stop bit: eleven bits a byte at most.
    const int baud = std::max(1, IntValue(m_link.SerialSettings()));
    // The rate is at least 1, so the division cannot fail on a setting of 0, and the hour's cap
    // keeps the result within an int however low the rate.
    return int(std::min<qint64>(qint64(bytes) * 11 * 1000 / baud, 60 * 60 * 1000));
}

QString Uploader::BlockProgressText(int blockCounter, int totalBlocks, quint32 segmentOffset)
{
    // A counter of 7, a total of 120 and an offset of 25600 give "Block 007 of 120 segment total
    // 25 KB".
    const auto kb = qint64(RoundHalfEven(double(segmentOffset) / 1024.0));
    return QStringLiteral("Block %1 of %2 segment total %3 KB")
        .arg(QString::number(blockCounter).rightJustified(3, QLatin1Char('0')))
        .arg(totalBlocks)
        .arg(kb);
}

quint16 Uploader::WordCount(int dataLength)
{
    // The unit is told the length in 16-bit words: the largest block, 25600 bytes, is sent as
    // 12800.
    return RoundClampedTo<quint16>(dataLength / 2.0);
}

QString Uploader::DownloadTimeText(double start, double end)
{
    // The times count from midnight, so an upload that runs past it ends "before" it began; it
    // yields no text rather than a negative duration.
    if (end < start)
        return {};
    // Single precision, as the duration was always stored: seven significant digits.
    return QStringLiteral(" ") + QString::number(double(float(end - start)), 'g', 7);
}

double Uploader::SecondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

// Puts the stage reached into words for the operator. A complete upload gives an empty text, so a
// stage alone does not decide.
QString UnitStateText(const UploadResult &result)
{
    if (result.complete())
        return {};
    switch (result.stage) {
    case UnitStage::Untouched:
        return QStringLiteral("Nothing was sent to the modem unit; its software is unchanged.");
    case UnitStage::LoadRequested:
        return QStringLiteral(
            "Only the load request was sent to the modem unit: nothing of the image reached "
            "it, and its software was not erased.");
    case UnitStage::InLoadMode:
        return QStringLiteral(
            "The modem unit was put into its load mode but took no catalog, so its software "
            "was not erased; it may stay in its load mode until it is restarted.");
    case UnitStage::CatalogSent:
        return QStringLiteral(
            "The catalog was sent, so the modem unit may have erased its previous software, "
            "but it did not acknowledge the erase: it may hold no working software now. Load "
            "the software again.");
    case UnitStage::Erased:
        return QStringLiteral(
                   "The modem unit's previous software was erased; it acknowledged %1 of the image's "
                   "%2 data blocks and was not told to boot, so it holds no working software and "
                   "waits for a load. Load the software again, or by alternative means.")
            .arg(result.blocksSent)
            .arg(result.blocksInImage);
    case UnitStage::BootSent:
        return QStringLiteral(
                   "The modem unit was told to boot, but it acknowledged %1 of the image's %2 data "
                   "blocks and %3 of its %4 segment CRC checks, so its new software may not start. "
                   "Load the software again, or by alternative means.")
            .arg(result.blocksSent)
            .arg(result.blocksInImage)
            .arg(result.crcChecks)
            .arg(result.segments);
    }
    // Reached only by a value outside the enumerators; leaving out a default lets the compiler
    // point out a stage added later without its text.
    return {};
}

QString UploadDoneText(const UploadResult &result)
{
    if (!result.complete())
        return {};
    // Tenths of a second, as a stopwatch shows them; minutes from a minute on.
    const qint64 tenths = (result.elapsedMs + 50) / 100;
    // The time is rounded to tenths before it is split, so the seconds never show as 60.0: 59960
    // ms make 600 tenths, told as 1 minute and 0.0 seconds.
    const QString seconds = QString::number(double(tenths % 600) / 10.0, 'f', 1);
    const qint64 minutes = tenths / 600;
    const QString took = minutes == 0
                             ? QStringLiteral("%1 seconds").arg(seconds)
                             : QStringLiteral("%1 %2 and %3 seconds")
                                   .arg(minutes)
                                   .arg(minutes == 1 ? QStringLiteral("minute") : QStringLiteral("minutes"))
                                   .arg(seconds);
    return QStringLiteral("The new software was loaded into the modem unit: %1 data %2 in %3. The unit "
                          "now starts it; the terminal connects again when it is up.")
        .arg(result.blocksSent)
        .arg(result.blocksSent == 1 ? QStringLiteral("block") : QStringLiteral("blocks"))
        .arg(took);
}

QString DurationText(int ms)
{
    // Only whole minutes are told as minutes: 120000 gives "2 minutes", but 90000 gives "90
    // seconds" and 1500 gives "1.5 seconds".
    if (ms >= 60000 && ms % 60000 == 0)
        return ms == 60000 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(ms / 60000);
    return ms == 1000 ? QStringLiteral("1 second")
                      : QStringLiteral("%1 seconds").arg(QString::number(ms / 1000.0));
}

QString RemainingTimeText(const QString &downloadTime, double uploadStart, double now)
{
    // The last duration less the time already spent: " 185.25" gives 185, and 30 seconds into the
    // upload 155 remain, told as 2 minutes and 35 seconds.
    const qint64 total = RoundClampedTo<qint64>(LeadingNumber(downloadTime));
    // Past midnight now is smaller than uploadStart; the floor of 0 then keeps the estimate from
    // growing beyond the stored total. The floor below holds it at 0 when an upload takes longer
    // than the last one.
    const qint64 elapsed = std::max<qint64>(0, RoundClampedTo<qint64>(now - uploadStart));
    const qint64 r = std::max<qint64>(0, total - elapsed);
    const qint64 s = r % 60;
    const qint64 m = (r - s) / 60;
    if (m > 0)
        return QStringLiteral("%1 minutes and %2 seconds").arg(m).arg(s);
    return QStringLiteral("%1 seconds").arg(s);
}

} // namespace orvel
