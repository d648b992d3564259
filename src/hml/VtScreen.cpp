/*
 * Paints the modem unit's text into ten stored rows, keeping the cursor and the reverse-video
 * state between calls. VtEscapeLength offers ever longer prefixes to VtApplyEscape, which performs
 * the one it recognises, and VtWriteText then writes at the cursor this leaves. Columns count from
 * 1, so column c is byte c - 1 of a row. The reader collects rows with VtTakeRow and their
 * highlighting with VtReverseSpans.
 */
#include "hml/VtScreen.h"

#include "base/Numbers.h"
#include "hml/HmlText.h"
#include "hml/ScreenModel.h"

#include <algorithm>

namespace orvel {

VtScreen::VtScreen(ScreenChanges &changes, ScreenModel &model) : m_changes(changes), m_model(model) {}

void VtScreen::VtWriteText(QByteArrayView text)
{
    const int c = m_cursorColumn;
    const int r = m_cursorRow;
    if (r < 2 || r > 8)
        return;
    const qsizetype n = text.size();
    if (c >= 2 && c <= Width) {
        QByteArray &row = m_rows[size_t(r - 1)];
        // A row that was never cleared is padded so that the text lands at its column.
        if (row.size() < c - 1)
            row.append(QByteArray(c - 1 - row.size(), ' '));
        // The whole text goes in even when fewer bytes are left to replace, so a row can grow:
        // four characters at column 39 of a 40-byte row replace two and leave 42. The marks are
        // resized to match, which keeps the fill within bounds.
        row.replace(c - 1, std::min<qsizetype>(n, row.size() - (c - 1)), text);
        QByteArray &marks = m_reverse[size_t(r - 1)];
        marks.resize(row.size(), 0);
        std::fill(marks.begin() + (c - 1), marks.begin() + (c - 1 + n), char(m_reverseOn ? 1 : 0));
        m_shown[size_t(r - 1)] = false;
        m_changes.set(HmlChange::Text);
    }
    // Text that starts outside columns 2..40 is not stored but still moves the cursor. A write
    // that would take it to column 60 or beyond leaves it in place.
    if (c + n < 60)
        m_cursorColumn = quint8(c + n);
}

bool VtScreen::VtApplyEscape(QByteArrayView b)
{
    if (b.isEmpty())
        return false;
    if (b.endsWith('H') && b.size() > 4) {
        // Cursor position "[row;columnH"; values that do not fit leave the cursor.
        const QByteArrayView inner = b.sliced(1, b.size() - 2);
        const qsizetype semi = inner.indexOf(';');
        if (semi >= 0) {
            const std::optional<qint16> row = RoundTo<qint16>(LeadingNumber(inner.first(semi)));
            const std::optional<qint16> column = RoundTo<qint16>(LeadingNumber(inner.sliced(semi + 1)));
            if (row && column && *row >= 0 && *row <= 255 && *column >= 0 && *column <= 255) {
                m_cursorRow = quint8(*row);
                m_cursorColumn = quint8(*column);
            }
        }
        return true;
    }
    if (b.endsWith('D')) {
        const std::optional<qint16> k = RoundTo<qint16>(LeadingNumber(b.sliced(1)));
        // Moving left stops at column 1: from column 7, 3 gives 4, while from column 3, 5 gives 1.
        if (k && *k >= 0 && *k <= 255)
            m_cursorColumn = *k < m_cursorColumn ? quint8(m_cursorColumn - *k) : 1;
        return true;
    }
    if (b == "[0m" || b == "[7m") {
        m_reverseOn = b == "[7m";
        return true;
    }
    if (b == "[?25l" || b == "[1m")
        return true;
    if (b == "[2J") {
        VtReset();
        return true;
    }
    if (b == "[1B") {
        if (m_cursorRow < Rows)
            ++m_cursorRow;
        return true;
    }
    if (b == "[1A") {
        if (m_cursorRow > 1)
            --m_cursorRow;
        return true;
    }
    if (b == "[H") {
        m_cursorRow = 1;
        m_cursorColumn = 1;
        return true;
    }
    return false;
}

// VtApplyEscape changes state only when it returns true, so after a 0 the same body can be offered
// again with more characters. The shortest match wins: "[5;3Hab" fails at 2 to 4 characters and
// gives 5.
quint8 VtScreen::VtEscapeLength(QByteArrayView body)
{
    const qsizetype m = std::min<qsizetype>(7, body.size());
    if (m < 2)
        return 0;
    for (qsizetype i = 2; i <= m; ++i) {
        if (VtApplyEscape(body.first(i)))
            return quint8(i);
    }
    // Unrecognised bodies are dropped once seven characters are there.
    return m < 7 ? 0 : 7;
}

void VtScreen::VtClearRows()
{
    m_rows.fill(QByteArray(Width, ' '));
    m_reverse.fill(QByteArray(Width, 0));
    m_shown.fill(false);
}

void VtScreen::VtReset()
{
    VtClearRows();
    m_model.clearSoftKeyLabels();
    m_changes.set(HmlChange::SoftKeys);
    m_changes.set(HmlChange::Text);
    m_changes.set(HmlChange::Signal);
    m_cursorRow = 1;
    m_cursorColumn = 1;
    m_reverseOn = false;
    m_changes.signalText = QByteArray(5, ' ');
    m_model.screenKind = ScreenKind::None;
}

void VtScreen::VtMarkAllDirty()
{
    m_shown.fill(false);
}

QByteArray VtScreen::VtTakeRow(int n)
{
    if (n < 1 || n > Rows)
        return {};
    m_shown[size_t(n - 1)] = true;
    return m_rows[size_t(n - 1)].mid(1);
}

QList<std::pair<int, int>> VtScreen::VtReverseSpans(int n) const
{
    QList<std::pair<int, int>> spans;
    if (n < 1 || n > Rows)
        return spans;
    const QByteArray &marks = m_reverse[size_t(n - 1)];
    int start = -1;
    // Runs one step past the last mark so that a stretch reaching the end of the row is closed
    // too. Marks at indexes 4 to 6 open at 4, close at 7 and give {3, 3}.
    for (int i = 1; i <= int(marks.size()); ++i) {
        const bool on = i < int(marks.size()) && marks.at(i) != 0;
        if (on && start < 0)
            start = i;
        if (!on && start >= 0) {
            spans.append({start - 1, i - start});
            start = -1;
        }
    }
    return spans;
}

} // namespace orvel
