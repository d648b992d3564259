// modemsim: a simulated modem unit for trying the terminal program without
// hardware. It serves a pseudo-terminal (serial access) and/or a loopback TCP
// port (LAN access), either of them with the front end before four units,
// and can misbehave on request.

#include "modemsim/ModemSim.h"
#include "modemsim/SimConfig.h"
#include "modemsim/SimLoader.h"
#include "modemsim/SimPhoneBook.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <cctype>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvel::modemsim;

namespace {

// The signal handler writes to end 1 and the event loop watches end 0. Both stay -1 until
// quitOnSignals() has made the pair.
int s_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    // A signal handler may call just a few functions, and quitting a Qt event loop is not among
    // them. write() is allowed, so the handler passes on one byte and leaves the rest to the
    // notifier. A failed write is ignored, as nothing could be done about it here.
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(s_signalPipe[1], &c, 1);
}

// Ends the event loop cleanly on SIGINT/SIGTERM, so that the pseudo-terminal
// link is removed.
void quitOnSignals()
{
    // Without the pair the handlers are not installed: the program still runs, and SIGINT and
    // SIGTERM keep their default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalPipe) != 0)
        return;
    // The notifier needs the application object, both as its parent and for its event loop, so
    // this function must run after QCoreApplication is constructed.
    auto *notifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, qApp);
    // The byte is not read back, since the first one already ends the loop.
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::quit(); });
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    // Writing to a peer that has gone would otherwise kill the process with SIGPIPE; ignored, the
    // write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);
}

// A non-negative number (seconds, a rate), the fallback when the option is not given; a bad value
// clears ok.
double nonNegativeOption(const QCommandLineParser &p, const QString &name, double fallback, bool &ok)
{
    // The fallback is returned unchecked, so callers can pass -1 as a mark for "not given"
    // although a typed -1 is refused.
    if (!p.isSet(name))
        return fallback;
    bool good = false;
    const double v = p.value(name).toDouble(&good);
    // The flag is combined with its old value, so a good option cannot hide an earlier bad one.
    // "-2" and "abc" both clear it, and so does "nan", because no comparison with NaN holds. The
    // bad value is still returned; main() stops before it is used.
    ok = ok && good && v >= 0;
    return v;
}

