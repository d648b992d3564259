#pragma once
// Reading a software image file: the check that counts (and vets) its records
// when the operator chooses it, and the record table that the background
// reader fills while an upload sends. The reader never reads past the end of
// the file and never writes beyond the table: a file that would make it is
// refused as a bad file format before anything goes to the unit.

#include "upgrade/ImageRecord.h"

#include <QIODevice>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace orvel {

struct ImageCheck
{
    bool exists = false;
    // Records counted; 0 when the file is missing or refused.
    int count = 0;
    // Why the file cannot be uploaded; empty when it can.
    QString problem;
    bool usable() const { return exists && problem.isEmpty() && count > 0; }
};

// Counts the records of the file and checks that an upload can read every one
// of them. perRecord, when given, is called with the count after each record.
ImageCheck CheckImage(const QString &path, const std::function<void(int count)> &perRecord = {});
// The same for an image already in memory (or any open device, read from
// where it stands).
ImageCheck CheckImage(QIODevice &image, const std::function<void(int count)> &perRecord = {});

// What the operator is told of a refused image.
QString BadFileFormatText(const QString &problem);

// The records between the file and the sender. Slots count from 1; each holds
// a record from when the reader loads it until the sender takes it.
class RecordTable
{
public:
    static constexpr int Slots = 700;

    RecordTable();

    // Empties every slot and closes a file left open.
    void clear();

    // Opens the image at its first record; false when it cannot be opened.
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
