#include "keycapture/KeyCapture.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStringList>
#include <QVBoxLayout>

#include <array>

namespace orvel {

namespace {

// Keys turned into VT sequences before they produce a character. Tab moves
// the modem unit's cursor up like the Up arrow, without showing the codes.
struct ArrowKey
{
    int key;
    const char *sequence;
    bool shown; // the text box shows the sequence's codes afterwards
};

constexpr std::array<ArrowKey, 6> ArrowKeys{{
    {Qt::Key_Tab, "\x1b[A", false},
    {Qt::Key_Backtab, "\x1b[A", false}, // Shift+Tab
    {Qt::Key_Up, "\x1b[A", true},
    {Qt::Key_Down, "\x1b[B", true},
    {Qt::Key_Left, "\x1b[D", true},
    {Qt::Key_Right, "\x1b[C", true},
}};

const ArrowKey *findArrowKey(int key)
{
    for (const ArrowKey &a : ArrowKeys) {
        if (a.key == key)
            return &a;
    }
    return nullptr;
}

// Decimal codes separated by blanks: "27 91 65".
QString codesText(const QString &text)
{
    QStringList codes;
    for (const QChar c : text)
        codes << QString::number(c.unicode());
    return codes.join(QLatin1Char(' '));
}

} // namespace

const QString KeyCapture::Placeholder = QStringLiteral("keys");

KeyCapture::KeyCapture(QWidget *parent) : QWidget(parent), m_codes(new QPlainTextEdit(this))
{
    m_codes->setObjectName(QStringLiteral("Text1"));
    m_codes->setReadOnly(true);
    m_codes->setFocusPolicy(Qt::StrongFocus);
    m_codes->setTabChangesFocus(false);
    m_codes->setPlainText(Placeholder);
    QPalette palette = m_codes->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    m_codes->setPalette(palette);
    m_codes->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_codes);
    setFocusProxy(m_codes);
}

void KeyCapture::setAutoRedraw(bool)
{
    emit PropertyChanged(QStringLiteral("AutoRedraw"));
}

bool KeyCapture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_codes && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (keyDown(key))
            return true;
        keyPress(key);
    }
    return QWidget::eventFilter(watched, event);
}

// Cursor keys and Tab: sent as VT sequences and kept from the text box (and
// from focus navigation).
bool KeyCapture::keyDown(const QKeyEvent *event)
{
    const ArrowKey *arrow = findArrowKey(event->key());
    if (!arrow)
        return false;
    QString rx = QString::fromLatin1(arrow->sequence);
    emit OutFromFocus(rx);
    if (arrow->shown)
        m_codes->setPlainText(codesText(rx));
    return true;
}

// Every character key: its character. Control letters give their control
// codes on every platform (Ctrl+X is 24), whatever text the platform attaches.
// A character that has no one-byte code cannot go to the modem unit and is
// not raised.
void KeyCapture::keyPress(const QKeyEvent *event)
{
    QString text = event->text();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    if ((mods & Qt::ControlModifier) && !(mods & (Qt::AltModifier | Qt::MetaModifier)) && key >= Qt::Key_A &&
        key <= Qt::Key_Z)
        text = QChar(key - Qt::Key_A + 1);
    for (const QChar c : std::as_const(text)) {
        if (c.unicode() > 0xFF)
            continue;
        QString rx(c);
        emit OutFromFocus(rx);
    }
}

} // namespace orvel
