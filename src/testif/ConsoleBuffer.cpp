#include "testif/ConsoleBuffer.h"

#include "base/TextUtil.h"

#include <algorithm>

namespace orvel {

namespace {

qsizetype HexLength(char16_t code)
{
    // "h", the digits and a blank.
    return code < 0x10 ? 3 : code < 0x100 ? 4 : code < 0x1000 ? 5 : 6;
}

qsizetype DecLength(char16_t code)
{
    // "d", NumText's blank and digits, and a blank.
    return code < 10 ? 4 : code < 100 ? 5 : code < 1000 ? 6 : code < 10000 ? 7 : 8;
}

} // namespace

void ConsoleBuffer::ConsoleAppend(QStringView text)
{
    qsizetype size = m_tail.text().size();
    for (qsizetype at = 0; at < text.size(); at += DropChars)
        size = SizeAfterPiece(size, std::min(DropChars, text.size() - at));
    m_tail.appendKeepingLast(text, size);
}

template <typename Piece, typename PieceLength>
void ConsoleBuffer::appendNumeric(QStringView text, Piece piece, PieceLength pieceLength)
{
    qsizetype size = m_tail.text().size();
    qsizetype made = 0; // the length of every piece of the arrival
    for (const QChar c : text) {
        const qsizetype length = pieceLength(c.unicode());
        size = SizeAfterPiece(size, length);
        made += length;
    }
    // Make the pieces from the last backwards until they cover what stays.
    qsizetype first = text.size();
    qsizetype tailLength = 0;
    while (first > 0 && tailLength < size)
        tailLength += pieceLength(text[--first].unicode());
    QString pieces;
    pieces.reserve(tailLength);
    for (const QChar c : text.sliced(first))
        pieces += piece(c.unicode());
    m_tail.appendKeepingLast(pieces, size, made - tailLength);
}

QString ConsoleBuffer::HexPiece(char16_t code)
{
    return QLatin1Char('h') + QString::number(code, 16).toUpper() + QLatin1Char(' ');
}

QString ConsoleBuffer::DecPiece(char16_t code)
{
    return QLatin1Char('d') + NumText(code) + QLatin1Char(' ');
}

void ConsoleBuffer::ConsoleAppendHex(QStringView text)
{
    appendNumeric(text, &HexPiece, &HexLength);
}

void ConsoleBuffer::ConsoleAppendDec(QStringView text)
{
    appendNumeric(text, &DecPiece, &DecLength);
}

} // namespace orvel
