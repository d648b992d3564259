#pragma once
// What a trace window shows: records are appended at the end, and whenever
// the text grows beyond MaxChars only its last KeepChars characters stay, so
// a window shows the newest trace and never holds much. The text is kept as a
// TextTail, so the window's box follows it by its changed ends.

#include "base/TextTail.h"

#include <QString>

namespace orvel {

class TraceText
{
public:
    static constexpr qsizetype MaxChars = 1000;
    static constexpr qsizetype KeepChars = 200;

    const QString &text() const { return m_tail.text(); }
    const TextTail &tail() const { return m_tail; }
    void clear() { m_tail.clear(); }
    void append(QStringView piece);

private:
    TextTail m_tail;
};

} // namespace orvel
