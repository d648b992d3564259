#include "upgrade/ImageFile.h"

#include "base/Files.h"
#include "upgrade/Catalog.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFileInfo>

#include <optional>

namespace orvel {

namespace {

struct RecordHeader
{
    quint8 SegType = 0;
    quint8 SegId = 0;
    quint8 Bank = 0;
    quint32 Address = 0;
    qint16 DataLength = 0;
    quint8 Command = 0;
};

// Reads a record header; false when the file ends inside it.
bool readHeader(QIODevice &file, RecordHeader &h)
{
    const QByteArray raw = file.read(ImageRecord::HeaderSize);
    if (raw.size() != ImageRecord::HeaderSize)
        return false;
    h.SegType = quint8(raw.at(0));
    h.SegId = quint8(raw.at(1));
    h.Bank = quint8(raw.at(2));
    h.Address = ImageU32(raw, 3);
    h.DataLength = qint16(ImageU16(raw, 7));
    h.Command = quint8(raw.at(11));
    return true;
}

QString lengthProblem(int record, qint16 length)
{
    return QStringLiteral("record %1 gives a data length of %2 (0 to %3 allowed)")
        .arg(record)
        .arg(length)
        .arg(ImageRecord::MaxDataLength);
}

QString tooManyRecords()
{
    return QStringLiteral("more than %1 records").arg(RecordTable::Slots);
}

QString endsInside(int record)
{
    return QStringLiteral("the file ends inside record %1").arg(record);
}

// Whether the catalog's entries fit its data and the table.
QString catalogProblem(int record, const QByteArray &data)
{
    if (data.size() < CatalogTable::HeaderSize)
        return QStringLiteral("the catalog in record %1 is shorter than its header").arg(record);
    const int count = quint8(data.at(0));
    if (count == 0)
        return QStringLiteral("the catalog in record %1 lists no segment").arg(record);
    if (count > CatalogTable::MaxEntries) {
        return QStringLiteral("the catalog in record %1 lists %2 segments (at most %3)")
            .arg(record)
            .arg(count)
            .arg(CatalogTable::MaxEntries);
    }
    qsizetype p = CatalogTable::HeaderSize;
    for (int k = 0; k < count; ++k) {
        if (p >= data.size())
            return QStringLiteral("the catalog in record %1 is shorter than its %2 entries")
                .arg(record)
                .arg(count);
        const quint8 type = quint8(data.at(p));
        p += type == SegCpm4 || type == SegSpm4 ? 21 : 13;
    }
    if (p > data.size())
        return QStringLiteral("the catalog in record %1 is shorter than its %2 entries")
            .arg(record)
            .arg(count);
    return {};
}

// The segment a block names, for a message: "CPM4 segment 1 (module type 0)".
QString segmentName(const ImageRecord &block)
{
    const int moduleType = block.Command == ImageRecord::BlockModule1 ? 1 : 0;
    if (block.SegType == SegSpm4)
        return QStringLiteral("SPM4 segment %1 (module type %2, bank %3)")
            .arg(block.SegId)
            .arg(moduleType)
            .arg(block.Bank);
    return QStringLiteral("CPM4 segment %1 (module type %2)").arg(block.SegId).arg(moduleType);
}

QString hexAddress(quint32 address)
{
    return QStringLiteral("0x%1").arg(address, 8, 16, QLatin1Char('0'));
}

// Whether the unit can place the block: its segment is a CPM4 or SPM4 segment
// of the catalog in force, and the offset the upload sends for it, added to
// the segment's base, gives back the block's address. A block below its
// segment's base would go out at offset 0, one of a segment the catalog does
// not hold at its absolute address: either would land where it does not
// belong.
QString placementProblem(int record, const RecordHeader &h, const CatalogTable &catalog)
{
    ImageRecord block;
    block.SegType = h.SegType;
    block.SegId = h.SegId;
    block.Bank = h.Bank;
    block.Address = h.Address;
    block.Command = h.Command;
    if (h.SegType != SegCpm4 && h.SegType != SegSpm4) {
        return QStringLiteral("record %1 is a data block for a segment of type %2; only CPM4 (4) and SPM4 "
                              "(5) segments take data")
            .arg(record)
            .arg(h.SegType);
    }
    if (!catalog.SegmentOf(block)) {
        return QStringLiteral("record %1 is a data block for %2, which the catalog does not hold")
            .arg(record)
            .arg(segmentName(block));
    }
    const quint32 base = catalog.SegmentBase(block);
    if (quint32(base + catalog.SegmentOffset(block)) != block.Address) {
        return QStringLiteral("record %1 is a data block at address %2, outside %3, which begins at %4")
            .arg(record)
            .arg(hexAddress(block.Address), segmentName(block), hexAddress(base));
    }
    return {};
}

} // namespace

QString BadFileFormatText(const QString &problem)
{
    return problem.isEmpty() ? QStringLiteral("bad file format")
                             : QStringLiteral("bad file format: ") + problem;
}

QString ImageReadText(const QString &path, const QString &why)
{
    return QStringLiteral("Cannot read the image file %1: %2.").arg(path, why);
}

ImageCheck CheckImage(const QString &path, const std::function<void(int)> &perRecord, QByteArray *image)
{
    ImageCheck check;
    check.exists = QFileInfo::exists(path);
    if (!check.exists)
        return check;
    // Read whole, through the one reader of the operator's files: a pipe, a
    // device or a folder is refused at once, a file larger than any image
    // before a byte of it is read.
    QString why;
    const std::optional<QByteArray> bytes = ReadInputFile(path, &why, MaxImageFileBytes);
    if (!bytes) {
        check.readProblem = why;
        return check;
    }
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    check = CheckImage(buffer, perRecord);
    if (image)
        *image = *bytes;
    return check;
}

QString ImageDigest(const QByteArray &image)
{
    return QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Sha256).toHex());
}

