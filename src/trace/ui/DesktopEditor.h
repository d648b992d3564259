#pragma once
// Opens a file in the operator's text editor: $VISUAL when set, else the
// desktop's application for the file. The editor is started with the path as
// its one argument, never through a shell. Returns false when neither could
// be started (no desktop opener on the machine), so the caller can tell the
// operator where the file is.

#include <QString>

namespace orvel {

class DesktopEditor
{
public:
    static bool Open(const QString &path);
};

} // namespace orvel
