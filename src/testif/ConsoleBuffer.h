#pragma once
// The console's text: what arrives in AT mode and in the test interface is
// appended here, and the console box shows it. The box never holds much more
// than MaxChars: when it holds more before an append, its oldest DropChars
// characters go. An arrival is appended in pieces of at most DropChars
// characters (in the numeric forms, one piece per received character) so that
// one big arrival cannot grow the box without bound; the box therefore never
// holds more than MaxChars + DropChars characters.
//
// Since only characters at the front ever go, the text is always the tail of
// everything appended. A big arrival is therefore not appended piece by piece:
// the rule is followed on the lengths alone, and only the characters that
// stay are made and appended.

#include "base/TextTail.h"

#include <QStringView>

namespace orvel {

class ConsoleBuffer
{
public:
    static constexpr qsizetype MaxChars = 5000;
    static constexpr qsizetype DropChars = 4096;

    // The characters as received (CR LF kept), or in their numeric form.
    const QString &text() const { return m_tail.text(); }
    // The same with its shown line ends, and where it lies among everything shown.
    const TextTail &tail() const { return m_tail; }
    void clear() { m_tail.clear(); }

    // Received text as it is (one character per received byte).
    void ConsoleAppend(QStringView text);
    // Each character as "h" + its code in upper-case hexadecimal + " ".
    void ConsoleAppendHex(QStringView text);
    // Each character as "d" + NumText(its code) + " ".
    void ConsoleAppendDec(QStringView text);

    // The pieces the two numeric forms append, one per character.
    static QString HexPiece(char16_t code);
    static QString DecPiece(char16_t code);

    // The number of characters after one piece of this length is appended to
    // a console of `size` characters.
    static qsizetype SizeAfterPiece(qsizetype size, qsizetype pieceLength)
    {
        return (size > MaxChars ? size - DropChars : size) + pieceLength;
    }

private:
    template <typename Piece, typename PieceLength>
    void appendNumeric(QStringView text, Piece piece, PieceLength pieceLength);

    TextTail m_tail;
};

} // namespace orvel
