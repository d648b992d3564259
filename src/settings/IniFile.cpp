#include "settings/IniFile.h"

#include "base/Files.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <memory>
#include <vector>

namespace orvel {

namespace {

struct Line
{
    QByteArray text; // without its line end
    QByteArray end;  // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> splitLines(const QByteArray &data)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype lf = data.indexOf('\n', start);
        if (lf < 0) {
            lines.push_back({data.mid(start), {}});
            break;
        }
        qsizetype textEnd = lf;
        QByteArray end("\n");
        if (textEnd > start && data.at(textEnd - 1) == '\r') {
            --textEnd;
            end = "\r\n";
        }
        lines.push_back({data.mid(start, textEnd - start), end});
        start = lf + 1;
    }
    return lines;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray trimmed(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}

// The section name of a header line, or nothing.
std::optional<QByteArray> sectionOf(const QByteArray &line)
{
    const QByteArray t = trimmed(line);
    if (!t.startsWith('['))
        return std::nullopt;
    const qsizetype close = t.indexOf(']');
    if (close < 0)
        return std::nullopt;
    return trimmed(t.mid(1, close - 1));
}

// The key name of a key line, or nothing.
std::optional<QByteArray> keyOf(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0)
        return std::nullopt;
    const QByteArray key = trimmed(line.left(eq));
    if (key.isEmpty() || key.startsWith(';'))
        return std::nullopt;
    return key;
}

bool sameName(const QByteArray &a, const QByteArray &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct Position
{
    qsizetype section = -1;     // index of the header line
    qsizetype key = -1;         // index of the key line
    qsizetype lastContent = -1; // last non-blank line of the section
};

Position locate(const std::vector<Line> &lines, const QByteArray &section, const QByteArray &key)
{
    Position pos;
    bool inSection = false;
    for (qsizetype i = 0; i < qsizetype(lines.size()); ++i) {
        const QByteArray &text = lines[size_t(i)].text;
        if (const auto name = sectionOf(text)) {
            if (inSection)
                break; // the first matching section is the one used
            inSection = sameName(*name, section);
            if (inSection) {
                pos.section = i;
                pos.lastContent = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!trimmed(text).isEmpty())
            pos.lastContent = i;
        if (const auto k = keyOf(text); k && sameName(*k, key)) {
            pos.key = i;
            return pos;
        }
    }
    return pos;
}

struct Contents
{
    QByteArray data; // empty when the file does not exist
    QString problem; // why the file cannot be read, or empty (its contents are checked apart)
};

Contents load(const QString &path)
{
    Contents c;
    const QFileInfo info(path);
    if (!info.exists())
        return c; // no file (or a link to nothing): every key has its default
    // A folder, a pipe or a device under the name is refused unread: a pipe
    // would block, a device never end.
    QString why;
    std::optional<QByteArray> data = ReadInputFile(path, &why);
    if (!data)
        return {{}, why};
    c.data = std::move(*data);
    return c;
}

// A lock file held while a write re-reads and replaces the file. It lies
// beside the file; where that folder cannot be written (a writable file in a
// read-only folder), in the user's runtime folder under a name made from the
// file's path, which still keeps this user's programs apart.
class WriteLock
{
public:
    explicit WriteLock(const QString &target)
    {
        if (take(target + QStringLiteral(".lock")) || m_lock->error() != QLockFile::PermissionError)
            return;
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        const QByteArray hash = QCryptographicHash::hash(target.toUtf8(), QCryptographicHash::Sha256).toHex();
        if (!runtime.isEmpty())
            take(runtime + QStringLiteral("/orvel-") + QString::fromLatin1(hash.left(32)) +
                 QStringLiteral(".lock"));
    }

    bool held() const { return m_held; }
    QString problem() const
    {
        return m_lock->error() == QLockFile::LockFailedError
                   ? QStringLiteral("another program kept the file locked")
                   : QStringLiteral("its lock file %1 cannot be made").arg(m_lock->fileName());
    }

private:
    bool take(const QString &name)
    {
        m_lock = std::make_unique<QLockFile>(name);
        // Writers hold the lock for one rewrite of a small file, so it is
        // asked for again every few milliseconds; QLockFile's own waiting
        // doubles its pauses up to seconds, and a writer that keeps missing
        // the moment would starve behind busier ones. A lock left by a program
        // that died is taken over at once (its process is gone).
        const QDeadlineTimer deadline(LockWaitMs);
        while (!(m_held = m_lock->tryLock(0))) {
            if (m_lock->error() != QLockFile::LockFailedError || deadline.hasExpired())
                break;
            QThread::msleep(QRandomGenerator::global()->bounded(1u, 6u));
        }
        return m_held;
    }

    static constexpr int LockWaitMs = 5000;
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
};

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::ContentsProblem(const QByteArray &contents)
{
    // Lines are split at LF only, so a file with CR line ends is one long
    // line, and its first section header hides everything behind it.
    if (contents.contains('\r') && !contents.contains('\n'))
        return QStringLiteral("its lines end in a CR alone, which hides every key in it");
    return {};
}

IniFile::Lookup IniFile::LookupIn(const QByteArray &contents, const QByteArray &section,
                                  const QByteArray &key)
{
    if (QString problem = ContentsProblem(contents); !problem.isEmpty())
        return {std::nullopt, false, problem};
    const std::vector<Line> lines = splitLines(contents);
    const Position pos = locate(lines, section, key);
    if (pos.key < 0)
        return {};
    const QByteArray &text = lines[size_t(pos.key)].text;
    const QByteArray value = trimmed(text.mid(text.indexOf('=') + 1));
    return {value.left(MaxValueLength), value.size() > MaxValueLength, {}};
}

IniFile::Lookup IniFile::lookup(const QByteArray &section, const QByteArray &key) const
{
    const Contents contents = load(m_path);
    if (!contents.problem.isEmpty())
        return {std::nullopt, false, contents.problem};
    return LookupIn(contents.data, section, key);
}

QString IniFile::writeTarget() const
{
    return ReplaceTarget(m_path);
}

QByteArray IniFile::WriteInto(const QByteArray &contents, const QByteArray &section, const QByteArray &key,
                              const QByteArray &value)
{
    std::vector<Line> lines = splitLines(contents);
    const Position pos = locate(lines, section, key);
    const QByteArray crlf("\r\n");

    if (pos.key >= 0) {
        Line &line = lines[size_t(pos.key)];
        const QByteArray storedKey = trimmed(line.text.left(line.text.indexOf('=')));
        line.text = storedKey + '=' + value;
    } else if (pos.section >= 0) {
        Line &after = lines[size_t(pos.lastContent)];
        if (after.end.isEmpty())
            after.end = crlf;
        lines.insert(lines.begin() + pos.lastContent + 1, Line{key + '=' + value, crlf});
    } else {
        if (!lines.empty() && lines.back().end.isEmpty())
            lines.back().end = crlf;
        lines.push_back({'[' + section + ']', crlf});
        lines.push_back({key + '=' + value, crlf});
    }

    QByteArray out;
    out.reserve(contents.size() + value.size() + key.size() + section.size() + 8);
    for (const Line &line : lines)
        out += line.text + line.end;
    return out;
}

bool IniFile::write(const QByteArray &section, const QByteArray &key, const QByteArray &value,
                    QString *why) const
{
    const auto fail = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    QByteArray clean = value;
    clean.replace('\r', ' ').replace('\n', ' ');

    const QString target = writeTarget();
    const WriteLock lock(target);
    if (!lock.held())
        return fail(lock.problem());
    const Contents current = load(target);
    if (!current.problem.isEmpty())
        return fail(current.problem);
    if (const QString problem = ContentsProblem(current.data); !problem.isEmpty())
        return fail(problem);
    const QByteArray out = WriteInto(current.data, section, key, clean);

    // A new file beside the old one, renamed over it: readers see the old
    // file or the new one, never a part. Only a writable file in a folder that
    // cannot take a new file is written in place.
    return ReplaceFile(target, out, why, ReplaceMode::InPlaceWhenFolderLocked);
}

} // namespace orvel
