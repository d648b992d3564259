#pragma once
// What the simulated modem unit is and how it misbehaves.

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <array>
#include <climits>
#include <optional>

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

// The places in the software load where the unit can be made to fall silent
// or drop the link: instead of what it would send there, nothing more.
enum class LoadStep
{
    None,
    Sync,    // the sync byte after the load command (the bytes before it still go out)
    Echo,    // the echo of the first record command
    Catalog, // the acknowledgement of the catalog header
    Erase,   // the acknowledgement after the catalog's end, once the erase time is over
    Header,  // the acknowledgement of the first data block header
    Body,    // the answer to the first data block body
    Crc,     // the echo of the first segment check
    CrcAck   // the answer to the first segment check
};

// How many units a front end can serve.
constexpr int FrontUnitCount = 4;

struct SimOptions
{
    // Part number answered to the model query.
    QByteArray partNumber = "505230-01A";
    // What the unit reports of itself in the session: which modem board on
    // which satellite unit it is.
    QByteArray unitInfo = "Master MUB on Master SDU";
    UploadAnswer upload = UploadAnswer::Protocol;

    // Faults.
    bool silent = false;       // never answers
    bool garbled = false;      // answers with noise and never OK/ERROR (wrong line speed)
    int confirmAttempt = 1;    // session start confirmed only from this attempt on
    double silentAfter = -1;   // seconds after the session starts, then silent for good (<0: never)
    double dropAfter = -1;     // seconds after the session starts, then the connection drops (<0: never)
    QString logPath;           // every received byte is appended here when set
    QString timedLogPath;      // each arrival with its time, one line each, when set
    double shutdownAfter = -1; // seconds after the session starts, then the unit shuts down (<0: never)
    bool expired = false;      // reports an expired software version with every full screen

    // The screen session.
    double timeInterval = 1.0;   // seconds between the time packets (<=0: none)
    double messageSeconds = 1.5; // a pop-up stays this long before the next screen follows
    bool simCard = true;
    // The PIN the unit asks for before it shows its idle screen (empty: it
    // asks for none). Every session starts at the PIN entry until the right
    // one was entered.
    QByteArray pinCode;
    Compression compression = Compression::V42b;

    // A call log printed this many seconds after the session starts (<0:
    // never), with printLines lines.
    double printAfter = -1;
    int printLines = 12;

    // Trace output while the terminal has tracing on.
    double traceRate = 5;  // records a second (<=0: none)
    int traceChannels = 2; // per-channel records go to channels 1..n (0: none)

    // The configuration interface.
    QByteArray ownerPassword = "hovra";
    bool startOwner = false;                   // starts, and restarts, at owner level
    std::optional<QByteArrayList> deviceTable; // config lines, listed as given; nothing: the built-in table
    double restartSeconds = 2.0;               // silent this long after the restart command

    // Faults of the configuration interface.
    int failWrites = 0;             // the first n device table writes answer "UF" and change nothing
    bool splitReplies = false;      // each reply in two pieces, cut inside its tag, sent apart
    bool configSilent = false;      // entering the interface and its commands get no answer
    bool listingWithoutEol = false; // the listing never ends with "<EOL>"
    // In a bulk load (between "ladd" and "badd"), the nth device write is
    // acknowledged but not kept: the unit silently holds one device less
    // (0: none).
    int loadDropsDevice = 0;
    // Writes are the device writes ("updd", "upta", "uphs") and the phone
    // book's entries ("wtbook"), counted from power-on; the nth is still
    // answered. <0: never.
    int silentAfterWrites = -1; // then silent for good
    int dropAfterWrites = -1;   // then the connection drops

    // The phone book: entries as given; nothing: the built-in book.
    std::optional<QByteArrayList> phoneBook;

    // Faults of the phone book. Entries count from 1 in reading order.
    int bookUnendedFrom = 0;     // entries from the nth on go out without "</BK>", and the end
                                 // of the book is never answered (0: never)
    int bookBadProgressAt = 0;   // the nth entry goes out with 150 as its first field (0: none)
    bool bookRefuseBurn = false; // "burnbk" answers "UF" and stores nothing

