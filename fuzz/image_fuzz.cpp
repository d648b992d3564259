// Fuzz target for the software image reader: the check that vets a file, the
// background reader that loads its records, and the catalog with the segment
// lookup. What the check accepts must read back whole, record for record; what
// it refuses must never make the reader read or write out of bounds.

#include "upgrade/Catalog.h"
#include "upgrade/ImageFile.h"

#include <QBuffer>

#include <cstdlib>

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer image;
    image.setData(bytes);
    image.open(QIODevice::ReadOnly);
    const ImageCheck check = CheckImage(image);
    if (check.count < 0 || check.count > RecordTable::Slots)
        std::abort();

    static RecordTable table;
    CatalogTable catalog;
    table.OpenImage(bytes);
    int taken = 0;
    while (table.ReaderTick()) {
        for (ImageRecord r = table.TakeRecord(); r.Loaded; r = table.TakeRecord()) {
            ++taken;
            if (r.Data.size() != r.DataLength || r.DataLength < 0 ||
                r.DataLength > ImageRecord::MaxDataLength)
                std::abort();
            if (r.Command == ImageRecord::Catalog) {
                catalog.ParseCatalog(r.Data);
                if (catalog.EntryCount() > CatalogTable::MaxEntries)
                    std::abort();
            } else if (r.isBlock()) {
                const quint32 offset = catalog.SegmentOffset(r);
                if (offset != 0 && offset != r.Address - catalog.SegmentBase(r))
                    std::abort();
            }
        }
    }
    for (ImageRecord r = table.TakeRecord(); r.Loaded; r = table.TakeRecord())
        ++taken;
    if (table.RecordsLoaded() > RecordTable::Slots || taken != table.RecordsLoaded())
        std::abort();
    // A file the check accepts is read whole, with nothing left over.
    if (check.usable() && (!table.problem().isEmpty() || taken != check.count))
        std::abort();
    return 0;
}
