#pragma once
// The catalog of an image: the memory segments the image fills, parsed from
// the catalog record, and the rule that turns a data block's absolute address
// into an offset inside its segment. The unit gets the catalog's values
// unchanged; only the segment lookup reads them.

#include "upgrade/ImageRecord.h"

#include <QString>

#include <array>
#include <functional>

namespace orvel {

class CatalogTable
{
public:
    static constexpr int MaxEntries = 60;
    static constexpr int HeaderSize = 10;

    // Where the operator is told of an entry the program does not know.
    std::function<void(const QString &)> message;

    // Fills the table and its header values from the catalog record's data.
    // Entries beyond the table or beyond the data are never read or written
    // (the image check refuses such a catalog before an upload starts).
    void ParseCatalog(const QByteArray &data);

    int EntryCount() const { return m_entryCount; }
    quint32 HeaderValue1() const { return m_headerValue1; }
    quint8 HeaderByte() const { return m_headerByte; }
    quint32 HeaderValue2() const { return m_headerValue2; }
    // Entries count from 1.
    const CatalogEntry &entry(int k) const { return m_entries.at(std::size_t(k - 1)); }

    // The entry of the block's segment: the first whose segment type, id and
    // module type (0xAF: 1, 0xB0: 0) and, for SPM4, bank match the block's;
    // nothing when the catalog holds none.
    const CatalogEntry *SegmentOf(const ImageRecord &block) const;
    // The base address of the block's segment; 0 when the catalog has none.
    quint32 SegmentBase(const ImageRecord &block) const;
    // The block's address inside its segment; 0 when it lies at or below the base.
    quint32 SegmentOffset(const ImageRecord &block) const;

private:
    static bool Matches(const CatalogEntry &e, const ImageRecord &block);
    void tell(const QString &text) const
    {
        if (message)
            message(text);
    }

    int m_entryCount = 0;
    quint32 m_headerValue1 = 0;
    quint8 m_headerByte = 0;
    quint32 m_headerValue2 = 0;
    std::array<CatalogEntry, MaxEntries> m_entries{};
};

// Little-endian numbers of the image file.
quint32 ImageU32(const QByteArray &data, qsizetype at);
quint16 ImageU16(const QByteArray &data, qsizetype at);

} // namespace orvel
