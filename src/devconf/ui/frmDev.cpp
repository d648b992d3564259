/*
 * Shows the unit's ISDN devices, analog ports, handsets and serial ports in one window and runs
 * the dialogues that read and change them. Work that awaits the unit first passes beginJob(),
 * which admits one job at a time, then runs as a coroutine, and endJob() cleans up when it
 * finishes. After a change the listing is read again through m_config, m_views turns it into nodes
 * and drawViews() puts them on screen. Tree items carry their device record as a tag string that
 * ParseTag() reads back. The window does not close while a job is running.
 */
#include "devconf/ui/frmDev.h"

#include "devconf/ConfigFile.h"
#include "devconf/ConfigJobs.h"
#include "devconf/DeviceManagerRules.h"
#include "devconf/ui/frmComSetup.h"
#include "devconf/ui/frmNewISDN.h"
#include "print/PrintSink.h"
#include "settings/Settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoro/QCoroSignal>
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

// Both roles are stored in column 0. The key finds a node again after a redraw; the tag holds a
// device record as text, and the ISDN tree treats a node with an empty tag as a category.
constexpr int KeyRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;

// A null item gives an empty string, here and in tagOf(), so callers can pass currentItem() or
// parent() without testing it.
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
    // With this policy the tree only emits a signal; the handlers in buildWindow() decide which
    // menu opens and for which item.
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

// The window's boxes: without an icon, under the window's name unless told
// otherwise.
OperatorDialogs::Box managerBox(const QString &text, OperatorDialogs::Buttons buttons,
                                const QString &title = QString())
{
    // The last field names an answer the box has a button for: Yes for a YesNo box, Ok for the
    // others, OkCancel included.
    return {title.isEmpty() ? QStringLiteral("Device Manager") : title, text, OperatorDialogs::Icon::None,
            buttons,
            buttons == OperatorDialogs::Buttons::YesNo ? OperatorDialogs::Answer::Yes
                                                       : OperatorDialogs::Answer::Ok};
}

// A file saved without the suffix would be hidden by the filter of the load
// dialog, so a name typed without one gets it.
OperatorDialogs::FileChoice configFile(const QString &title, const QString &start,
                                       const QString &suffix = QString())
{
    return {title, start, QStringLiteral("Config Files (*.cfg)"), suffix};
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
    // The wizards are held as callables that can be replaced or left empty, so the jobs test them
    // before the call. m_dialogs is read when a wizard starts, so a later change of it still takes
    // effect.
    runDeviceWizard = [this](IsdnWizardFields &fields) {
        frmNewISDN wizard(fields, m_registry, m_model, this);
        wizard.setDialogs(*m_dialogs);
        return wizard.run();
    };
    runPortWizard = [this](PortWizardFields &fields) {
        frmComSetup wizard(fields, m_registry, this);
        wizard.setDialogs(*m_dialogs);
        wizard.run();
    };
    buildWindow();
    buildMenus();
    // Opening waits for the event loop, so the constructor returns before the link is used and the
    // creator can still connect to jobStarted and jobEnded.
    QTimer::singleShot(0, this, &frmDev::Open);
}

frmDev::~frmDev()
{
    // The override cursor belongs to the application, not to this window. If the window is
    // destroyed in the middle of a job, the wait cursor would otherwise stay on.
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
    QAction *newIsdn =
        m_toolbar->addAction(icon(101), QStringLiteral("New ISDN"), this, [this] { NewIsdnDevice(); });
    newIsdn->setToolTip(QStringLiteral("Add ISDN Device"));
    newIsdn->setObjectName(QStringLiteral("tbNewIsdn"));
    m_toolbar->addSeparator();
    QAction *refresh = m_toolbar->addAction(icon(103), QStringLiteral("Refresh"), this, &frmDev::Refresh);
    refresh->setToolTip(QStringLiteral("Refresh the Device Manager display"));
    refresh->setObjectName(QStringLiteral("tbRefresh"));
    m_toolbar->addSeparator();
    // Exit goes through close(), so closeEvent() decides what happens, just as it does for the
    // title bar's button.
    QAction *exit = m_toolbar->addAction(icon(105), QStringLiteral("Exit"), this, [this] { close(); });
    exit->setToolTip(QStringLiteral("Back to terminal interface"));
    exit->setObjectName(QStringLiteral("tbExit"));
    layout->addWidget(m_toolbar);

    // The frames sit at fixed places, so that the resizer keeps them in
    // proportion as the window changes size.
    m_content = new QWidget(this);
    m_content->setMinimumSize(560, 400);
    // The frames below are laid out for this size: the lowest ends at 312 + 110 = 422 of 430, the
    // rightmost at 304 + 288 = 592 of 600.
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
    // The rows start at 22, 50 and 78, and the last ends at 100, inside the frame's height of 110.
    // The index also selects the entry in portLabels(), so titles, tips, labels and buttons must
    // keep the same order.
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
    // m_content has no layout to move its frames, so eventFilter() watches its Resize events and
    // calls the resizer.
    m_content->installEventFilter(this);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar->setSizeGripEnabled(false);
    layout->addWidget(m_statusBar);
    resize(620, 540);

    // Both signals are needed: itemClicked also comes for a click on the item that is already
    // current, while currentItemChanged covers the arrow keys and selections made in code.
    connect(m_treedev, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { IsdnNodeClicked(item); });
    connect(m_treedev, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { IsdnNodeClicked(item); });
    connect(m_treedev, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_mnuOptions->popup(m_treedev->viewport()->mapToGlobal(pos)); });
    connect(m_treePOTS, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu's action works on currentItem(), so the item under the pointer is made current
        // first. A click on empty space opens no menu.
        if (QTreeWidgetItem *item = m_treePOTS->itemAt(pos)) {
            m_treePOTS->setCurrentItem(item);
            m_mnuTel->popup(m_treePOTS->viewport()->mapToGlobal(pos));
        }
    });
    connect(m_treeHovra, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *item = m_treeHovra->itemAt(pos)) {
            m_treeHovra->setCurrentItem(item);
            // This reads the current item to show or hide the buzzer test, so it has to come after
            // setCurrentItem() and before the popup.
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
        // The menu's own owner check comes before the one of the action.
        if (beginJob())
            runJob(newDeviceJob(3, true));
    });
    m_mnuPopAdd->setObjectName(QStringLiteral("mnuPopAdd"));
    m_mnuPopRemove =
        m_mnuOptions->addAction(QStringLiteral("Remove"), this, [this] { RemoveSelectedDevice(); });
    m_mnuPopRemove->setObjectName(QStringLiteral("mnuPopRemove"));
    m_mnuPopEdit = m_mnuOptions->addAction(QStringLiteral("Edit "), this,
                                           [this] { EditNode(m_treedev->currentItem()); });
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

