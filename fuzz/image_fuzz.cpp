// Fuzz target for the software image reader and the upload's view of it: the
// check that vets a file, the background reader that loads its records, and
// the catalog with the segment lookup, driven record by record as the
// uploader drives them (the record kinds, ParseCatalog, SegmentOffset).
//
// What must hold:
// - record lengths and counts stay within their bounds, and what the check
//   refuses never makes the reader read or write out of bounds;
// - a file the check accepts is read whole, record for record, with the
//   number of data blocks the check counted;
// - the check agrees with a model of the unit written here, apart from the
//   program: a file is accepted exactly when the reader reads it whole, it
//   holds records, a catalog comes before its first data block, every
//   catalog lists 1 to 60 segments that its data holds whole, and the unit
//   can place every data block the uploader sends. The unit places a block
//   in the first segment of the catalog last sent whose type (CPM4 or SPM4),
//   id, module type and (for SPM4) bank match, at that segment's base plus
//   the offset the uploader sends; the block is placed when that is the
//   block's address;
// - for an accepted file the uploader sends every catalog with the entry
//   count of the file.

#include "FuzzCheck.h"
#include "upgrade/Catalog.h"
#include "upgrade/ImageFile.h"

#include <QBuffer>

#include <optional>
#include <vector>

using namespace orvel;

namespace {

struct ModelSegment
{
    quint8 type = 0;
    quint8 id = 0;
    quint8 moduleType = 0;
    quint8 bank = 0;
    quint32 baseAddress = 0; // CPM4
    quint16 baseWord = 0;    // SPM4
};

quint32 le32(const QByteArray &d, qsizetype at)
{
    return quint32(quint8(d.at(at))) | quint32(quint8(d.at(at + 1))) << 8 |
           quint32(quint8(d.at(at + 2))) << 16 | quint32(quint8(d.at(at + 3))) << 24;
}

// The catalog's segments as the unit reads them; nothing when the data does
// not hold 1 to 60 whole entries.
std::optional<std::vector<ModelSegment>> modelCatalog(const QByteArray &d)
{
    if (d.size() < 10)
        return std::nullopt;
    const int n = quint8(d.at(0));
    if (n < 1 || n > 60)
        return std::nullopt;
    std::vector<ModelSegment> out;
    qsizetype p = 10;
    for (int k = 0; k < n; ++k) {
        if (p >= d.size())
            return std::nullopt;
        ModelSegment s;
        s.type = quint8(d.at(p));
        const qsizetype length = s.type == 4 || s.type == 5 ? 21 : 13;
        if (p + length > d.size())
            return std::nullopt;
        s.id = quint8(d.at(p + 1));
        s.moduleType = quint8(d.at(p + 2));
        if (s.type == 4)
            s.baseAddress = le32(d, p + 13);
        if (s.type == 5) {
            s.baseWord = quint16(quint8(d.at(p + 17)) | quint8(d.at(p + 18)) << 8);
            s.bank = quint8(d.at(p + 19));
        }
        out.push_back(s);
        p += length;
    }
    return out;
}

// The segment base where the unit puts a block; nothing when the catalog
// holds no CPM4 or SPM4 segment for it.
std::optional<quint32> modelBase(const std::vector<ModelSegment> &catalog, const ImageRecord &block)
{
    const quint8 moduleType = block.Command == 0xAF ? 1 : 0;
    for (const ModelSegment &s : catalog) {
        if (s.type != block.SegType || s.id != block.SegId || s.moduleType != moduleType)
            continue;
        if (block.SegType == 5 && s.bank != block.Bank)
            continue;
        if (s.type == 4)
            return s.baseAddress;
        if (s.type == 5) {
            const qint64 base = qint64(qint16(s.baseWord)) * (moduleType == 1 ? 3 : 2);
            return base > 0 ? quint32(base) : 0;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer image;
    image.setData(bytes);
    image.open(QIODevice::ReadOnly);
    const ImageCheck check = CheckImage(image);
    FUZZ_CHECK(check.count >= 0 && check.count <= RecordTable::Slots);
    FUZZ_CHECK(check.blocks >= 0 && check.blocks <= check.count);
    FUZZ_CHECK(check.usable() == (check.problem.isEmpty() && check.count > 0));

    // The records in the order the uploader takes them: the reader one tick
    // at a time, the sender taking whatever is loaded.
    static RecordTable table;
    table.OpenImage(bytes);
    std::vector<ImageRecord> records;
    while (table.ReaderTick()) {
        for (ImageRecord r = table.TakeRecord(); r.Loaded; r = table.TakeRecord())
            records.push_back(std::move(r));
    }
    for (ImageRecord r = table.TakeRecord(); r.Loaded; r = table.TakeRecord())
        records.push_back(std::move(r));
    FUZZ_CHECK(table.RecordsLoaded() <= RecordTable::Slots);
    FUZZ_CHECK(int(records.size()) == table.RecordsLoaded());
    const bool readWhole = table.problem().isEmpty();

    // The uploader's loop, beside the model of the unit.
    CatalogTable catalog;
    std::optional<std::vector<ModelSegment>> inForce;
    bool catalogSeen = false;
    bool placeable = true;
    int blocks = 0;
    for (ImageRecord &r : records) {
        FUZZ_CHECK(r.Data.size() == r.DataLength && r.DataLength >= 0 &&
                   r.DataLength <= ImageRecord::MaxDataLength);
        if (ImageRecord::isSkipped(r.Command))
            continue;
        if (r.Command == ImageRecord::Catalog) {
            catalog.ParseCatalog(r.Data);
            FUZZ_CHECK(catalog.EntryCount() >= 0 && catalog.EntryCount() <= CatalogTable::MaxEntries);
            inForce = modelCatalog(r.Data);
            catalogSeen = true;
            if (!inForce) {
                placeable = false;
                continue;
            }
            // What the uploader sends is the file's catalog, every entry.
            FUZZ_CHECK(catalog.EntryCount() == int(inForce->size()));
            for (int k = 1; k <= catalog.EntryCount(); ++k) {
                const CatalogEntry &e = catalog.entry(k);
                const ModelSegment &s = (*inForce)[std::size_t(k - 1)];
                FUZZ_CHECK(e.SegType == s.type && e.SegId == s.id && e.ModuleType == s.moduleType);
            }
            continue;
        }
        if (!r.isBlock())
            continue;
        ++blocks;
        const quint32 offset = catalog.SegmentOffset(r);
        FUZZ_CHECK(offset == 0 || offset == r.Address - catalog.SegmentBase(r));
        const std::optional<quint32> base = inForce ? modelBase(*inForce, r) : std::nullopt;
        if (!catalogSeen || !base || quint32(*base + offset) != r.Address)
            placeable = false;
    }
    if (!records.empty() && !catalogSeen)
        placeable = false;

    // The check accepts exactly what the unit can take whole.
    FUZZ_CHECK(check.usable() == (readWhole && !records.empty() && placeable));
    if (check.usable()) {
        FUZZ_CHECK(int(records.size()) == check.count);
        FUZZ_CHECK(blocks == check.blocks);
    }
    return 0;
}
