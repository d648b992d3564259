#pragma once
// Sending an image to the unit over a borrowed link: load mode, the catalog,
// the erase, every data block with its sum, the segment CRC checks and the
// boot. The dialogue is lock-step, byte by byte; every answer is awaited with
// a time limit, so a unit that falls silent or a link that drops ends the
// upload with a message instead of a hang. The image is read in the
// background while the blocks go out (RecordTable, one record per tick).
//
// What the operator sees goes through an UploadFront: the dialog's message
// boxes, progress text and bar, or standard error for the command line.
// Anomalies are written as lines into the printout viewer (a PrintSink).
//
// The upload is a job: it awaits every byte and pause from the main event
// loop, and a cancel through its JobControl stops it at once, the way a
// failure does (the link closed, nothing more sent), with what the unit
// holds told to the operator.

#include "link/Await.h"
#include "upgrade/Catalog.h"
#include "upgrade/ImageFile.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <optional>

namespace orvel {

class LinkChannel;
class PrintSink;
class Settings;

class UploadFront
{
public:
    virtual ~UploadFront() = default;
    // A message box with OK.
    virtual void message(const QString &text) = 0;
    virtual void progressText(const QString &text) = 0;
    virtual void progressChanged(int value, int maximum) = 0;
    // The record loop began: the time estimate may count down from now.
    virtual void countdownStart() {}
    // A long wait for the unit begins: what for and for how long.
    virtual void waiting(const QString &) {}
    // Ends when the operator has read the messages shown so far; the upload
    // goes on only then, as it always did after a message.
    virtual QCoro::Task<void> messagesRead() { co_return; }
};

struct UploadLimits
{
    // The unit's answer to the load request and its acknowledgement of the
    // erase, which takes minutes on a real unit.
    static constexpr int LongAnswerMs = 5 * 60 * 1000;
    // Echoes and acknowledgements; the wire time of a block's data is added
    // to the wait for its acknowledgement.
    static constexpr int ShortAnswerMs = 10 * 1000;
    // Wrong echoes of one record command before the record counts as refused.
    static constexpr int MaxWrongEchoes = 8;
    // Bytes the unit may send before its sync byte, and after it before the
    // program answers, far more than a unit sends there: a peer that floods
    // the link ends the wait without the sync.
    static constexpr qint64 MaxBytesAroundSync = 1024 * 1024;

    int longAnswerMs = LongAnswerMs;
    int shortAnswerMs = ShortAnswerMs;
    int maxWrongEchoes = MaxWrongEchoes;
    qint64 maxBytesAroundSync = MaxBytesAroundSync;
};

// How far an upload got with the unit: what the unit holds when it stops.
enum class UnitStage
{
    Untouched,     // nothing was sent
    LoadRequested, // the load request went out; the unit did not answer with its sync byte
    InLoadMode,    // the unit is in its load mode; no whole catalog went out
    CatalogSent,   // the catalog went out: the unit may be erasing, or have erased, its software
    Erased,        // the erase was acknowledged: the old software is gone
    BootSent       // the unit was told to boot
};

struct UploadResult
{
    // Why the upload stopped before its end (a time limit, the link lost, a
    // bad image, no link); empty when it ran to the boot.
    QString failure;
    QString sha256; // of the image read for the upload
    bool catalogAccepted = false;
    int blocksSent = 0;    // accepted, at the first attempt or on a retry
    int blocksRetried = 0; // accepted only on a retry
    int blocksRefused = 0; // refused three times and left out
    int crcChecks = 0;     // segment CRC checks acknowledged
    int crcRefused = 0;    // segment CRC checks refused
    bool crcRequestsEchoed = true;
    bool bootSent = false;
    bool cancelled = false; // stopped by the operator (the failure says so)
    UnitStage stage = UnitStage::Untouched;
    int blocksInImage = 0; // data blocks the image holds
    int segments = 0;      // segments of the catalog sent, each with its CRC check
    qint64 elapsedMs = 0;  // from the load request to the boot command

    // Every record and every CRC check acknowledged, and the unit told to boot.
    bool complete() const
    {
        return failure.isEmpty() && catalogAccepted && blocksRefused == 0 && crcRefused == 0 &&
               crcRequestsEchoed && bootSent;
    }
};

// What the unit holds after an upload that was not complete, as far as the
// program can know it: "The modem unit's previous software was erased; it
// acknowledged 2 of the image's 4 data blocks ...". Empty for a complete
// upload.
QString UnitStateText(const UploadResult &result);

// What the operator is told after a complete upload: "The new software was
// loaded into the modem unit: 6 data blocks in 1 minute and 4.2 seconds. ...".
// Empty for an upload that was not complete (its report says what happened).
QString UploadDoneText(const UploadResult &result);

// "5 minutes", "3 seconds", "1.5 seconds".
QString DurationText(int ms);

class Uploader : public QObject
{
    Q_OBJECT

public:
    // Protocol bytes.
    static constexpr quint8 Sync = 0xAA;
    static constexpr quint8 Ack = 0x06;
    static constexpr quint8 CrcCheck = 0xAB;
    static constexpr quint8 Boot = 0xAD;
    static constexpr int ReaderTickMs = 25;

