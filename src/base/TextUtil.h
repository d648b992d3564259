#pragma once
// Small text helpers shared by every subsystem: the program's number-to-text
// form, wildcard matching of modem answers and settings values, and 8-bit text.
// Numbers are read with base/Numbers.h.

#include <QByteArray>
#include <QString>

namespace orvel {

// A non-negative number becomes one blank followed by its digits (" 17");
// a negative one its minus sign and digits ("-3").
QString NumText(qint64 n);

// Wildcard match of the whole text against a pattern, letter case significant:
// "*" any run of characters, "?" one character, "#" one digit, "[abc]" / "[a-z]"
// one character of the list, "[!abc]" one character not in it. A "[" without
// its closing "]" stands for itself.
bool Like(const QString &text, const QString &pattern);
bool Like(const QByteArray &text, const QByteArray &pattern);

// Decodes 8-bit text as UTF-8 when it is valid UTF-8, else as Latin-1, so that
// files written by older single-byte tools still read back their characters.
QString Decode8Bit(const QByteArray &bytes);

// The most of a peer's text that a message quotes.
constexpr qsizetype MaxQuotedBytes = 160;

// Text that came from the unit or another peer, made safe to put into a
// message for the operator: at most maxBytes of it, control bytes, bytes
// above 0x7e and the backslash shown escaped ("\x1b", "\\"), and a cut
// text ends with "..." and the count of bytes left out. A terminal that shows
// the message cannot be driven by what the peer sent.
QString QuotedFromPeer(const QByteArray &bytes, qsizetype maxBytes = MaxQuotedBytes);

} // namespace orvel
