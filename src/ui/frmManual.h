#pragma once
// The program's own user manual in a help window: the manual is built into
// the program, so it is there wherever the program runs.

#include <QDialog>

class QTextBrowser;

namespace orvel {

class frmManual : public QDialog
{
    Q_OBJECT

public:
    explicit frmManual(QWidget *parent = nullptr);

    // Shows the manual, raising the window when it is already open.
    static frmManual *ShowManual(QWidget *owner);
    // The manual's text (Markdown).
    static QString ManualText();

private:
    QTextBrowser *m_browser;
};

} // namespace orvel
