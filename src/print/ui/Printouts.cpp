#include "print/ui/Printouts.h"

#include "print/ui/PrintChoosers.h"
#include "print/ui/PrintSystem.h"
#include "print/ui/frmOptions.h"

namespace orvel {

namespace {

template <class T> std::unique_ptr<T> orDefault(std::unique_ptr<T> given)
{
    return given ? std::move(given) : std::make_unique<T>();
}

} // namespace

Printouts::Printouts(Settings &settings, std::function<QString()> applicationTitle, QWidget *terminal,
                     OperatorDialogs &dialogs, std::unique_ptr<PrintChoosers> choosers,
                     std::unique_ptr<PrintSystem> system)
    : m_settings(settings), m_title(std::move(applicationTitle)), m_terminal(terminal), m_dialogs(dialogs),
      m_choosers(orDefault(std::move(choosers))), m_system(orDefault(std::move(system))),
      m_viewer(new PrintViewer(context(), this)), m_jobPrinter(context()),
      m_router(settings, *m_viewer, m_jobPrinter)
{
}

Printouts::~Printouts()
{
    delete m_options;
}

PrintContext Printouts::context() const
{
    return PrintContext{m_settings, m_dialogs, *m_choosers, *m_system, m_title, m_terminal};
}

frmOptions *Printouts::ShowOptions()
{
    if (!m_options)
        m_options = new frmOptions(context(), m_terminal);
    m_options->show();
    m_options->raise();
    m_options->activateWindow();
    return m_options;
}

frmOptions *Printouts::options() const
{
    return m_options;
}

} // namespace orvel
