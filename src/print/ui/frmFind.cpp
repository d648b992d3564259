#include "print/ui/frmFind.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvel {

frmFind::frmFind(FindState &state, std::function<void()> findNext, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_state(state), m_findNext(std::move(findNext))
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(true);

    auto *label = new QLabel(QStringLiteral("Fi&nd What:"), this);
    label->setObjectName(QStringLiteral("Label1"));
    m_txtFind = new QLineEdit(this);
    m_txtFind->setObjectName(QStringLiteral("txtFind"));
    m_txtFind->setToolTip(QStringLiteral("Text to Find"));
    m_txtFind->setMinimumWidth(220);
    label->setBuddy(m_txtFind);

    m_chkCase = new QCheckBox(QStringLiteral("Match &Case"), this);
    m_chkCase->setObjectName(QStringLiteral("chkCase"));
    m_chkCase->setToolTip(QStringLiteral("Case Sensitivity"));

    auto *frame = new QGroupBox(QStringLiteral("Direction"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto *frameRow = new QHBoxLayout(frame);
    const char *texts[] = {"&Up", "&Down"};
    const char *tips[] = {"Search to Beginning of Document", "Search to End of Document"};
    for (int i = 0; i < 2; ++i) {
        auto *opt = new QRadioButton(QLatin1String(texts[i]), frame);
        opt->setObjectName(QStringLiteral("optDirection%1").arg(i));
        opt->setToolTip(QLatin1String(tips[i]));
        frameRow->addWidget(opt);
        connect(opt, &QRadioButton::clicked, this, [this, i] { m_state.direction = i; });
        m_optDirection[size_t(i)] = opt;
    }

    m_cmdFind = new QPushButton(QStringLiteral("&Find"), this);
    m_cmdFind->setObjectName(QStringLiteral("cmdFind"));
    m_cmdFind->setToolTip(QStringLiteral("Start Search"));
    m_cmdFind->setDefault(true);
    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setToolTip(QStringLiteral("Return to the printout"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(m_txtFind, 0, 1, 1, 2);
    grid->addWidget(m_cmdFind, 0, 3);
    grid->addWidget(m_chkCase, 1, 0, 1, 2, Qt::AlignBottom);
    grid->addWidget(frame, 1, 2);
    grid->addWidget(m_cmdCancel, 1, 3, Qt::AlignTop);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    // Opening: nothing to search yet, and the direction the state holds.
    m_cmdFind->setEnabled(false);
    m_optDirection[m_state.direction == FindState::Down ? 1 : 0]->setChecked(true);

    connect(m_txtFind, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_state.newSearch = true;
        m_cmdFind->setEnabled(!text.isEmpty());
    });
    connect(m_chkCase, &QCheckBox::clicked, this, [this](bool on) { m_state.matchCase = on; });
    connect(m_cmdFind, &QPushButton::clicked, this, [this] {
        m_state.lastFindText = m_txtFind->text();
        if (m_findNext)
            m_findNext();
    });
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmFind::reject);
}

void frmFind::prepare(const QString &text)
{
    m_txtFind->setText(text);
    m_txtFind->selectAll();
    m_chkCase->setChecked(m_state.matchCase);
}

void frmFind::reject()
{
    m_state.lastFindText = m_txtFind->text();
    m_state.matchCase = m_chkCase->isChecked();
    QDialog::reject();
}

} // namespace orvel
