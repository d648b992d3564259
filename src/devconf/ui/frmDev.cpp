#include "devconf/ui/frmDev.h"

#include "devconf/ConfigFile.h"
#include "devconf/DeviceManagerRules.h"
#include "devconf/ui/frmComSetup.h"
#include "devconf/ui/frmLogin.h"
#include "devconf/ui/frmNewISDN.h"
#include "link/Wait.h"
#include "print/PrintSink.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace orvel {

namespace {

constexpr int KeyRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;

QString keyOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, KeyRole).toString() : QString();
}

QString tagOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, TagRole).toString() : QString();
}

QTreeWidget *makeTree(QWidget *parent, const char *name, bool lines)
{
    auto *tree = new QTreeWidget(parent);
    tree->setObjectName(QLatin1String(name));
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(lines);
    tree->setItemsExpandable(lines);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers); // renaming in place is refused
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette pal = tree->palette();
    pal.setColor(QPalette::Text, QColor(0, 15, 255));
    tree->setPalette(pal);
    return tree;
}

QTreeWidgetItem *makeItem(const ViewNode &node, const QIcon &icon)
{
    auto *item = new QTreeWidgetItem(QStringList{node.text});
    item->setData(0, KeyRole, node.key);
    item->setData(0, TagRole, node.tag);
    if (node.icon != 0)
        item->setIcon(0, icon);
    return item;
}

} // namespace

frmDev::frmDev(LinkChannel &link, Settings &settings, int terminalModel, PrintSink *printSink,
               QWidget *parent)
    : QDialog(parent), m_settings(settings), m_model(terminalModel), m_print(printSink),
      m_config(link, *this), m_views(m_registry, *this)
{
    setObjectName(QStringLiteral("frmDev"));
    setWindowTitle(QStringLiteral("Device Manager"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinMaxButtonsHint);
    askBox = [this](const QString &title, const QString &text, QMessageBox::StandardButtons buttons) {
        QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? QStringLiteral("Device Manager") : title, text,
                        buttons, this);
        return QMessageBox::StandardButton(box.exec());
    };
    chooseSaveFile = [this](const QString &title, const QString &start) {
        return QFileDialog::getSaveFileName(this, title, start, QStringLiteral("Config Files (*.cfg)"));
    };
    chooseOpenFile = [this](const QString &title, const QString &start) {
        return QFileDialog::getOpenFileName(this, title, start, QStringLiteral("Config Files (*.cfg)"));
    };
    runDeviceWizard = [this](IsdnWizardFields &fields) {
        frmNewISDN wizard(fields, m_registry, m_model, this);
        return wizard.run();
    };
    runPortWizard = [this](PortWizardFields &fields) {
        frmComSetup wizard(fields, m_registry, this);
        wizard.run();
    };
    askPassword = [this]() -> std::optional<QString> {
        if (!m_login)
            m_login = new frmLogin(this);
        return m_login->ask();
    };
    buildWindow();
    buildMenus();
    m_timer1 = new QTimer(this);
    m_timer1->setSingleShot(true);
    m_timer1->setInterval(50);
    connect(m_timer1, &QTimer::timeout, this, &frmDev::FirstReading);
    QTimer::singleShot(0, this, &frmDev::Open);
}

frmDev::~frmDev()
{
    while (m_busyDepth > 0)
        busyOff();
}

