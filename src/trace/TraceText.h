#pragma once
// What a trace window shows: records are appended at the end, and whenever
// the text grows beyond MaxChars only its last KeepChars characters stay, so
// a window shows the newest trace and never holds much.

#include <QString>

namespace orvel {

class TraceText
{
public:
    static constexpr qsizetype MaxChars = 1000;
    static constexpr qsizetype KeepChars = 200;

    const QString &text() const { return m_text; }
    void clear() { m_text.clear(); }
    void append(QStringView piece);

private:
    QString m_text;
};

} // namespace orvel
