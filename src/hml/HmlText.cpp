#include "hml/HmlText.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace orvel::HmlText {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Length of the decimal number at the start of text (sign, digits, fraction), 0 if none.
qsizetype numberLength(QByteArrayView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    return digits > 0 ? i : 0;
}

double toDouble(QByteArrayView number)
{
    const std::string s(number.data(), size_t(number.size()));
    return std::strtod(s.c_str(), nullptr);
}

template <typename T> std::optional<T> roundTo(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double r = std::nearbyint(value); // default rounding mode: half to even
    if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
        return std::nullopt;
    return T(r);
}

} // namespace

double leadingNumber(QByteArrayView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const QByteArrayView rest = text.sliced(i);
    const qsizetype n = numberLength(rest);
    return n > 0 ? toDouble(rest.first(n)) : 0.0;
}

std::optional<double> wholeNumber(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    const QByteArrayView core = text.sliced(begin, end - begin);
    if (core.isEmpty() || numberLength(core) != core.size())
        return std::nullopt;
    return toDouble(core);
}

std::optional<qint16> toInt16(double value)
{
    return roundTo<qint16>(value);
}

std::optional<qint32> toInt32(double value)
{
    return roundTo<qint32>(value);
}

qsizetype indexOfNoCase(QByteArrayView text, QByteArrayView needle, qsizetype from)
{
    if (needle.isEmpty())
        return from <= text.size() ? from : -1;
    const char first = lower(needle[0]);
    const bool firstIsLetter = first >= 'a' && first <= 'z';
    const qsizetype last = text.size() - needle.size();
    for (qsizetype i = from; i <= last; ++i) {
        if (!firstIsLetter) {
            // The markers start with '<': let memchr find the candidates.
            const void *p = std::memchr(text.data() + i, first, size_t(last - i + 1));
            if (!p)
                return -1;
            i = static_cast<const char *>(p) - text.data();
        } else if (lower(text[i]) != first) {
            continue;
        }
        qsizetype k = 1;
        while (k < needle.size() && lower(text[i + k]) == lower(needle[k]))
            ++k;
        if (k == needle.size())
            return i;
    }
    return -1;
}

QList<QByteArrayView> split(QByteArrayView text, char separator)
{
    QList<QByteArrayView> fields;
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0) {
            fields.append(text.sliced(start));
            return fields;
        }
        fields.append(text.sliced(start, at - start));
        start = at + 1;
    }
}

} // namespace orvel::HmlText
