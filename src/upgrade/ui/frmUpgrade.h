#pragma once
// The upgrade dialog ("Modem Software Upgrade"): the operator chooses an image
// file (browse or drop), has its records counted and vetted, and starts the
// upload, which then runs as a job while the dialog stays responsive. It
// shows the progress and, when an earlier upload's duration is known, the
// time left. Closing the dialog during the upload asks the operator first; a
// Yes stops the upload at once, with what the unit holds told. The dialog is
// not modal; it closes itself when the upload is over.

#include "link/Await.h"
#include "ui/OperatorDialogs.h"
#include "upgrade/Catalog.h"
#include "upgrade/ImageFile.h"
#include "upgrade/Uploader.h"

#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace orvel {

class LinkChannel;
class PrintSink;
class Settings;

// The file target: read-only to typing, takes a file dropped from a file
// manager (a drag that offers copy, move and link together).
class FileTarget : public QLineEdit
{
    Q_OBJECT

public:
    explicit FileTarget(QWidget *parent = nullptr);

signals:
    // The local files of the drop, and whether Shift alone was held.
    void filesDropped(const QStringList &files, bool shiftAlone);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

class frmUpgrade : public QDialog, public UploadFront
{
    Q_OBJECT

public:
    frmUpgrade(LinkChannel &link, Settings &settings, PrintSink *printSink, QWidget *parent = nullptr);

    // How the dialog asks the operator; it must outlive the dialog. Its
    // message boxes are opened without a loop of their own and the upload
    // goes on when they are closed; the question whether to stop a running
    // upload is answered later, while the upload goes on.
    void setDialogs(OperatorDialogs &dialogs) { m_dialogs = &dialogs; }
    // The terminal's session starts again (after Cancel, Escape or an upload).
    std::function<void()> restartSession;

    bool uploading() const { return m_uploading; }
    // The running upload's cancel switch, for whoever lends the link.
    JobControl &control() { return m_control; }
    bool checking() const { return m_checking; }
    Uploader &uploader() { return m_uploader; }
    // The result of the last upload.
    const UploadResult &lastResult() const { return m_lastResult; }

    // The file chosen by a drop of these files; the same as a drop from a
    // file manager.
    void DropFiles(const QStringList &files, bool shiftAlone);
    // The text of the time label at the next countdown tick.
    QString TimeLabelText() const;

    // UploadFront
    void message(const QString &text) override;
    void progressText(const QString &text) override;
    void progressChanged(int value, int maximum) override;
    void countdownStart() override;
    QCoro::Task<void> messagesRead() override;

signals:
    // A file check has ended (the next one may begin).
    void checkEnded();
    // An upload has ended, complete or not; the dialog closes next.
    void uploadFinished(const orvel::UploadResult &result);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void showMessage(const QString &text);
    void textChanged(const QString &text);
    // The file check: counts the records (or takes 700 unread) and sets the
    // buttons; OK only for a file with records.
    QCoro::Task<void> checkFile(QString path, bool fromDrop, bool shiftAlone);
    void browse();
    void okClicked();
    void uploadEnded(const UploadResult &result, const QString &path);
    // Asks whether to stop the running upload; a Yes cancels it.
    void askToStop();
    void cancel();
    // Closes the dialog and has the terminal's session start again.
    void closeAndRestart();
    void countdownTick();
    void showFileOpen(bool open);

    Settings &m_settings;
    RecordTable m_records;
    CatalogTable m_catalog;
    Uploader m_uploader;
    UploadResult m_lastResult;
    QLabel *m_instructions;
    QLabel *m_fileLabel;
    FileTarget *m_fileBox;
    QPushButton *m_browseButton;
    QPushButton *m_okButton;
    QPushButton *m_cancelButton;
    QLabel *m_warning;
    QLabel *m_lblProg;
    QProgressBar *m_progbar;
    QLabel *m_lblTime;
    QTimer m_tmrCountdown;
    JobControl m_control;
    OperatorDialogs *m_dialogs = &DefaultOperatorDialogs();
    QList<QPointer<QDialog>> m_boxes;
    bool m_uploading = false;
    bool m_asking = false;
    bool m_dialogLoaded = false;
    bool m_checking = false;
    bool m_settingUnknown = false;
    QString m_lastDuration;       // [info] downloadtime when the upload began
    bool m_droppingFile = false;  // the box shows a dropped file, checked by the drop
    bool m_closingItself = false; // the close comes from the dialog, not the window's close box
};

} // namespace orvel
