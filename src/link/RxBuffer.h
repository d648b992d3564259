#pragma once
// The one receive accumulator: every byte the modem unit sends is appended
// here, in order; pollers take it from the front. One character per byte.

#include <QByteArray>

namespace orvel {

class RxBuffer
{
public:
    void RxAppend(const QByteArray &bytes);
    void RxAppendBytes(const QByteArray &bytes) { RxAppend(bytes); }
    void RxClear();
    QByteArray RxTake();
    void RxDiscard() { RxClear(); }
    bool RxHasData() const { return m_start < m_data.size(); }
    qsizetype size() const { return m_data.size() - m_start; }
    // Removes and returns the first byte; the buffer must not be empty.
    quint8 takeFirst();
    // The waiting bytes without taking them.
    QByteArray peek() const { return m_data.mid(m_start); }
    // Drops the oldest waiting bytes once more than twice 'keep' wait, keeping
    // the newest 'keep'; dropping in large steps keeps the cost per received
    // byte constant.
    void KeepNewest(qsizetype keep);

private:
    QByteArray m_data;
    qsizetype m_start = 0; // bytes before this were taken byte by byte
};

} // namespace orvel
