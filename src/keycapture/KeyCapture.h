#pragma once
// The key-capture control. The terminal window hosts one and gives it the
// keyboard focus while no list is shown; every key typed there reaches the
// window as the text to send to the modem unit (OutFromFocus). The arrow keys
// become VT cursor sequences, whose codes the control's text box then shows.

#include "keycapture/keycapture_export.h"

#include <QString>
#include <QWidget>

class QKeyEvent;
class QPlainTextEdit;

namespace orvel {

class KEYCAPTURE_EXPORT KeyCapture : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool AutoRedraw READ AutoRedraw WRITE setAutoRedraw)

public:
    // What the text box shows before the first arrow key.
    static const QString Placeholder;

    explicit KeyCapture(QWidget *parent = nullptr);

    // Kept for hosts that store it; reads false whatever was written.
    bool AutoRedraw() const { return false; }
    void setAutoRedraw(bool value);

signals:
    // Raised for each key with the characters to send, one character a byte
    // (codes 0..255). Connect directly: a handler may replace the text, and
    // the control goes on with what the handlers leave in it.
    void OutFromFocus(QString &Rx);
    // A property was written, for hosts that keep the properties of their
    // controls; the value itself need not change.
    void PropertyChanged(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyDown(const QKeyEvent *event);
    void keyPress(const QKeyEvent *event);

    // The text box that takes the focus; the control is its focus proxy.
    QPlainTextEdit *m_codes = nullptr;
};

} // namespace orvel
