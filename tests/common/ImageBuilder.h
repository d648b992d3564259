#pragma once
// Software image files (.mbd) for tests and benchmarks, written record by
// record in the file's little-endian layout.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>

namespace orvel::testing {

inline void putLe(QByteArray &out, quint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xff);
}

struct ImageBuilder
{
    QByteArray bytes;

    // A record with the given header and payload; dataLength overrides the
    // payload's length in the header (for broken files).
    ImageBuilder &record(quint8 command, const QByteArray &data, quint8 segType = 0, quint8 segId = 0,
                         quint8 bank = 0, quint32 address = 0, int dataLength = -1)
    {
        bytes += char(segType);
        bytes += char(segId);
        bytes += char(bank);
        putLe(bytes, address, 4);
        putLe(bytes, quint16(dataLength < 0 ? data.size() : dataLength), 2);
        putLe(bytes, 0x5aa5, 2); // reserved, ignored by the reader
        bytes += char(command);
        bytes += data;
        return *this;
    }
    ImageBuilder &block(quint8 command, quint8 segType, quint8 segId, quint8 bank, quint32 address,
                        const QByteArray &data)
    {
        return record(command, data, segType, segId, bank, address);
    }
    bool save(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
};

struct CatalogBuilder
{
    QByteArray data;
    int entries = 0;

    explicit CatalogBuilder(quint32 headerValue1 = 0x11223344, quint8 headerByte = 0x55,
                            quint32 headerValue2 = 0x66778899)
    {
        data += char(0);
        putLe(data, headerValue1, 4);
        data += char(headerByte);
        putLe(data, headerValue2, 4);
    }
    CatalogBuilder &common(quint8 segType, quint8 segId, quint8 moduleType, quint32 value1, quint32 value2,
                           quint8 byte1, quint8 byte2)
    {
        data += char(segType);
        data += char(segId);
        data += char(moduleType);
        putLe(data, value1, 4);
        putLe(data, value2, 4);
        data += char(byte1);
        data += char(byte2);
        data[0] = char(++entries);
        return *this;
    }
    CatalogBuilder &cpm4(quint8 segId, quint8 moduleType, quint32 baseAddress, quint32 value3 = 0xC3C3C3C3,
                         quint32 value1 = 0x01020304, quint32 value2 = 0x05060708)
    {
        common(4, segId, moduleType, value1, value2, 0x1B, 0x2B);
        putLe(data, baseAddress, 4);
        putLe(data, value3, 4);
        return *this;
    }
    CatalogBuilder &spm4(quint8 segId, quint8 moduleType, quint16 baseWord, quint8 bank,
                         quint32 value4 = 0xD4D4D4D4, quint32 value1 = 0x0A0B0C0D,
                         quint32 value2 = 0x0E0F1011)
    {
        common(5, segId, moduleType, value1, value2, 0x1C, 0x2C);
        putLe(data, value4, 4);
        putLe(data, baseWord, 2);
        data += char(bank);
        data += char(0); // spare
        return *this;
    }
    // An entry of a type the program does not know: 13 bytes in the file.
    CatalogBuilder &other(quint8 segType, quint8 segId)
    {
        return common(segType, segId, 0, 0x31323334, 0x35363738, 0x1D, 0x2D);
    }
};

// Data that differs from block to block and byte to byte.
inline QByteArray patternData(int length, int seed)
{
    QByteArray d(length, Qt::Uninitialized);
    std::uint32_t x = 2463534242u + std::uint32_t(seed) * 7919u;
    for (int i = 0; i < length; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        d[i] = char(x & 0xff);
    }
    return d;
}

} // namespace orvel::testing
