/*
 * Keeps the end of a growing text in two forms, raw and as shown with line ends reduced to '\n',
 * and counts the shown characters dropped from the front. Both forms are cut and extended
 * together, and a flag remembers whether the raw text just before the kept part ended in CR, so a
 * CR LF pair split between calls still shows as one line end.
 */
#include "base/TextTail.h"

#include <algorithm>

namespace orvel {

namespace {

constexpr char16_t Cr = u'\r';
constexpr char16_t Lf = u'\n';

} // namespace

QString TextTail::Shown(QStringView text, bool afterCr)
{
    // The output is never longer than the input, so this size is enough until the truncate.
    QString out(text.size(), Qt::Uninitialized);
    QChar *to = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == Cr || u == Lf) {
            // After a CR, a further CR or LF adds nothing: "\r\r\n" shows one '\n', but "\n\n"
            // shows two.
            if (!afterCr)
                *to++ = QLatin1Char('\n');
            afterCr = u == Cr;
        } else {
            *to++ = c;
            afterCr = false;
        }
    }
    out.truncate(to - out.constData());
    return out;
}

// Must count exactly what Shown writes, since dropFront cuts the shown text by this number.
qsizetype TextTail::ShownLength(QStringView text, bool afterCr)
{
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool lineEnd = u == Cr || u == Lf;
        if (!lineEnd || !afterCr)
            ++n;
        afterCr = u == Cr;
    }
    return n;
}

bool TextTail::endsInCr() const
{
    return m_text.isEmpty() ? m_afterCr : m_text.back() == QChar(Cr);
}

void TextTail::append(QStringView text)
{
    // Goes before the raw append, because endsInCr looks at the old end.
    m_shown += Shown(text, endsInCr());
    m_text += text;
}

void TextTail::dropFront(qsizetype n)
{
    n = std::min(n, m_text.size());
    if (n <= 0)
        return;
    // Measured with the old flag and before the removal: dropping 2 from "a\r\nb" takes "a\n" off
    // the shown text, and the LF left in front stays hidden.
    const qsizetype shown = ShownLength(QStringView(m_text).first(n), m_afterCr);
    m_afterCr = m_text.at(n - 1) == QChar(Cr);
    m_text.remove(0, n);
    m_shown.remove(0, shown);
    m_shownStart += shown;
}

void TextTail::appendKeepingLast(QStringView text, qsizetype keep, qsizetype unmade)
{
    Q_ASSERT(unmade == 0 || keep <= text.size());
    keep = std::max<qsizetype>(keep, 0);
    const qsizetype drop = m_text.size() + unmade + text.size() - keep;
    if (drop <= m_text.size()) {
        dropFront(drop);
        append(text);
        return;
    }
    // Nothing of the old text stays, and the front of the new goes too.
    qint64 gone = m_shown.size() + unmade;
    // Unmade characters count as one shown character each and as not ending in CR.
    bool afterCr = unmade > 0 ? false : endsInCr();
    // With 3 old characters, 10 new and 4 to keep, drop is 9 and cut is 6.
    const qsizetype cut = std::min(drop - m_text.size() - unmade, text.size());
    gone += ShownLength(text.first(cut), afterCr);
    if (cut > 0)
        afterCr = text.at(cut - 1) == QChar(Cr);
    m_text = text.mid(cut).toString();
    m_shown = Shown(m_text, afterCr);
    m_afterCr = afterCr;
    m_shownStart += gone;
}

} // namespace orvel
