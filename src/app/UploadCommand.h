#pragma once
// New unit software from the command line: the upload the upgrade dialog
// runs, without a window, for scripted or remote servicing.

#include <QCoro/QCoroTask>
#include <QString>

class QTextStream;

namespace orvel {

class Settings;
struct ModeReport;

struct UploadCommandOptions
{
    // Only tell whether the image would be sent; nothing is sent or written.
    bool check = false;
    // Send the image even when it is the one the settings record as the last
    // image the unit took whole.
    bool force = false;
};

// Checks the image and, unless it is the image last sent whole (by its
// SHA-256, as the settings record it), uploads it over the stored link
// settings and reports on err. Returns the exit status: 0 when the image was
// already there, or when every record and every segment CRC check was
// acknowledged and the unit was told to boot.
// With a report (--json), the failures are its reason, a unit that was sent
// its catalog counts as changed, and the digests and counts are its details.
QCoro::Task<int> RunUploadCommand(Settings &settings, QString file, UploadCommandOptions options,
                                  QTextStream &out, QTextStream &err, ModeReport *report = nullptr);

} // namespace orvel
