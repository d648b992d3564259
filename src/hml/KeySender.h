#pragma once
// The operator's keys on their way out, every one of them. The terminal window
// calls one send operation per soft key, cursor key, escape, menu choice,
// digit, typed text or redraw request; each turns it into the bytes the modem
// unit expects and hands them to the link through the hooks the terminal
// session supplies. No state of its own.

#include <QByteArray>

#include <array>
#include <functional>

namespace orvel {

class ScreenModel;
class VtScreen;

class KeySender
{
public:
    // What the send operations need from the session and its link. A hook left
    // empty is skipped.
    struct Hooks
    {
        // Opens the link if it is not open (LinkOpen); its result is not looked at.
        std::function<void()> openLink;
        // Writes the bytes to the link (LinkSend); link errors are ignored there.
        std::function<void(const QByteArray &)> send;
        // Takes and drops everything received so far (RxDiscard).
        std::function<void()> discardReceived;
        // Sets RefreshPending and starts the 800 ms refresh timer, whose tick
        // sends SendRefreshRequest once more and redraws the text lines.
        std::function<void()> startRefresh;
    };

    static constexpr char Escape = 27;
    static constexpr char Refresh = 18;
    static constexpr char Confirm = 13;
    // Soft keys 1..4, left to right.
    static constexpr std::array<char, 4> SoftKeyCodes{21, 9, 15, 16};
    static inline const QByteArray CursorUpSequence = QByteArrayLiteral("\x1b[A");
    static inline const QByteArray CursorDownSequence = QByteArrayLiteral("\x1b[B");
    static inline const QByteArray FullRedrawSequence = QByteArrayLiteral("\x1b\x12\x1b");

    // The character screen is reset by RequestFullRedraw; the model gives the
    // menu entries whose ids SendMenuItem sends.
    KeySender(Hooks hooks, VtScreen &screen, const ScreenModel &model);

    // Soft key n (1..4); any other number opens the link and sends nothing.
    void SendSoftKey(int n);
    void SendCursorUp();
    void SendCursorDown();
    void SendEscape();
    // The id of entry k (0-based) of the current menu as decimal digits, no
    // terminator. Nothing for an entry the menu does not have.
    void SendMenuItem(int k);
    // Resets the character screen and asks the modem unit to paint its whole
    // screen again (ESC, Ctrl-R, ESC).
    void RequestFullRedraw();
    // After a click on a table line: drops what was received, asks for a
    // refresh (Ctrl-R) and starts the refresh timer.
    void RequestTableRefresh();
    // The single refresh request (Ctrl-R) and carriage return.
    void SendRefreshRequest();
    void SendConfirm();
    // One key code as it is (the escape that closes a list, a digit that
    // picks a menu entry), on the link as it is: not opened for it.
    void SendKey(char code);
    // What the operator typed, as it is, on the link as it is.
    void SendTyped(const QByteArray &text);

private:
    void openLink();
    void send(const QByteArray &bytes);

    Hooks m_hooks;
    VtScreen &m_screen;
    const ScreenModel &m_model;
};

} // namespace orvel