    Uploader(LinkChannel &link, Settings &settings, RecordTable &records, CatalogTable &catalog,
             UploadFront &front, PrintSink *printSink, QObject *parent = nullptr);

    void setLimits(const UploadLimits &limits) { m_limits = limits; }

    // The progress bar as the dialog sets it before the upload.
    void setProgress(int value, int maximum);
    void setTotalBlocks(int total) { m_totalBlocks = total; }
    int BlockCounter() const { return m_blockCounter; }
    bool running() const { return m_running; }
    // Seconds since midnight when the record loop began.
    double UploadStart() const { return m_uploadStart; }

    // The upload as a job; the uploader must outlive it.
    QCoro::Task<UploadResult> RunUpload(QString path, JobControl *control = nullptr);

    // "Block 007 of 412 segment total 15 KB".
    static QString BlockProgressText(int blockCounter, int totalBlocks, quint32 segmentOffset);
    // The word count a block announces: half its data length, halves to even.
    static quint16 WordCount(int dataLength);
    // [info] downloadtime for an upload between two times of day.
    static QString DownloadTimeText(double start, double end);
    static double SecondsSinceMidnight();

private:
    QCoro::Task<bool> StartTransfer();
    // Drops what comes before the unit's sync byte and drains what follows
    // it; false when it does not come.
    QCoro::Task<bool> AwaitSync();
    QCoro::Task<void> TransferAll();
    QCoro::Task<bool> SendRecord(ImageRecord record);
    QCoro::Task<bool> SendCatalog();
    QCoro::Task<bool> SendBlock(ImageRecord record);
    QCoro::Task<bool> ReadAck(int limitMs, QString step);
    QCoro::Task<bool> CheckSegmentCrcs();
    void ShowBlockProgress(const ImageRecord &record);

    // The next byte from the unit, or nothing (the upload is then stopped,
    // with the step named in the failure).
    // statedMs: the limit the message names when the wait had only what was
    // left of a longer one. Where the time limit is itself an answer
    // (TimeLimit::Answers), its end returns nothing and the upload goes on.
    enum class TimeLimit
    {
        Stops,
        Answers
    };
    QCoro::Task<std::optional<quint8>> readByte(int limitMs, QString step, int statedMs = -1,
                                                TimeLimit timeLimit = TimeLimit::Stops);
    // A pause of the upload; false (the upload then stopped as cancelled)
    // when the job is cancelled.
    QCoro::Task<bool> pause(double seconds);
    // Marks the upload cancelled, once.
    void noteCancel();
    // A message the operator reads before the upload goes on.
    QCoro::Task<void> tell(QString text);
    void send(quint8 byte);
    void sendU32(quint32 v);
    void sendU16(quint16 v);
    void advance(int by = 1);
    void show(const QString &text) { m_front.progressText(text); }
    void printLine(const QString &text);
    // Waits until the reader has loaded the next record or closed the image.
    QCoro::Task<void> awaitReader();
    int wireMs(qsizetype bytes) const;
    bool stopped() const { return !m_result.failure.isEmpty(); }
    // Tells the operator why the upload stopped and what the unit holds.
    QCoro::Task<void> report();

    LinkChannel &m_link;
    Settings &m_settings;
    RecordTable &m_records;
    CatalogTable &m_catalog;
    UploadFront &m_front;
    PrintSink *m_printSink;
    UploadLimits m_limits;
    QTimer m_tmrReader;
    QElapsedTimer m_elapsed;
    UploadResult m_result;
    JobControl *m_control = nullptr;
    int m_progress = 1;
    int m_progressMax = 696;
    int m_totalBlocks = 0;
    int m_blockCounter = 0;
    // The last record command got only wrong echoes, as many as the limit allows.
    bool m_echoesExhausted = false;
    double m_uploadStart = 0;
    bool m_running = false;
};

// The time estimate: the last complete upload's duration ([info]
// downloadtime) counted down from the start of this one. "3 minutes and 56
// seconds", "46 seconds".
QString RemainingTimeText(const QString &downloadTime, double uploadStart, double now);

} // namespace orvel
