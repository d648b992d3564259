#include "testif/CommandFile.h"

#include "base/Files.h"

#include <QFile>

namespace orvel {

bool CommandFile::open(const QString &path, QString *why)
{
    close();
    if (!QFile::exists(path)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly))
            created.close();
    }
    // Read whole and checked first: a pipe or a device dropped here would
    // otherwise block or never end.
    std::optional<QByteArray> data = ReadInputFile(path, why);
    if (!data)
        return false;
    m_data = std::move(*data);
    m_running = true;
    return true;
}

void CommandFile::close()
{
    m_running = false;
    m_data.clear();
    m_at = 0;
    m_line.clear();
}

CommandFile::Step CommandFile::step()
{
    Step out;
    if (!m_running || m_at >= m_data.size()) {
        close();
        out.finished = true;
        return out;
    }
    const char c = m_data.at(m_at++);
    if (c == '\r') {
        out.send = CommandFor(m_line);
        m_line.clear();
    } else if (c != '\n') {
        m_line += c;
    }
    out.line = QString::fromLatin1(m_line);
    return out;
}

QCoro::Task<JobResult> SendCommandFile(CommandFile &file, CommandFileFront &front, JobControl &control)
{
    for (;;) {
        const bool paused = co_await Pause(CommandFile::PaceMs / 1000.0, &control);
        if (!paused)
            break;
        const CommandFile::Step step = file.step();
        if (step.finished)
            co_return JobResult::success();
        front.lineRead(step.line);
        if (!step.send.isEmpty())
            front.send(step.send);
    }
    // Whoever cancelled may be gone by now: the file is not touched again.
    co_return JobResult::wasCancelled(QStringLiteral("cancelled"));
}

} // namespace orvel
