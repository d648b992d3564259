#pragma once
// Keeps a plain text box showing a TextTail and scrolled to its end. What went
// from the tail's front since the box was last brought up to it is removed
// from the box's front, what came is appended at its end, so the box lays out
// only the lines that changed; its whole text is never set anew.
//
// Text that arrives while the box is quiet is shown in the same turn of the
// event loop. While it keeps coming, the box is brought up to it at most once
// every PaceMs: the operator sees no difference, but a flood is laid out and
// painted a few dozen times a second instead of at every arrival, which was
// most of what a flood cost.

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

class QPlainTextEdit;

namespace orvel {

class TextTail;

class TailView
{
public:
    static constexpr int PaceMs = 40;

    // beforeShow runs whenever the box is brought up to the tail (the trace
    // windows flush their log then).
    TailView(QPlainTextEdit *box, const TextTail &tail, std::function<void()> beforeShow = {});

    // The tail has changed: the box follows in this turn of the event loop,
    // or PaceMs after it last did.
    void schedule();
    // Brings the box up to the tail now: afterwards it holds tail.shown(),
    // with the caret and the view at its end (left alone when nothing changed).
    void showNow();

private:
    void follow();

    QPlainTextEdit *m_box;
    const TextTail &m_tail;
    std::function<void()> m_beforeShow;
    QTimer m_timer;
    QElapsedTimer m_lastShown;
    // Where the box's text begins and ends among everything shown.
    qint64 m_start = 0;
    qint64 m_end = 0;
};

} // namespace orvel
