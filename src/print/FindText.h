#pragma once
// Searching the printout viewer's text: the state that the find dialog and
// "Find &Next" share for as long as the program runs, and one search step.
// Positions count from 0, a line end as one character.

#include <QString>

#include <optional>

namespace orvel {

struct FindState
{
    enum Direction
    {
        Up = 0,
        Down = 1
    };

    QString lastFindText;
    bool matchCase = false;
    int direction = Up; // the first search goes up, whatever the dialog shows
    qsizetype lastFindPos = 0;
    bool newSearch = false;
};

// One "Find Next" of state.lastFindText in text, from the selection start.
// A first downward search includes a match at the selection start, a repeated
// one (nothing changed since, selection still at the last match) skips it;
// an upward search takes the last match that starts at least two characters
// before the selection start, or one before it when repeated, so it never
// returns the current match. Returns the match's position, or nothing; then
// lastFindPos is the selection start the caller leaves (the match, or the
// old start) and newSearch is cleared.
std::optional<qsizetype> FindNext(const QString &text, qsizetype selectionStart, FindState &state);

} // namespace orvel
