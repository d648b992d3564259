#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace orvel {

// Hands the modem unit's DSP information to the outside DSP library. The session
// calls DspSend with the text of each DSP information packet it applies; the
// library is loaded by name on the first message, and a missing library or
// function makes every message a silent no-op.
class DspChannel
{
public:
    static constexpr const char *DefaultLibrary = "OrvelDsp";
    static constexpr const char *FunctionName = "OrvelDspMsg";

    // libraryName: a name the system's loader resolves, or a path.
    explicit DspChannel(QString libraryName = QString::fromLatin1(DefaultLibrary));
    DspChannel(const DspChannel &) = delete;
    DspChannel &operator=(const DspChannel &) = delete;

    void DspSend(QByteArrayView text);

    // "n,w1,w2,..." as n + 1 words; nothing when the text does not fit that form.
    static std::optional<QList<qint16>> DspWords(QByteArrayView text);

private:
    using MessageFunction = void (*)(qint16 *words);

    QString m_libraryName;
    bool m_loaded = false;
    MessageFunction m_function = nullptr;
};

} // namespace orvel
