/*
 * Searches byte text without regard to ASCII letter case and cuts text at a separator, working on
 * views and copying no characters. The fields that split returns point into the caller's text, so
 * that text must outlive them.
 */
#include "hml/HmlText.h"

#include <cstring>

namespace orvel::HmlText {

namespace {

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

} // namespace

qsizetype indexOfNoCase(QByteArrayView text, QByteArrayView needle, qsizetype from)
{
    if (needle.isEmpty())
        return from <= text.size() ? from : -1;
    const char first = lower(needle[0]);
    const bool firstIsLetter = first >= 'a' && first <= 'z';
    // Last start at which the whole needle still fits, which also keeps text[i + k] in range. It
    // is negative for a needle longer than the text; the loop then does not run and the result is
    // -1.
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
            // What follows the last separator is a field even when empty: "a|b|" gives "a", "b"
            // and "".
            fields.append(text.sliced(start));
            return fields;
        }
        fields.append(text.sliced(start, at - start));
        start = at + 1;
    }
}

} // namespace orvel::HmlText
