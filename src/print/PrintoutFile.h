#pragma once
// The text file a printout is saved as (by "Save &As", the bulletin logs and
// the safety copy): a header line, then the viewer's text, then a line end;
// 8-bit text with CR LF line ends. Files are replaced whole with ReplaceFile
// (base/Files.h), so a crash or a full disk leaves the old file in place
// rather than a piece of the new one.

#include <QByteArray>
#include <QString>

namespace orvel {

// "Orvel generated file" and 35 full stops.
QByteArray SavedFileHeader();

// The file's bytes for a viewer text whose line ends are "\n" (as the viewer
// holds them). Characters outside the 8-bit range become "?".
QByteArray SavedFileBytes(const QString &viewerText);

// Text as the viewer holds it: CR LF, a lone CR and a lone LF each become
// one "\n" line end.
QString ViewerLineEnds(QString text);

// The message when a printout file cannot be written: "File Name Error",
// then which file and why, so the operator knows what to free or fix.
QString FileNameError(const QString &path, const QString &why);

// A log file's path in the program folder.
QString LogFilePath(const QString &folder, const QString &fileName);

} // namespace orvel
