/*
 * Turns key presses, button clicks and list choices in the terminal window into keys for the modem
 * unit. An application-wide event filter sees the keys first, and what it does not take goes on to
 * the focused control. Session input becomes steps in m_keyQueue, which one coroutine at a time
 * runs in order, so that a step that pauses between keys is not interrupted by later input. Only
 * typing in AtMode skips the queue. Leaving the Session state or destroying the keyboard empties
 * the queue and cancels the running step.
 */
#include "app/TermKeyboard.h"

#include "hml/ScreenModel.h"
#include "keycapture/KeyCapture.h"
#include "link/Await.h"
#include "session/TermSession.h"
#include "session/ui/TermScreen.h"
#include "ui/ResizeKinds.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

namespace orvel {

TermKeyboard::TermKeyboard(TermSession &session, TermScreen &screen, QWidget &window,
                           std::function<bool()> consoleSends)
    : QObject(&window), m_session(session), m_screen(screen), m_window(window),
      m_consoleSends(std::move(consoleSends))
{
    setObjectName(QStringLiteral("keyboard"));
    m_keyCapture = new KeyCapture(m_screen.navFrame());
    m_keyCapture->setObjectName(QStringLiteral("keyCapture"));
    // A twip is 1/1440 inch, so 60 twips are 4 pixels at 96 dpi.
    m_keyCapture->setGeometry(TwipsToPixelsX(&m_window, 60), TwipsToPixelsY(&m_window, 1300),
                              TwipsToPixelsX(&m_window, 880), TwipsToPixelsY(&m_window, 700));
    m_keyCapture->setToolTip(QStringLiteral("Type here to send keys to the modem unit"));
    // Scaled with the screen like its neighbours, the logo and the ESC button.
    m_keyCapture->setProperty(ResizeKindProperty, QStringLiteral("sized"));
    m_screen.setKeyTarget(m_keyCapture);
    // The signal passes its text by reference, so the slot must run before the emit returns.
    connect(m_keyCapture, &KeyCapture::OutFromFocus, this, &TermKeyboard::onOutFromFocus,
            Qt::DirectConnection);

    // Buttons count from 0 here, the unit's soft keys from 1.
    for (int i = 0; i < 4; ++i)
        connect(m_screen.softKey(i), &QPushButton::clicked, this, [this, i] { softKeyClick(i); });
    connect(m_screen.escButton(), &QPushButton::clicked, this, &TermKeyboard::escClick);
    connect(m_screen.choiceList(), &QListWidget::itemDoubleClicked, this, [this] { takeChoice(); });
    connect(m_screen.menuList(), &QListWidget::itemDoubleClicked, this, [this] {
        queueKeysNow([this] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            ActOnMenuEntry();
            QApplication::restoreOverrideCursor();
        });
    });
    // hides is the menu's hide count when the menu fell due; showMenuStep compares it with the
    // count when its turn comes.
    connect(&m_screen, &TermScreen::menuDue, this, [this](quint64 hides) {
        queueKeys([this, hides](JobControl &control) { return showMenuStep(control, hides); });
    });
    connect(&m_screen, &TermScreen::displayLineClicked, this, [this](int line) {
        if (m_session.screenModel().screenKind == ScreenKind::Table)
            TableLineClick(line);
        // Focus is taken back for typing only in the active window, so as not to draw it from
        // another.
        if (m_window.isActiveWindow())
            m_keyCapture->setFocus();
    });
    // The keyboard sees every key of the window before its controls do.
    qApp->installEventFilter(this);
    // Keys not sent yet were meant for the session's screen: when the session
    // leaves it (offline, a panel mode, a restart) they are dropped.
    connect(&m_session, &TermSession::stateChanged, this, [this](TerminalState state) {
        if (state != TerminalState::Session)
            dropKeyQueue();
    });
}

TermKeyboard::~TermKeyboard()
{
    // Keys not sent yet go nowhere.
    dropKeyQueue();
}

KeySender &TermKeyboard::keys()
{
    return m_session.keys();
}