void frmDev::buildWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    QMenu *devices = menuBar->addMenu(QStringLiteral("Devices"));
    devices->setObjectName(QStringLiteral("mnuDevices"));
    auto add = [this, devices](const char *name, const QString &text, QKeySequence key,
                               void (frmDev::*slot)()) {
        QAction *a = devices->addAction(text, this, slot);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        return a;
    };
    add("mnuLoad", QStringLiteral("Load Config from a file"), QKeySequence(Qt::CTRL | Qt::Key_L),
        &frmDev::LoadConfig);
    add("mnuSave", QStringLiteral("Save Config to a file"), QKeySequence(Qt::CTRL | Qt::Key_S),
        &frmDev::SaveConfig);
    add("mnuFactory", QStringLiteral("Restore Factory &Default"), QKeySequence(Qt::CTRL | Qt::Key_D),
        &frmDev::RestoreFactoryDefault);
    add("mnuPrint", QStringLiteral("Print Summary"), QKeySequence(Qt::CTRL | Qt::Key_P),
        &frmDev::PrintSummary);

    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("Toolbar1"));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QAction *newIsdn = m_toolbar->addAction(icon(101), QStringLiteral("New ISDN"), this, [this] {
        if (!busy())
            NewIsdnDevice();
    });
    newIsdn->setToolTip(QStringLiteral("Add ISDN Device"));
    newIsdn->setObjectName(QStringLiteral("tbNewIsdn"));
    m_toolbar->addSeparator();
    QAction *refresh = m_toolbar->addAction(icon(103), QStringLiteral("Refresh"), this, &frmDev::Refresh);
    refresh->setToolTip(QStringLiteral("Refresh the Device Manager display"));
    refresh->setObjectName(QStringLiteral("tbRefresh"));
    m_toolbar->addSeparator();
    QAction *exit = m_toolbar->addAction(icon(105), QStringLiteral("Exit"), this, [this] {
        if (!busy())
            close();
    });
    exit->setToolTip(QStringLiteral("Back to terminal interface"));
    exit->setObjectName(QStringLiteral("tbExit"));
    layout->addWidget(m_toolbar);

    // The frames sit at fixed places, so that the resizer keeps them in
    // proportion as the window changes size.
    m_content = new QWidget(this);
    m_content->setMinimumSize(560, 400);
    m_content->resize(600, 430);
    layout->addWidget(m_content, 1);
    m_frmDevices = new QGroupBox(QStringLiteral("ISDN Devices"), m_content);
    m_frmDevices->setObjectName(QStringLiteral("frmDevices"));
    m_frmDevices->setGeometry(8, 6, 290, 300);
    m_treedev = makeTree(m_frmDevices, "treedev", true);
    m_treedev->setGeometry(8, 20, 274, 272);
    m_frmPOTS = new QGroupBox(QStringLiteral("Analog Telephony Ports"), m_content);
    m_frmPOTS->setObjectName(QStringLiteral("frmPOTS"));
    m_frmPOTS->setGeometry(304, 6, 288, 130);
    m_treePOTS = makeTree(m_frmPOTS, "treePOTS", false);
    m_treePOTS->setGeometry(8, 20, 272, 102);
    m_frmHovra = new QGroupBox(QStringLiteral("Dedicated Handsets"), m_content);
    m_frmHovra->setObjectName(QStringLiteral("frmHovra"));
    m_frmHovra->setGeometry(304, 140, 288, 166);
    m_treeHovra = makeTree(m_frmHovra, "treeHovra", true);
    m_treeHovra->setGeometry(8, 20, 272, 138);
    m_frmPorts = new QGroupBox(QStringLiteral("Serial Ports - UDI service"), m_content);
    m_frmPorts->setObjectName(QStringLiteral("frmPorts"));
    m_frmPorts->setGeometry(8, 312, 584, 110);
    const char *titles[] = {"Rs232 (A)", "Rs232 (B)", "USB"};
    const char *tips[] = {"Edit values for the Rs232 Port", "Edit values for the Rs232/422 Port",
                          "Edit values for the USB Port"};
    for (int i = 0; i < 3; ++i) {
        auto *title = new QLabel(QLatin1String(titles[i]), m_frmPorts);
        title->setGeometry(12, 22 + i * 28, 90, 22);
        auto *desc = new QLabel(m_frmPorts);
        desc->setObjectName(QStringLiteral("lblPortDesc%1").arg(i));
        desc->setFrameShape(QFrame::Panel);
        desc->setFrameShadow(QFrame::Sunken);
        desc->setGeometry(104, 22 + i * 28, 420, 22);
        auto *edit = new QPushButton(QStringLiteral("..."), m_frmPorts);
        edit->setObjectName(QStringLiteral("cmdPortEdit%1").arg(i));
        edit->setToolTip(QLatin1String(tips[i]));
        edit->setGeometry(530, 22 + i * 28, 40, 22);
        connect(edit, &QPushButton::clicked, this, [this, i] { EditPort(i); });
        m_lblPortDesc[size_t(i)] = desc;
        m_cmdPortEdit[size_t(i)] = edit;
    }
    m_content->installEventFilter(this);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    layout->addWidget(m_statusBar);
    resize(620, 540);

    connect(m_treedev, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { IsdnNodeClicked(item); });
    connect(m_treedev, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { IsdnNodeClicked(item); });
    connect(m_treedev, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_mnuOptions->popup(m_treedev->viewport()->mapToGlobal(pos)); });
    connect(m_treePOTS, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *item = m_treePOTS->itemAt(pos)) {
            m_treePOTS->setCurrentItem(item);
            m_mnuTel->popup(m_treePOTS->viewport()->mapToGlobal(pos));
        }
    });
    connect(m_treeHovra, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *item = m_treeHovra->itemAt(pos)) {
            m_treeHovra->setCurrentItem(item);
            PrepareHandsetMenu();
            m_mnuHs->popup(m_treeHovra->viewport()->mapToGlobal(pos));
        }
    });
}

