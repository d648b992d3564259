#include "print/FindText.h"

namespace orvel {

std::optional<qsizetype> FindNext(const QString &text, qsizetype selectionStart, FindState &state)
{
    const qsizetype s = selectionStart;
    const qsizetype k = (!state.newSearch && s == state.lastFindPos) ? 1 : 0;
    // A case-blind comparison that keeps every character's position (upper-
    // casing the text would turn one character into two for some letters).
    const Qt::CaseSensitivity cs = state.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString &needle = state.lastFindText;

    qsizetype found = -1;
    if (!needle.isEmpty()) {
        if (state.direction == FindState::Down) {
            const qsizetype from = s + k;
            if (from <= text.size())
                found = text.indexOf(needle, from, cs);
        } else {
            // The latest start allowed, and no later than a whole match fits.
            const qsizetype last = qMin(s + k - 2, text.size() - needle.size());
            if (last >= 0)
                found = text.lastIndexOf(needle, last, cs);
        }
    }

    state.lastFindPos = found >= 0 ? found : s;
    state.newSearch = false;
    if (found < 0)
        return std::nullopt;
    return found;
}

} // namespace orvel