bool TermKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto *w = qobject_cast<QWidget *>(watched);
        // The filter is called for every object in the program, and an unhandled key is offered to
        // parent widgets too. Taking only the focused widget of this window handles a press once
        // and leaves dialogs alone.
        if (w && w->window() == &m_window && w->isActiveWindow() && w == QApplication::focusWidget()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // Qt sends ShortcutOverride ahead of the key. Accepting it turns off the shortcut, and
            // the key then arrives as an ordinary KeyPress, which WindowKeyDown sends.
            if (event->type() == QEvent::ShortcutOverride) {
                // A soft key's Alt accelerator is the window's to handle, not
                // the button's own shortcut.
                if (softKeyForAlt(key->key(), key->modifiers()) > 0)
                    event->accept();
                return false;
            }
            // The window's keys come before the lists' keys; true keeps the press from the
            // control.
            if (WindowKeyDown(key->key(), key->modifiers()))
                return true;
            if (listKeyPress(watched, key->key()))
                return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<bool> TermKeyboard::showMenuStep(JobControl &control, quint64 hides)
{
    // Another screen came while it waited in the queue: that screen stays.
    if (m_screen.menuHides() != hides)
        co_return true;
    const bool shown = co_await m_screen.ShowMenu(control);
    if (shown) {
        // The menu covers the soft keys: the session drops their labels.
        m_session.menuDrawn();
        m_screen.RedrawSoftKeys();
        m_screen.SetMenuIconSpacing();
    }
    // A menu that was not shown does not stop the queue; only a cancelled run does.
    co_return !control.cancelled();
}

// m_keyJob is set while a run is active, and that run picks up the new step itself. Otherwise a
// run starts here and goes on at once until its first wait, so a step that does not wait has sent
// its keys before this returns.
void TermKeyboard::queueKeys(KeyStep step)
{
    m_keyQueue.push_back(std::move(step));
    if (!m_keyJob)
        QCoro::connect(runKeyQueue(), this, [] {});
}

// For sends that need no pause. They still wait their turn behind the steps already queued.
void TermKeyboard::queueKeysNow(std::function<void()> send)
{
    queueKeys([send = std::move(send)](JobControl &) -> QCoro::Task<bool> {
        send();
        co_return true;
    });
}

QCoro::Task<> TermKeyboard::runKeyQueue()
{
    // The control lives with this run: a queue dropped while a step waits
    // cancels it, and the step and this run then end without touching the
    // window, which may be gone by then.
    JobControl control;
    m_keyJob = &control;
    while (!m_keyQueue.empty()) {
        // The step is kept in this frame across the await: a coroutine lambda reads its captures
        // from the lambda object, so that object must outlive every pause, even when dropKeyQueue
        // clears the queue meanwhile.
        const KeyStep step = std::move(m_keyQueue.front());
        m_keyQueue.pop_front();
        const bool goOn = co_await step(control);
        if (!goOn || control.cancelled())
            co_return;
    }
    // Nothing is awaited between finding the queue empty and this line, so no step can slip in and
    // be left without a run.
    m_keyJob = nullptr;
}

void TermKeyboard::dropKeyQueue()
{
    m_keyQueue.clear();
    if (JobControl *running = m_keyJob.data()) {
        // Cleared before cancel, which may resume the waiting step at once; keys queued from then
        // on start a run of their own.
        m_keyJob = nullptr;
        running->cancel();
    }
}

void TermKeyboard::takeChoice()
{
    queueKeys([this](JobControl &control) -> QCoro::Task<bool> {
        const bool moved = co_await moveChoiceHighlight(control);
        if (!moved)
            co_return false;
        // The pause separates the confirm from the last cursor key, and is kept even when the
        // highlight did not have to move.
        const bool paused = co_await Pause(0.2, &control);
        if (!paused)
            co_return false;
        keys().SendConfirm();
        co_return true;
    });
}

void TermKeyboard::onOutFromFocus(QString &rx)
{
    const TerminalState state = m_session.state();
    // In AtMode typing counts only while m_consoleSends says so; in the other states apart from
    // Session it is dropped.
    const bool sends =
        state == TerminalState::Session || (state == TerminalState::AtMode && m_consoleSends());
    if (!sends)
        return;
    if (m_screen.choiceShown()) {
        m_screen.choiceList()->setFocus(); // the key is not sent: the next one goes to the list
        return;
    }
    // Copied now, because the queued step may run after the signal's reference has ended.
    const QByteArray bytes = rx.toLatin1();
    if (state == TerminalState::AtMode) {
        // The console's own typing: no screen of the session to wait for.
        keys().SendTyped(bytes);
        return;
    }
    queueKeysNow([this, bytes] { keys().SendTyped(bytes); });
}

void TermKeyboard::softKeyClick(int index)
{
    // On a choice screen the unit's highlight must first reach the row picked here, or the soft
    // key would act on another entry.
    if (m_session.screenModel().screenKind == ScreenKind::Choice) {
        queueKeys([this, index](JobControl &control) -> QCoro::Task<bool> {
            const bool moved = co_await moveChoiceHighlight(control);
            if (!moved)
                co_return false;
            keys().SendSoftKey(index + 1);
            m_screen.RefocusInput();
            co_return true;
        });
        return;
    }
    queueKeysNow([this, index] {
        keys().SendSoftKey(index + 1);
        m_screen.RefocusInput();
    });
}

void TermKeyboard::escClick()
{
    queueKeysNow([this] {
        keys().SendEscape();
        m_screen.RefocusInput();
    });
}

// Brings the unit's highlight to the row picked in the list, as the unit knows only cursor keys.
// False means cancelled: callers then send nothing more.
QCoro::Task<bool> TermKeyboard::moveChoiceHighlight(JobControl &control)
{
    // a is the operator's row, b the unit's. With a = 3 and b = 1 two downs are sent, each
    // followed by 0.1 s; with a = 1 and b = 3 two ups, each after 0.2 s. Equal rows send nothing
    // and leave the display unfrozen.
    const int a = m_screen.choiceList()->currentRow();
    const int b = ScreenModel::SelectedItemIndex(m_session.screenModel().choiceRecord);
    m_screen.HideChoice();
    // The unit takes one cursor key at a time: downwards a short break after
    // each, upwards a longer one before each. The display waits for the
    // unit's word that the highlight has settled.
    if (a > b) {
        m_session.setDisplayFrozen(true);
        for (int i = 0; i < a - b; ++i) {
            keys().SendCursorDown();
            const bool paused = co_await Pause(0.1, &control);
            if (!paused)
                co_return false;
        }
    } else if (a < b) {
        m_session.setDisplayFrozen(true);
        for (int i = 0; i < b - a; ++i) {
            const bool paused = co_await Pause(0.2, &control);
            if (!paused)
                co_return false;
            keys().SendCursorUp();
        }
    }
    co_return true;
}

// Acts on the entry current when the step runs. MAIL and ESC have keys of their own; other entries
// go by position, so row 3 sends item 2.
void TermKeyboard::ActOnMenuEntry()
{
    QListWidget *list = m_screen.menuList();
    const QListWidgetItem *item = list->currentItem();
    if (!item)
        return;
    const QString key = item->data(Qt::UserRole).toString();
    if (key == QLatin1String("MAIL"))
        keys().SendSoftKey(2);
    else if (key == QLatin1String("ESC"))
        keys().SendEscape();
    else
        keys().SendMenuItem(list->currentRow() - 1); // position p shows item p - 1
}

// Returns the soft key, 1 to 4, whose label answers to this Alt key, or 0 for none.
int TermKeyboard::softKeyForAlt(int key, Qt::KeyboardModifiers modifiers)
{
    // From 32 to 255 Qt's key codes match Latin-1 characters; function and cursor keys lie far
    // above.
    if (!(modifiers & Qt::AltModifier) || m_session.state() != TerminalState::Session || key < 32 ||
        key > 255)
        return 0;
    const QChar c = QChar(key).toUpper();
    // First letters of all labels are tried before any second letter: with "Menu" and "Exit" as
    // keys 1 and 2, Alt+E gives 2, although E is also the second letter of "Menu".
    for (int position = 0; position < 2; ++position) {
        for (int n = 1; n <= 4; ++n) {
            const QString label = QString::fromLatin1(m_session.screenModel().softKeyLabel(n));
            if (position < label.size() && label.at(position).toUpper() == c)
                return n;
        }
    }
    return 0;
}

// True means the key is used up, even when nothing was sent for it.
bool TermKeyboard::WindowKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_session.state() == TerminalState::Offline || m_session.state() == TerminalState::PortSetup ||
        m_session.state() == TerminalState::Closing)
        return false;
    const bool alt = modifiers & Qt::AltModifier;
    switch (key) {
    // Tab must not move the focus between the window's controls, so it is swallowed on every kind
    // of screen and sent only on a Field screen.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (m_session.screenModel().screenKind == ScreenKind::Field)
            queueKeysNow([this] { keys().SendCursorDown(); });
        return true;
    case Qt::Key_F4:
        if (alt)
            escClick();
        return true;
    case Qt::Key_Print:
    case Qt::Key_F7:
        return true; // no print command of the window
    default:
        break;
    }
    if (!alt || m_session.state() != TerminalState::Session)
        return false;
    if (const int n = softKeyForAlt(key, modifiers))
        queueKeysNow([this, n] { keys().SendSoftKey(n); });
    // An Alt key that matches no label is swallowed too, so it cannot set off anything else in the
    // window.
    return true;
}

