/*
 * Decodes the catalog and answers where a data block belongs. ParseCatalog walks entries of
 * varying length and stores them in file order; the lookups then search them from entry 1 with one
 * shared test, Matches. They answer from the last parse, so that has to come first. Unexpected
 * values are told to the operator and do not stop the work.
 */
#include "upgrade/Catalog.h"

namespace orvel {

// The caller makes sure that four bytes follow from at. They are taken from the last to the first,
// so 78 56 34 12 gives 0x12345678; the cast to quint8 keeps bytes above 0x7F from being
// sign-extended.
quint32 ImageU32(const QByteArray &data, qsizetype at)
{
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | quint8(data.at(at + i));
    return v;
}

quint16 ImageU16(const QByteArray &data, qsizetype at)
{
    return quint16(quint8(data.at(at)) | (quint8(data.at(at + 1)) << 8));
}

void CatalogTable::ParseCatalog(const QByteArray &data)
{
    // Reset before the size check, so that lookups find nothing after data too short for a header.
    m_entryCount = 0;
    if (data.size() < HeaderSize)
        return;
    const int count = quint8(data.at(0));
    m_headerValue1 = ImageU32(data, 1);
    m_headerByte = quint8(data.at(5));
    m_headerValue2 = ImageU32(data, 6);

    qsizetype p = HeaderSize;
    for (int k = 0; k < count && k < MaxEntries; ++k) {
        // Thirteen bytes are common to all entries; CPM4 and SPM4 add eight. An entry cut short
        // ends the walk and the whole ones before it stay: two CPM4 entries in 51 bytes need 10 +
        // 21 + 21, so only the first is kept.
        if (p + 13 > data.size())
            break;
        CatalogEntry e;
        e.SegType = quint8(data.at(p));
        e.SegId = quint8(data.at(p + 1));
        e.ModuleType = quint8(data.at(p + 2));
        e.Value1 = ImageU32(data, p + 3);
        e.Value2 = ImageU32(data, p + 7);
        e.Byte1 = quint8(data.at(p + 11));
        e.Byte2 = quint8(data.at(p + 12));
        if (e.SegType == SegCpm4 || e.SegType == SegSpm4) {
            if (p + 21 > data.size())
                break;
            if (e.SegType == SegCpm4) {
                e.BaseAddress = ImageU32(data, p + 13);
                e.Value3 = ImageU32(data, p + 17);
            } else {
                e.Value4 = ImageU32(data, p + 13);
                e.BaseWord = ImageU16(data, p + 17);
                e.Bank = quint8(data.at(p + 19));
                e.Spare = quint8(data.at(p + 20));
            }
        } else {
            tell(QStringLiteral("catalog environemnt mismatch error"));
        }
        // This step must agree with the bytes read above, or every later entry is read from the
        // wrong place.
        p += e.fileSize();
        m_entries[std::size_t(k)] = e;
        m_entryCount = k + 1;
    }
}

bool CatalogTable::Matches(const CatalogEntry &e, const ImageRecord &block)
{
    // Any command other than BlockModule1 counts as module type 0.
    const quint8 moduleType = block.Command == ImageRecord::BlockModule1 ? 1 : 0;
    if (e.SegType != block.SegType || e.SegId != block.SegId || e.ModuleType != moduleType)
        return false;
    return block.SegType != SegSpm4 || e.Bank == block.Bank;
}

// The pointer leads into the table itself, so the next ParseCatalog may change what it shows.
const CatalogEntry *CatalogTable::SegmentOf(const ImageRecord &block) const
{
    for (int k = 1; k <= m_entryCount; ++k) {
        if (Matches(entry(k), block))
            return &entry(k);
    }
    return nullptr;
}

quint32 CatalogTable::SegmentBase(const ImageRecord &block) const
{
    // The walk tells of every entry with an unexpected module type on its
    // way to the block's segment, as the lookup always did.
    for (int k = 1; k <= m_entryCount; ++k) {
        const CatalogEntry &e = entry(k);
        if (e.ModuleType > 1)
            tell(QStringLiteral("!module type unexpected"));
        if (!Matches(e, block))
            continue;
        if (e.SegType == SegCpm4)
            return e.BaseAddress;
        if (e.SegType == SegSpm4) {
            const qint32 bytesPerWord = block.Command == ImageRecord::BlockModule1 ? 3 : 2;
            // The base is stored in words and taken as signed: 0x0100 gives 768 at three bytes a
            // word and 512 at two, while 0x8000 and above turn negative and give 0.
            const qint32 base = qint32(qint16(e.BaseWord)) * bytesPerWord;
            return base > 0 ? quint32(base) : 0;
        }
        // A matching entry of another segment type has no base of its own.
        return 0;
    }
    return 0;
}

quint32 CatalogTable::SegmentOffset(const ImageRecord &block) const
{
    const quint32 base = SegmentBase(block);
    // With a base of 0x1000, address 0x1040 gives 0x40 and 0x0FFF gives 0. Without a matching
    // segment the base is 0, so an address up to 0x7FFFFFFF comes back unchanged.
    if (block.Address == base)
        return 0;
    // Both taken as signed 32-bit numbers; the difference in 64 bits so that
    // it cannot overflow.
    const qint64 diff = qint64(qint32(block.Address)) - qint64(qint32(base));
    return diff > 0 ? quint32(diff) : 0;
}

} // namespace orvel
