// The device wizard's handset page: a dedicated handset's name and its two
// MSN entries, each with its own service, MSN and terminal id.

#include "devconf/DeviceRegistry.h"
#include "devconf/WizardRules.h"
#include "devconf/ui/frmNewISDN.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace orvel {

// Needs the intro page, whose minimum width and title font it borrows, and the m_cmdTop buttons to
// exist already. Edits in the boxes flow through the connected slots into the two records in m_hs.
void frmNewISDN::buildHandsetPage()
{
    m_frmHS = new QWidget;
    m_frmHS->setObjectName(QStringLiteral("frmHS"));
    m_frmHS->setFixedWidth(m_frmIntro->minimumWidth());
    auto *layout = new QVBoxLayout(m_frmHS);

    auto *title = new QLabel(QStringLiteral("Handset Setup Wizard"));
    title->setObjectName(QStringLiteral("lblHsTitle"));
    title->setFont(m_introTitle->font());
    auto *text = new QLabel(QStringLiteral("The Handset can be set with two MSNs whose value and associated "
                                           "service can be independently controlled."));
    text->setObjectName(QStringLiteral("lblHsText"));
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addSpacing(8);

    m_txtName = new QLineEdit;
    m_txtName->setObjectName(QStringLiteral("txtName"));
    m_txtName->setToolTip(QStringLiteral("Can be set as unique name/location for device"));
    // The name travels in the comma-separated device tag and in the unit's
    // "|"-separated listing, so neither separator may be typed into it.
    m_txtName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^,|]*")), m_txtName));
    connect(m_txtName, &QLineEdit::textChanged, this, &frmNewISDN::handsetNameChanged);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Name/Location"), m_txtName);
    layout->addLayout(form);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Service")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("MSN")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Terminal Id (hex)")), 0, 2);
    for (int i = 0; i < 2; ++i) {
        HandsetRow &row = m_rows[size_t(i)];
        const QString n = QString::number(i);
        row.service = new QComboBox;
        row.service->setObjectName(QStringLiteral("comboHS") + n);
        row.service->setEditable(true);
        row.service->setInsertPolicy(QComboBox::NoInsert);
        row.msn = new QLineEdit;
        row.msn->setObjectName(QStringLiteral("txtHsMsn") + n);
        row.id = new QLineEdit;
        row.id->setObjectName(QStringLiteral("tstHsDoid") + n);
        grid->addWidget(row.service, i + 1, 0);
        grid->addWidget(row.msn, i + 1, 1);
        grid->addWidget(row.id, i + 1, 2);

        connect(row.service, &QComboBox::textActivated, this,
                [this, i](const QString &name) { handsetServicePicked(i, name); });
        // editingFinished comes on Enter and on loss of focus, so the slot also runs when nothing
        // was typed and has to tell that case apart.
        connect(row.service->lineEdit(), &QLineEdit::editingFinished, this,
                [this, i] { handsetServiceTyped(i); });
        connect(row.msn, &QLineEdit::textChanged, this, [this, i] { handsetRowFromBoxes(i); });
        connect(row.id, &QLineEdit::textChanged, this, [this, i] { handsetRowFromBoxes(i); });
    }
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 2);
    layout->addLayout(grid);

    m_chkProHandset = new QCheckBox(QStringLiteral("Professional Priority Service"));
    m_chkProHandset->setObjectName(QStringLiteral("chkPro1"));
    m_checkAccessHandset = new QCheckBox(QStringLiteral("Require Access Code per call*"));
    m_checkAccessHandset->setObjectName(QStringLiteral("CheckAccess0"));
    connect(m_chkProHandset, &QCheckBox::toggled, this,
            [this](bool on) { setOption(&DeviceRecord::Proff, &IsdnWizardFields::selProff, on); });
    connect(m_checkAccessHandset, &QCheckBox::toggled, this, [this](bool on) {
        setOption(&DeviceRecord::AccessCodes, &IsdnWizardFields::selAccessCodes, on);
    });
    layout->addWidget(m_chkProHandset);
    layout->addWidget(m_checkAccessHandset);

    layout->addStretch(1);
    layout->addSpacing(10);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdTop[5]);
    buttons->addWidget(m_cmdTop[3]);
    layout->addLayout(buttons);
    m_pages->addWidget(m_frmHS);
}