ImageCheck CheckImage(QIODevice &file, const std::function<void(int)> &perRecord)
{
    ImageCheck check;
    check.exists = true;
    // The catalog in force, as the upload parses it: the last one read.
    CatalogTable catalog;
    bool catalogSeen = false;
    int count = 0;
    int blocks = 0;
    while (!file.atEnd()) {
        const int record = count + 1;
        if (record > RecordTable::Slots) {
            check.problem = tooManyRecords();
            break;
        }
        RecordHeader h;
        if (!readHeader(file, h)) {
            check.problem = endsInside(record);
            break;
        }
        if (h.DataLength < 0 || h.DataLength > ImageRecord::MaxDataLength) {
            check.problem = lengthProblem(record, h.DataLength);
            break;
        }
        if (file.size() - file.pos() < h.DataLength) {
            check.problem = endsInside(record);
            break;
        }
        if (h.Command == ImageRecord::Catalog) {
            const QByteArray data = file.read(h.DataLength);
            check.problem = catalogProblem(record, data);
            if (!check.problem.isEmpty())
                break;
            catalog.ParseCatalog(data);
            catalogSeen = true;
        } else {
            if (h.Command == ImageRecord::BlockModule1 || h.Command == ImageRecord::BlockModule0) {
                if (!catalogSeen) {
                    check.problem =
                        QStringLiteral("record %1 is a data block before the catalog").arg(record);
                    break;
                }
                check.problem = placementProblem(record, h, catalog);
                if (!check.problem.isEmpty())
                    break;
                ++blocks;
            }
            file.seek(file.pos() + h.DataLength);
        }
        count = record;
        if (perRecord)
            perRecord(count);
    }
    // Records without a catalog would put the unit into its load mode for
    // nothing it can place.
    if (check.problem.isEmpty() && count > 0 && !catalogSeen)
        check.problem = QStringLiteral("the file holds no catalog");
    if (check.problem.isEmpty()) {
        check.count = count;
        check.blocks = blocks;
    }
    return check;
}

RecordTable::RecordTable() : m_slots(Slots) {}

void RecordTable::clear()
{
    m_file.reset();
    for (ImageRecord &slot : m_slots)
        slot = ImageRecord();
    m_recordsLoaded = 0;
    m_nextRecord = 1;
    m_problem.clear();
}

bool RecordTable::OpenImage(const QString &path)
{
    clear();
    const std::optional<QByteArray> bytes = ReadInputFile(path, nullptr, MaxImageFileBytes);
    if (!bytes)
        return false;
    OpenImage(*bytes);
    return true;
}

void RecordTable::OpenImage(const QByteArray &image)
{
    clear();
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(image);
    buffer->open(QIODevice::ReadOnly);
    m_file = std::move(buffer);
}

void RecordTable::fail(const QString &problem)
{
    m_problem = problem;
    CloseImage();
}

void RecordTable::LoadNextRecord()
{
    if (!imageOpen() || m_file->atEnd())
        return;
    const int record = m_recordsLoaded + 1;
    if (record > Slots) {
        fail(tooManyRecords());
        return;
    }
    RecordHeader h;
    if (!readHeader(*m_file, h)) {
        fail(endsInside(record));
        return;
    }
    if (h.DataLength < 0 || h.DataLength > ImageRecord::MaxDataLength) {
        fail(lengthProblem(record, h.DataLength));
        return;
    }
    ImageRecord &slot = m_slots[std::size_t(record - 1)];
    slot.SegType = h.SegType;
    slot.SegId = h.SegId;
    slot.Bank = h.Bank;
    slot.Address = h.Address;
    slot.DataLength = h.DataLength;
    slot.Command = h.Command;
    slot.Data = m_file->read(h.DataLength);
    if (slot.Data.size() != h.DataLength) {
        slot = ImageRecord();
        fail(endsInside(record));
        return;
    }
    quint8 sum = 0;
    for (const char c : std::as_const(slot.Data))
        sum = quint8(sum + quint8(c));
    slot.DataSum = sum;
    slot.Loaded = true;
    m_recordsLoaded = record;
}

bool RecordTable::ReaderTick()
{
    if (!imageOpen())
        return false;
    if (m_file->atEnd()) {
        CloseImage();
        return false;
    }
    LoadNextRecord();
    return imageOpen();
}

void RecordTable::CloseImage()
{
    m_file.reset();
    // Nothing of an earlier upload behind the last record may be sent.
    for (int k = m_recordsLoaded + 1; k <= Slots; ++k)
        m_slots[std::size_t(k - 1)] = ImageRecord();
}

bool RecordTable::nextLoaded() const
{
    return m_nextRecord <= Slots && m_slots[std::size_t(m_nextRecord - 1)].Loaded;
}

ImageRecord RecordTable::TakeRecord()
{
    if (m_nextRecord > Slots)
        return {};
    ImageRecord &slot = m_slots[std::size_t(m_nextRecord - 1)];
    ImageRecord taken = slot;
    if (slot.Loaded) {
        // The data is the sender's now; the slot keeps no copy of it.
        slot = ImageRecord();
        ++m_nextRecord;
    }
    return taken;
}

} // namespace orvel
