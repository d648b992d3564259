#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <QList>

#include <array>
#include <utility>

namespace orvel {

class ScreenModel;
struct ScreenChanges;

// The small character screen that text, field and table screens are painted on.
// The decoder writes plain text and performs escape sequences here; the window
// takes rows 2..8 (VtTakeRow) for its display lines.
class VtScreen
{
public:
    static constexpr int Rows = 10;
    static constexpr int Width = 40;

    VtScreen(ScreenChanges &changes, ScreenModel &model);
    VtScreen(const VtScreen &) = delete;
    VtScreen &operator=(const VtScreen &) = delete;

    void VtWriteText(QByteArrayView text);
    // Length of the escape sequence at the start of body (the text after code 27),
    // performing it; 0 while more characters are needed.
    quint8 VtEscapeLength(QByteArrayView body);
    bool VtApplyEscape(QByteArrayView body);
    void VtReset();
    void VtClearRows();
    void VtMarkAllDirty();
    // Row n (1..10) from its second character on; marks it shown.
    QByteArray VtTakeRow(int n);

    // The stretches of row n (1..10) written in reverse video, counted as
    // VtTakeRow gives the row (from its second character on): start and
    // length of each, in order.
    QList<std::pair<int, int>> VtReverseSpans(int n) const;
    // Row n (1..10) as stored, whole.
    const QByteArray &row(int n) const { return m_rows.at(size_t(n - 1)); }
    bool isShown(int n) const { return m_shown.at(size_t(n - 1)); }
    quint8 cursorRow() const { return m_cursorRow; }
    quint8 cursorColumn() const { return m_cursorColumn; }

private:
    ScreenChanges &m_changes;
    ScreenModel &m_model;
    std::array<QByteArray, Rows> m_rows;
    std::array<bool, Rows> m_shown{};
    // Per character of each row: 1 where it was written in reverse video.
    // The unit marks a table's current line so; the text rules ignore it.
    std::array<QByteArray, Rows> m_reverse;
    bool m_reverseOn = false;
    quint8 m_cursorRow = 1;
    quint8 m_cursorColumn = 1;
};

} // namespace orvel
