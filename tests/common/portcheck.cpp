// Test helper: tells why a serial device cannot be opened, as the program
// would find out, for checks that must run as a user other than the test's.
// Prints the pop-up text and the reason on two lines.

#include "link/SerialPorts.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const orvel::PortOpenFailure f = orvel::DiagnosePortOpenFailure(QString::fromLocal8Bit(argv[1]));
    std::printf("%s\n%s\n", qPrintable(f.popUpText()), qPrintable(f.reason()));
    return 0;
}
