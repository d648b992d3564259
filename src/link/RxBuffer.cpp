/*
 * Taking single bytes only advances m_start; the bytes before it stay stored until an append, a
 * clear or a trim drops them.
 */
#include "link/RxBuffer.h"

namespace orvel {

void RxBuffer::RxAppend(const QByteArray &bytes)
{
    // Of 100 stored bytes, 50 must be taken before an append moves the rest.
    if (m_start > 0 && m_start >= m_data.size() / 2) {
        m_data.remove(0, m_start); // keeps byte-wise reading linear
        m_start = 0;
    }
    m_data.append(bytes);
}

void RxBuffer::RxClear()
{
    m_data.clear();
    m_start = 0;
}

QByteArray RxBuffer::RxTake()
{
    QByteArray out = m_start == 0 ? std::move(m_data) : m_data.mid(m_start);
    RxClear();
    return out;
}

void RxBuffer::KeepNewest(qsizetype keep)
{
    if (size() <= 2 * keep)
        return;
    m_data.remove(0, m_data.size() - keep);
    m_start = 0;
}

quint8 RxBuffer::takeFirst()
{
    const auto byte = static_cast<quint8>(m_data.at(m_start++));
    if (m_start == m_data.size())
        RxClear();
    return byte;
}

} // namespace orvel
