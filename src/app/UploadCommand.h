#pragma once
// New unit software from the command line: the upload the upgrade dialog
// runs, without a window, for scripted or remote servicing.

#include <QCoro/QCoroTask>
#include <QString>

class QTextStream;

namespace orvel {

class Settings;

// Checks the image, uploads it over the stored link settings and reports on
// err. Returns the exit status: 0 only when every record and every segment
// CRC check was acknowledged and the unit was told to boot.
QCoro::Task<int> RunUploadCommand(Settings &settings, QString file, QTextStream &out, QTextStream &err);

} // namespace orvel
