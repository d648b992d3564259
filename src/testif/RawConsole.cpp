#include "testif/RawConsole.h"

#include <QStringList>

namespace orvel {

namespace {

constexpr int NotAByte = -1;

int DigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'z')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'Z')
        return u - u'A' + 10;
    return 99;
}

// The value of a piece of the send line, read as far as it reads as a
// number: no digits at all give 0; anything outside 0..255 gives NotAByte.
int PieceValue(QStringView piece, int radix)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < piece.size() && (piece[i] == QLatin1Char('-') || piece[i] == QLatin1Char('+')))
        negative = piece[i++] == QLatin1Char('-');
    int value = 0;
    for (; i < piece.size() && DigitValue(piece[i]) < radix; ++i) {
        value = value * radix + DigitValue(piece[i]);
        if (value > 255)
            return NotAByte;
    }
    if (negative && value != 0)
        return NotAByte;
    return value;
}

} // namespace

RawConsole::Encoded RawConsole::EncodeSendLine(const QString &line, Base base)
{
    if (base == Base::Ascii)
        return {line.toLatin1() + '\r', line};
    Encoded out;
    out.line = line;
    out.line.replace(QLatin1Char(','), QLatin1Char(' '));
    const int radix = base == Base::Hex ? 16 : 10;
    for (const QString &piece : out.line.split(QLatin1Char(' '))) {
        const int value = PieceValue(piece, radix);
        if (value != NotAByte)
            out.bytes += char(value);
    }
    return out;
}

QByteArray RawConsole::Send(QString &line)
{
    m_history.HistoryCommit(line);
    Encoded encoded = EncodeSendLine(line, m_base);
    line = encoded.line;
    if (m_base == Base::Ascii)
        m_repeating = m_repeat;
    return encoded.bytes;
}

void RawConsole::setRepeat(bool on)
{
    m_repeat = on;
    if (!on)
        m_repeating = false;
}

} // namespace orvel
