// hmldump: decodes a captured screen stream and prints what the terminal window
// would be told, one JSON object per line.

#include "hml/HmlDecoder.h"
#include "hmldump/HmlEventPrinter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace orvel;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("hmldump"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVEL_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Decodes a captured screen stream of the modem unit and prints its events as JSON lines.\n"
        "\n"
        "The raw bytes are fed to the decoder in pieces; after each piece the pending display\n"
        "changes are printed in the order the terminal window applies them, as\n"
        "{\"event\": NAME, ...}. Trace records, channel trace and the compression indicator\n"
        "are printed when they occur. Strings carry each byte as the character with the\n"
        "same code."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption chunkOption(QStringLiteral("chunk"),
                                         QStringLiteral("Feed <n> bytes per call (default: all at once)."),
                                         QStringLiteral("n"));
    const QCommandLineOption finalOption(
        QStringLiteral("final"), QStringLiteral("Print the final screen state as one \"Final\" event."));
    parser.addOption(chunkOption);
    parser.addOption(finalOption);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("Capture to read; standard input if absent or -."));
    parser.process(app);

    qsizetype chunk = 0;
    if (parser.isSet(chunkOption)) {
        bool ok = false;
        chunk = parser.value(chunkOption).toLongLong(&ok);
        if (!ok || chunk < 1) {
            std::fprintf(stderr, "hmldump: --chunk needs a whole number of bytes above 0\n");
            return 2;
        }
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        std::fprintf(stderr, "hmldump: give at most one capture file\n");
        return 2;
    }

    QFile input;
    const bool fromStdin = files.isEmpty() || files.first() == QLatin1String("-");
    const bool opened = fromStdin ? input.open(stdin, QIODevice::ReadOnly)
                                  : (input.setFileName(files.first()), input.open(QIODevice::ReadOnly));
    if (!opened) {
        std::fprintf(stderr, "hmldump: cannot read %s: %s\n",
                     fromStdin ? "standard input" : qPrintable(files.first()),
                     qPrintable(input.errorString()));
        return 1;
    }
    const QByteArray bytes = input.readAll();

    HmlDecoder decoder;
    HmlEventPrinter printer(stdout);
    decoder.setSink(&printer);
    const qsizetype step = chunk > 0 ? chunk : std::max<qsizetype>(1, bytes.size());
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        decoder.HmlFeed(bytes.mid(at, step));
        printer.printChanges(decoder);
    }
    if (parser.isSet(finalOption))
        printer.printFinal(decoder);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
