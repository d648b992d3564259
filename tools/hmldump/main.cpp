// hmldump: decodes a captured screen stream and prints what the terminal window
// would be told, one JSON object per line.

#include "hml/HmlDecoder.h"
#include "hmldump/HmlEventPrinter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace orvel;

namespace {
// Without --chunk the input is decoded in pieces of this size.
constexpr qsizetype DefaultPiece = 64 * 1024;
// A piece is one buffer: a larger one would only cost memory.
constexpr qsizetype LargestPiece = 64 * 1024 * 1024;
} // namespace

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
                                         QStringLiteral("Feed <n> bytes per call (default: 65536)."),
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
        if (!ok || chunk < 1 || chunk > LargestPiece) {
            std::fprintf(stderr, "hmldump: --chunk needs a whole number of bytes from 1 to %lld\n",
                         static_cast<long long>(LargestPiece));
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
    HmlDecoder decoder;
    HmlEventPrinter printer(stdout);
    decoder.setSink(&printer);
    // Decoded as it is read, so that a capture of any length, or an input
    // that never ends, runs in the decoder's bounded memory.
    const qsizetype step = chunk > 0 ? chunk : DefaultPiece;
    for (;;) {
        // A piece is whole unless the input ended within it.
        QByteArray piece = input.read(step);
        while (!piece.isEmpty() && piece.size() < step) {
            const QByteArray more = input.read(step - piece.size());
            if (more.isEmpty())
                break;
            piece += more;
        }
        if (piece.isEmpty())
            break;
        decoder.HmlFeed(piece);
        printer.printChanges(decoder);
    }
    if (input.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "hmldump: reading stopped: %s\n", qPrintable(input.errorString()));
        return 1;
    }
    if (parser.isSet(finalOption))
        printer.printFinal(decoder);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
