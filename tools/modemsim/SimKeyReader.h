#pragma once
// Turns the bytes the terminal sends during a screen session into keys. A
// cursor sequence (ESC "[" A..D) is one key; an ESC that ends an arrival is
// the escape key, because the terminal sends a cursor sequence in one piece.
// An arrival that ends in ESC "[" waits for the rest.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace orvel::modemsim {

class SimKeyReader
{
public:
    enum class Key
    {
        Char,
        Up,
        Down,
        Right,
        Left,
        Escape
    };
    struct Event
    {
        Key key = Key::Char;
        char c = 0; // Key::Char only
        bool operator==(const Event &) const = default;
    };

    QList<Event> read(QByteArrayView bytes);
    void reset() { m_pending.clear(); }

private:
    void take(char c, QList<Event> &out);

    QByteArray m_pending; // "", ESC or ESC "["
};

} // namespace orvel::modemsim