// Fills the page from the two tags in the fields; a tag that cannot be parsed gives a default
// record. Signals are blocked while the boxes are filled and the handlers are then called by hand,
// which brings the records into step even where a box's value did not change.
void frmNewISDN::loadHandsetPage()
{
    m_f.selHs1Changed = false;
    m_f.selHs2Changed = false;
    m_hs[0] = ParseTag(m_f.selHsTag1).value_or(DeviceRecord{});
    m_hs[1] = ParseTag(m_f.selHsTag2).value_or(DeviceRecord{});

    const QList<int> services = OfferedServices(m_model, true);
    for (int i = 0; i < 2; ++i) {
        HandsetRow &row = m_rows[size_t(i)];
        const DeviceRecord &r = m_hs[size_t(i)];
        {
            // Without the blockers, setting the MSN would run handsetRowFromBoxes while the id box
            // still held its former text, and that text could replace the record's id before it is
            // shown.
            const QSignalBlocker blockService(row.service);
            const QSignalBlocker blockMsn(row.msn);
            const QSignalBlocker blockId(row.id);
            row.service->clear();
            for (int service : services)
                row.service->addItem(ServiceName(service));
            // findText gives -1 for a service that is not in the offered list; setEditText then
            // still shows its name, so the entry keeps its service until the operator picks
            // another.
            row.service->setCurrentIndex(row.service->findText(ServiceName(r.Service)));
            row.service->setEditText(ServiceName(r.Service));
            row.msn->setText(r.DirNo);
            row.id->setText(Hex2(r.Doid));
        }
        // The start values are read back from the boxes, not taken from the record, because they
        // are later compared with box texts and so need the same spelling.
        row.startService = row.service->currentText();
        row.startMsn = row.msn->text();
        row.startId = row.id->text();
        handsetRowFromBoxes(i);
    }

    m_rows[0].msn->setFocus();
    {
        const QSignalBlocker block(m_txtName);
        // The first entry's name wins: the handsetNameChanged call below copies it over the
        // second's. Where the two names differed, OK reports the second entry changed even without
        // an edit.
        m_txtName->setText(m_hs[0].Name);
    }
    // The boxes show one name and one set of options for both entries, and
    // that is what OK writes into both.
    handsetNameChanged(m_txtName->text());
    {
        const QSignalBlocker blockPro(m_chkProHandset);
        const QSignalBlocker blockAccess(m_checkAccessHandset);
        m_chkProHandset->setChecked(m_f.selProff);
        m_checkAccessHandset->setChecked(m_f.selAccessCodes);
    }
    setOption(&DeviceRecord::Proff, &IsdnWizardFields::selProff, m_f.selProff);
    setOption(&DeviceRecord::AccessCodes, &IsdnWizardFields::selAccessCodes, m_f.selAccessCodes);
}

void frmNewISDN::handsetNameChanged(const QString &text)
{
    // Only the records get the upper-case, hyphenated form; the box keeps what was typed. "Room
    // 12" becomes "ROOM-12" in both entries.
    const QString name = text.toUpper().replace(QLatin1Char(' '), QLatin1Char('-'));
    m_hs[0].Name = name;
    m_hs[1].Name = name;
}

// Runs at each change of the MSN or id box, so it has to bear half-typed input. An id that cannot
// be read or exceeds 7FFF, the largest qint16, leaves the last accepted id in Doid; the record can
// therefore lag behind the box until handsetOk checks it.
void frmNewISDN::handsetRowFromBoxes(int row)
{
    DeviceRecord &r = m_hs[size_t(row)];
    const HandsetRow &boxes = m_rows[size_t(row)];
    r.DirNo = boxes.msn->text();
    const std::optional<qint64> id = ReadHexId(boxes.id->text());
    if (id && *id <= 0x7FFF)
        r.Doid = qint16(*id);
}

// A service other than the opening one brings a free MSN and a suggested id; going back to the
// opening service restores the MSN and id first shown. The registry does not know the other row's
// unsaved choices, so both rows can be offered the same id, which handsetOk refuses.
void frmNewISDN::handsetServicePicked(int row, const QString &name)
{
    HandsetRow &boxes = m_rows[size_t(row)];
    const int service = ServiceCode(name);
    m_hs[size_t(row)].Service = service;
    if (name != boxes.startService) {
        const std::optional<qint64> current = ReadHexId(boxes.id->text());
        // The id in the box is offered as the preferred one, read before the boxes are
        // overwritten. Unreadable text or a value above FFFF gives 9999, the mark for having no
        // id.
        const int preferred = current && *current <= 0xFFFF ? int(*current) : 9999;
        boxes.msn->setText(m_registry.FirstFreeMsn(service, false));
        boxes.id->setText(HexId(m_registry.SuggestId(service, preferred, m_model)));
    } else {
        boxes.msn->setText(boxes.startMsn);
        boxes.id->setText(boxes.startId);
    }
    handsetRowFromBoxes(row);
}

