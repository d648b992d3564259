#include "base/Numbers.h"

#include <QByteArray>

#include <charconv>
#include <climits>
#include <system_error>

namespace orvel {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

QByteArrayView trimBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

// The parts of a decimal number at the start of a text: sign, integer digits,
// fraction digits (after the '.'), and the length of the whole; length 0 when
// there is no digit on either side of the point.
struct DecimalText
{
    bool negative = false;
    QByteArrayView integer;
    QByteArrayView fraction;
    QByteArrayView unsignedPart; // digits, point and fraction as written
    qsizetype length = 0;
};

DecimalText scanDecimal(QByteArrayView text)
{
    DecimalText d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        d.negative = text[i++] == '-';
    const qsizetype start = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    d.integer = text.sliced(start, i - start);
    if (i < text.size() && text[i] == '.') {
        const qsizetype point = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        d.fraction = text.sliced(point, i - point);
    }
    if (d.integer.isEmpty() && d.fraction.isEmpty())
        return {};
    d.unsignedPart = text.sliced(start, i - start);
    d.length = i;
    return d;
}

double toDouble(const DecimalText &d)
{
    // from_chars reads the same digits in every locale. It leaves the value
    // alone and reports a range error when the number is beyond a double:
    // with a non-zero integer digit that is an overflow, else an underflow.
    const char *begin = d.unsignedPart.data();
    const char *end = begin + d.unsignedPart.size();
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (ec == std::errc::result_out_of_range) {
        bool large = false;
        for (const char c : d.integer)
            large = large || c != '0';
        value = large ? HUGE_VAL : 0.0;
    } else if (ec != std::errc() || ptr != end) {
        value = 0.0; // cannot happen for digits the scan accepted
    }
    return d.negative ? -value : value;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits in the given base to a 64-bit value; nothing on overflow or on a
// character that is no digit of the base.
std::optional<quint64> digitsValue(QByteArrayView digits, int base)
{
    quint64 value = 0;
    for (const char c : digits) {
        const int d = hexDigit(c);
        if (d < 0 || d >= base)
            return std::nullopt;
        if (value > (std::numeric_limits<quint64>::max() - quint64(d)) / quint64(base))
            return std::nullopt;
        value = value * quint64(base) + quint64(d);
    }
    return value;
}

} // namespace

double LeadingNumber(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const DecimalText d = scanDecimal(text.sliced(i));
    return d.length > 0 ? toDouble(d) : 0.0;
}

double LeadingNumber(QStringView text)
{
    return LeadingNumber(QByteArrayView(text.toLatin1()));
}

std::optional<double> WholeNumber(QByteArrayView text)
{
    const QByteArrayView core = trimBlanks(text);
    const DecimalText d = scanDecimal(core);
    if (d.length == 0 || d.length != core.size())
        return std::nullopt;
    return toDouble(d);
}

std::optional<double> WholeNumber(QStringView text)
{
    return WholeNumber(QByteArrayView(text.toLatin1()));
}

double RoundHalfEven(double value)
{
    // std::round takes halves away from zero in every rounding mode; only an
    // exact half (the fraction from modf is exact) needs the even neighbour.
    double whole = 0.0;
    const double fraction = std::modf(value, &whole);
    if (std::fabs(fraction) != 0.5)
        return std::round(value);
    return std::fmod(whole, 2.0) == 0.0 ? whole : whole + (value < 0 ? -1.0 : 1.0);
}

int IntValue(QStringView text)
{
    return RoundClampedTo<int>(LeadingNumber(text));
}

namespace detail {

std::optional<Magnitude> WholeIntegerMagnitude(QByteArrayView text)
{
    const QByteArrayView core = trimBlanks(text);
    const DecimalText d = scanDecimal(core);
    if (d.length == 0 || d.length != core.size())
        return std::nullopt;
    for (const char c : d.fraction) {
        if (c != '0')
            return std::nullopt;
    }
    const std::optional<quint64> value = digitsValue(d.integer, 10);
    if (!value)
        return std::nullopt;
    return Magnitude{d.negative, *value};
}

std::optional<Magnitude> WholeHexMagnitude(QByteArrayView text)
{
    const QByteArrayView core = trimBlanks(text);
    if (core.isEmpty())
        return std::nullopt;
    const std::optional<quint64> value = digitsValue(core, 16);
    if (!value)
        return std::nullopt;
    return Magnitude{false, *value};
}

} // namespace detail

} // namespace orvel
