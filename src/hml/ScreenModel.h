#pragma once

#include "hml/ScreenChanges.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>

namespace orvel {

enum class ScreenKind : qint16
{
    None = 0,
    Text,
    Menu,
    Choice,
    Message,
    Field,
    Print,
    Table
};

const char *screenKindName(ScreenKind kind);

// One entry of a menu or choice screen.
struct ScreenItem
{
    qint32 id = 0;
    QByteArray text;
    bool operator==(const ScreenItem &) const = default;
};

// A menu or choice screen as the modem unit sent it.
struct ScreenRecord
{
    static constexpr int MaxItems = 40;

    QByteArray title;
    bool numbered = false;   // the title begins with a digit
    QList<ScreenItem> items; // at most MaxItems, in the order received
    qint32 selectedId = 0;

    bool operator==(const ScreenRecord &) const = default;
};

// One line of the menu or choice list as the window shows it.
struct ListRow
{
    QByteArray key; // menu rows only
    QByteArray text;
    int picture = 0; // menu rows only
    bool selected = false;
    bool operator==(const ListRow &) const = default;
};

// The screen model: what the window needs to know about the modem unit's current
// screen. The decoder fills it from packets (HmlDecoder::HmlDispatch); the window
// reads it to draw and to interpret the operator's keys.
class ScreenModel
{
public:
    static constexpr int SoftKeyCount = 4;

    ScreenModel() = default;
    ScreenModel(const ScreenModel &) = delete;
    ScreenModel &operator=(const ScreenModel &) = delete;

    ScreenKind screenKind = ScreenKind::None;
    ScreenKind previousScreenKind = ScreenKind::None;
    bool awaitPaint = false; // a painted screen has started and is not finished yet
    ScreenRecord menuRecord;
    ScreenRecord choiceRecord;
    static inline const QByteArray DefaultMailLabel = QByteArrayLiteral("Mail");
    QByteArray mailLabel = DefaultMailLabel;

    // Soft keys are numbered 1..4.
    QByteArray softKeyLabel(int n) const { return m_labels.at(size_t(n - 1)); }
    qint16 softKeyKind(int n) const { return m_kinds.at(size_t(n - 1)); }
    int softKeyPicture(int n) const { return softKeyKind(n) == 0 ? 2 : softKeyKind(n); }
    void clearSoftKeyLabels();

    // Reads the soft keys from a "<Sk>" packet; sets or clears SoftKeysChanged.
    void ParseSoftKeys(QByteArrayView packet, ScreenChanges &changes);
    void AssignAccelerators();

    static ScreenRecord ParseScreenRecord(QByteArrayView packet);
    static int SelectedItemIndex(const ScreenRecord &record);
    // The rows of the menu list; empty when the record cannot be shown.
    static QList<ListRow> FillMenuList(const ScreenRecord &menu, const QByteArray &mailLabel);
    static QList<ListRow> FillChoiceList(const ScreenRecord &choice);

private:
    std::array<QByteArray, SoftKeyCount> m_labels;
    std::array<qint16, SoftKeyCount> m_kinds{};
};

} // namespace orvel
