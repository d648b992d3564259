#pragma once
// Opens a file in the operator's text editor: $VISUAL when set, else the
// desktop's application for the file, else $EDITOR. The editor is started
// with the path as its one argument, never through a shell.

#include <QString>

namespace orvel {

class DesktopEditor
{
public:
    static bool Open(const QString &path);
};

} // namespace orvel