// Bytes given as pairs of hex digits ("0d0aff"; empty: none). False for
// anything else.
bool hexBytes(const QString &text, QByteArray &out)
{
    // Two digits make one byte: "0d0a" gives two bytes, while "0d0" is refused. `out` is left as
    // it was on any refusal.
    if (text.size() % 2 != 0)
        return false;
    for (QChar c : text) {
        // QByteArray::fromHex() skips characters that are not hex digits, so "0dzz" would pass as
        // a single byte without this check. The range test comes first because isxdigit() is
        // defined just for values of an unsigned char and EOF.
        if (c.unicode() > 0x7f || !std::isxdigit(c.toLatin1()))
            return false;
    }
    out = QByteArray::fromHex(text.toLatin1());
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the parser runs and before quitOnSignals(), which both rely on the
    // application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("modemsim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEL_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated modem unit. Serves a pseudo-terminal and/or a loopback TCP port and answers as a modem "
        "unit does. Prints \"pty: PATH\", \"tcp: 127.0.0.1:PORT\" and \"erb: 127.0.0.1:PORT\" when ready.\n\n"
        "The front end (--erb, --erb-tcp) stands before four units (0: master MUB on the master SDU, 1: "
        "slave MUB on the master SDU, 2: master MUB on the slave SDU, 3: slave MUB on the slave SDU). A "
        "client logs in at \"ERB login: \" and \"Password: \", then at \"ERB> \" picks a unit with "
        "\"modem N\" and talks to it; \"killall -9 modem\" frees the units other clients hold. A Ctrl-X "
        "followed by AT+ERB_TRANSPARENT_MODE leaves the unit."));
    p.addHelpOption();
    p.addVersionOption();
    // An entry with a value name takes an argument; one without is a plain switch. A fourth
    // element is the default that value() returns when the option is not given. Here model,
    // upload, confirm-attempt and compression have one. The others yield an empty string, which is
    // why the code below asks isSet() before it converts a number or replaces a default.
    p.addOptions({
        {QStringLiteral("pty"),
         QStringLiteral("Serve a pseudo-terminal (the default when neither --tcp nor --erb-tcp is given).")},
        {QStringLiteral("link"), QStringLiteral("Make a symbolic link to the pseudo-terminal at <path>."),
         QStringLiteral("path")},
        {QStringLiteral("tcp"), QStringLiteral("Listen on 127.0.0.1:<port> (0: any free port)."),
         QStringLiteral("port")},
        {QStringLiteral("erb"),
         QStringLiteral("The pseudo-terminal serves the front end and its four units instead of a unit.")},
        {QStringLiteral("erb-tcp"),
         QStringLiteral("Serve the front end on 127.0.0.1:<port> too (0: any free port)."),
         QStringLiteral("port")},
        {QStringLiteral("erb-user"), QStringLiteral("The front end's user name (default \"root\")."),
         QStringLiteral("text")},
        {QStringLiteral("erb-password"), QStringLiteral("The front end's password (default \"hovra-erb\")."),
         QStringLiteral("text")},
        {QStringLiteral("erb-units"),
         QStringLiteral("The units that are there behind the front end, e.g. \"0,2\" (default 0,1,2,3; "
                        "empty: none); picking another answers \"serial_open failed\"."),
         QStringLiteral("list")},
        {QStringLiteral("erb-whole-prompts"),
         QStringLiteral("Send each prompt of the front end in one write (by default each goes out in two "
                        "pieces some tens of milliseconds apart).")},
        {QStringLiteral("erb-retry-time"),
         QStringLiteral("Seconds after a refused login until the login prompt comes back; input meanwhile "
                        "is dropped (default 1)."),
         QStringLiteral("s")},
        {QStringLiteral("model"),
         QStringLiteral("Model: korro, wenta (default), tulva, gabrio, rovena, skelda, unknown."),
         QStringLiteral("name"), QStringLiteral("wenta")},
        {QStringLiteral("part-number"),
         QStringLiteral("Answer <text> to the model query (overrides --model)."), QStringLiteral("text")},
        {QStringLiteral("upload"),
         QStringLiteral("Answer to the upload query: protocol (default), disallowed, pwdisallowed, error."),
         QStringLiteral("answer"), QStringLiteral("protocol")},
        {QStringLiteral("pin"),
         QStringLiteral("Ask for the PIN <code> in a PIN entry before the idle screen."),
         QStringLiteral("code")},
        {QStringLiteral("silent"), QStringLiteral("Never answer.")},
        {QStringLiteral("garbled"),
         QStringLiteral("Answer with noise, never OK or ERROR (wrong line speed).")},
        {QStringLiteral("confirm-attempt"),
         QStringLiteral("Confirm the session start only from attempt <n> on (attempts are separated by a "
                        "cancel)."),
         QStringLiteral("n"), QStringLiteral("1")},
        {QStringLiteral("silent-after"), QStringLiteral("Fall silent <s> seconds after the session starts."),
         QStringLiteral("s")},
        {QStringLiteral("drop-after"),
         QStringLiteral("Drop the connection <s> seconds after the session starts."), QStringLiteral("s")},
        {QStringLiteral("log"), QStringLiteral("Append every byte received to <file>."),
         QStringLiteral("file")},
        {QStringLiteral("timed-log"),
         QStringLiteral("Append every arrival to <file> as one line: milliseconds since the start, a tab, "
                        "the bytes with control and 8-bit bytes as \\xHH. Two runs of a client compare "
                        "by bytes and by the pauses between them."),
         QStringLiteral("file")},
        {QStringLiteral("shutdown-after"),
         QStringLiteral(
             "Shut down <s> seconds after the session starts (sends the shutdown packet and leaves "
             "the session)."),
         QStringLiteral("s")},
        {QStringLiteral("expired"), QStringLiteral("Report an expired software version.")},
        {QStringLiteral("no-sim"), QStringLiteral("Report no SIM card.")},
        {QStringLiteral("compression"),
         QStringLiteral("Data compression reported: none, v42b (default), v44."), QStringLiteral("name"),
         QStringLiteral("v42b")},
        {QStringLiteral("time-interval"),
         QStringLiteral("Seconds between time packets in the session (default 1; 0: none)."),
         QStringLiteral("s")},
        {QStringLiteral("trace-rate"),
         QStringLiteral(
             "Trace records a second while the terminal has tracing on (default 5; raise it for load "
             "tests; 0: none)."),
         QStringLiteral("n")},
        {QStringLiteral("trace-channels"),
         QStringLiteral("Per-channel trace records go to channels 1..<n> (default 2; 0: none)."),
         QStringLiteral("n")},
        {QStringLiteral("print-after"),
         QStringLiteral("Send a print job (a call log) <s> seconds after the session starts."),
         QStringLiteral("s")},
        {QStringLiteral("print-lines"), QStringLiteral("Lines of that print job (default 12)."),
         QStringLiteral("n")},
        {QStringLiteral("message-time"),
         QStringLiteral("Seconds a pop-up message stays before the next screen follows (default 1.5)."),
         QStringLiteral("s")},
        {QStringLiteral("device-table"),
         QStringLiteral(
             "Load the device configuration from <file> (.cfg: one config line per line) instead of "
             "the built-in table."),
         QStringLiteral("file")},
        {QStringLiteral("owner-password"),
         QStringLiteral("The owner password of the configuration interface (default \"hovra\")."),
         QStringLiteral("text")},
        {QStringLiteral("owner"), QStringLiteral("Start (and restart) at owner level.")},
        {QStringLiteral("restart-time"),
         QStringLiteral("Seconds the unit stays silent after the restart command (default 2)."),
         QStringLiteral("s")},
        {QStringLiteral("fail-writes"),
         QStringLiteral("Answer \"UF\" to the first <n> write commands of the configuration interface."),
         QStringLiteral("n")},
        {QStringLiteral("split-replies"),
         QStringLiteral("Send each reply of the configuration interface in two pieces, cut inside its tag, "
                        "some tens of milliseconds apart.")},
        {QStringLiteral("config-silent"),
         QStringLiteral("Never enter the configuration interface nor answer its commands.")},
        {QStringLiteral("listing-without-eol"), QStringLiteral("End the device listing without \"<EOL>\".")},
        {QStringLiteral("load-drops-device"),
         QStringLiteral("In a bulk load, acknowledge the <n>th device write but do not keep it."),
         QStringLiteral("n")},
        {QStringLiteral("silent-after-writes"),
         QStringLiteral("Fall silent for good after answering <n> writes (device writes and phone book "
                        "entries, counted from power-on)."),
         QStringLiteral("n")},
        {QStringLiteral("drop-after-writes"),
         QStringLiteral("Drop the connection after answering <n> writes (device writes and phone book "
                        "entries, counted from power-on)."),
         QStringLiteral("n")},
        {QStringLiteral("phonebook"),
         QStringLiteral("Load the phone book from <file> (one entry per line, blank lines skipped) instead "
                        "of the built-in one."),
         QStringLiteral("file")},
        {QStringLiteral("book-unended"),
         QStringLiteral("Send phone book entries from the <n>th on (counting from 1) without their end "
                        "\"</BK>\", and never answer the end of the book (\"<BKNA>\")."),
         QStringLiteral("n")},
        {QStringLiteral("book-bad-progress"),
         QStringLiteral("Send the <n>th phone book entry (counting from 1) with 150 as its first field, a "
                        "progress out of range."),
         QStringLiteral("n")},
        {QStringLiteral("book-refuse-burn"),
         QStringLiteral("Answer \"UF\" to storing the phone book (\"burnbk\") and store nothing; the "
                        "terminal does not check that reply, so only the unit's state shows it.")},
        {QStringLiteral("line-rate"),
         QStringLiteral("Take in and send no more than <n> bytes a second, in every mode (11520 for "
                        "115200 baud; default 0: no limit)."),
         QStringLiteral("n")},
        {QStringLiteral("erase-time"),
         QStringLiteral("Seconds the software loader takes to erase the previous installation after "
                        "the catalog (default 2)."),
         QStringLiteral("s")},
        {QStringLiteral("load-lead"),
         QStringLiteral("Bytes (hex) the loader sends before its sync byte (default 0d0a4f4b0d0aff00: "
                        "\"OK\" and noise; must not hold aa)."),
         QStringLiteral("hex")},
        {QStringLiteral("load-tail"),
         QStringLiteral("Bytes (hex) the loader sends after its sync byte (default 0000)."),
         QStringLiteral("hex")},
        {QStringLiteral("load-quiet"),
         QStringLiteral("Milliseconds without a byte after which the loader takes a data block body of "
                        "uncertain length as complete (default 25)."),
         QStringLiteral("ms")},
        {QStringLiteral("refuse-block"),
         QStringLiteral("Refuse the body of the <n>th data block of a load (counting from 1 in the order "
                        "blocks first arrive; a block sent again is the same block): its first attempt, "
                        "\"<n>:<times>\" its first <times> attempts, \"<n>:always\" every attempt."),
         QStringLiteral("n[:times|:always]")},
        {QStringLiteral("wrong-echo"),
         QStringLiteral("Echo the <n>th record command of a load (counting from 1 the commands the loader "
                        "echoes) wrongly, once; the loader then waits for the command again. "
                        "\"<n>:<times>\" echoes it and its next repeats wrongly <times> times in a row, "
                        "\"<n>:always\" every time."),
         QStringLiteral("n[:times|:always]")},
        {QStringLiteral("load-silent-at"),
         QStringLiteral("Fall silent for good at this step of the load instead of answering: %1 (the "
                        "sync byte; the echo of the first record command; the acknowledgement of the "
                        "catalog header; of the catalog's end, after erasing; of the first data block "
                        "header; the answer to the first block body; the echo of the first segment "
                        "check; its answer).")
             .arg(LoadStepNames()),
         QStringLiteral("step")},
        {QStringLiteral("load-drop-at"),
         QStringLiteral("Drop the link at this step of the load instead of answering (steps as for "
                        "--load-silent-at)."),
         QStringLiteral("step")},
        {QStringLiteral("load-refuse-at"),
         QStringLiteral("Refuse once at this step of the load: the refusal byte 15 instead of the "
                        "answer (steps as for --load-silent-at; \"catalog\" refuses the catalog header, "
                        "\"erase\" the catalog's end after erasing, \"crc\" echoes no segment check)."),
         QStringLiteral("step")},
        {QStringLiteral("load-flood"),
         QStringLiteral("Flood the link instead of sending the sync byte of the load: after the bytes of "
                        "--load-lead, <n> bytes of screen text with escape sequences (never aa), as fast as "
                        "the line takes them, then nothing more."),
         QStringLiteral("n")},
    });
    // On --help, --version or an unknown option this prints its text and ends the process, so the
    // code below sees well-formed options.
    p.process(app);

    // Starts with the defaults of SimOptions; an option that is not given mostly leaves its field
    // alone. Bad options end the program with 2, and a carrier that cannot be opened ends it with
    // 1.
    SimOptions options;
    // --part-number wins over --model, so the model name is not even looked up when both are
    // given.
    options.partNumber = p.isSet(QStringLiteral("part-number"))
                             ? p.value(QStringLiteral("part-number")).toLatin1()
                             : PartNumberForModel(p.value(QStringLiteral("model")));
    if (options.partNumber.isEmpty()) {
        std::fprintf(stderr, "modemsim: unknown model %s\n", qPrintable(p.value(QStringLiteral("model"))));
        return 2;
    }
    // A bad word is reported at once with its text, unlike the numbers, which are collected and
    // reported together further down.
    if (!ParseUploadAnswer(p.value(QStringLiteral("upload")), options.upload)) {
        std::fprintf(stderr, "modemsim: unknown upload answer %s\n",
                     qPrintable(p.value(QStringLiteral("upload"))));
        return 2;
    }
    if (!ParseCompression(p.value(QStringLiteral("compression")), options.compression)) {
        std::fprintf(stderr, "modemsim: unknown compression %s\n",
                     qPrintable(p.value(QStringLiteral("compression"))));
        return 2;
    }
    // This flag belongs to --confirm-attempt alone: toInt() overwrites it, so a failure noted
    // earlier would be lost. The other numbers gather in okSeconds, which is combined with each
    // result instead.
    bool ok = true;
    options.pinCode = p.value(QStringLiteral("pin")).toLatin1();
    options.silent = p.isSet(QStringLiteral("silent"));
    options.garbled = p.isSet(QStringLiteral("garbled"));
    options.confirmAttempt = p.value(QStringLiteral("confirm-attempt")).toInt(&ok);
    bool okSeconds = true;
    // -1 stands for "not given". SimUnit::startSession() arms its timers from 0 upwards, so
    // --silent-after 0 is a real request: silence right after the session starts.
    options.silentAfter = nonNegativeOption(p, QStringLiteral("silent-after"), -1, okSeconds);
    options.dropAfter = nonNegativeOption(p, QStringLiteral("drop-after"), -1, okSeconds);
    options.shutdownAfter = nonNegativeOption(p, QStringLiteral("shutdown-after"), -1, okSeconds);
    // Here the fallback is the default of the options structure itself, so leaving the option out
    // changes nothing.
    options.timeInterval =
        nonNegativeOption(p, QStringLiteral("time-interval"), options.timeInterval, okSeconds);
    options.messageSeconds =
        nonNegativeOption(p, QStringLiteral("message-time"), options.messageSeconds, okSeconds);
    options.traceRate = nonNegativeOption(p, QStringLiteral("trace-rate"), options.traceRate, okSeconds);
    if (p.isSet(QStringLiteral("trace-channels"))) {
        bool good = false;
        options.traceChannels = p.value(QStringLiteral("trace-channels")).toInt(&good);
        // From 0 to 10 channels are accepted; 11 makes the program stop with the message about
        // invalid numbers. The field is written before the test, which does no harm because a
        // cleared flag ends the program before the options are used.
        okSeconds = okSeconds && good && options.traceChannels >= 0 && options.traceChannels <= 10;
    }
    options.printAfter = nonNegativeOption(p, QStringLiteral("print-after"), -1, okSeconds);
    if (p.isSet(QStringLiteral("print-lines"))) {
        bool good = false;
        options.printLines = p.value(QStringLiteral("print-lines")).toInt(&good);
        // A print job needs at least one line, so 0 is refused here although it is accepted for
        // the channels.
        okSeconds = okSeconds && good && options.printLines >= 1;
    }
    // Without the option the path is empty, and SimUnit then opens no log.
    options.logPath = p.value(QStringLiteral("log"));
    options.timedLogPath = p.value(QStringLiteral("timed-log"));
    options.expired = p.isSet(QStringLiteral("expired"));
    // The switch is negative and the field positive: a SIM card is present unless --no-sim is
    // given.
    options.simCard = !p.isSet(QStringLiteral("no-sim"));
    // Asked for explicitly, because value() of a missing option is empty and would wipe out the
    // default password. An empty password given on purpose is still taken.
    if (p.isSet(QStringLiteral("owner-password")))
        options.ownerPassword = p.value(QStringLiteral("owner-password")).toLatin1();
    options.startOwner = p.isSet(QStringLiteral("owner"));
    options.restartSeconds =
        nonNegativeOption(p, QStringLiteral("restart-time"), options.restartSeconds, okSeconds);
    if (p.isSet(QStringLiteral("fail-writes"))) {
        bool good = false;
        options.failWrites = p.value(QStringLiteral("fail-writes")).toInt(&good);
        okSeconds = okSeconds && good && options.failWrites >= 0;
    }
    options.splitReplies = p.isSet(QStringLiteral("split-replies"));
    options.configSilent = p.isSet(QStringLiteral("config-silent"));
    options.listingWithoutEol = p.isSet(QStringLiteral("listing-without-eol"));
    // These options share one rule: a whole number counted from 1, so 0 is refused. The field is
    // held as a pointer because the loop variables are const; the pointer cannot change, but the
    // option behind it can. All fields must be of the same type, or the list of pairs would not
    // compile.
    for (const auto &[name, field] :
         {std::pair{QStringLiteral("book-unended"), &options.bookUnendedFrom},
          std::pair{QStringLiteral("book-bad-progress"), &options.bookBadProgressAt},
          std::pair{QStringLiteral("silent-after-writes"), &options.silentAfterWrites},
          std::pair{QStringLiteral("load-drops-device"), &options.loadDropsDevice},
          std::pair{QStringLiteral("drop-after-writes"), &options.dropAfterWrites}}) {
        // An option that is not given keeps its default, which need not pass the test for 1 or
        // more.
        if (!p.isSet(name))
            continue;
        bool good = false;
        *field = p.value(name).toInt(&good);
        okSeconds = okSeconds && good && *field >= 1;
    }
    options.bookRefuseBurn = p.isSet(QStringLiteral("book-refuse-burn"));
    if (p.isSet(QStringLiteral("line-rate"))) {
        bool good = false;
        options.lineRate = p.value(QStringLiteral("line-rate")).toInt(&good);
        // 0 is a valid rate and means no limit, so it is accepted here, unlike in the counts
        // above.
        okSeconds = okSeconds && good && options.lineRate >= 0;
    }
    options.eraseSeconds =
        nonNegativeOption(p, QStringLiteral("erase-time"), options.eraseSeconds, okSeconds);
    if (p.isSet(QStringLiteral("load-quiet"))) {
        bool good = false;
        options.loadQuietMs = p.value(QStringLiteral("load-quiet")).toInt(&good);
        // At least one millisecond: the loader tells the end of an uncertain block body by a
        // pause, and a pause of no length would tell it nothing.
        okSeconds = okSeconds && good && options.loadQuietMs >= 1;
    }
    // An option given with an empty value is accepted and means no bytes at all, while leaving it
    // out keeps the default bytes. Errors are reported on the spot, so that the message can name
    // the option and show its text.
    for (const auto &[name, field] : {std::pair{QStringLiteral("load-lead"), &options.loadLead},
                                      std::pair{QStringLiteral("load-tail"), &options.loadTail}}) {
        if (p.isSet(name) && !hexBytes(p.value(name), *field)) {
            std::fprintf(stderr, "modemsim: --%s wants pairs of hex digits: %s\n", qPrintable(name),
                         qPrintable(p.value(name)));
            return 2;
        }
    }
    // Tested after the loop, so it applies to whatever lead is in force. A sync byte within the
    // lead would be taken for the real one, and the terminal would start too early. The tail is
    // not tested, since it follows the sync byte. The cast to char matters: where char is signed,
    // aa is a negative value, and the bytes of a QByteArray are compared as char.
    if (options.loadLead.contains(char(LoadByte::Sync))) {
        std::fprintf(stderr, "modemsim: --load-lead must not hold the sync byte aa\n");
        return 2;
    }
    // One text fills two fields, the number of the block and how many attempts to refuse. For
    // example, "3:2" asks for the first two attempts at the third block.
    if (p.isSet(QStringLiteral("refuse-block")) &&
        !ParseRefuseBlock(p.value(QStringLiteral("refuse-block")), options.refuseBlock,
                          options.refuseBlockTimes)) {
        std::fprintf(stderr, "modemsim: --refuse-block wants n, n:times or n:always: %s\n",
                     qPrintable(p.value(QStringLiteral("refuse-block"))));
        return 2;
    }
    // Uses the parser of --refuse-block, because both options have the same form; a change to that
    // parser changes both.
    if (p.isSet(QStringLiteral("wrong-echo")) &&
        !ParseRefuseBlock(p.value(QStringLiteral("wrong-echo")), options.wrongEchoAt,
                          options.wrongEchoTimes)) {
        std::fprintf(stderr, "modemsim: --wrong-echo wants n, n:times or n:always: %s\n",
                     qPrintable(p.value(QStringLiteral("wrong-echo"))));
        return 2;
    }
    // The three faults name their step in the same way but are stored apart, so one run can
    // combine them, for example a refusal at one step and a dropped link at a later one.
    for (const auto &[name, field] : {std::pair{QStringLiteral("load-silent-at"), &options.loadSilentAt},
                                      std::pair{QStringLiteral("load-drop-at"), &options.loadDropAt},
                                      std::pair{QStringLiteral("load-refuse-at"), &options.loadRefuseAt}}) {
        if (p.isSet(name) && !ParseLoadStep(p.value(name), *field)) {
            std::fprintf(stderr, "modemsim: unknown load step %s (one of %s)\n", qPrintable(p.value(name)),
                         qPrintable(LoadStepNames()));
            return 2;
        }
    }
    if (p.isSet(QStringLiteral("load-flood"))) {
        bool good = false;
        // Read as a 64-bit number, so a flood may be larger than an int can hold. The message is
        // specific, so the shared flag is not used.
        options.loadFlood = p.value(QStringLiteral("load-flood")).toLongLong(&good);
        if (!good || options.loadFlood < 1) {
            std::fprintf(stderr, "modemsim: --load-flood wants a count of bytes from 1: %s\n",
                         qPrintable(p.value(QStringLiteral("load-flood"))));
            return 2;
        }
    }
    // This field also takes part in the choice of carriers below: --erb alone is enough to open
    // the pseudo-terminal.
    options.frontOnPty = p.isSet(QStringLiteral("erb"));
    if (p.isSet(QStringLiteral("erb-user")))
        options.frontUser = p.value(QStringLiteral("erb-user")).toLatin1();
    if (p.isSet(QStringLiteral("erb-password")))
        options.frontPassword = p.value(QStringLiteral("erb-password")).toLatin1();
    // As with the passwords, a list that is given but empty has a meaning of its own, no units at
    // all, and must not be mixed up with a missing option.
    if (p.isSet(QStringLiteral("erb-units")) &&
        !ParseFrontUnits(p.value(QStringLiteral("erb-units")), options.frontUnits)) {
        std::fprintf(stderr, "modemsim: --erb-units wants unit numbers 0 to 3 separated by commas: %s\n",
                     qPrintable(p.value(QStringLiteral("erb-units"))));
        return 2;
    }
    // Another inverted switch: prompts are split unless whole ones are asked for.
    options.frontSplitPrompts = !p.isSet(QStringLiteral("erb-whole-prompts"));
    options.frontRetrySeconds =
        nonNegativeOption(p, QStringLiteral("erb-retry-time"), options.frontRetrySeconds, okSeconds);
    // The file is read once, before any carrier opens, so a bad file ends the program before a
    // client can connect. Later changes to the file have no effect on a running unit. The entries
    // go to a local list first and replace the default after a successful read.
    if (p.isSet(QStringLiteral("phonebook"))) {
        QByteArrayList entries;
        QString error;
        if (!SimPhoneBook::ReadBookFile(p.value(QStringLiteral("phonebook")), entries, error)) {
            std::fprintf(stderr, "modemsim: phone book: %s\n", qPrintable(error));
            return 2;
        }
        options.phoneBook = entries;
    }
    if (p.isSet(QStringLiteral("device-table"))) {
        QByteArrayList lines;
        QString error;
        if (!SimConfig::ReadTableFile(p.value(QStringLiteral("device-table")), lines, error)) {
            std::fprintf(stderr, "modemsim: device table: %s\n", qPrintable(error));
            return 2;
        }
        options.deviceTable = lines;
    }
    // Must stay behind the last use of okSeconds, which is the front end's retry time; a number
    // read after this point would go unchecked. Attempts count from 1, so --confirm-attempt 0 is
    // refused here too.
    if (!ok || options.confirmAttempt < 1 || !okSeconds) {
        std::fprintf(stderr, "modemsim: invalid number in the options\n");
        return 2;
    }

    // Set up before the carriers open. A signal that arrives while they are being opened leaves
    // its byte waiting in the socket, and the program quits as soon as the event loop starts.
    quitOnSignals();
    // Lives on the stack of main(), so its destructor runs after the event loop has ended and
    // app.exec() has returned. That is why a signal has to end the loop instead of the process.
    ModemSim sim(options);
    const bool wantTcp = p.isSet(QStringLiteral("tcp"));
    const bool wantFrontTcp = p.isSet(QStringLiteral("erb-tcp"));
    // With no carrier option the pseudo-terminal is opened; "--tcp 0" alone opens just the TCP
    // port; "--tcp 0 --link x" opens both, because a link needs a pseudo-terminal to point to.
    const bool wantPty = p.isSet(QStringLiteral("pty")) || p.isSet(QStringLiteral("link")) ||
                         options.frontOnPty || (!wantTcp && !wantFrontTcp);
    if (wantPty) {
        // Without --link the path passed on is empty.
        if (!sim.openPty(p.value(QStringLiteral("link")))) {
            std::fprintf(stderr, "modemsim: pseudo-terminal: %s\n", qPrintable(sim.errorString()));
            return 1;
        }
        std::printf("pty: %s\n", qPrintable(sim.pty()->path()));
    }
    if (wantTcp) {
        const uint port = p.value(QStringLiteral("tcp")).toUInt(&ok);
        // The range is tested before the cast, as quint16 would turn 70000 into 4464 and listen on
        // a port nobody asked for. toUInt() clears ok for text and for negative numbers, and the
        // || then keeps listenTcp() from being called.
        if (!ok || port > 65535 || !sim.listenTcp(quint16(port))) {
            std::fprintf(stderr, "modemsim: tcp: %s\n", ok ? qPrintable(sim.errorString()) : "invalid port");
            return 1;
        }
        // Prints the port in use, not the one asked for: with --tcp 0 this is how the caller
        // learns which port the system chose.
        std::printf("tcp: 127.0.0.1:%u\n", uint(sim.tcp()->port()));
    }
    if (wantFrontTcp) {
        const uint port = p.value(QStringLiteral("erb-tcp")).toUInt(&ok);
        // The same order of tests as for --tcp. A failure here ends the program even when the
        // other carriers are already open; they are closed as `sim` is destroyed.
        if (!ok || port > 65535 || !sim.listenFrontTcp(quint16(port))) {
            std::fprintf(stderr, "modemsim: erb: %s\n", ok ? qPrintable(sim.errorString()) : "invalid port");
            return 1;
        }
        std::printf("erb: 127.0.0.1:%u\n", uint(sim.frontTcp()->port()));
    }
    // Output to a pipe or a file is buffered in full, and the event loop writes nothing more to
    // push it out. Without the flush, a script waiting for these lines to learn the path or port
    // would wait forever.
    std::fflush(stdout);
    // Runs until a signal makes the notifier quit the loop; the exit code is then 0.
    return app.exec();
}
