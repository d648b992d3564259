/*
 * Keeps a number within fixed limits and steps it by one per arrow click, starting at the minimum.
 * Clicks go through step, which raises changed(); setValue stays silent, so an owner can correct
 * the number from its own slot.
 */
#include "link/ui/UpDown.h"

#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvel {

UpDown::UpDown(int minimum, int maximum, QWidget *parent)
    : QWidget(parent), m_min(minimum), m_max(maximum), m_value(minimum)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {m_up, m_down}) {
        // A held arrow keeps clicking, and so keeps stepping.
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
    }
    connect(m_up, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(m_down, &QToolButton::clicked, this, &UpDown::stepDown);
}

void UpDown::setValue(int value)
{
    m_value = std::clamp(value, m_min, m_max);
}

void UpDown::stepUp()
{
    step(1);
}
void UpDown::stepDown()
{
    step(-1);
}

void UpDown::step(int by)
{
    const int next = std::clamp(m_value + by, m_min, m_max);
    if (next == m_value)
        return;
    // Stored before the signal, so a slot's setValue has the last word.
    m_value = next;
    emit changed(m_value);
}

} // namespace orvel
