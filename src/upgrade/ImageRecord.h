#pragma once
// One record of a software image file (.mbd) and the catalog it carries. The
// file is a flat run of records, little-endian, with no header and no end
// marker: one record lists the memory segments the image fills, the others
// carry blocks of data at absolute addresses in those segments.

#include <QByteArray>
#include <QtGlobal>

namespace orvel {

struct ImageRecord
{
    // Record kinds (the record's command byte).
    static constexpr quint8 Catalog = 0xA0;
    static constexpr quint8 BlockModule1 = 0xAF;
    static constexpr quint8 BlockModule0 = 0xB0;
    static constexpr quint8 SkippedA = 0x55;
    static constexpr quint8 SkippedB = 0xC8;
    static constexpr quint8 SkippedC = 0xC9;

    static constexpr int HeaderSize = 12;
    static constexpr int MaxDataLength = 25600;

    quint8 SegType = 0;
    quint8 SegId = 0;
    quint8 Bank = 0;
    quint32 Address = 0;
    qint16 DataLength = 0;
    quint8 Command = 0;
    QByteArray Data;
    quint8 DataSum = 0;
    bool Loaded = false;

    bool isBlock() const { return Command == BlockModule1 || Command == BlockModule0; }
    static bool isSkipped(quint8 command)
    {
        return command == SkippedA || command == SkippedB || command == SkippedC;
    }
};

// Segment types.
constexpr quint8 SegCpm4 = 4;
constexpr quint8 SegSpm4 = 5;

struct CatalogEntry
{
    quint8 SegType = 0;
    quint8 SegId = 0;
    quint8 ModuleType = 0;
    quint32 Value1 = 0;
    quint32 Value2 = 0;
    quint8 Byte1 = 0;
    quint8 Byte2 = 0;
    // CPM4 segments.
    quint32 BaseAddress = 0;
    quint32 Value3 = 0;
    // SPM4 segments.
    quint32 Value4 = 0;
    quint16 BaseWord = 0;
    quint8 Bank = 0;
    quint8 Spare = 0;

    // Bytes the entry takes in the file: 21 for the two segment types, 13
    // (no type-specific part) for any other.
    int fileSize() const { return SegType == SegCpm4 || SegType == SegSpm4 ? 21 : 13; }
};

} // namespace orvel
