#pragma once
// What the simulated modem unit is and how it misbehaves.

#include <QByteArray>
#include <QString>

namespace orvel::modemsim {

enum class UploadAnswer
{
    Protocol,
    Disallowed,
    PwDisallowed,
    Error
};
enum class Compression
{
    None,
    V42b,
    V44
};

struct SimOptions
{
    // Part number answered to the model query.
    QByteArray partNumber = "505230-01A";
    UploadAnswer upload = UploadAnswer::Protocol;

    // Faults.
    bool silent = false;       // never answers
    bool garbled = false;      // answers with noise and never OK/ERROR (wrong line speed)
    int confirmAttempt = 1;    // session start confirmed only from this attempt on
    double silentAfter = -1;   // seconds after the session starts, then silent for good (<0: never)
    double dropAfter = -1;     // seconds after the session starts, then the connection drops (<0: never)
    QString logPath;           // every received byte is appended here when set
    double shutdownAfter = -1; // seconds after the session starts, then the unit shuts down (<0: never)
    bool expired = false;      // reports an expired software version with every full screen

    // The screen session.
    double timeInterval = 1.0;   // seconds between the time packets (<=0: none)
    double messageSeconds = 1.5; // a pop-up stays this long before the next screen follows
    bool simCard = true;
    Compression compression = Compression::V42b;

    // A call log printed this many seconds after the session starts (<0:
    // never), with printLines lines.
    double printAfter = -1;
    int printLines = 12;

    // Trace output while the terminal has tracing on.
    double traceRate = 5;  // records a second (<=0: none)
    int traceChannels = 2; // per-channel records go to channels 1..n (0: none)
};

// Part number of a model by name ("korro", "wenta", "tulva", "gabrio",
// "rovena", "skelda", "unknown"); empty for an unknown name.
QByteArray PartNumberForModel(const QString &name);
bool ParseUploadAnswer(const QString &text, UploadAnswer &out);
// "none", "v42b", "v44".
bool ParseCompression(const QString &text, Compression &out);

} // namespace orvel::modemsim