void frmDev::buildMenus()
{
    m_mnuOptions = new QMenu(this);
    m_mnuOptions->setObjectName(QStringLiteral("mnuOptions"));
    m_mnuPopAdd = m_mnuOptions->addAction(QStringLiteral("Add New"), this, [this] {
        if (m_config.RequireOwner())
            AddFromSelection();
    });
    m_mnuPopAdd->setObjectName(QStringLiteral("mnuPopAdd"));
    m_mnuPopRemove = m_mnuOptions->addAction(QStringLiteral("Remove"), this, [this] {
        if (!busy())
            RemoveSelectedDevice();
    });
    m_mnuPopRemove->setObjectName(QStringLiteral("mnuPopRemove"));
    m_mnuPopEdit = m_mnuOptions->addAction(QStringLiteral("Edit "), this, [this] {
        if (!busy())
            EditNode(m_treedev->currentItem());
    });
    m_mnuPopEdit->setObjectName(QStringLiteral("mnuPopEdit"));

    m_mnuTel = new QMenu(this);
    m_mnuTel->setObjectName(QStringLiteral("mnuTel"));
    m_mnuTel
        ->addAction(QStringLiteral("Change Port Settings"), this,
                    [this] {
                        m_isdnFields.selHsConfig = false;
                        EditNode(m_treePOTS->currentItem());
                    })
        ->setObjectName(QStringLiteral("telChange"));

    m_mnuHs = new QMenu(this);
    m_mnuHs->setObjectName(QStringLiteral("mnuHs"));
    m_mnuHs->addAction(QStringLiteral("Handset Configuration"), this, &frmDev::ConfigureHandset)
        ->setObjectName(QStringLiteral("EditHs"));
    m_mnuHs->addAction(QStringLiteral("Test Handset"), this, &frmDev::TestHandset)
        ->setObjectName(QStringLiteral("HsIdentify"));
    m_tstBuzzer = m_mnuHs->addAction(QStringLiteral("Test buzzer"), this, &frmDev::TestBuzzer);
    m_tstBuzzer->setObjectName(QStringLiteral("tstBuzzer"));
}

QIcon frmDev::icon(int number) const
{
    // Pictures of our own: a coloured badge per kind of device, with a mark
    // that tells the kinds apart without colour too.
    struct Badge
    {
        int number;
        QColor colour;
        const char *mark;
    };
    static const Badge badges[] = {
        {4, QColor(46, 125, 50), "S"},    {5, QColor(21, 101, 192), "64"}, {7, QColor(121, 85, 72), "D"},
        {9, QColor(158, 158, 158), "?"},  {16, QColor(0, 131, 143), "A"},  {17, QColor(69, 90, 100), "I"},
        {21, QColor(106, 27, 154), "F"},  {24, QColor(230, 81, 0), "128"}, {101, QColor(46, 125, 50), "+"},
        {103, QColor(21, 101, 192), "R"}, {105, QColor(183, 28, 28), "X"},
    };
    const Badge *badge = nullptr;
    for (const Badge &b : badges) {
        if (b.number == number)
            badge = &b;
    }
    if (!badge)
        return {};
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(badge->colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 7, 7);
    p.setPen(Qt::white);
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(std::strlen(badge->mark) > 2 ? 11 : std::strlen(badge->mark) > 1 ? 14 : 18);
    p.setFont(f);
    p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QLatin1String(badge->mark));
    return QIcon(pix);
}

