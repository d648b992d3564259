#include "trace/ui/DesktopEditor.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace orvel {

namespace {

// The editor named by an environment variable; the variable may carry
// arguments of its own ("code -w"), which are kept.
bool StartFromVariable(const char *name, const QString &path)
{
    const QString value = qEnvironmentVariable(name);
    QStringList args = QProcess::splitCommand(value);
    if (args.isEmpty())
        return false;
    const QString program = args.takeFirst();
    args << path;
    return QProcess::startDetached(program, args);
}

} // namespace

bool DesktopEditor::Open(const QString &path)
{
    if (StartFromVariable("VISUAL", path))
        return true;
    // $EDITOR is not tried: it names a terminal editor, which started without
    // a terminal shows nothing, and the operator would never learn where the
    // log is.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace orvel