void frmNewISDN::handsetServiceTyped(int row)
{
    QComboBox *box = m_rows[size_t(row)].service;
    const QString typed = box->currentText().trimmed();
    const int current = m_hs[size_t(row)].Service;
    // Losing focus after a pick, or without any typing, ends here, so the row's MSN and id are not
    // replaced by fresh suggestions. A name typed in other letter case gets its proper spelling
    // back.
    if (typed.compare(ServiceName(current), Qt::CaseInsensitive) == 0) {
        box->setEditText(ServiceName(current));
        return;
    }
    // A typed name counts as picking that service when the row may take it;
    // anything else goes back to the service the row has.
    const int listed = box->findText(typed, Qt::MatchFixedString);
    if (listed >= 0) {
        // setCurrentIndex does not emit textActivated, so the pick is passed on by hand, in the
        // list's spelling because handsetServicePicked compares it exactly with the start text.
        box->setCurrentIndex(listed);
        handsetServicePicked(row, box->itemText(listed));
        return;
    }
    box->setEditText(ServiceName(current));
}

// Stops at the first problem with the page still open and the focus in a box. The lent fields are
// written only after all checks have passed, so a refused OK leaves the old tags intact, although
// the working copies in m_hs may already hold new values.
void frmNewISDN::handsetOk()
{
    // Both entries carry the name, and the unit takes no entry without one:
    // it is refused here, where the operator's edits are still open.
    if (m_hs[0].Name.isEmpty()) {
        tell(QStringLiteral("The Name/Location must not be empty"));
        m_txtName->setFocus();
        return;
    }
    for (HandsetRow &row : m_rows) {
        if (!IsDecimalDigits(row.msn->text())) {
            tell(QStringLiteral("The MSN must be a decimal numeric"));
            row.msn->setFocus();
            return;
        }
    }
    if (m_rows[0].id->text() == m_rows[1].id->text()) {
        m_rows[0].id->setFocus();
        tell(QStringLiteral("Terminal Id must be unique - you have set them equal..."));
        return;
    }
    for (size_t i = 0; i < 2; ++i) {
        const HandsetRow &row = m_rows[i];
        // The other row matters because ids may be swapped: with rows opened at 21 and 22, the
        // first may take 22 though the registry still lists it, as it equals the other row's start
        // text.
        const HandsetRow &other = m_rows[1 - i];
        const QString text = row.id->text();
        const std::optional<qint64> id = ReadHexId(text);
        if (!id || *id > 0xFF) {
            tell(QStringLiteral("The terminal id must be a value between 0 and FF (hex)"));
            row.id->setFocus();
            return;
        }
        // A row may keep its own id or take the other row's old one.
        if (text != row.startId && m_registry.IdInUse(qint16(*id)) && text != other.startId) {
            row.id->setFocus();
            tell(QStringLiteral("The terminal id is already in use"));
            return;
        }
        // The id is stored again from the checked text, because handsetRowFromBoxes may have left
        // an older one in the record.
        m_hs[i].Doid = qint16(*id);
        m_hs[i].DirNo = row.msn->text();
    }
    // Whatever else of an entry the unit could not be sent is found before
    // the wizard closes, once, instead of once per entry after it.
    for (const DeviceRecord &r : m_hs) {
        if (const QString problem = CommandFieldProblem(r); !problem.isEmpty()) {
            tell(problem);
            m_txtName->setFocus();
            return;
        }
    }
    const QString tag1 = RecordToTag(m_hs[0]);
    const QString tag2 = RecordToTag(m_hs[1]);
    // The flags compare with the old tags, so they must be set before the tags are overwritten.
    // Without a difference both are false and the wizard still ends with ok.
    m_f.selHs1Changed = tag1 != m_f.selHsTag1;
    m_f.selHs2Changed = tag2 != m_f.selHsTag2;
    m_f.selHsTag1 = tag1;
    m_f.selHsTag2 = tag2;
    finish(IsdnWizardExit::HsExit, true);
}

} // namespace orvel
