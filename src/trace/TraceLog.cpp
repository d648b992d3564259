/*
 * Writes one log file, replacing it at each start after copying the old one aside.
 */
#include "trace/TraceLog.h"

namespace orvel {

TraceLog::TraceLog(const QString &path, const QString &prevPath) : m_path(path), m_prevPath(prevPath) {}

void TraceLog::start()
{
    if (m_logging)
        stop();
    m_logging = true;
    if (QFile::exists(m_path)) {
        // QFile::copy does not overwrite, so an old copy must go first.
        QFile::remove(m_prevPath);
        QFile::copy(m_path, m_prevPath);
    }
    m_file.setFileName(m_path);
    m_file.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

void TraceLog::stop()
{
    m_logging = false;
    m_file.close();
}

bool TraceLog::toggle()
{
    if (m_logging)
        stop();
    else
        start();
    return m_logging;
}

void TraceLog::write(const QByteArray &bytes)
{
    // After a failed open the log counts as logging but has no open file.
    if (m_logging && m_file.isOpen())
        m_file.write(bytes);
}

void TraceLog::flush()
{
    if (m_file.isOpen())
        m_file.flush();
}

} // namespace orvel
