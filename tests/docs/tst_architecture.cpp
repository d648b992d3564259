// docs/ARCHITECTURE.md's table of libraries says which library links which.
// That table is what a newcomer trusts when deciding where a change goes, so
// it is checked against the build files: every library of the tree has its
// row, each row names exactly the project libraries its target links, and
// every such link is used (some source of the library includes a header of
// the library it links), so that no edge stays behind after its last use.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <map>
#include <set>

namespace {

const QString Root = QStringLiteral(ORVEL_SOURCE_ROOT);

QString readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

struct Target
{
    QString folder;         // the CMakeLists.txt's folder, from the tree's root
    QStringList sources;    // as listed, relative to that folder
    QStringList linkTokens; // every word of its target_link_libraries
};

// The text of a CMake command's arguments: from "name(" to its closing ")".
QString commandArguments(const QString &text, qsizetype open)
{
    const qsizetype close = text.indexOf(QLatin1Char(')'), open);
    return text.mid(open, close < 0 ? -1 : close - open);
}

QStringList words(const QString &arguments)
{
    QString text = arguments;
    // Comments end at the line's end.
    text.remove(QRegularExpression(QStringLiteral("#[^\n]*")));
    return text.split(QRegularExpression(QStringLiteral("[\\s()]+")), Qt::SkipEmptyParts);
}

std::map<QString, Target> projectTargets()
{
    std::map<QString, Target> targets;
    const QRegularExpression added(QStringLiteral("\\badd_(library|executable)\\(\\s*([A-Za-z0-9_]+)"));
    const QRegularExpression linked(QStringLiteral("\\btarget_link_libraries\\(\\s*([A-Za-z0-9_]+)"));
    for (const QString &top : {QStringLiteral("src"), QStringLiteral("tools/modemsim")}) {
        QDirIterator it(Root + QLatin1Char('/') + top, {QStringLiteral("CMakeLists.txt")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString text = readAll(path);
            const QString folder = QDir(Root).relativeFilePath(QFileInfo(path).path());
            for (auto m = added.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                Target &target = targets[match.captured(2)];
                target.folder = folder;
                const QStringList args = words(commandArguments(text, match.capturedEnd(0)));
                for (const QString &word : args)
                    if (word.endsWith(QLatin1String(".cpp")) || word.endsWith(QLatin1String(".h")))
                        target.sources << word;
            }
            for (auto m = linked.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                targets[match.captured(1)].linkTokens += words(commandArguments(text, match.capturedEnd(0)));
            }
        }
    }
    return targets;
}

std::set<QString> projectLinks(const Target &target, const std::map<QString, Target> &targets)
{
    std::set<QString> links;
    for (const QString &word : target.linkTokens)
        if (targets.count(word) && !targets.at(word).folder.isEmpty())
            links.insert(word);
    return links;
}

// The rows of the table under "Libraries and what each may link": each
// target named in the first column, with the project libraries named in
// the last.
std::map<QString, std::set<QString>> documentedLinks(const std::map<QString, Target> &targets,
                                                     QStringList *twice)
{
    const QString doc = readAll(Root + QStringLiteral("/docs/ARCHITECTURE.md"));
    const qsizetype start = doc.indexOf(QStringLiteral("## Libraries and what each may link"));
    const qsizetype end = doc.indexOf(QStringLiteral("\n## "), start + 1);
    const QStringList lines = doc.mid(start, end - start).split(QLatin1Char('\n'));
    const QRegularExpression code(QStringLiteral("`([^`]+)`"));
    std::map<QString, std::set<QString>> rows;
    for (const QString &line : lines) {
        if (!line.startsWith(QLatin1String("| `")))
            continue;
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 5)
            continue;
        std::set<QString> links;
        for (auto m = code.globalMatch(cells.at(cells.size() - 2)); m.hasNext();) {
            const QString name = m.next().captured(1);
            if (targets.count(name))
                links.insert(name);
        }
        for (auto m = code.globalMatch(cells.at(1)); m.hasNext();) {
            const QString name = m.next().captured(1);
            if (rows.count(name))
                *twice << name;
            rows[name] = links;
        }
    }
    return rows;
}

// The project libraries whose headers the target's sources include.
std::set<QString> includedLibraries(const Target &target, const std::map<QString, Target> &targets)
{
    // A header belongs to the library built from its folder; where one
    // folder builds two libraries, to the one that lists it.
    auto owner = [&](const QString &header) -> QString {
        const QString folder = QFileInfo(header).path();
        QString found;
        for (const auto &[name, other] : targets) {
            const QString otherFolder = other.folder.startsWith(QLatin1String("src/"))
                                            ? other.folder.mid(4)
                                            : other.folder.mid(QStringLiteral("tools/").size());
            if (otherFolder != folder)
                continue;
            if (other.sources.contains(QFileInfo(header).fileName()))
                return name;
            if (found.isEmpty() || name < found)
                found = name;
        }
        return found;
    };
    const QRegularExpression include(QStringLiteral("^#include \"([^\"]+)\""),
                                     QRegularExpression::MultilineOption);
    std::set<QString> used;
    for (const QString &source : target.sources) {
        const QString text = readAll(Root + QLatin1Char('/') + target.folder + QLatin1Char('/') + source);
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString name = owner(m.next().captured(1));
            if (!name.isEmpty())
                used.insert(name);
        }
    }
    return used;
}

QString joined(const std::set<QString> &names)
{
    return QStringList(names.begin(), names.end()).join(QLatin1String(", "));
}

} // namespace

class ArchitectureTest : public QObject
{
    Q_OBJECT

private slots:
    void tableMatchesTheBuild()
    {
        const auto targets = projectTargets();
        QVERIFY2(targets.count(QStringLiteral("link")) && targets.count(QStringLiteral("OrvelMobile")),
                 "the build files were not found");
        QStringList twice;
        const auto rows = documentedLinks(targets, &twice);
        QVERIFY2(twice.isEmpty(), qPrintable(QStringLiteral("rows given twice: ") + twice.join(u' ')));
        QStringList wrong;
        for (const auto &[name, target] : targets) {
            if (target.folder.isEmpty())
                continue;
            const auto row = rows.find(name);
            if (row == rows.end()) {
                wrong << QStringLiteral("%1 has no row").arg(name);
                continue;
            }
            const auto built = projectLinks(target, targets);
            if (row->second != built)
                wrong << QStringLiteral("%1: the table says {%2}, the build links {%3}")
                             .arg(name, joined(row->second), joined(built));
        }
        for (const auto &[name, links] : rows)
            if (!targets.count(name))
                wrong << QStringLiteral("%1 has a row but is no target").arg(name);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    void everyLinkIsUsed()
    {
        const auto targets = projectTargets();
        QStringList unused;
        for (const auto &[name, target] : targets) {
            if (target.folder.isEmpty() || target.sources.isEmpty())
                continue;
            const auto used = includedLibraries(target, targets);
            for (const QString &link : projectLinks(target, targets))
                if (!used.count(link))
                    unused << QStringLiteral("%1 links %2 but includes none of its headers").arg(name, link);
        }
        QVERIFY2(unused.isEmpty(), qPrintable(unused.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(ArchitectureTest)
#include "tst_architecture.moc"