void frmDev::message(const QString &text, const QString &title)
{
    askBox(title, text, QMessageBox::Ok);
}

std::optional<QString> frmDev::askOwnerPassword()
{
    return askPassword();
}

void frmDev::closeManager()
{
    m_timer1->stop();
    // Closed once the action that found the interface silent has returned.
    QTimer::singleShot(0, this, &QDialog::close);
}

void frmDev::ShowAccessLevel(const QString &level)
{
    setWindowTitle(QStringLiteral("Device Manager (") + level + QStringLiteral(" level access)"));
}

void frmDev::SetStatus(const QString &text)
{
    m_statusBar->showMessage(text);
}

void frmDev::busyOn()
{
    if (m_busyDepth++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void frmDev::busyOff()
{
    if (m_busyDepth > 0 && --m_busyDepth == 0)
        QApplication::restoreOverrideCursor();
}

void frmDev::Open()
{
    m_state = State::Loading;
    m_rez.Register(m_content);
    if (!m_config.EnterConfigMode()) {
        ShowAccessLevel(QStringLiteral("Unknown"));
        SetStatus(QStringLiteral("Configuration Interface Unavailable"));
        return;
    }
    SetStatus(QStringLiteral("Wait.."));
    busyOn();
    m_entryOwner = m_config.QueryAccessLevel();
    m_treedev->hide();
    m_timer1->start();
    if (const QString caption = PortFrameCaption(m_model); !caption.isEmpty())
        m_frmPorts->setTitle(caption);
}

void frmDev::FirstReading()
{
    m_timer1->stop();
    if (m_state != State::Loading)
        return;
    m_state = State::Reading;
    readAndShow(); // the busy cursor of the opening ends here
}

void frmDev::Refresh()
{
    if (m_bulk)
        return;
    busyOn();
    readAndShow();
}

void frmDev::readAndShow()
{
    SetStatus(QStringLiteral("Reading configuration..."));
    RefreshTrees();
    SetStatus(QStringLiteral("Ready"));
    busyOff();
    m_mnuPopEdit->setVisible(false);
    m_mnuPopRemove->setVisible(false);
    m_mnuPopAdd->setText(QStringLiteral("Add ISDN device"));
    m_state = State::Ready;
}

void frmDev::ReloadTrees()
{
    busyOn();
    SetStatus(QStringLiteral("Reading configuration..."));
    m_registry.ClearRegistries();
    RefreshTrees();
    SetStatus(QStringLiteral("Ready"));
    busyOff();
    m_state = State::Ready;
}

void frmDev::RefreshTrees()
{
    m_treedev->hide();
    m_views.Reset(m_model);
    drawViews(); // the port captions empty and the fixed nodes shown while reading
    m_config.ReadConfig();
    m_views.Build(m_config.ConfigLines(), m_model);
    drawViews();
    m_treedev->show();
    m_treedev->setFocus();
}

void frmDev::drawViews()
{
    m_treedev->clear();
    const ViewNode &root = m_views.isdnRoot();
    QTreeWidgetItem *rootItem = makeItem(root, icon(root.icon));
    m_treedev->addTopLevelItem(rootItem);
    QTreeWidgetItem *selected = rootItem;
    for (const ViewNode &category : root.children) {
        QTreeWidgetItem *catItem = makeItem(category, {});
        rootItem->addChild(catItem);
        for (const ViewNode &device : category.children) {
            QTreeWidgetItem *item = makeItem(device, icon(device.icon));
            catItem->addChild(item);
            if (device.key == m_views.selectedIsdnKey())
                selected = item;
        }
    }
    m_treedev->expandAll();
    // Only the root is selected after a reading; a device added last is
    // made visible.
    m_treedev->scrollToItem(selected);
    m_treedev->setCurrentItem(rootItem);

    m_treePOTS->clear();
    for (const ViewNode &port : m_views.analogPorts())
        m_treePOTS->addTopLevelItem(makeItem(port, icon(port.icon)));
    if (m_treePOTS->topLevelItemCount() > 0)
        m_treePOTS->setCurrentItem(m_treePOTS->topLevelItem(m_treePOTS->topLevelItemCount() - 1));

    m_treeHovra->clear();
    for (const ViewNode &group : m_views.handsets()) {
        QTreeWidgetItem *groupItem = makeItem(group, icon(group.icon));
        m_treeHovra->addTopLevelItem(groupItem);
        for (const ViewNode &msn : group.children)
            groupItem->addChild(makeItem(msn, {}));
    }
    m_treeHovra->expandAll();

    for (int i = 0; i < DeviceViews::PortLabelCount; ++i)
        m_lblPortDesc[size_t(i)]->setText(m_views.portLabels()[size_t(i)].caption);
}

void frmDev::IsdnNodeClicked(QTreeWidgetItem *node)
{
    if (!node)
        return;
    m_mnuPopEdit->setVisible(false);
    if (!tagOf(node).isEmpty()) {
        m_mnuPopEdit->setVisible(true);
        m_mnuPopRemove->setVisible(true);
    }
    m_mnuPopAdd->setText(QStringLiteral("Add ISDN device"));
    m_mnuPopAdd->setEnabled(true);
    const QString key = keyOf(node).toUpper();
    if (!key.isEmpty() && key.at(0).isDigit()) {
        m_mnuPopAdd->setEnabled(false);
        return;
    }
    if (const std::optional<int> service = ServiceInAddCaption(key))
        m_mnuPopAdd->setText(QStringLiteral("Add ISDN device (") + ServiceName(*service) + QLatin1Char(')'));
}

void frmDev::keyPressEvent(QKeyEvent *event)
{
    if (m_treedev->hasFocus()) {
        switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            RemoveSelectedDevice();
            return;
        case Qt::Key_Insert:
            AddFromSelection();
            return;
        default:
            break;
        }
    }
    // Escape would close the dialog behind the operator's back.
    if (event->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(event);
}

bool frmDev::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize && m_rez.HasRegistered())
        m_rez.AdjustControls(m_content, m_content->height(), m_content->width());
    if (watched == m_treedev && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return event->isAccepted() && static_cast<QKeyEvent *>(event)->key() != Qt::Key_Up &&
               static_cast<QKeyEvent *>(event)->key() != Qt::Key_Down;
    }
    return QDialog::eventFilter(watched, event);
}

