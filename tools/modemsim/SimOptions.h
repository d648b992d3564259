#pragma once
// What the simulated modem unit is and how it misbehaves.

#include <QByteArray>
#include <QString>

namespace modemsim {

enum class UploadAnswer { Protocol, Disallowed, PwDisallowed, Error };

struct SimOptions
{
    // Part number answered to the model query.
    QByteArray partNumber = "505230-01A";
    UploadAnswer upload = UploadAnswer::Protocol;

    // Faults.
    bool silent = false;        // never answers
    bool garbled = false;       // answers with noise and never OK/ERROR (wrong line speed)
    int confirmAttempt = 1;     // session start confirmed only from this attempt on
    double silentAfter = -1;    // seconds after the session starts, then silent for good (<0: never)
    double dropAfter = -1;      // seconds after the session starts, then the connection drops (<0: never)
    QString logPath;            // every received byte is appended here when set

    // Seconds between the time packets of the screen stream.
    double timeInterval = 1.0;
};

// Part number of a model by name ("korro", "wenta", "tulva", "gabrio",
// "rovena", "skelda", "unknown"); empty for an unknown name.
QByteArray PartNumberForModel(const QString &name);
bool ParseUploadAnswer(const QString &text, UploadAnswer &out);

} // namespace modemsim
