#include "testif/RawConsole.h"

#include <QStringList>

namespace orvel {

namespace {

constexpr int NotAByte = -1;
constexpr int NotANumber = -2;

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

// The value of a piece of the send line: an empty piece is 0; a sign and
// digits of the radix are a number, kept when it is in 0..255 (NotAByte
// otherwise); anything else is NotANumber.
int PieceValue(QStringView piece, int radix)
{
    if (piece.isEmpty())
        return 0;
    qsizetype i = 0;
    bool negative = false;
    if (piece[i] == QLatin1Char('-') || piece[i] == QLatin1Char('+'))
        negative = piece[i++] == QLatin1Char('-');
    if (i == piece.size())
        return NotANumber;
    int value = 0;
    bool inRange = true;
    for (; i < piece.size(); ++i) {
        const int digit = DigitValue(piece[i]);
        if (digit >= radix)
            return NotANumber;
        if (inRange) {
            value = value * radix + digit;
            inRange = value <= 255;
        }
    }
    if (!inRange || (negative && value != 0))
        return NotAByte;
    return value;
}

} // namespace

RawConsole::Encoded RawConsole::EncodeSendLine(const QString &line, Base base)
{
    if (base == Base::Ascii)
        return {line.toLatin1() + '\r', line, {}};
    Encoded out;
    out.line = line;
    out.line.replace(QLatin1Char(','), QLatin1Char(' '));
    const int radix = base == Base::Hex ? 16 : 10;
    for (const QString &piece : out.line.split(QLatin1Char(' '))) {
        const int value = PieceValue(piece, radix);
        if (value == NotANumber) {
            // Nothing goes out: a typing slip must not reach the unit as
            // some other byte.
            out.bytes.clear();
            out.refused = piece;
            out.line = line;
            return out;
        }
        if (value != NotAByte)
            out.bytes += char(value);
    }
    return out;
}

QString RawConsole::RefusalMessage(const QString &piece, Base base)
{
    return QLatin1Char('"') + piece + QLatin1Char('"') +
           (base == Base::Hex ? QStringLiteral(" is not a hexadecimal number")
                              : QStringLiteral(" is not a decimal number"));
}

RawConsole::Encoded RawConsole::Send(QString &line)
{
    m_history.HistoryCommit(line);
    Encoded encoded = EncodeSendLine(line, m_base);
    line = encoded.line;
    if (m_base == Base::Ascii)
        m_repeating = m_repeat;
    else if (!encoded.refused.isNull())
        m_repeating = false;
    return encoded;
}

void RawConsole::setRepeat(bool on)
{
    m_repeat = on;
    if (!on)
        m_repeating = false;
}

} // namespace orvel