void frmDev::NewIsdnDevice()
{
    if (m_bulk)
        return;
    if (!m_config.RequireOwner() || busy())
        return;
    m_isdnFields.prepareNewDevice();
    if (runDeviceWizard && runDeviceWizard(m_isdnFields) == IsdnWizardExit::IsdnExit)
        IsdnExit();
}

void frmDev::AddFromSelection()
{
    if (m_bulk)
        return;
    if (!m_config.RequireOwner())
        return;
    m_isdnFields.selKnownService = ServiceForNewDevice(keyOf(m_treedev->currentItem()));
    NewIsdnDevice();
}

void frmDev::EditNode(QTreeWidgetItem *node)
{
    if (m_bulk)
        return;
    m_isdnFields.selHsConfig = false;
    const std::optional<DeviceRecord> r = ParseTag(tagOf(node));
    if (!r || r->Interface == 5)
        return;
    if (!m_config.RequireOwner())
        return;
    IsdnWizardFields &f = m_isdnFields;
    f.selInterface = 0;
    if (r->TaPort == 255) {
        f.selEdit = true;
        f.selKnownService = 15;
    } else {
        f.selKnownService = r->Service;
        f.selEdit = false;
    }
    f.selDoid = r->Doid;
    f.selDirNo = r->DirNo;
    f.selService = r->Service;
    f.selEcho = r->Echo;
    f.selSTU = r->Stu;
    f.selHsInstance = r->HsInstance;
    f.selTaPort = r->TaPort;
    f.selProff = r->Proff;
    f.selAccessCodes = r->AccessCodes;
    f.selChargeTone = r->ChargeTone;
    if (runDeviceWizard && runDeviceWizard(f) == IsdnWizardExit::IsdnExit)
        IsdnExit();
}

