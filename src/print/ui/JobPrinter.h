#pragma once
// Printing a whole print job from the unit on the system's default printer
// ("print" mode of the routing), with the [printer] font.

#include "print/PaperPrinter.h"
#include "print/ui/PrintContext.h"

#include <QFont>

namespace orvel {

class JobPrinter : public PaperPrinter
{
public:
    explicit JobPrinter(PrintContext context) : m_ctx(std::move(context)) {}

    void PrintJobToPrinter(const QString &jobText) override;

    // The [printer] font (underline is not applied).
    QFont printerFont() const;

private:
    PrintContext m_ctx;
};

} // namespace orvel
