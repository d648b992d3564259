#pragma once
// A one-line label that shortens its text with an ellipsis when the text is
// wider than the label, instead of spilling over its neighbours or being cut
// off mid-letter. text() keeps the whole text; while it is shortened, the
// tooltip shows the whole text (above the label's own tooltip, if any).

#include <QLabel>

namespace orvel {

class ElidingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    bool isElided() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
};

} // namespace orvel