void frmDev::RemoveSelectedDevice()
{
    if (m_bulk)
        return;
    QTreeWidgetItem *node = m_treedev->currentItem();
    if (!node || tagOf(node).isEmpty()) {
        message(QStringLiteral("This category indication cannot be deleted"));
        return;
    }
    const std::optional<DeviceRecord> r = ParseTag(tagOf(node));
    if (!r) {
        message(QStringLiteral("Cannot remove this item"));
        return;
    }
    if (!m_config.RequireOwner())
        return;
    if (askBox(QStringLiteral("Device Manager"),
               QStringLiteral("Remove Terminal Id: ") + Hex2(r->Doid) + QStringLiteral("? "),
               QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    // The category is found again by its place after the re-reading.
    const QString category = keyOf(node->parent());
    SetStatus(QStringLiteral("Removing..."));
    busyOn();
    m_config.RemoveDevice(r->Doid);
    ReloadTrees();
    if (QTreeWidgetItem *root = m_treedev->topLevelItem(0)) {
        for (int i = 0; i < root->childCount(); ++i) {
            if (keyOf(root->child(i)) == category) {
                m_treedev->setCurrentItem(root->child(i));
                root->child(i)->setExpanded(true);
            }
        }
    }
    busyOff();
}

void frmDev::SelectDeviceNode(int id)
{
    for (QTreeWidgetItemIterator it(m_treedev); *it; ++it) {
        const QString tag = tagOf(*it);
        if (tag.isEmpty())
            continue;
        if (const std::optional<DeviceRecord> r = ParseTag(tag); r && r->Doid == id) {
            m_treedev->scrollToItem(*it);
            m_treedev->setCurrentItem(*it);
            (*it)->setExpanded(true);
            m_treedev->viewport()->update();
            return;
        }
    }
}

void frmDev::IsdnExit()
{
    if (!m_isdnFields.selOK)
        return;
    busyOn();
    SetStatus(QStringLiteral("Writing configuration"));
    const IsdnWizardFields &f = m_isdnFields;
    DeviceRecord r;
    r.Interface = f.selInterface;
    r.Doid = qint16(f.selDoid);
    r.DirNo = f.selDirNo;
    r.Service = f.selService;
    r.Stu = f.selSTU;
    r.Echo = f.selEcho;
    r.TaPort = qint16(f.selTaPort);
    r.HsInstance = qint16(f.selHsInstance);
    r.Proff = f.selProff;
    r.AccessCodes = f.selAccessCodes;
    r.ExtraHex = QStringLiteral("FFFFFFFF");
    r.Name = QStringLiteral("EDITED");
    r.ChargeTone = f.selChargeTone;
    r.Extra1 = 0;
    r.Extra2 = 0;
    r.Distress = false;
    m_config.WriteDevice(r);
    ReloadTrees();
    busyOff();
    SelectDeviceNode(r.Doid);
}

std::optional<DeviceRecord> frmDev::handsetRecord() const
{
    const QTreeWidgetItem *node = m_treeHovra->currentItem();
    if (!node)
        return std::nullopt;
    if (IsAHandsetNode(node->text(0)))
        return node->childCount() > 0 ? ParseTag(tagOf(node->child(0))) : std::nullopt;
    return ParseTag(tagOf(node));
}

void frmDev::PrepareHandsetMenu()
{
    const std::optional<DeviceRecord> r = handsetRecord();
    m_tstBuzzer->setVisible(r && r->Distress);
}

void frmDev::ConfigureHandset()
{
    if (m_bulk)
        return;
    if (!m_config.RequireOwner())
        return;
    QTreeWidgetItem *node = m_treeHovra->currentItem();
    if (!node)
        return;
    QTreeWidgetItem *group = IsAHandsetNode(node->text(0)) ? node : node->parent();
    if (!group || group->childCount() < 2)
        return; // a handset with one MSN cannot be configured
    const std::optional<DeviceRecord> first = ParseTag(tagOf(group->child(0)));
    const std::optional<DeviceRecord> second = ParseTag(tagOf(group->child(1)));
    if (!first || first->Interface == 5 || !second || second->Interface == 5)
        return;
    IsdnWizardFields &f = m_isdnFields;
    f.selHsTag1 = tagOf(group->child(0));
    f.selHsTag2 = tagOf(group->child(1));
    f.selProff = second->Proff;
    f.selAccessCodes = second->AccessCodes;
    f.selChargeTone = second->ChargeTone;
    f.selHsConfig = true;
    if (!runDeviceWizard)
        return;
    if (runDeviceWizard(f) == IsdnWizardExit::HsExit)
        HsExit();
    else
        IsdnExit();
}

void frmDev::HsExit()
{
    busyOn();
    const std::optional<DeviceRecord> r1 = ParseTag(m_isdnFields.selHsTag1);
    const std::optional<DeviceRecord> r2 = ParseTag(m_isdnFields.selHsTag2);
    if (m_isdnFields.selHs1Changed && r1) {
        SetStatus(QStringLiteral("Updating MSN1"));
        m_config.WriteDevice(*r1);
    }
    if (m_isdnFields.selHs2Changed && r2) {
        SetStatus(QStringLiteral("Updating MSN2"));
        m_config.WriteDevice(*r2);
    }
    if (m_isdnFields.selHs1Changed || m_isdnFields.selHs2Changed) {
        SetStatus(QStringLiteral("Reading configuration back"));
        ReloadTrees();
    }
    busyOff();
    SetStatus(QString());
}

void frmDev::TestHandset()
{
    if (m_bulk)
        return;
    const std::optional<DeviceRecord> r = handsetRecord();
    if (!r) {
        message(QStringLiteral("Selection failed"));
        return;
    }
    m_config.TestHandset(r->Doid);
}

void frmDev::TestBuzzer()
{
    if (m_bulk)
        return;
    const std::optional<DeviceRecord> r = handsetRecord();
    if (!r)
        return;
    int started = 0;
    if (r->Distress) {
        m_config.StartDistressTest(r->Doid);
        started = r->Doid;
        message(QStringLiteral("The distress buzzer should now sound - press OK to end the test"));
    } else {
        message(QStringLiteral("This handset is not connected to a distress box."));
    }
    m_config.EndDistressTest(started);
}

void frmDev::EditPort(int index)
{
    if (m_bulk)
        return;
    // A port the unit does not list has no entry to change: nothing happens,
    // and no password is asked for.
    const std::optional<DeviceRecord> r = ParseTag(m_views.portLabels()[size_t(index)].tag);
    if (!r || !m_config.RequireOwner())
        return;
    PortWizardFields &f = m_portFields;
    f.selOrigDoid = r->Doid;
    f.selNewDoid = r->Doid;
    f.selIntManager = r->Interface;
    f.selOrigDN = r->DirNo;
    f.selAffectedIndex = index;
    f.selOK = false;
    if (!runPortWizard)
        return;
    runPortWizard(f);
    ComSetup_Exit();
}

void frmDev::ComSetup_Exit()
{
    const PortWizardFields &f = m_portFields;
    if (!f.selOK)
        return;
    busyOn();
    SetStatus(QStringLiteral("Writing configuration"));
    std::optional<DeviceRecord> r = ParseTag(m_views.portLabels()[size_t(f.selAffectedIndex)].tag);
    if (!r) {
        busyOff();
        return;
    }
    r->Interface = f.selIntManager;
    r->Doid = qint16(f.selNewDoid);
    r->DirNo = f.selOrigDN;
    if (f.selOrigDoid != f.selNewDoid)
        m_config.RemoveDevice(qint16(f.selOrigDoid));
    WaitSeconds(1.0);
    m_config.WriteDevice(*r);
    ReloadTrees();
    busyOff();
    SelectDeviceNode(r->Doid);
}

QString frmDev::startFile() const
{
    const QString file = m_settings.doidFile();
    return file.isEmpty() ? m_settings.doidPath() : file;
}

void frmDev::SaveConfig()
{
    if (m_bulk)
        return;
    if (busy())
        return;
    m_state = State::Saving;
    const QString path = chooseSaveFile(QStringLiteral("Save Configuration to file"), startFile());
    if (path.isEmpty()) {
        message(QStringLiteral("Cannot save this item"));
        return;
    }
    if (path != m_settings.doidFile())
        m_settings.setDoidFile(path);
    busyOn();
    QString why;
    // A listing that did not come whole is never written over the operator's
    // file, and a file that cannot be written is told: saying nothing would
    // leave the operator believing the configuration was saved.
    if (!m_config.ReadConfig())
        message(
            QStringLiteral("The configuration listing did not come whole; %1 was not changed.").arg(path));
    else if (!SaveConfigFile(path, m_config.ConfigLines(), &why))
        message(QStringLiteral("Cannot write %1: %2\nThe old file was kept.").arg(path, why));
    busyOff();
    m_state = State::Ready;
}

void frmDev::LoadConfig()
{
    const bool wasBusy = busy();
    if (m_bulk || !m_config.RequireOwner() || wasBusy || m_state != State::Ready)
        return;
    m_state = State::LoadingFile;
    const QString path = chooseOpenFile(QStringLiteral("Load Configuration from file"), startFile());
    if (path.isEmpty())
        return;
    if (path != m_settings.doidFile())
        m_settings.setDoidFile(path);
    if (askBox(QStringLiteral("Device Manager"),
               QStringLiteral("The terminal will automatically restart when complete"),
               QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) {
        m_state = State::Ready;
        return;
    }
    // The whole file is checked before anything is sent: a bad line changes
    // nothing on the unit.
    QString why;
    const std::optional<QStringList> lines = LoadConfigFile(path, &why);
    if (!lines) {
        message(QStringLiteral("Cannot read %1: %2").arg(path, why));
        m_state = State::Ready;
        return;
    }
    if (const QString problem = ConfigLinesProblem(*lines); !problem.isEmpty()) {
        message(problem + QStringLiteral("\nNothing was sent to the terminal."));
        m_state = State::Ready;
        return;
    }
    m_registry.ClearRegistries();
    m_config.ConfigLines() = *lines;
    m_bulk = true;
    SetStatus(QStringLiteral("Saving on terminal.."));
    const BulkLoadResult load = m_config.ApplyConfigLines();
    if (!load.ok)
        message(load.message);
    if (!load.answering) {
        // The unit stopped answering: the steps after this would only wait
        // for it, and a restart of a unit in an unknown state helps nobody.
        m_bulk = false;
        SetStatus(QString());
        m_state = State::Ready;
        return;
    }
    WaitSeconds(0.5);
    for (const char *text : {"Calculating checksum..", "Verifying to display...", "Finalizing settings..."}) {
        SetStatus(QLatin1String(text));
        WaitSeconds(0.5);
    }
    SetStatus(QStringLiteral("Reading configuration..."));
    RefreshTrees();
    SetStatus(QStringLiteral("Loaded - restarting terminal"));
    m_bulk = false;
    RestartTerminal();
    m_state = State::Ready;
}

void frmDev::RestoreFactoryDefault()
{
    if (m_bulk || !m_config.RequireOwner())
        return;
    if (askBox(QStringLiteral("Device Manager"),
               QStringLiteral("This will overwrite the current configuration and restart the terminal"),
               QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    SetStatus(QStringLiteral("Restoring default configuration.."));
    busyOn();
    m_bulk = true;
    m_config.RestoreFactoryDefault();
    WaitSeconds(3.0);
    m_bulk = false;
    RestartTerminal();
    busyOff();
}

void frmDev::PrintSummary()
{
    if (m_bulk)
        return;
    if (!m_print)
        return;
    m_print->NewPrintJob();
    m_config.ReadConfig();
    for (const QString &piece : ConfigSummary(m_config.ConfigLines()))
        m_print->PrintLine(piece);
    m_print->PrintJobComplete();
    if (showPrintout)
        showPrintout();
}

void frmDev::RestartTerminal()
{
    m_config.RestartTerminal();
    close();
}

void frmDev::closeEvent(QCloseEvent *event)
{
    if (m_bulk) {
        event->ignore(); // closing would send its lines into the bulk change
        return;
    }
    if (!m_closingLinesSent) {
        m_closingLinesSent = true;
        m_config.SendClosingLines(m_entryOwner);
    }
    m_state = State::Closing;
    m_timer1->stop();
    m_rez.DisableRez();
    QDialog::closeEvent(event);
}

} // namespace orvel
