#pragma once
// What the printout windows share: the settings, the operator's dialogs, the
// print and font choosers, the system's printing, and the application title
// for message boxes.

#include <QString>

#include <functional>

class QWidget;

namespace orvel {

class OperatorDialogs;
class PrintChoosers;
class PrintSystem;
class Settings;

struct PrintContext
{
    Settings &settings;
    OperatorDialogs &dialogs;
    PrintChoosers &choosers;
    PrintSystem &system;
    std::function<QString()> applicationTitle;
    // The terminal window the viewer opens centred over (may be null).
    QWidget *terminal = nullptr;

    QString title() const { return applicationTitle ? applicationTitle() : QString(); }
};

} // namespace orvel
