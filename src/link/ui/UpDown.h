#pragma once
// A pair of small arrow buttons that step a number between limits, beside a
// text box that shows what the number stands for.

#include <QWidget>

class QToolButton;

namespace orvel {

class UpDown : public QWidget
{
    Q_OBJECT

public:
    UpDown(int minimum, int maximum, QWidget *parent = nullptr);

    int value() const { return m_value; }
    // Sets the value without raising changed().
    void setValue(int value);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void stepUp();
    void stepDown();

signals:
    // Raised by the arrows: up and down both say the new value.
    void changed(int value);

private:
    void step(int by);

    int m_min;
    int m_max;
    int m_value;
    QToolButton *m_up;
    QToolButton *m_down;
};

} // namespace orvel
