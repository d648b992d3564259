#pragma once
// The printout viewer's automatic safety copy "temp.txt": the whole viewer
// text, in the saved file format, at every sixth printout line since the
// viewer opened.
//
// Rewriting the whole text every sixth line would make a long printout cost
// time and disk traffic in proportion to its length squared. So the sixth line
// only marks the copy as due, and a due copy is written
//   - once per turn of the event loop, when the text inserted since the last
//     copy is at least a quarter of that copy (each byte of a printout is then
//     written a bounded number of times, however long the printout grows),
//   - when the printout pauses (no line for QuietMs),
// so the copy is never more than six lines behind once the printout pauses;
// and at the end of every job and when the viewer closes it is brought fully
// up to date (the unit's lines that arrive together come as one line).
// Writing the copy does not count as saving the text: the viewer still asks
// about unsaved text when it closes.

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace orvel {

class SafetyCopy : public QObject
{
    Q_OBJECT

public:
    static constexpr int QuietMs = 250;
    using TextSource = std::function<QString()>;

    // path: the copy's file; text: the viewer's whole text, "\n" line ends.
    SafetyCopy(QString path, TextSource text, QObject *parent = nullptr);

    const QString &path() const { return m_path; }

    // A printout line of the given length was inserted.
    void lineInserted(qsizetype characters);
    // Writes a due copy now.
    void flush();
    // The end of a job, or the viewer closing: writes the copy when anything
    // was inserted since the last one.
    void catchUp();

    int linesSinceAutosave() const { return m_lines; }
    bool isDue() const { return m_due; }

signals:
    void written();
    // Writing the copy failed; the old copy is untouched.
    // Why the copy could not be written; the old copy is unchanged.
    void writeFailed(const QString &why);

private:
    void write();

    QString m_path;
    TextSource m_text;
    int m_lines = 0;
    bool m_due = false;
    qsizetype m_insertedSinceCopy = 0;
    qsizetype m_lastCopyLength = 0;
    QTimer m_turn;  // fires once the events of this turn are handled
    QTimer m_quiet; // fires when no line came for QuietMs
};

} // namespace orvel
