#pragma once
// The terminal window's panel modes: Port setup, AT mode and the test
// interface, each toggled by its own command, each borrowing the link from
// the session while it is shown. The pages live in the window's auxiliary
// panel; the window grows and shrinks for them, the modes here only say when.

#include "session/TerminalState.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QByteArray;
class QWidget;

namespace orvel {

class ConnectionPanel;
class ConsoleBox;
class LinkLoan;
class OperatorDialogs;
class RawConsolePage;
class Settings;
class TermMenus;
class TermScreen;
class TermSession;
class TestPage;
class TraceController;
class frmTerm;

class TermPanels : public QObject
{
    Q_OBJECT

public:
    // The pages go into aux; the console box over the screen's display.
    // refused: whether a job holds the link, told to the operator (the
    // window's check); focusKeys gives the key-capture control the focus.
    TermPanels(frmTerm &window, TermSession &session, Settings &settings, TermScreen &screen, QWidget &aux,
               TermMenus &menus, TraceController &trace, OperatorDialogs &dialogs,
               std::function<bool()> refused, std::function<void()> focusKeys);
    ~TermPanels() override;

    // Each toggles its mode; refused while a job holds the link.
    void EnterPortSetup();
    void EnterAtMode();
    void EnterTestInterface();

    // Whether the panel mode shown now holds the link.
    bool loanActive() const;
    // Ends the panel mode's loan of the link: the session resumes or goes offline.
    void leavePanel();

    void hidePages();
    // The console box, the connection page (as the session goes offline or
    // detection starts).
    void hideConsole();
    void hideConnection();
    void refreshPortPanel();
    // What the unit says outside the terminal: the AT page in AT mode, the
    // console box otherwise.
    void showConsoleText(const QString &text);
    bool consoleSends() const;
    void stopRepeater();

private:
    void showPage(QWidget *page);
    QCoro::Task<> enterPortSetup();
    QCoro::Task<> enterAtMode();
    QCoro::Task<> enterTestInterface();
    // Borrows the link for the panel mode; false when the window went meanwhile.
    QCoro::Task<bool> takePanelLoan(TerminalState state);

    frmTerm &m_window;
    TermSession &m_session;
    Settings &m_settings;
    TermScreen &m_screen;
    TermMenus &m_menus;
    TraceController &m_trace;
    std::function<bool()> m_refused;
    // The link as the panel mode shown now holds it.
    std::unique_ptr<LinkLoan> m_panelLoan;
    ConsoleBox *m_txtRx = nullptr;
    ConnectionPanel *m_pageConnection = nullptr;
    TestPage *m_pageTest = nullptr;
    RawConsolePage *m_pageConsole = nullptr;
};

} // namespace orvel
