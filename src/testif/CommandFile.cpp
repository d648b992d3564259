#include "testif/CommandFile.h"

namespace orvel {

bool CommandFile::open(const QString &path)
{
    close();
    m_file.setFileName(path);
    if (!m_file.exists() && m_file.open(QIODevice::WriteOnly))
        m_file.close();
    return m_file.open(QIODevice::ReadOnly);
}

void CommandFile::close()
{
    m_file.close();
    m_line.clear();
}

CommandFile::Step CommandFile::step()
{
    Step out;
    char c = 0;
    if (!m_file.isOpen() || !m_file.getChar(&c)) {
        close();
        out.finished = true;
        return out;
    }
    if (c == '\r') {
        out.send = CommandFor(m_line);
        m_line.clear();
    } else if (c != '\n') {
        m_line += c;
    }
    out.line = QString::fromLatin1(m_line);
    return out;
}

} // namespace orvel
