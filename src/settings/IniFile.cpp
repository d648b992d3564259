#include "settings/IniFile.h"

#include <QFile>
#include <QSaveFile>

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

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

std::optional<QByteArray> IniFile::read(const QByteArray &section, const QByteArray &key) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::vector<Line> lines = splitLines(file.readAll());
    const Position pos = locate(lines, section, key);
    if (pos.key < 0)
        return std::nullopt;
    const QByteArray &text = lines[size_t(pos.key)].text;
    return trimmed(text.mid(text.indexOf('=') + 1)).left(MaxValueLength);
}

bool IniFile::write(const QByteArray &section, const QByteArray &key, const QByteArray &value) const
{
    QByteArray clean = value;
    clean.replace('\r', ' ').replace('\n', ' ');

    QByteArray data;
    {
        QFile file(m_path);
        if (file.exists()) {
            if (!file.open(QIODevice::ReadOnly))
                return false;
            data = file.readAll();
        }
    }
    std::vector<Line> lines = splitLines(data);
    const Position pos = locate(lines, section, key);
    const QByteArray crlf("\r\n");

    if (pos.key >= 0) {
        Line &line = lines[size_t(pos.key)];
        const QByteArray storedKey = trimmed(line.text.left(line.text.indexOf('=')));
        line.text = storedKey + '=' + clean;
    } else if (pos.section >= 0) {
        Line &after = lines[size_t(pos.lastContent)];
        if (after.end.isEmpty())
            after.end = crlf;
        lines.insert(lines.begin() + pos.lastContent + 1, Line{key + '=' + clean, crlf});
    } else {
        if (!lines.empty() && lines.back().end.isEmpty())
            lines.back().end = crlf;
        lines.push_back({'[' + section + ']', crlf});
        lines.push_back({key + '=' + clean, crlf});
    }

    QByteArray out;
    out.reserve(data.size() + clean.size() + key.size() + section.size() + 8);
    for (const Line &line : lines)
        out += line.text + line.end;

    QSaveFile file(m_path);
    file.setDirectWriteFallback(true); // a writable file in a read-only folder
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out);
    return file.commit();
}

} // namespace orvel
