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

} // namespace orvel
