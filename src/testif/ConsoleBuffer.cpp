#include "testif/ConsoleBuffer.h"

#include "base/TextUtil.h"

namespace orvel {

void ConsoleBuffer::appendPiece(QStringView piece)
{
    if (m_text.size() > MaxChars)
        m_text.remove(0, DropChars);
    m_text += piece;
}

void ConsoleBuffer::ConsoleAppend(QStringView text)
{
    for (qsizetype at = 0; at < text.size(); at += DropChars)
        appendPiece(text.mid(at, DropChars));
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
    for (QChar c : text)
        appendPiece(HexPiece(c.unicode()));
}

void ConsoleBuffer::ConsoleAppendDec(QStringView text)
{
    for (QChar c : text)
        appendPiece(DecPiece(c.unicode()));
}

} // namespace orvel