// Paints the badge anew at each call. A number that is not in the table gives an empty icon, which
// Qt shows as no picture.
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
    // The longer the mark, the smaller its letters, so that it fits the 28 pixel badge: S gets 18
    // pixels, 64 gets 14 and 128 gets 11.
    f.setPixelSize(std::strlen(badge->mark) > 2 ? 11 : std::strlen(badge->mark) > 1 ? 14 : 18);
    p.setFont(f);
    p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QLatin1String(badge->mark));
    return QIcon(pix);
}

void frmDev::message(const QString &text, const QString &title)
{
    // Nothing is awaited or returned here, so this suits plain notices. A step that depends on the
    // operator's reaction has to await acknowledge() or ask() instead.
    m_dialogs->open(this, managerBox(text, OperatorDialogs::Buttons::Ok, title));
}

QCoro::Task<void> frmDev::acknowledge(const QString &text)
{
    co_await m_dialogs->ask(this, managerBox(text, OperatorDialogs::Buttons::Ok));
}

QCoro::Task<std::optional<QString>> frmDev::askOwnerPassword()
{
    co_return co_await m_dialogs->password(
        this, {QStringLiteral("Owner Level Operation"),
               QStringLiteral("Modem owner password is required for this operation"),
               QStringLiteral("Owner Level Password on the Modem unit")});
}

