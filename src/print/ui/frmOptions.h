#pragma once
// The print handling options ("Printout from modem"): where printouts go, the
// font of each destination, the default printer, and whether the viewer keeps
// earlier jobs. Not modal; nothing is stored before "Save", except that
// "Printer..." makes the chosen queue the default at once.

#include "print/PrintOptions.h"
#include "print/ui/FontChooser.h"
#include "print/ui/PrintContext.h"

#include <QDialog>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace orvel {

class frmOptions : public QDialog
{
    Q_OBJECT

public:
    explicit frmOptions(PrintContext context, QWidget *parent = nullptr);

    // The destination the options show now.
    PrintDestination destination() const;
    const FontChooser &chooser() const { return m_chooser; }

    void Save();

private:
    void build();
    void fill();
    void applyEnableRules();
    void chooseFont(bool printer);
    void choosePrinter();
    void showPrinter();

    PrintContext m_ctx;
    FontChooser m_chooser;
    QTabWidget *m_tbsOptions = nullptr;
    std::array<QRadioButton *, 2> m_optGen{};
    std::array<QRadioButton *, 2> m_fileUse{};
    QGroupBox *m_printerGroup = nullptr;
    QGroupBox *m_frmPath = nullptr;
    QLabel *m_lblPrinter = nullptr;
    QLabel *m_lblFont = nullptr;
    QLabel *m_lblScreenFont = nullptr;
    QPushButton *m_cmdPrinter = nullptr;
    QPushButton *m_cmdFont = nullptr;
    QPushButton *m_cmdScreenFont = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_quitButton = nullptr;
};

} // namespace orvel
