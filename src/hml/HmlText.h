#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <optional>

// Small text helpers shared by the stream decoder, the screen model and the DSP
// conversion. All texts are Latin-1 byte strings, one character per byte.
namespace orvel::HmlText {

// The leading decimal number of a text (blanks, sign, digits, fraction), as the
// modem unit's numeric fields are read; 0 when the text does not start with one.
double leadingNumber(QByteArrayView text);

// The whole text as a decimal number (surrounding blanks allowed), or nothing.
std::optional<double> wholeNumber(QByteArrayView text);

// Rounds half to even and checks the range of the target type.
std::optional<qint16> toInt16(double value);
std::optional<qint32> toInt32(double value);

// Position of needle in text from 'from' on, ASCII letters compared without case; -1 if none.
qsizetype indexOfNoCase(QByteArrayView text, QByteArrayView needle, qsizetype from = 0);

// Splits at every separator; an empty text gives one empty field.
QList<QByteArrayView> split(QByteArrayView text, char separator);

} // namespace orvel::HmlText
