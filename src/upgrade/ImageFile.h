#pragma once
// Reading a software image file: the check that counts (and vets) its records
// when the operator chooses it, and the record table that the background
// reader fills while an upload sends. The reader never reads past the end of
// the file and never writes beyond the table, and the unit never gets a block
// it cannot place: a file that would make either happen is refused as a bad
// file format before anything goes to the unit.

#include "upgrade/ImageRecord.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace orvel {

// The most bytes an image can hold that the record table can take: 700
// records of the largest size. A larger file is refused before it is read.
constexpr qint64 MaxImageFileBytes = qint64(700) * (ImageRecord::HeaderSize + ImageRecord::MaxDataLength);

struct ImageCheck
{
    // Something is there under that name (a file, or a folder, a pipe ...).
    bool exists = false;
    // Records counted; 0 when the file is missing or refused.
    int count = 0;
    // The data block records among them: the blocks an upload sends.
    int blocks = 0;
    // Why the file could not be read at all (not a regular file, larger
    // than any image, no permission); empty when it was read.
    QString readProblem;
    // Why its contents cannot be uploaded; empty when they can.
    QString problem;
    bool usable() const { return exists && readProblem.isEmpty() && problem.isEmpty() && count > 0; }
};

// Reads the file whole (a regular file of at most MaxImageFileBytes; opening
// never blocks), counts its records and checks that an upload can read every
// one of them and that the unit can place every data block it would send:
// the file holds a catalog of at least one segment before its first block,
// and each block lies inside a CPM4 or SPM4 segment of the catalog in force
// (the one the upload parsed last). perRecord, when given, is called with
// the count after each record. image, when given, receives the bytes
// checked, so that an upload sends exactly what was checked.
ImageCheck CheckImage(const QString &path, const std::function<void(int count)> &perRecord = {},
                      QByteArray *image = nullptr);
// The same for an image already in memory (or any open device, read from
// where it stands).
ImageCheck CheckImage(QIODevice &image, const std::function<void(int count)> &perRecord = {});
// The SHA-256 of an image's bytes, in lower-case hex: how an image sent once
// is known again.
QString ImageDigest(const QByteArray &image);

// What the operator is told of a refused image.
QString BadFileFormatText(const QString &problem);
// What the operator is told of an image file that cannot be read: its name
// and why.
QString ImageReadText(const QString &path, const QString &why);

// The records between the file and the sender. Slots count from 1; each holds
// a record from when the reader loads it until the sender takes it.
class RecordTable
{
public:
    static constexpr int Slots = 700;

    RecordTable();

    // Empties every slot and closes a file left open.
    void clear();

    // Opens the image at its first record; false when it cannot be read
    // (as CheckImage reads it).
    bool OpenImage(const QString &path);
    // An image held in memory.
    void OpenImage(const QByteArray &image);
    // Reads the next record into slot RecordsLoaded() + 1. Nothing when the
    // file is closed or at its end; a record that cannot be read whole (the
    // file changed since its check) closes the file with a problem.
    void LoadNextRecord();
    // One step of the background reader; returns whether the file is still open.
    bool ReaderTick();
    void CloseImage();
    // The record of slot NextRecord(); when it is loaded, the slot is emptied
    // and the sender moves on. A result that is not loaded: no record (yet).
    ImageRecord TakeRecord();

    bool imageOpen() const { return m_file && m_file->isOpen(); }
    int RecordsLoaded() const { return m_recordsLoaded; }
    int NextRecord() const { return m_nextRecord; }
    bool nextLoaded() const;
    // Why reading stopped early; empty when it did not.
    const QString &problem() const { return m_problem; }

private:
    void fail(const QString &problem);

    std::unique_ptr<QIODevice> m_file;
    std::vector<ImageRecord> m_slots;
    int m_recordsLoaded = 0;
    int m_nextRecord = 1;
    QString m_problem;
};

} // namespace orvel