    // The line: bytes a second each way, taken in and sent no faster than
    // that (0: no limit). 115200 baud carries 11520.
    int lineRate = 0;

    // The software loader. What goes out after the load command: loadLead,
    // the sync byte, loadTail (the terminal drops what comes before the sync
    // and drains what follows it).
    QByteArray loadLead = QByteArrayLiteral("\r\nOK\r\n\xff\x00");
    QByteArray loadTail = QByteArrayLiteral("\x00\x00");
    double eraseSeconds = 2.0; // erasing the previous installation, after the catalog
    // The pause after which a data block body of uncertain length is taken as
    // complete, counted from the last byte the unit took in.
    int loadQuietMs = 25;

    // Faults of the software loader. Data blocks count from 1 in the order
    // they first arrive in a load; a block sent again after a refusal is the
    // same block.
    int refuseBlock = 0;                    // 0: none
    int refuseBlockTimes = 1;               // its first n attempts (RefuseAlways: every one)
    int wrongEchoAt = 0;                    // the nth echoed record command (from 1) once gets a
                                            // wrong echo (0: none)
    int wrongEchoTimes = 1;                 // and so do this many of its repeats in a row (RefuseAlways:
                                            // every one)
    LoadStep loadSilentAt = LoadStep::None; // falls silent there for good
    LoadStep loadDropAt = LoadStep::None;   // drops the link there
    // Floods the link instead of sending its sync byte: after loadLead, this
    // many bytes of screen text with escape sequences (never the sync byte),
    // as fast as the line takes them, then nothing more (0: none).
    qint64 loadFlood = 0;
    // Refuses once, where this step of the load first comes: the refusal
    // byte goes out instead of the acknowledgement, the echo or the sync
    // byte, and the loader then waits for a record command again, as after
    // any refusal (the catalog's header or end: the catalog is not taken).
    LoadStep loadRefuseAt = LoadStep::None;

    // The front end (SimFrontEnd) that can stand before up to four units: a
    // client logs in, picks a unit and then talks to it as if attached to it.
    bool frontOnPty = false; // the pseudo-terminal serves the front end instead of a unit
    QByteArray frontUser = "root";
    QByteArray frontPassword = "hovra-erb";
    std::array<bool, FrontUnitCount> frontUnits = {true, true, true, true}; // which units are there
    bool frontSplitPrompts = true; // each prompt in two writes, FrontPromptGapMs apart
    // After a refused login the login prompt comes back this much later; what
    // arrives meanwhile is dropped.
    double frontRetrySeconds = 1.0;
};

constexpr int RefuseAlways = INT_MAX;

// How far apart the two pieces of a split reply go out, in milliseconds: far
// enough that they arrive in separate reads.
constexpr int SplitReplyGapMs = 40;

// How far apart the two pieces of a split prompt go out, in milliseconds.
constexpr int FrontPromptGapMs = 30;

// Part number of a model by name ("korro", "wenta", "tulva", "gabrio",
// "rovena", "skelda", "unknown"); empty for an unknown name.
QByteArray PartNumberForModel(const QString &name);
bool ParseUploadAnswer(const QString &text, UploadAnswer &out);
// "none", "v42b", "v44".
bool ParseCompression(const QString &text, Compression &out);
// "sync", "echo", "catalog", "erase", "header", "body", "crc", "crcack" (any
// letter case), and back.
bool ParseLoadStep(const QString &text, LoadStep &out);
QString LoadStepName(LoadStep step);
// All step names, comma separated, for messages and help.
QString LoadStepNames();
// Which units are there: unit numbers 0..3 separated by commas ("0,2"; empty:
// none), and back.
bool ParseFrontUnits(const QString &text, std::array<bool, FrontUnitCount> &out);
// The description of unit n behind the front end (SimOptions::unitInfo).
QByteArray FrontUnitInfo(int n);

// "n" (the nth block, its first attempt), "n:times" or "n:always"; n and
// times from 1. The wrong echoes (wrongEchoAt, wrongEchoTimes) are read so too.
bool ParseRefuseBlock(const QString &text, int &block, int &times);

} // namespace orvel::modemsim
