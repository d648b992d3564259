/*
 * Turns numbers and 8-bit data into text and matches text against wildcard patterns. Both Like()
 * overloads end in likeImpl(), which walks text and pattern side by side and goes back to the last
 * "*" when a match fails. The functions share no state, so they can be called in any order.
 */
#include "base/TextUtil.h"

#include <QStringDecoder>

#include <algorithm>

namespace orvel {

QString NumText(qint64 n)
{
    // The blank stands where a minus sign would, so 17 gives " 17", 0 gives " 0" and -3 gives
    // "-3".
    return n >= 0 ? QLatin1Char(' ') + QString::number(n) : QString::number(n);
}

namespace {

bool likeImpl(const QString &text, const QString &pattern)
{
    using Ch = char16_t;
    const qsizetype tn = text.size();
    const qsizetype pn = pattern.size();
    auto pat = [&](qsizetype i) -> Ch { return pattern.at(i).unicode(); };
    qsizetype t = 0, p = 0;
    // starP is the pattern position after the last "*" seen, or -1 before the first; starT is the
    // text position where matching after that star was last begun.
    qsizetype starP = -1, starT = 0;

    // Length of the pattern element at pos; sets matches when it accepts c.
    auto element = [&](qsizetype pos, Ch c, bool &matches) -> qsizetype {
        const Ch pc = pat(pos);
        if (pc == u'?') {
            matches = true;
            return 1;
        }
        if (pc == u'#') {
            matches = c >= u'0' && c <= u'9';
            return 1;
        }
        if (pc == u'[') {
            qsizetype close = pos + 1;
            if (close < pn && pat(close) == u'!')
                ++close;
            if (close < pn && pat(close) == u']')
                ++close; // "]" right after "[" or "[!" is a member of the list
            while (close < pn && pat(close) != u']')
                ++close;
            if (close >= pn) {
                matches = c == pc; // unterminated list: a plain "["
                return 1;
            }
            qsizetype i = pos + 1;
            bool negate = false;
            if (pat(i) == u'!') {
                negate = true;
                ++i;
            }
            bool in = false;
            for (; i < close; ++i) {
                const Ch lo = pat(i);
                // A range needs its upper end before the closing bracket, so the "-" in "[a-]" is
                // a plain member. In "[a-c]" i is 1 and close is 4, and 3 < 4 makes it a range.
                if (i + 2 < close && pat(i + 1) == u'-') {
                    if (c >= lo && c <= pat(i + 2))
                        in = true;
                    i += 2;
                } else if (c == lo) {
                    in = true;
                }
            }
            matches = in != negate;
            return close - pos + 1;
        }
        matches = c == pc;
        return 1;
    };

    while (t < tn) {
        if (p < pn && pat(p) == u'*') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pn) {
            bool matches = false;
            const qsizetype len = element(p, text.at(t).unicode(), matches);
            if (matches) {
                p += len;
                ++t;
                continue;
            }
        }
        if (starP < 0)
            return false;
        // The star takes one character more and the rest is tried again. For "aab" against "*ab"
        // the second "a" fails on "b", so matching restarts at text position 1 and succeeds.
        p = starP;
        t = ++starT;
    }
    while (p < pn && pat(p) == u'*')
        ++p;
    return p == pn;
}

} // namespace

bool Like(const QString &text, const QString &pattern)
{
    return likeImpl(text, pattern);
}

bool Like(const QByteArray &text, const QByteArray &pattern)
{
    return likeImpl(QString::fromLatin1(text), QString::fromLatin1(pattern));
}

QString Decode8Bit(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Assigning to a QString runs the conversion, so hasError() has its answer only after this
    // line.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

QString QuotedFromPeer(const QByteArray &bytes, qsizetype maxBytes)
{
    static const char hex[] = "0123456789abcdef";
    const qsizetype shown = std::min(bytes.size(), std::max<qsizetype>(maxBytes, 0));
    QString text;
    text.reserve(shown + 16);
    for (qsizetype i = 0; i < shown; ++i) {
        const uchar c = uchar(bytes.at(i));
        if (c == '\\') {
            text += QLatin1String("\\\\");
        } else if (c < 0x20 || c > 0x7e) {
            text += QLatin1String("\\x");
            text += QLatin1Char(hex[c >> 4]);
            text += QLatin1Char(hex[c & 0xf]);
        } else {
            text += QLatin1Char(char(c));
        }
    }
    // With 200 bytes and a limit of 160 the text ends in "... (40 more bytes)".
    if (shown < bytes.size())
        text += QStringLiteral("... (%1 more bytes)").arg(bytes.size() - shown);
    return text;
}

} // namespace orvel