void frmDev::closeManager()
{
    // Closed once the job that found the interface silent has ended.
    m_closeAfterJob = true;
    // Without a job there is no endJob() to do the closing. It is queued so that the caller can
    // finish its own work in the window first.
    if (!m_job)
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
    // Calls may nest. Qt stacks override cursors and each one set needs its own restore, so only
    // the step from 0 to 1 sets one and only the step back to 0 takes it off.
    if (m_busyDepth++ == 0)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

void frmDev::busyOff()
{
    // A surplus call at depth 0 does nothing, so it cannot remove an override cursor that was set
    // elsewhere in the application.
    if (m_busyDepth > 0 && --m_busyDepth == 0)
        QApplication::restoreOverrideCursor();
}

// On true, m_job exists and the actions are disabled. The caller must then hand a task to
// runJob(), because endJob() is what frees m_job; without it every later call would be refused.
bool frmDev::beginJob()
{
    // One dialogue at a time, and none once the interface was left.
    if (m_job || m_config.Left() || m_state == State::Closing)
        return false;
    m_job = std::make_unique<JobControl>();
    // A cancel from outside (the terminal closing) takes the link away: the
    // manager closes once the job has left the interface.
    connect(m_job.get(), &JobControl::cancelRequested, this, [this] { m_closeAfterJob = true; });
    busyOn();
    setActionsEnabled(false);
    // Receivers get a plain pointer. It is dead by the time jobEnded is emitted, since endJob()
    // resets m_job before that.
    emit jobStarted(m_job.get());
    return true;
}

void frmDev::runJob(QCoro::Task<void> &&task)
{
    // Passing this as the context ties the callback to the window: if the window is gone when the
    // task finishes, endJob() is not called.
    QCoro::connect(std::move(task), this, [this] { endJob(); });
}

void frmDev::endJob()
{
    // The job has to go first: closeEvent() ignores the event while m_job is set, so the close()
    // further down would otherwise only be turned away.
    m_job.reset();
    // factoryJob() sets m_bulk and does not clear it itself, and a job may end early, so it is
    // cleared here for all of them.
    m_bulk = false;
    busyOff();
    setActionsEnabled(true);
    emit jobEnded();
    if (m_closeAfterJob) {
        m_closeAfterJob = false;
        close();
    }
}

void frmDev::setActionsEnabled(bool enabled)
{
    // The menus are switched as a whole, not their actions, so the state IsdnNodeClicked() gave to
    // m_mnuPopAdd survives a job. The context menus are found too, being children of the window.
    for (QMenu *menu : findChildren<QMenu *>())
        menu->setEnabled(enabled);
    for (QAction *action : m_toolbar->actions()) {
        // Exit stays usable during a job, because it leads to the question in askToClose(), with
        // which the operator can stop the job.
        if (action->objectName() != QLatin1String("tbExit"))
            action->setEnabled(enabled);
    }
    m_frmPorts->setEnabled(enabled);
}

QCoro::Task<void> frmDev::askToClose()
{
    const OperatorDialogs::Answer answer = co_await m_dialogs->ask(
        this, managerBox(QStringLiteral("The Device Manager is still working with the "
                                        "terminal. Stop it and close the Device Manager?"),
                         OperatorDialogs::Buttons::YesNo));
    // Cleared as soon as there is an answer, so that after a No the question can come up again at
    // the next attempt to close.
    m_closeAsked = false;
    if (answer != OperatorDialogs::Answer::Yes)
        co_return;
    // The job may have ended while the question was open. Then there is nothing to cancel and the
    // window closes at once.
    if (m_job) {
        // The job leaves the interface its own way; the window closes when
        // it has ended.
        m_closeAfterJob = true;
        m_job->cancel();
    } else {
        close();
    }
}

void frmDev::Open()
{
    m_state = State::Loading;
    // Until the content is registered, eventFilter() leaves resize events to Qt alone.
    m_rez.Register(m_content);
    if (beginJob())
        runJob(openJob());
}

QCoro::Task<void> frmDev::openJob()
{
    // The job coroutines keep this plain pointer across their waits. That works because endJob()
    // resets m_job only after the task has finished.
    JobControl *control = m_job.get();
    const bool entered1 = co_await m_config.EnterConfigMode(control);
    if (!entered1) {
        // A cancelled entry ends without a word; any other failure is shown in the title and the
        // status bar. m_state stays Loading in both cases, and LoadConfig() accepts nothing but
        // Ready.
        if (control->cancelled())
            co_return;
        ShowAccessLevel(QStringLiteral("Unknown"));
        SetStatus(QStringLiteral("Configuration Interface Unavailable"));
        co_return;
    }
    SetStatus(QStringLiteral("Wait.."));
    // Kept for SendClosingLines(), which receives it in closeEvent() and where a cancelled pause
    // ends a job.
    m_entryOwner = co_await m_config.QueryAccessLevel(control);
    m_treedev->hide();
    // An empty caption leaves the title that buildWindow() gave the frame.
    if (const QString caption = PortFrameCaption(m_model); !caption.isEmpty())
        m_frmPorts->setTitle(caption);
    // A moment for the window to show before the first reading.
    const bool done = co_await Pause(0.05, control);
    if (!done) {
        m_config.SendClosingLines(m_entryOwner);
        co_return;
    }
    if (m_state != State::Loading)
        co_return;
    m_state = State::Reading;
    // Awaited as part of the running job. Calling Refresh() would do nothing, because its
    // beginJob() refuses while m_job is set.
    co_await refreshJob();
}

void frmDev::Refresh()
{
    if (beginJob())
        runJob(refreshJob());
}

QCoro::Task<void> frmDev::refreshJob()
{
    JobControl *control = m_job.get();
    SetStatus(QStringLiteral("Reading configuration..."));
    co_await refreshTrees(control);
    if (control->cancelled())
        co_return;
    SetStatus(QStringLiteral("Ready"));
    // Set after refreshTrees(), because drawViews() makes the root current, which calls
    // IsdnNodeClicked() and may change these same entries.
    m_mnuPopEdit->setVisible(false);
    m_mnuPopRemove->setVisible(false);
    m_mnuPopAdd->setText(QStringLiteral("Add ISDN device"));
    m_state = State::Ready;
}

// The reading after a write or removal. Unlike refreshJob() it empties the registry first, so ids
// from before the change do not linger, and it leaves the menu entries as IsdnNodeClicked() set
// them.
QCoro::Task<void> frmDev::reloadTrees(JobControl *control)
{
    SetStatus(QStringLiteral("Reading configuration..."));
    m_registry.ClearRegistries();
    co_await refreshTrees(control);
    if (control->cancelled())
        co_return;
    SetStatus(QStringLiteral("Ready"));
    m_state = State::Ready;
}

QCoro::Task<void> frmDev::refreshTrees(JobControl *control)
{
    // The views are drawn twice: first reset, so that no outdated device stands on screen during
    // the reading, then built from the new lines. After a cancel the second drawing is skipped and
    // the tree stays hidden.
    m_treedev->hide();
    m_views.Reset(m_model);
    drawViews(); // the port captions empty and the fixed nodes shown while reading
    co_await m_config.ReadConfig(control);
    if (control->cancelled())
        co_return;
    m_views.Build(m_config.ConfigLines(), m_model);
    drawViews();
    m_treedev->show();
    m_treedev->setFocus();
}

void frmDev::drawViews()
{
    // clear() deletes the items, so no QTreeWidgetItem pointer may be kept across a redraw. That
    // is why removeJob() remembers a key and SelectDeviceNode() searches by id.
    m_treedev->clear();
    const ViewNode &root = m_views.isdnRoot();
    QTreeWidgetItem *rootItem = makeItem(root, icon(root.icon));
    m_treedev->addTopLevelItem(rootItem);
    QTreeWidgetItem *selected = rootItem;
    // The root's children are the categories, then any device that no view
    // had a place for.
    for (const ViewNode &category : root.children) {
        QTreeWidgetItem *catItem = makeItem(category, icon(category.icon));
        rootItem->addChild(catItem);
        // For a device directly under the root this loop has nothing to do; the outer loop has
        // already added it.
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

    // The captions shown here and the tags EditPort() parses come from the same portLabels()
    // entries, addressed by the same index.
    for (int i = 0; i < DeviceViews::PortLabelCount; ++i)
        m_lblPortDesc[size_t(i)]->setText(m_views.portLabels()[size_t(i)].caption);
}

void frmDev::IsdnNodeClicked(QTreeWidgetItem *node)
{
    // currentItemChanged passes null when the tree is left without a current item, for example
    // while it is being cleared.
    if (!node)
        return;
    m_mnuPopEdit->setVisible(false);
    // Edit is hidden afresh for each node and shown again for a tagged one. Remove, once shown, is
    // not hidden here; RemoveSelectedDevice() answers an untagged node with a message.
    if (!tagOf(node).isEmpty()) {
        m_mnuPopEdit->setVisible(true);
        m_mnuPopRemove->setVisible(true);
    }
    m_mnuPopAdd->setText(QStringLiteral("Add ISDN device"));
    m_mnuPopAdd->setEnabled(true);
    const QString key = keyOf(node).toUpper();
    // Nothing can be added from a node whose key starts with a digit, so Add is switched off and
    // keeps its plain caption.
    if (!key.isEmpty() && key.at(0).isDigit()) {
        m_mnuPopAdd->setEnabled(false);
        return;
    }
    // A key that stands for a service puts the service's name into the caption. newDeviceJob()
    // takes its service from the key of the same current node.
    if (const std::optional<int> service = ServiceInAddCaption(key))
        m_mnuPopAdd->setText(QStringLiteral("Add ISDN device (") + ServiceName(*service) + QLatin1Char(')'));
}

void frmDev::keyPressEvent(QKeyEvent *event)
{
    // Delete and Backspace share RemoveSelectedDevice() with the menu, so its checks hold for the
    // keyboard too. The keys act only while the ISDN tree has the focus; elsewhere they go on to
    // QDialog.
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
    // AdjustControls() takes the height before the width, the reverse of Qt's usual order. The
    // event is not consumed, so the content still handles its own resize.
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
    // The toolbar's way to a new device: one owner check, and the selection in the tree is not
    // consulted.
    if (beginJob())
        runJob(newDeviceJob(1, false));
}

void frmDev::AddFromSelection()
{
    if (beginJob())
        runJob(newDeviceJob(2, true));
}

QCoro::Task<void> frmDev::newDeviceJob(int ownerChecks, bool fromSelection)
{
    JobControl *control = m_job.get();
    // Each way to a new device checks the owner level once more, as it
    // always has: the unit sees the same questions.
    for (int i = 0; i < ownerChecks; ++i) {
        const bool owner = co_await m_config.RequireOwner(control);
        if (!owner)
            co_return;
        // The selection is read after the last check but one: with three checks at i = 1, with two
        // at i = 0. With one check the value would be -1, which i never reaches.
        if (fromSelection && i == ownerChecks - 2)
            m_isdnFields.selKnownService = ServiceForNewDevice(keyOf(m_treedev->currentItem()));
    }
    m_isdnFields.prepareNewDevice();
    // The wizard runs inside the job, so m_job keeps other actions out while it is open. With an
    // exit other than IsdnExit nothing is written.
    if (runDeviceWizard && runDeviceWizard(m_isdnFields) == IsdnWizardExit::IsdnExit)
        co_await isdnExit(control);
}

void frmDev::EditNode(QTreeWidgetItem *node)
{
    if (m_job)
        return;
    // m_isdnFields outlives the single job, so the flag handsetJob() sets to true would otherwise
    // carry over into this edit.
    m_isdnFields.selHsConfig = false;
    const std::optional<DeviceRecord> r = ParseTag(tagOf(node));
    // Nodes without a readable record, and records with Interface 5, are passed over silently and
    // before a job is begun.
    if (!r || r->Interface == 5)
        return;
    if (beginJob())
        runJob(editJob(*r));
}

// The record is taken by value, as in the other jobs with parameters. The coroutine outlives the
// caller's local variables, so a reference would dangle after the first wait.
QCoro::Task<void> frmDev::editJob(DeviceRecord r)
{
    JobControl *control = m_job.get();
    const bool owner4 = co_await m_config.RequireOwner(control);
    if (!owner4)
        co_return;
    IsdnWizardFields &f = m_isdnFields;
    f.selInterface = 0;
    // With TaPort 255 the wizard gets selKnownService 15 whatever the record's service is;
    // selService below still carries the real one. With another TaPort both fields hold the
    // record's service.
    if (r.TaPort == 255) {
        f.selEdit = true;
        f.selKnownService = 15;
    } else {
        f.selKnownService = r.Service;
        f.selEdit = false;
    }
    f.selDoid = r.Doid;
    f.selDirNo = r.DirNo;
    f.selService = r.Service;
    f.selEcho = r.Echo;
    f.selSTU = r.Stu;
    f.selHsInstance = r.HsInstance;
    f.selTaPort = r.TaPort;
    f.selProff = r.Proff;
    f.selAccessCodes = r.AccessCodes;
    f.selChargeTone = r.ChargeTone;
    if (runDeviceWizard && runDeviceWizard(f) == IsdnWizardExit::IsdnExit)
        co_await isdnExit(control);
}

void frmDev::RemoveSelectedDevice()
{
    if (m_job)
        return;
    QTreeWidgetItem *node = m_treedev->currentItem();
    // A missing or untagged node and an unreadable tag get different messages. Both are settled
    // before beginJob(), so the owner level is not checked for something that cannot be removed.
    if (!node || tagOf(node).isEmpty()) {
        message(QStringLiteral("This category indication cannot be deleted"));
        return;
    }
    const std::optional<DeviceRecord> r = ParseTag(tagOf(node));
    if (!r) {
        message(QStringLiteral("Cannot remove this item"));
        return;
    }
    // The category is found again by its place after the re-reading.
    if (beginJob())
        runJob(removeJob(*r, keyOf(node->parent())));
}

QCoro::Task<void> frmDev::removeJob(DeviceRecord r, QString category)
{
    JobControl *control = m_job.get();
    const bool owner5 = co_await m_config.RequireOwner(control);
    if (!owner5)
        co_return;
    const OperatorDialogs::Answer answer = co_await m_dialogs->ask(
        this, managerBox(QStringLiteral("Remove Terminal Id: ") + Hex2(r.Doid) + QStringLiteral("? "),
                         OperatorDialogs::Buttons::OkCancel));
    // The job can be cancelled while the box is open, so an Ok alone is not enough to go on.
    if (answer != OperatorDialogs::Answer::Ok || control->cancelled())
        co_return;
    SetStatus(QStringLiteral("Removing..."));
    co_await m_config.RemoveDevice(r.Doid, control);
    // The item is not taken out of the tree by hand. Reading the listing again shows what the unit
    // really holds, even if the removal had no effect.
    co_await reloadTrees(control);
    if (control->cancelled())
        co_return;
    if (QTreeWidgetItem *root = m_treedev->topLevelItem(0)) {
        if (keyOf(root) == category) {
            // A device that sat under the root itself.
            m_treedev->setCurrentItem(root);
            root->setExpanded(true);
        }
        // The items are new after the reading, so the category is recognised by its key. If it no
        // longer exists, the root that drawViews() made current stays selected.
        for (int i = 0; i < root->childCount(); ++i) {
            if (keyOf(root->child(i)) == category) {
                m_treedev->setCurrentItem(root->child(i));
                root->child(i)->setExpanded(true);
            }
        }
    }
}

void frmDev::SelectDeviceNode(int id)
{
    // Walks the whole tree and stops at the first record with this id. Without a match the
    // selection stays as it was.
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

QCoro::Task<void> frmDev::isdnExit(JobControl *control)
{
    // Leaving the wizard through this exit is not enough for a write; selOK has to be set as well.
    if (!m_isdnFields.selOK)
        co_return;
    SetStatus(QStringLiteral("Writing configuration"));
    const IsdnWizardFields &f = m_isdnFields;
    // The record is put together anew from the wizard's fields, and the members not taken from
    // them get the fixed values below. It is complete before the first wait, so later changes to
    // the shared m_isdnFields do not reach it.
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
    co_await m_config.WriteDevice(r, control);
    co_await reloadTrees(control);
    // After a cancel the tree was not rebuilt, so there is no new node to look for.
    if (!control->cancelled())
        SelectDeviceNode(r.Doid);
}

std::optional<DeviceRecord> frmDev::handsetRecord() const
{
    const QTreeWidgetItem *node = m_treeHovra->currentItem();
    if (!node)
        return std::nullopt;
    // A handset node stands for its first MSN, while an MSN node gives its own record. A handset
    // without children gives nothing, and callers have to expect that.
    if (IsAHandsetNode(node->text(0)))
        return node->childCount() > 0 ? ParseTag(tagOf(node->child(0))) : std::nullopt;
    return ParseTag(tagOf(node));
}

void frmDev::PrepareHandsetMenu()
{
    const std::optional<DeviceRecord> r = handsetRecord();
    // The buzzer test is offered only when a record was found and its Distress flag is set.
    m_tstBuzzer->setVisible(r && r->Distress);
}

void frmDev::ConfigureHandset()
{
    if (beginJob())
        runJob(handsetJob());
}

QCoro::Task<void> frmDev::handsetJob()
{
    JobControl *control = m_job.get();
    const bool owner6 = co_await m_config.RequireOwner(control);
    if (!owner6)
        co_return;
    // The selection is read after the owner check, so it is the one in force when that wait is
    // over and not a pointer kept across it.
    QTreeWidgetItem *node = m_treeHovra->currentItem();
    if (!node)
        co_return;
    // The operator may have picked the handset or one of its MSNs; either way the work goes on
    // with the handset's node.
    QTreeWidgetItem *group = IsAHandsetNode(node->text(0)) ? node : node->parent();
    if (!group || group->childCount() < 2)
        co_return; // a handset with one MSN cannot be configured
    const std::optional<DeviceRecord> first = ParseTag(tagOf(group->child(0)));
    const std::optional<DeviceRecord> second = ParseTag(tagOf(group->child(1)));
    // Both records must be readable and neither may have Interface 5, or the job ends without
    // opening the wizard.
    if (!first || first->Interface == 5 || !second || second->Interface == 5)
        co_return;
    IsdnWizardFields &f = m_isdnFields;
    // The two records travel as tag strings and hsExit() parses the same two fields again, so they
    // are the way a changed record comes back. The three settings below are taken from the second
    // MSN only.
    f.selHsTag1 = tagOf(group->child(0));
    f.selHsTag2 = tagOf(group->child(1));
    f.selProff = second->Proff;
    f.selAccessCodes = second->AccessCodes;
    f.selChargeTone = second->ChargeTone;
    f.selHsConfig = true;
    if (!runDeviceWizard)
        co_return;
    if (runDeviceWizard(f) == IsdnWizardExit::HsExit)
        co_await hsExit(control);
    else
        co_await isdnExit(control);
}

QCoro::Task<void> frmDev::hsExit(JobControl *control)
{
    // The tags are parsed only now, after the wizard has ended. A record is written only if its
    // changed flag is set and its tag can be read.
    const std::optional<DeviceRecord> r1 = ParseTag(m_isdnFields.selHsTag1);
    const std::optional<DeviceRecord> r2 = ParseTag(m_isdnFields.selHsTag2);
    if (m_isdnFields.selHs1Changed && r1) {
        SetStatus(QStringLiteral("Updating MSN1"));
        co_await m_config.WriteDevice(*r1, control);
    }
    // A cancel during the first write also stops the second one and the reading back.
    if (m_isdnFields.selHs2Changed && r2 && !control->cancelled()) {
        SetStatus(QStringLiteral("Updating MSN2"));
        co_await m_config.WriteDevice(*r2, control);
    }
    // One reading serves both writes, and without a change the unit is not asked at all.
    if ((m_isdnFields.selHs1Changed || m_isdnFields.selHs2Changed) && !control->cancelled()) {
        SetStatus(QStringLiteral("Reading configuration back"));
        co_await reloadTrees(control);
    }
    if (!control->cancelled())
        SetStatus(QString());
}

void frmDev::TestHandset()
{
    // One command, no answer awaited; refused like any other while a job runs.
    if (m_job || m_config.Left())
        return;
    const std::optional<DeviceRecord> r = handsetRecord();
    // No job is begun for this command, so the checks above stand in for those of beginJob().
    if (!r) {
        message(QStringLiteral("Selection failed"));
        return;
    }
    m_config.TestHandset(r->Doid);
}

void frmDev::TestBuzzer()
{
    if (m_job)
        return;
    const std::optional<DeviceRecord> r = handsetRecord();
    if (!r)
        return;
    if (beginJob())
        runJob(buzzerJob(*r));
}

QCoro::Task<void> frmDev::buzzerJob(DeviceRecord r)
{
    co_await m_config.BuzzerTest(r.Doid, r.Distress, m_job.get());
}

void frmDev::EditPort(int index)
{
    if (m_job)
        return;
    // A port the unit does not list has no entry to change: nothing happens,
    // and no password is asked for.
    const std::optional<DeviceRecord> r = ParseTag(m_views.portLabels()[size_t(index)].tag);
    if (r && beginJob())
        runJob(portJob(index, *r));
}

QCoro::Task<void> frmDev::portJob(int index, DeviceRecord r)
{
    JobControl *control = m_job.get();
    const bool owner7 = co_await m_config.RequireOwner(control);
    if (!owner7)
        co_return;
    PortWizardFields &f = m_portFields;
    f.selOrigDoid = r.Doid;
    // Both ids start out equal. If the operator leaves the id alone they stay so, and
    // comSetupExit() removes nothing.
    f.selNewDoid = r.Doid;
    f.selIntManager = r.Interface;
    f.selOrigDN = r.DirNo;
    f.selAffectedIndex = index;
    f.selOK = false;
    if (!runPortWizard)
        co_return;
    // The port wizard is modal, so the fields hold their final values when this call returns.
    runPortWizard(f);
    co_await comSetupExit(control);
}

QCoro::Task<void> frmDev::comSetupExit(JobControl *control)
{
    const PortWizardFields &f = m_portFields;
    if (!f.selOK)
        co_return;
    SetStatus(QStringLiteral("Writing configuration"));
    // The port's present record supplies what the wizard does not edit; only the interface, the id
    // and the number are replaced. The copy stays valid when reloadTrees() rebuilds the labels.
    std::optional<DeviceRecord> r = ParseTag(m_views.portLabels()[size_t(f.selAffectedIndex)].tag);
    if (!r)
        co_return;
    r->Interface = f.selIntManager;
    r->Doid = qint16(f.selNewDoid);
    r->DirNo = f.selOrigDN;
    // A new id would not replace the entry under the old one, so that entry is removed first.
    // Going from 10 to 12 hex removes 16, pauses one second and writes 18; with the id unchanged
    // only the pause and the write take place.
    if (f.selOrigDoid != f.selNewDoid)
        co_await m_config.RemoveDevice(qint16(f.selOrigDoid), control);
    const bool done8 = co_await Pause(1.0, control);
    if (!done8) {
        m_config.SendClosingLines(m_entryOwner);
        co_return;
    }
    co_await m_config.WriteDevice(*r, control);
    co_await reloadTrees(control);
    if (!control->cancelled())
        SelectDeviceNode(r->Doid);
}

QString frmDev::startFile() const
{
    // The file chosen last is offered again; before one has been chosen the dialog starts in the
    // configured folder.
    const QString file = m_settings.doidFile();
    return file.isEmpty() ? m_settings.doidPath() : file;
}

void frmDev::SaveConfig()
{
    if (m_job)
        return;
    m_state = State::Saving;
    const QString path = m_dialogs->saveFile(
        this, configFile(QStringLiteral("Save Configuration to file"), startFile(), QStringLiteral("cfg")));
    if (path.isEmpty()) {
        message(QStringLiteral("Cannot save this item"));
        m_state = State::Ready;
        return;
    }
    // Remembered before the job runs, so the next dialog starts from this file whatever the
    // outcome of the saving.
    if (path != m_settings.doidFile())
        m_settings.setDoidFile(path);
    if (beginJob())
        runJob(saveJob(path));
}

QCoro::Task<void> frmDev::saveJob(QString path)
{
    const SaveOutcome save = co_await SaveConfigJob(m_config, path, m_job.get());
    // Saying nothing would leave the operator believing the configuration
    // was saved.
    switch (save.step) {
    case SaveOutcome::Step::NotWhole:
        message(
            QStringLiteral("The configuration listing did not come whole; %1 was not changed.").arg(path));
        break;
    case SaveOutcome::Step::NotWritten:
        // The two-argument arg() fills both places in one pass, so a percent sign with a digit in
        // the path is not taken for a placeholder.
        message(QStringLiteral("Cannot write %1: %2\nThe old file was kept.").arg(path, save.why));
        break;
    case SaveOutcome::Step::Saved:
        message(QStringLiteral("%1 devices saved to %2.").arg(save.devices).arg(path));
        break;
    case SaveOutcome::Step::Cancelled:
        break;
    }
    // All four outcomes end up here, a cancelled one included, so that LoadConfig() is allowed
    // again.
    m_state = State::Ready;
}

void frmDev::LoadConfig()
{
    // Loading starts only from Ready. For that reason each early return below puts the state back;
    // otherwise the menu entry would do nothing from then on.
    if (m_job || m_state != State::Ready)
        return;
    m_state = State::LoadingFile;
    const QString path =
        m_dialogs->openFile(this, configFile(QStringLiteral("Load Configuration from file"), startFile()));
    if (path.isEmpty()) {
        m_state = State::Ready;
        return;
    }
    if (path != m_settings.doidFile())
        m_settings.setDoidFile(path);
    // The whole file is checked before anything is sent: a bad line changes
    // nothing on the unit.
    QString why;
    const std::optional<QStringList> lines = LoadConfigFile(path, &why);
    if (!lines) {
        message(QStringLiteral("Cannot read %1: %2").arg(path, why));
        m_state = State::Ready;
        return;
    }
    // An empty string means that no problem was found. This check, like the reading of the file,
    // comes before beginJob(), so a refused file costs no dialogue with the unit.
    if (const QString problem = ConfigLinesProblem(*lines); !problem.isEmpty()) {
        message(problem + QStringLiteral("\nNothing was sent to the terminal."));
        m_state = State::Ready;
        return;
    }
    if (beginJob())
        runJob(loadJob(path, *lines));
}

QCoro::Task<void> frmDev::loadJob(QString path, QStringList lines)
{
    JobControl *control = m_job.get();
    const OperatorDialogs::Answer answer = co_await m_dialogs->ask(
        this, managerBox(QStringLiteral("The terminal will automatically restart when complete"),
                         OperatorDialogs::Buttons::OkCancel));
    // The box is awaited inside the job, so a cancel can arrive while it is open and has to stop
    // the load like a refusal.
    if (answer != OperatorDialogs::Answer::Ok || control->cancelled()) {
        m_state = State::Ready;
        co_return;
    }
    m_registry.ClearRegistries();
    m_bulk = true;
    const LoadOutcome load = co_await LoadConfigJob(m_config, lines, control);
    m_bulk = false;
    m_state = State::Ready;
    // Nothing has to be compared after a cancelled load or a refused owner level, so the views
    // stay as they are.
    if (load.result.cancelled || !load.ownerGranted)
        co_return;
    // A failed load does not end the job here: if the unit still answers, the comparison below
    // tells the operator what it holds now.
    if (!load.load.ok)
        message(load.load.message);
    if (!load.load.answering) {
        // The unit stopped answering: no read-back, and no restart of a
        // unit in an unknown state.
        SetStatus(QString());
        co_return;
    }
    // The listing is already in m_config after the load, so the views are built without another
    // reading.
    m_views.Build(m_config.ConfigLines(), m_model);
    drawViews();
    // What the unit holds after the load is shown before the window goes:
    // the operator must know when it is not what the file says.
    QString readBack;
    if (!load.readBackWhole) {
        readBack = QStringLiteral("The configuration listing did not come whole; what the terminal holds now "
                                  "is not known.");
    } else if (load.differs()) {
        // If the file lists 5 devices and the unit holds 4, the text gives both numbers and then
        // names the lines: first those the unit lacks, then those the file does not have.
        QStringList text{QStringLiteral("The terminal's configuration differs from %1: it holds %2 devices, "
                                        "the file %3.")
                             .arg(path)
                             .arg(load.held)
                             .arg(load.wanted)};
        for (const QString &line : load.missing)
            text << QStringLiteral("  missing: ") + line;
        for (const QString &line : load.notInFile)
            text << QStringLiteral("  not in the file: ") + line;
        readBack = text.join(QLatin1Char('\n'));
    } else if (load.load.ok) {
        // The window is about to go with the restart: without a word the
        // operator cannot tell a load that worked from one that did nothing.
        readBack = QStringLiteral("The terminal holds the %1 devices of %2.").arg(load.held).arg(path);
        if (load.restarted)
            readBack += QStringLiteral(" It is restarting now.");
    }
    // Awaited, unlike message(), because the window closes as soon as the job ends after a restart
    // and the text has to be read before that.
    if (!readBack.isEmpty())
        co_await m_dialogs->ask(this, managerBox(readBack, OperatorDialogs::Buttons::Ok));
    if (load.restarted)
        m_closeAfterJob = true;
}

void frmDev::RestoreFactoryDefault()
{
    if (beginJob())
        runJob(factoryJob());
}

QCoro::Task<void> frmDev::factoryJob()
{
    JobControl *control = m_job.get();
    // Asked first: the owner level is asked for only when the operator means it.
    const OperatorDialogs::Answer answer = co_await m_dialogs->ask(
        this,
        managerBox(QStringLiteral("This will overwrite the current configuration and restart the terminal"),
                   OperatorDialogs::Buttons::OkCancel));
    // Refusing here leaves the unit untouched, since nothing has been sent to it yet.
    if (answer != OperatorDialogs::Answer::Ok || control->cancelled())
        co_return;
    m_bulk = true;
    const FactoryOutcome factory = co_await FactoryDefaultJob(m_config, control);
    // The window closes with the job only when the owner level was granted and the work was not
    // cancelled; otherwise it stays open for further use.
    if (factory.ownerGranted && !factory.result.cancelled)
        m_closeAfterJob = true;
}

void frmDev::PrintSummary()
{
    // The print sink is optional; without one the menu entry does nothing.
    if (!m_print)
        return;
    if (beginJob())
        runJob(printJob());
}

QCoro::Task<void> frmDev::printJob()
{
    JobControl *control = m_job.get();
    // The summary is made from a fresh reading, not from what the trees show. The cancel check
    // comes before NewPrintJob(), so a cancelled reading does not leave a print job begun but not
    // completed.
    co_await m_config.ReadConfig(control);
    if (control->cancelled())
        co_return;
    m_print->NewPrintJob();
    for (const QString &piece : ConfigSummary(m_config.ConfigLines()))
        m_print->PrintLine(piece);
    m_print->PrintJobComplete();
    // Queued, so that the printout is opened from the event loop and not from inside the running
    // job.
    if (showPrintout)
        QTimer::singleShot(0, this, [this] { showPrintout(); });
}

void frmDev::RestartTerminal()
{
    if (beginJob()) {
        // The window is passed as a parameter because a coroutine keeps its parameters in its own
        // frame. A captured this would live in the temporary lambda object, which is gone when the
        // coroutine resumes.
        runJob([](frmDev *self) -> QCoro::Task<void> {
            co_await self->m_config.RestartTerminal(self->m_job.get());
            self->m_closeAfterJob = true;
        }(this));
    }
}

void frmDev::closeEvent(QCloseEvent *event)
{
    if (m_job) {
        // A job talks to the unit: the operator decides whether to stop it.
        event->ignore();
        // No question is asked while one is already open, or when the window is going to close
        // with the job anyway. The event is ignored in each of these cases.
        if (!m_closeAsked && !m_closeAfterJob) {
            m_closeAsked = true;
            QCoro::connect(askToClose(), this, [] {});
        }
        return;
    }
    // Reached only without a job, so the closing lines do not get mixed into a running dialogue
    // with the unit.
    m_config.SendClosingLines(m_entryOwner);
    // From here on beginJob() refuses, so a late click or a queued call cannot start a new
    // dialogue.
    m_state = State::Closing;
    m_rez.DisableRez();
    QDialog::closeEvent(event);
}

} // namespace orvel
