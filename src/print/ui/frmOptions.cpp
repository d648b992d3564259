#include "print/ui/frmOptions.h"

#include "print/ui/PrintChoosers.h"
#include "print/ui/PrintSystem.h"
#include "settings/Settings.h"
#include "ui/CenterOver.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace orvel {

frmOptions::frmOptions(PrintContext context, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_ctx(std::move(context))
{
    setObjectName(QStringLiteral("frmOptions"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Printout from modem"));
    setModal(false);
    build();
    fill();
    adjustSize();
    CenterOnScreen(this, screen());
}

void frmOptions::build()
{
    auto radio = [](const QString &text, QWidget *parent, const QString &name) {
        auto *r = new QRadioButton(text, parent);
        r->setObjectName(name);
        return r;
    };
    auto label = [](const QString &text, QWidget *parent, const QString &name) {
        auto *l = new QLabel(text, parent);
        l->setObjectName(name);
        return l;
    };
    auto button = [](const QString &text, QWidget *parent, const QString &name) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };

    m_tbsOptions = new QTabWidget(this);
    m_tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    auto *page = new QWidget(m_tbsOptions);
    m_tbsOptions->addTab(page, QStringLiteral("General"));
    m_tbsOptions->setTabToolTip(0, QStringLiteral("General printing options"));

    auto *action = new QGroupBox(QStringLiteral("Default print action"), page);
    auto *actionRows = new QVBoxLayout(action);
    m_optGen[0] = radio(QStringLiteral("Print to screen"), action, QStringLiteral("optGen0"));
    m_optGen[1] = radio(QStringLiteral("Print to default printer"), action, QStringLiteral("optGen1"));
    for (QRadioButton *r : m_optGen) {
        actionRows->addWidget(r);
        connect(r, &QRadioButton::clicked, this, &frmOptions::applyEnableRules);
    }

    m_printerGroup = new QGroupBox(QStringLiteral("Printer settings"), page);
    m_printerGroup->setObjectName(QStringLiteral("Frame1"));
    auto *printerGrid = new QGridLayout(m_printerGroup);
    m_lblPrinter = label({}, m_printerGroup, QStringLiteral("lblPrinter"));
    m_cmdPrinter = button(QStringLiteral("Printer..."), m_printerGroup, QStringLiteral("cmdPrinter"));
    m_lblFont = label({}, m_printerGroup, QStringLiteral("lblFont"));
    m_cmdFont = button(QStringLiteral("Font..."), m_printerGroup, QStringLiteral("cmdFont"));
    printerGrid->addWidget(m_lblPrinter, 0, 0);
    printerGrid->addWidget(m_cmdPrinter, 0, 1);
    printerGrid->addWidget(m_lblFont, 1, 0);
    printerGrid->addWidget(m_cmdFont, 1, 1);
    printerGrid->setColumnStretch(0, 1);

    m_frmPath = new QGroupBox(QStringLiteral("Print to screen settings"), page);
    m_frmPath->setObjectName(QStringLiteral("frmPath"));
    auto *screenGrid = new QGridLayout(m_frmPath);
    QLabel *about =
        label(QStringLiteral("Printout is sent to a desktop window with options to save and print."),
              m_frmPath, QStringLiteral("Label1"));
    about->setWordWrap(true);
    m_lblScreenFont = label({}, m_frmPath, QStringLiteral("lblScreenFont"));
    m_cmdScreenFont = button(QStringLiteral("Font..."), m_frmPath, QStringLiteral("cmdScreenFont"));
    m_fileUse[0] =
        radio(QStringLiteral("Clear this screen area automatically each time a new print job is performed"),
              m_frmPath, QStringLiteral("Option1_0"));
    m_fileUse[1] = radio(QStringLiteral("Concatenate print jobs"), m_frmPath, QStringLiteral("Option1_1"));
    screenGrid->addWidget(about, 0, 0, 1, 2);
    screenGrid->addWidget(m_lblScreenFont, 1, 0);
    screenGrid->addWidget(m_cmdScreenFont, 1, 1);
    screenGrid->addWidget(m_fileUse[0], 2, 0, 1, 2);
    screenGrid->addWidget(m_fileUse[1], 3, 0, 1, 2);
    screenGrid->setColumnStretch(0, 1);

    auto *pageRows = new QVBoxLayout(page);
    pageRows->addWidget(action);
    pageRows->addWidget(m_printerGroup);
    pageRows->addWidget(m_frmPath);
    pageRows->addStretch(1);

    m_cmdOK = new QPushButton(QStringLiteral("Save"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setDefault(true);
    m_quitButton = new QPushButton(QStringLiteral("Quit"), this);
    m_quitButton->setObjectName(QStringLiteral("Command3"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_quitButton);

    auto *rows = new QVBoxLayout(this);
    rows->addWidget(m_tbsOptions);
    rows->addLayout(buttons);
    rows->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_cmdOK, &QPushButton::clicked, this, &frmOptions::Save);
    // Quit and Escape close without saving.
    connect(m_quitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cmdFont, &QPushButton::clicked, this, [this] { chooseFont(true); });
    connect(m_cmdScreenFont, &QPushButton::clicked, this, [this] { chooseFont(false); });
    connect(m_cmdPrinter, &QPushButton::clicked, this, &frmOptions::choosePrinter);
}

void frmOptions::fill()
{
    const Settings &s = m_ctx.settings;
    m_lblFont->setText(FontText(s.printerFont(), s.printerFontSize()));
    m_lblScreenFont->setText(FontText(s.screenFont(), s.screenFontSize()));
    const PrintOptionsState state = LoadPrintOptions(s);
    m_optGen[0]->setChecked(state.destination == PrintDestination::Screen);
    m_optGen[1]->setChecked(state.destination == PrintDestination::Printer);
    applyEnableRules();
    m_fileUse[state.concatenate ? 1 : 0]->setChecked(true);
    m_chooser.setCurrent(state.chooser);
    showPrinter();
}

void frmOptions::showPrinter()
{
    const bool any = m_ctx.system.hasPrinter();
    m_lblPrinter->setText(any ? m_ctx.system.defaultQueue() : QStringLiteral("No printers configured"));
    m_cmdPrinter->setEnabled(any);
    m_cmdFont->setEnabled(any);
}

PrintDestination frmOptions::destination() const
{
    if (m_optGen[0]->isChecked())
        return PrintDestination::Screen;
    if (m_optGen[1]->isChecked())
        return PrintDestination::Printer;
    return PrintDestination::None;
}

void frmOptions::applyEnableRules()
{
    const PrintDestination d = destination();
    m_frmPath->setEnabled(ScreenGroupEnabled(d));
    m_printerGroup->setEnabled(PrinterGroupEnabled(d));
}

void frmOptions::chooseFont(bool printer)
{
    const Settings &s = m_ctx.settings;
    QLabel *target = printer ? m_lblFont : m_lblScreenFont;
    if (printer)
        m_chooser.choose(this, m_ctx.choosers, s.printerFont(), s.printerFontSize());
    else
        m_chooser.choose(this, m_ctx.choosers, s.screenFont(), s.screenFontSize());
    target->setText(FontText(m_chooser.current().name, FontSizeText(m_chooser.current().size)));
}

void frmOptions::choosePrinter()
{
    PrintChoice choice{m_ctx.system.defaultQueue(), 1};
    if (m_ctx.choosers.printDialog(this, choice) && !choice.queue.isEmpty())
        m_ctx.system.makeDefault(choice.queue);
    showPrinter();
}

void frmOptions::Save()
{
    PrintOptionsState state;
    state.destination = destination();
    state.concatenate = m_fileUse[1]->isChecked();
    state.chooser = m_chooser.current();
    SavePrintOptions(m_ctx.settings, state);
    accept();
}

} // namespace orvel
