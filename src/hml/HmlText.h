#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Small text helpers shared by the stream decoder, the screen model and the DSP
// conversion. All texts are Latin-1 byte strings, one character per byte.
// Numbers in them are read with base/Numbers.h.
namespace orvel::HmlText {

// Position of needle in text from 'from' on, ASCII letters compared without case; -1 if none.
qsizetype indexOfNoCase(QByteArrayView text, QByteArrayView needle, qsizetype from = 0);

// Splits at every separator; an empty text gives one empty field.
QList<QByteArrayView> split(QByteArrayView text, char separator);

} // namespace orvel::HmlText
