#pragma once
// A text that grows at its end and loses its oldest characters at its front,
// kept together with the form a text box shows it in. The unit ends its lines
// in CR LF, and echoes a command's CR before its CR LF answer, so a CR or LF
// that directly follows a CR belongs to the line end begun there: every line
// end (CR LF, CR CR LF, a CR or an LF alone) is shown as one line break.
//
// Positions in the shown form count from the first character ever appended,
// so a box that shows the text can follow it by removing from its front what
// went and appending at its end what came, instead of taking the whole text
// anew every time (see ui/TailView.h).

#include <QString>
#include <QStringView>

namespace orvel {

class TextTail
{
public:
    // The text as appended, without the characters that went.
    const QString &text() const { return m_text; }
    // text() as shown: every line end one '\n'.
    const QString &shown() const { return m_shown; }
    // Where shown() begins and ends among everything ever shown.
    qint64 shownStart() const { return m_shownStart; }
    qint64 shownEnd() const { return m_shownStart + m_shown.size(); }

    void append(QStringView text);
    // The first n characters go (all of them when n is larger).
    void dropFront(qsizetype n);
    // Appends text and keeps only the last `keep` characters of the whole.
    // `unmade` characters without any line end are taken to come before text:
    // they were never made because none of them can stay, which requires
    // keep <= text.size() when unmade > 0.
    void appendKeepingLast(QStringView text, qsizetype keep, qsizetype unmade = 0);
    // Everything goes; positions go on counting.
    void clear() { dropFront(m_text.size()); }

    // The shown form of text whose preceding character was (afterCr) or was
    // not a CR, and its length.
    static QString Shown(QStringView text, bool afterCr);
    static qsizetype ShownLength(QStringView text, bool afterCr);

private:
    bool endsInCr() const;

    QString m_text;
    QString m_shown;
    qint64 m_shownStart = 0;
    // Whether the character before text()'s first one was a CR.
    bool m_afterCr = false;
};

} // namespace orvel
