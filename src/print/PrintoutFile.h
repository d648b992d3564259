#pragma once
// The text file a printout is saved as (by "Save &As", the bulletin logs and
// the safety copy): a header line, then the viewer's text, then a line end;
// 8-bit text with CR LF line ends. Files are replaced whole through a
// temporary file in the same folder, so a crash or a full disk leaves the old
// file in place rather than a piece of the new one.

#include <QByteArray>
#include <QString>

namespace orvel {

// "Orvel generated file" and 35 full stops.
QByteArray SavedFileHeader();

// The file's bytes for a viewer text whose line ends are "\n" (as the viewer
// holds them). Characters outside the 8-bit range become "?".
QByteArray SavedFileBytes(const QString &viewerText);

// Replaces the file at path with the bytes: written to a temporary file in
// the same folder and renamed over the old one. False when any step failed;
// the old file is then untouched.
bool ReplaceFile(const QString &path, const QByteArray &bytes);

// Text as the viewer holds it: CR LF, a lone CR and a lone LF each become
// one "\n" line end.
QString ViewerLineEnds(QString text);

// A log file's path in the program folder.
QString LogFilePath(const QString &folder, const QString &fileName);

} // namespace orvel
