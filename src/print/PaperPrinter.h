#pragma once
// Printing a whole print job on the system's default printer, for the print
// routing in "print" mode. The printing support of the windows implements it;
// the routing itself needs no printing library.

#include <QString>

namespace orvel {

class PaperPrinter
{
public:
    virtual ~PaperPrinter() = default;
    // Prints the job's text with the [printer] font, or tells the operator
    // that there is no printer. Never fails loudly: printing errors are
    // reported to the operator, not to the caller.
    virtual void PrintJobToPrinter(const QString &jobText) = 0;
};

} // namespace orvel
