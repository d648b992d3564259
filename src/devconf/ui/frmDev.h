#pragma once
// The Device Manager: the unit's device configuration in three trees and the
// data port rows, with the actions that change it. It draws the views that
// DeviceViews builds and drives DeviceConfig over the borrowed link; the
// wizards are modal over it. Everything it asks the operator goes through the
// operator's dialogs it is given, so tests answer them.
//
// Every dialogue with the unit runs as the window's one job: an action starts
// it and returns, the job's result is drawn when it comes, and while it runs
// every other action that would talk to the unit is refused. Closing the
// window meanwhile asks the operator whether to stop the job.

#include "devconf/ConfigFront.h"
#include "devconf/DeviceConfig.h"
#include "devconf/DeviceRegistry.h"
#include "devconf/DeviceViews.h"
#include "devconf/WizardFields.h"
#include "link/Await.h"
#include "ui/OperatorDialogs.h"
#include "ui/Resizer.h"

#include <QCoro/QCoroTask>
#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace orvel {

class LinkChannel;
class PrintSink;
class Settings;

class frmDev : public QDialog, public ConfigFront
{
    Q_OBJECT

public:
    enum class State
    {
        Loading = 0,
        Ready = 1,
        Reading = 3,
        Saving = 4,
        LoadingFile = 5,
        Closing = 6
    };

    frmDev(LinkChannel &link, Settings &settings, int terminalModel, PrintSink *printSink,
           QWidget *parent = nullptr);
    ~frmDev() override;

    // How the window asks the operator; it must outlive the window. The
    // boxes and the password are awaited (a job may be waiting for them);
    // the file choices and the wizards come before a job starts.
    void setDialogs(OperatorDialogs &dialogs) { m_dialogs = &dialogs; }
    // The wizards; tests replace them.
    std::function<IsdnWizardExit(IsdnWizardFields &)> runDeviceWizard;
    std::function<void(PortWizardFields &)> runPortWizard;
    // Shows the printout viewer modally once the summary is in it.
    std::function<void()> showPrintout;

    // ConfigFront
    void message(const QString &text, const QString &title = QString()) override;
    QCoro::Task<void> acknowledge(const QString &text) override;
    void status(const QString &text) override { SetStatus(text); }
    void showAccessLevel(const QString &caption) override { setWindowTitle(caption); }
    QCoro::Task<std::optional<QString>> askOwnerPassword() override;
    void closeManager() override;

    void ShowAccessLevel(const QString &level);
    void SetStatus(const QString &text);
    State state() const { return m_state; }
    // A job runs: every other action that talks to the unit is refused.
    bool busy() const { return m_job != nullptr || m_busyDepth > 0; }
    // The running job's control, or null.
    JobControl *job() const { return m_job.get(); }
    bool entryOwner() const { return m_entryOwner; }
    DeviceConfig &config() { return m_config; }
    const DeviceViews &views() const { return m_views; }
    const DeviceRegistry &registry() const { return m_registry; }

    // The operator's actions.
    void Refresh();
    void NewIsdnDevice();
    void AddFromSelection();
    void EditNode(QTreeWidgetItem *node);
    void RemoveSelectedDevice();
    void SelectDeviceNode(int id);
    void IsdnNodeClicked(QTreeWidgetItem *node);
    void ConfigureHandset();
    void TestHandset();
    void TestBuzzer();
    void EditPort(int index);
    void LoadConfig();
    void SaveConfig();
    void RestoreFactoryDefault();
    void PrintSummary();
    void RestartTerminal();
    // The buzzer item is offered only for a handset with a distress box.
    void PrepareHandsetMenu();

signals:
    // A job started on the borrowed link: whoever lent it may hold it.
    void jobStarted(orvel::JobControl *control);
    // The running job ended (its result drawn).
    void jobEnded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void buildMenus();
    void Open();
    // Starts the window's one job; false (nothing started) while one runs.
    bool beginJob();
    void runJob(QCoro::Task<void> &&task);
    void endJob();
    void setActionsEnabled(bool enabled);
    QCoro::Task<void> askToClose();

    // The jobs; each takes its control from m_job when it starts.
    QCoro::Task<void> openJob();
    QCoro::Task<void> refreshJob();
    QCoro::Task<void> reloadTrees(JobControl *control);
    QCoro::Task<void> refreshTrees(JobControl *control);
    QCoro::Task<void> newDeviceJob(int ownerChecks, bool fromSelection);
    QCoro::Task<void> editJob(DeviceRecord r);
    QCoro::Task<void> removeJob(DeviceRecord r, QString category);
    QCoro::Task<void> handsetJob();
    QCoro::Task<void> buzzerJob(DeviceRecord r);
    QCoro::Task<void> portJob(int index, DeviceRecord r);
    QCoro::Task<void> saveJob(QString path);
    QCoro::Task<void> loadJob(QString path, QStringList lines);
    QCoro::Task<void> factoryJob();
    QCoro::Task<void> printJob();
    void drawViews();
    QCoro::Task<void> isdnExit(JobControl *control);
    QCoro::Task<void> hsExit(JobControl *control);
    QCoro::Task<void> comSetupExit(JobControl *control);
    std::optional<DeviceRecord> handsetRecord() const;
    void busyOn();
    void busyOff();
    QString startFile() const;
    QIcon icon(int number) const;

    Settings &m_settings;
    int m_model;
    PrintSink *m_print;
    DeviceConfig m_config;
    DeviceRegistry m_registry;
    DeviceViews m_views;
    IsdnWizardFields m_isdnFields;
    PortWizardFields m_portFields;
    State m_state = State::Loading;
    bool m_entryOwner = false;
    int m_busyDepth = 0;
    bool m_bulk = false;
    std::unique_ptr<JobControl> m_job;
    bool m_closeAsked = false;    // the question whether to stop the job is open
    bool m_closeAfterJob = false; // the operator chose to stop the job and close
    Resizer m_rez;

    QWidget *m_content = nullptr;
    QToolBar *m_toolbar = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QGroupBox *m_frmDevices = nullptr;
    QGroupBox *m_frmPOTS = nullptr;
    QGroupBox *m_frmHovra = nullptr;
    QGroupBox *m_frmPorts = nullptr;
    QTreeWidget *m_treedev = nullptr;
    QTreeWidget *m_treePOTS = nullptr;
    QTreeWidget *m_treeHovra = nullptr;
    std::array<QLabel *, 3> m_lblPortDesc{};
    std::array<QPushButton *, 3> m_cmdPortEdit{};
    QMenu *m_mnuOptions = nullptr;
    QMenu *m_mnuTel = nullptr;
    QMenu *m_mnuHs = nullptr;
    QAction *m_mnuPopAdd = nullptr;
    QAction *m_mnuPopRemove = nullptr;
    QAction *m_mnuPopEdit = nullptr;
    QAction *m_tstBuzzer = nullptr;
    OperatorDialogs *m_dialogs = &DefaultOperatorDialogs();
};

} // namespace orvel
