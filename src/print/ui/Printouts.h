#pragma once
// The printouts subsystem as the terminal window holds it: the viewer (the
// PrintSink other subsystems write into), the printing of whole jobs, the
// routing of the unit's print jobs, and the options window. The print and
// font choosers and the system's print queues can be handed in (tests do).

#include "print/PrintRouter.h"
#include "print/ui/JobPrinter.h"
#include "print/ui/PrintContext.h"
#include "print/ui/PrintViewer.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace orvel {

class OperatorDialogs;
class PrintChoosers;
class PrintSystem;
class frmOptions;

class Printouts : public QObject
{
    Q_OBJECT

public:
    // terminal: the window the viewer opens over and message boxes belong to;
    // dialogs: how the printout windows ask the operator (they must outlive
    // the printouts).
    Printouts(Settings &settings, std::function<QString()> applicationTitle, QWidget *terminal,
              OperatorDialogs &dialogs, std::unique_ptr<PrintChoosers> choosers = {},
              std::unique_ptr<PrintSystem> system = {});
    ~Printouts() override;

    PrintSink &sink() { return *m_viewer; }
    PrintViewer &viewer() { return *m_viewer; }
    PrintRouter &router() { return m_router; }
    PrintChoosers &choosers() { return *m_choosers; }
    PrintSystem &system() { return *m_system; }

    // "Print &handling": the options window, opened or brought to the front.
    frmOptions *ShowOptions();
    frmOptions *options() const;

private:
    PrintContext context() const;

    Settings &m_settings;
    std::function<QString()> m_title;
    QWidget *m_terminal;
    OperatorDialogs &m_dialogs;
    std::unique_ptr<PrintChoosers> m_choosers;
    std::unique_ptr<PrintSystem> m_system;
    PrintViewer *m_viewer;
    JobPrinter m_jobPrinter;
    PrintRouter m_router;
    QPointer<frmOptions> m_options;
};

} // namespace orvel