// Keys answered with false, such as the arrows, stay with the list, which moves its own row.
bool TermKeyboard::listKeyPress(QObject *list, int key)
{
    if (list == m_screen.choiceList()) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            takeChoice();
            return true;
        }
        if (key == Qt::Key_Escape) {
            queueKeysNow([this] { keys().SendKey(KeySender::Escape); });
            return true;
        }
        return false;
    }
    if (list == m_screen.menuList()) {
        if (key == Qt::Key_Escape) {
            queueKeysNow([this] { keys().SendKey(KeySender::Escape); });
            return true;
        }
        if (key >= Qt::Key_0 && key <= Qt::Key_9) {
            // Key_7 less Key_0 is 7, which gives the character '7'.
            const char digit = char('0' + (key - Qt::Key_0));
            queueKeysNow([this, digit] { keys().SendKey(digit); });
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            queueKeysNow([this] { ActOnMenuEntry(); });
            return true;
        }
    }
    return false;
}

void TermKeyboard::TableLineClick(int line)
{
    queueKeysNow([this, line] { sendTableLine(line); });
}

void TermKeyboard::sendTableLine(int line)
{
    // Set before the first key, so the pending refresh is known by the time the unit can answer.
    m_session.setRefreshPending(true);
    if (line >= 3) {
        for (int i = 0; i < line - 2; ++i)
            keys().SendCursorDown();
    } else if (line == 2) {
        keys().SendConfirm();
    } else {
        for (int i = 0; i < 2 - line; ++i)
            keys().SendCursorUp();
    }
    // One refresh is asked for after the last key, not one per cursor step.
    keys().RequestTableRefresh();
}

} // namespace orvel
