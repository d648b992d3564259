#pragma once
// The terminal window's keyboard: the soft keys and the ESC button, the menu
// and choice lists, clicks on table lines, Alt shortcuts and the characters
// typed into the key-capture control. Every key goes out through the
// session's key sender, in the order the operator gave them: a key given
// while a paced sequence (the choice list's cursor keys, the menu's display)
// runs waits behind it.

#include "link/Await.h"

#include <QObject>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <deque>
#include <functional>

namespace orvel {

class KeyCapture;
class KeySender;
class TermScreen;
class TermSession;

class TermKeyboard : public QObject
{
    Q_OBJECT

public:
    // consoleSends: whether the console's typing goes out as typed (AT mode).
    TermKeyboard(TermSession &session, TermScreen &screen, QWidget &window,
                 std::function<bool()> consoleSends);
    ~TermKeyboard() override;

    void ActOnMenuEntry();
    // Returns true when the key is swallowed (the focused control does not get it).
    bool WindowKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void TableLineClick(int line);
    void softKeyClick(int index);
    void escClick();
    KeyCapture *keyCapture() const { return m_keyCapture; }
    // Whether a paced sequence of keys or the menu's display runs now.
    bool keysPacing() const { return !m_keyJob.isNull(); }
    // Forgets the keys not sent yet and stops the paced sequence that runs
    // (the screen they were meant for is gone).
    void dropKeyQueue();

protected:
    // The window's keys, seen before its controls get them.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeySender &keys();
    // One step of the queue: true to go on with the next; false when the
    // queue was dropped meanwhile (the step then touched nothing more of the
    // window).
    using KeyStep = std::function<QCoro::Task<bool>(JobControl &control)>;
    void queueKeys(KeyStep step);
    // A step that sends at once.
    void queueKeysNow(std::function<void()> send);
    QCoro::Task<> runKeyQueue();
    // Moves the unit's highlight to the row chosen in the choice list, one
    // paced cursor key at a time.
    QCoro::Task<bool> moveChoiceHighlight(JobControl &control);
    // The choice list's row taken (Enter, a double click): the highlight
    // moved there, then confirmed.
    void takeChoice();
    void sendTableLine(int line);
    QCoro::Task<bool> showMenuStep(JobControl &control, quint64 hides);
    void onOutFromFocus(QString &rx);
    bool listKeyPress(QObject *list, int key);
    // The soft key (1..4) an Alt key stands for in the session, else 0.
    int softKeyForAlt(int key, Qt::KeyboardModifiers modifiers);

    TermSession &m_session;
    TermScreen &m_screen;
    QWidget &m_window;
    std::function<bool()> m_consoleSends;
    KeyCapture *m_keyCapture = nullptr;
    std::deque<KeyStep> m_keyQueue;
    QPointer<JobControl> m_keyJob; // the running queue's, null when none runs
};

} // namespace orvel
