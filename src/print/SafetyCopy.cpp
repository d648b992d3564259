/*
 * Counts inserted lines, marks the copy as due and lets two single-shot timers decide when to
 * write it. The zero-interval timer weighs the new text against the last copy, while the quiet
 * timer writes whatever is due.
 */
#include "print/SafetyCopy.h"

#include "base/Files.h"
#include "print/PrintoutFile.h"

namespace orvel {

SafetyCopy::SafetyCopy(QString path, TextSource text, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_text(std::move(text))
{
    m_turn.setSingleShot(true);
    m_turn.setInterval(0);
    // After a copy of 4000 characters this waits for 1000 new ones; before the first copy the
    // length is 0, so nothing holds it back.
    connect(&m_turn, &QTimer::timeout, this, [this] {
        // Small texts are copied at once; a large one waits until enough
        // new text makes the rewrite worth it, or until the printout pauses.
        if (m_due && m_insertedSinceCopy * 4 >= m_lastCopyLength)
            write();
    });
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &SafetyCopy::flush);
}

void SafetyCopy::lineInserted(qsizetype characters)
{
    m_insertedSinceCopy += characters;
    // Tested before counting: five lines raise m_lines to 5, the sixth resets it and marks the
    // copy.
    if (m_lines > 4) {
        m_lines = 0;
        m_due = true;
    } else {
        ++m_lines;
    }
    if (m_due) {
        if (!m_turn.isActive())
            m_turn.start();
        m_quiet.start();
    }
}

void SafetyCopy::flush()
{
    if (m_due)
        write();
}

void SafetyCopy::catchUp()
{
    if (m_due || m_insertedSinceCopy > 0)
        write();
}

void SafetyCopy::write()
{
    m_turn.stop();
    m_quiet.stop();
    m_due = false;
    const QString text = m_text ? m_text() : QString();
    QString why;
    // On failure the inserted count stays, so catchUp() tries again, while flush() waits for the
    // next due mark.
    if (!ReplaceFile(m_path, SavedFileBytes(text), &why)) {
        emit writeFailed(why);
        return;
    }
    m_lastCopyLength = text.size();
    m_insertedSinceCopy = 0;
    emit written();
}

} // namespace orvel
