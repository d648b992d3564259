#include "trace/DspChannel.h"

#include "base/Numbers.h"
#include "hml/HmlText.h"

#include <QLibrary>

namespace orvel {

DspChannel::DspChannel(QString libraryName) : m_libraryName(std::move(libraryName)) {}

std::optional<QList<qint16>> DspChannel::DspWords(QByteArrayView text)
{
    // Every field must be an integer that fits a word (read as unsigned above
    // 32767); the count must not be negative and must cover every field given.
    const QList<QByteArrayView> fields = HmlText::split(text, ',');
    QList<qint16> words;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const std::optional<int> number = WholeInteger<int>(fields[i]);
        if (!number || *number < -32768 || *number > 65535)
            return std::nullopt;
        const int value = *number;
        if (i == 0) {
            if (value < 0 || fields.size() > value + 1)
                return std::nullopt;
            words.resize(value + 1, 0);
        }
        words[i] = qint16(value > 32767 ? value - 65536 : value);
    }
    return words;
}

void DspChannel::DspSend(QByteArrayView text)
{
    std::optional<QList<qint16>> words = DspWords(text);
    if (!words)
        return;
    if (!m_loaded) {
        m_loaded = true;
        QLibrary library(m_libraryName);
        m_function = reinterpret_cast<MessageFunction>(library.resolve(FunctionName));
    }
    if (m_function)
        m_function(words->data());
}

} // namespace orvel
