#pragma once
// The printout viewer's find dialog, shown modally by "&Find": the search
// text, match case and direction, kept in the viewer's FindState. "&Find"
// searches and leaves the dialog open; "Cancel" (or Escape) keeps the text
// and the case choice for "Find &Next".

#include "print/FindText.h"

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvel {

class frmFind : public QDialog
{
    Q_OBJECT

public:
    frmFind(FindState &state, std::function<void()> findNext, QWidget *parent = nullptr);

    // Before showing: the search text, and the case box from the state.
    void prepare(const QString &text);

    QLineEdit *txtFind() const { return m_txtFind; }
    QCheckBox *chkCase() const { return m_chkCase; }
    QRadioButton *optDirection(int index) const { return m_optDirection[size_t(index)]; }
    QPushButton *cmdFind() const { return m_cmdFind; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }

public slots:
    void reject() override;

private:
    FindState &m_state;
    std::function<void()> m_findNext;
    QLineEdit *m_txtFind = nullptr;
    QCheckBox *m_chkCase = nullptr;
    std::array<QRadioButton *, 2> m_optDirection{};
    QPushButton *m_cmdFind = nullptr;
    QPushButton *m_cmdCancel = nullptr;
};

} // namespace orvel
