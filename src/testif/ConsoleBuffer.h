#pragma once
// The console's text: what arrives in AT mode and in the test interface is
// appended here, and the console box shows it. The box never holds much more
// than MaxChars: when it holds more before an append, its oldest DropChars
// characters go. An arrival is appended in pieces of at most DropChars
// characters so that one big arrival cannot grow the box without bound; the
// box therefore never holds more than MaxChars + DropChars characters.

#include <QByteArrayView>
#include <QString>

namespace orvel {

class ConsoleBuffer
{
public:
    static constexpr qsizetype MaxChars = 5000;
    static constexpr qsizetype DropChars = 4096;

    const QString &text() const { return m_text; }
    void clear() { m_text.clear(); }

    // Received text as it is (one character per received byte).
    void ConsoleAppend(QStringView text);
    // Each character as "h" + its code in upper-case hexadecimal + " ".
    void ConsoleAppendHex(QStringView text);
    // Each character as "d" + NumText(its code) + " ".
    void ConsoleAppendDec(QStringView text);

    // The pieces the two numeric forms append, one per character.
    static QString HexPiece(char16_t code);
    static QString DecPiece(char16_t code);

private:
    void appendPiece(QStringView piece);

    QString m_text;
};

} // namespace orvel
