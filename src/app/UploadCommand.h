#pragma once
// New unit software from the command line: the upload the upgrade dialog
// runs, without a window, for scripted or remote servicing.

#include <QCoro/QCoroTask>
#include <QString>

class QTextStream;

namespace orvel {

class Settings;
struct ModeReport;

// Checks the image, uploads it over the stored link settings and reports on
// err. Returns the exit status: 0 only when every record and every segment
// CRC check was acknowledged and the unit was told to boot.
// With a report (--json), the failures are its reason, a unit that was sent
// its catalog counts as changed, and the counts are its details.
QCoro::Task<int> RunUploadCommand(Settings &settings, QString file, QTextStream &out, QTextStream &err,
                                  ModeReport *report = nullptr);

} // namespace orvel
