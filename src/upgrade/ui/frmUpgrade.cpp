#include "upgrade/ui/frmUpgrade.h"

#include "base/Numbers.h"
#include "base/TextUtil.h"
#include "link/LinkChannel.h"
#include "settings/Settings.h"
#include "ui/CenterOver.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace orvel {

namespace {

constexpr Qt::DropActions FileManagerDrag = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

bool isFileManagerDrag(const QDropEvent *event)
{
    return (event->possibleActions() & FileManagerDrag) == FileManagerDrag && event->mimeData()->hasUrls();
}

bool isMbdPath(const QString &path)
{
    return Like(path.toUpper(), QStringLiteral("*.MBD"));
}

// Busy pointer for the length of a check or an upload.
struct BusyPointer
{
    BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyPointer() { QApplication::restoreOverrideCursor(); }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

} // namespace

FileTarget::FileTarget(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setAcceptDrops(true);
}

void FileTarget::dragEnterEvent(QDragEnterEvent *event)
{
    if (isFileManagerDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileTarget::dragMoveEvent(QDragMoveEvent *event)
{
    if (isFileManagerDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileTarget::dropEvent(QDropEvent *event)
{
    if (!isFileManagerDrag(event)) {
        event->ignore();
        return;
    }
    QStringList files;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    event->acceptProposedAction();
    emit filesDropped(files, event->modifiers() == Qt::ShiftModifier);
}

frmUpgrade::frmUpgrade(LinkChannel &link, Settings &settings, PrintSink *printSink, QWidget *parent)
    : QDialog(parent), m_settings(settings),
      m_uploader(link, settings, m_records, m_catalog, *this, printSink)
{
    setObjectName(QStringLiteral("frmUpgrade"));
    setWindowTitle(QStringLiteral("Modem Software Upgrade"));
    // Fixed border, no minimise, maximise or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    m_instructions = new QLabel(
        QStringLiteral(
            "Select the file to download to the modem by dragging it to the file target box below. "
            "Press OK to spawn the software uploader process.  The operation is only possible if "
            "your connection to the modem used the USB port and if the software currently "
            "installed on the modem supports this operation. The terminal will be unusable during "
            "the operation which will last apprximately 4 minutes. "),
        this);
    m_instructions->setObjectName(QStringLiteral("Label1"));
    m_instructions->setWordWrap(true);
    layout->addWidget(m_instructions);

    m_fileLabel = new QLabel(QStringLiteral("File Target"), this);
    m_fileLabel->setObjectName(QStringLiteral("Label2_0"));
    layout->addWidget(m_fileLabel);
    auto *fileRow = new QHBoxLayout;
    m_fileBox = new FileTarget(this);
    m_fileBox->setObjectName(QStringLiteral("Text1"));
    m_browseButton = new QPushButton(QStringLiteral("..."), this);
    m_browseButton->setObjectName(QStringLiteral("Command1"));
    m_browseButton->setFixedWidth(m_browseButton->fontMetrics().horizontalAdvance(QStringLiteral("....")) +
                                  16);
    fileRow->addWidget(m_fileBox, 1);
    fileRow->addWidget(m_browseButton);
    layout->addLayout(fileRow);

    m_warning = new QLabel(
        QStringLiteral(
            "All configuration data, logs and settings will be reset by the download operation. The "
            "modem unit, PC and their interconnection should not be disturbed until the operation "
            "is complete. After pressing OK it will not be possible to cancel the operation which "
            "should then be left to completion."),
        this);
    m_warning->setObjectName(QStringLiteral("Label3"));
    m_warning->setWordWrap(true);
    layout->addWidget(m_warning);

    m_lblProg = new QLabel(QStringLiteral("Progress"), this);
    m_lblProg->setObjectName(QStringLiteral("lblProg_1"));
    m_lblProg->hide();
    layout->addWidget(m_lblProg);
    m_progbar = new QProgressBar(this);
    m_progbar->setObjectName(QStringLiteral("progbar"));
    m_progbar->setTextVisible(false);
    m_progbar->hide();
    layout->addWidget(m_progbar);
    m_lblTime = new QLabel(QStringLiteral("Time Remaining"), this);
    m_lblTime->setObjectName(QStringLiteral("lblTime_0"));
    m_lblTime->hide();
    layout->addWidget(m_lblTime);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_okButton = new QPushButton(QStringLiteral("OK"), this);
    m_okButton->setObjectName(QStringLiteral("OKButton"));
    m_okButton->setAutoDefault(false);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setDefault(true);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_cancelButton);
    layout->addLayout(buttons);
    // One width for the whole dialog, wide enough for the long texts to wrap
    // into a few lines, so that it keeps its width when the warning gives way
    // to the progress; the height follows the labels shown.
    const int width = m_instructions->fontMetrics().averageCharWidth() * 72;
    m_instructions->setFixedWidth(width);
    m_warning->setFixedWidth(width);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_tmrCountdown.setInterval(1000);
    connect(&m_tmrCountdown, &QTimer::timeout, this, &frmUpgrade::countdownTick);
    connect(m_fileBox, &QLineEdit::textChanged, this, &frmUpgrade::textChanged);
    connect(m_fileBox, &FileTarget::filesDropped, this, &frmUpgrade::DropFiles);
    connect(m_browseButton, &QPushButton::clicked, this, &frmUpgrade::browse);
    connect(m_okButton, &QPushButton::clicked, this, &frmUpgrade::okClicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &frmUpgrade::cancel);
    // Someone else stops the dialog (the link is taken back, the terminal
    // closes): without an upload it closes, once a check has ended, and
    // leaves the session to whoever stopped it; an upload ends its own way
    // first and closes the dialog itself.
    const auto closeWhenStopped = [this] {
        if (m_control.cancelled() && !uploading() && !m_checking && isVisible())
            close();
    };
    connect(&m_control, &JobControl::cancelRequested, this, closeWhenStopped);
    connect(this, &frmUpgrade::checkEnded, this, closeWhenStopped);

    // Opening: the stored file is shown; only its existence decides OK until
    // the operator chooses a file.
    m_dialogLoaded = false;
    if (parent)
        CenterOver(this, parent);
    m_uploader.setProgress(1, m_progbar->maximum());
    m_fileBox->setText(m_settings.download());
    if (!QFileInfo(m_fileBox->text()).isFile()) {
        m_okButton->setEnabled(false);
        m_cancelButton->setEnabled(true);
    }
    m_records.clear();
    m_dialogLoaded = true;
}

void frmUpgrade::textChanged(const QString &text)
{
    if (m_settingUnknown)
        return;
    m_settings.setDownload(text);
    if (!m_dialogLoaded || m_droppingFile)
        return;
    checkFile(text, false, false); // runs on from the event loop
}

void frmUpgrade::showFileOpen(bool open)
{
    m_fileLabel->setText(open ? QStringLiteral("File Target*") : QStringLiteral("File Target"));
}

QCoro::Task<void> frmUpgrade::checkFile(QString path, bool fromDrop, bool shiftAlone)
{
    // The dialog may go with its parent while the check pauses.
    const QPointer<frmUpgrade> self(this);
    // One check at a time, in the order they were asked for (a drop sets
    // the box's text, which asks for one of its own first).
    while (m_checking) {
        co_await qCoro(this, &frmUpgrade::checkEnded);
        if (!self)
            co_return;
    }
    std::optional<BusyPointer> busy;
    busy.emplace();
    m_checking = true;
    m_lblProg->setText(QStringLiteral("Checking file consistency"));
    m_lblProg->show();
    m_progbar->setRange(0, 600);
    m_progbar->setValue(1);
    m_progbar->show();
    m_warning->hide();
    m_settings.setDownloadTime(QString());
    m_okButton->setEnabled(false);
    m_cancelButton->setEnabled(false);

    int count = 0;
    if (fromDrop && shiftAlone) {
        // The operator vouches for the file: it is not read now.
        count = RecordTable::Slots;
    } else {
        ImageCheck check;
        // Anything there is checked: a pipe, a device or a folder is refused
        // at once by the check's reader, with its name and why.
        if (QFileInfo::exists(path)) {
            showFileOpen(true);
            // The image is small enough to be read at once; the bar shows
            // the count when the check is over.
            check = CheckImage(path, [this](int) {
                if (m_progbar->value() < m_progbar->maximum())
                    m_progbar->setValue(m_progbar->value() + 1);
            });
            showFileOpen(false);
        } else {
            // No such file: the path shows as unknown (and is stored so).
            m_settingUnknown = true;
            m_fileBox->setText(QStringLiteral("unknown"));
            m_settingUnknown = false;
            m_settings.setDownload(QStringLiteral("unknown"));
        }
        if (!check.readProblem.isEmpty())
            showMessage(ImageReadText(path, check.readProblem));
        else if (!check.problem.isEmpty())
            showMessage(BadFileFormatText(check.problem));
        count = check.usable() ? check.count : 0;
    }

    m_progbar->setValue(m_progbar->maximum());
    // A dropped file is ready only when it counts records too (or Shift
    // vouched for it): OK on a file the check refused would only refuse it
    // again, after the operator was told it is ready.
    const bool ready = count != 0;
    m_lblProg->setText(ready ? QStringLiteral("Downloader Ready") : QStringLiteral("No File Selected"));
    co_await Pause(2);
    if (!self)
        co_return;
    m_okButton->setEnabled(ready);
    m_cancelButton->setEnabled(true);
    m_lblProg->hide();
    m_progbar->hide();
    m_warning->show();
    m_settings.setBlocks(count);
    m_checking = false;
    busy.reset();
    emit checkEnded();
}

void frmUpgrade::DropFiles(const QStringList &files, bool shiftAlone)
{
    if (m_checking || uploading())
        return;
    if (files.size() != 1) {
        showMessage(QStringLiteral("Select exactly one file"));
        return;
    }
    const QString path = files.constFirst();
    if (!isMbdPath(path)) {
        m_fileBox->setText(path);
        showMessage(QStringLiteral("Must be MBD file"));
        return;
    }
    // An image file is checked once, by the drop's own check: the box's
    // change would check it first and tell a damaged file's fault twice.
    m_droppingFile = true;
    m_fileBox->setText(path);
    m_droppingFile = false;
    m_settings.setDownload(path);
    checkFile(path, true, shiftAlone); // runs on from the event loop
}

void frmUpgrade::browse()
{
    if (m_checking || uploading())
        return;
    const QString proposed = m_fileBox->text() == QLatin1String("unknown") ? QString() : m_fileBox->text();
    const QString chosen =
        m_dialogs->openFile(this, {QStringLiteral("Select Download File"), proposed,
                                   QStringLiteral("Target Images (*.mbd)"), QStringLiteral("mbd")});
    if (!chosen.isEmpty())
        m_fileBox->setText(chosen);
}

void frmUpgrade::okClicked()
{
    if (m_checking || uploading())
        return;
    m_uploader.setTotalBlocks(0);
    const QString path = m_fileBox->text();
    if (!isMbdPath(path)) {
        showMessage(QStringLiteral("bad file format"));
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_cancelButton->setEnabled(false);
    m_okButton->setEnabled(false);
    m_fileBox->setEnabled(false);
    m_browseButton->setEnabled(false);
    m_lblProg->setText(QStringLiteral("Opening channel to modem"));
    m_warning->hide();
    m_lblProg->show();
    const int total = m_settings.blocks();
    m_uploader.setTotalBlocks(total);
    m_progbar->show();
    m_uploader.setProgress(1, total + 96);
    // Read once: the countdown ticks during the upload, which reads no file.
    m_lastDuration = m_settings.downloadTime();
    if (!m_lastDuration.isEmpty()) {
        m_lblTime->setText(QStringLiteral("Calculating time remaining"));
        m_lblTime->show();
    }
    m_uploading = true;
    QCoro::connect(m_uploader.RunUpload(path, &m_control), this,
                   [this, path](const UploadResult &result) { uploadEnded(result, path); });
}

void frmUpgrade::uploadEnded(const UploadResult &result, const QString &path)
{
    m_uploading = false;
    m_lastResult = result;
    m_tmrCountdown.stop();
    showFileOpen(false);
    QApplication::restoreOverrideCursor();
    if (!QFileInfo(path).isFile()) {
        // The file went away since it was chosen: nothing was sent.
        m_okButton->setEnabled(false);
    }
    emit uploadFinished(result);
    closeAndRestart();
}

void frmUpgrade::closeAndRestart()
{
    m_closingItself = true;
    close();
    m_closingItself = false;
    if (restartSession)
        restartSession();
}

void frmUpgrade::askToStop()
{
    if (!uploading() || m_asking || m_control.cancelled())
        return;
    m_asking = true;
    const auto question = OperatorDialogs::question(
        windowTitle(),
        QStringLiteral(
            "New software is being loaded into the modem unit. Stopping now can leave the unit without "
            "working software.\n\nStop the upload?"),
        OperatorDialogs::Answer::No, OperatorDialogs::Icon::Warning);
    m_dialogs->open(this, question, [this](OperatorDialogs::Answer answer) {
        m_asking = false;
        // The upload ends at once and the dialog closes after it.
        if (answer == OperatorDialogs::Answer::Yes)
            m_control.cancel();
    });
}

void frmUpgrade::cancel()
{
    if (m_checking || uploading())
        return;
    closeAndRestart();
}

void frmUpgrade::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // A check half way ends on its own in a moment; an upload is
        // stopped only when the operator confirms it.
        if (uploading())
            askToStop();
        else if (!m_checking)
            cancel();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmUpgrade::closeEvent(QCloseEvent *event)
{
    // The window manager's close does not interrupt a check; during an
    // upload it asks, as Escape does, and the dialog closes when the upload
    // has ended.
    if (uploading()) {
        askToStop();
        event->ignore();
        return;
    }
    if (m_checking) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
    // Before an upload the close box is Cancel: the terminal must get its
    // session back. The dialog's own closes have seen to that already, and
    // a close because someone took the link back leaves it to them.
    if (event->isAccepted() && !m_closingItself && !m_control.cancelled() && restartSession)
        restartSession();
}

QString frmUpgrade::TimeLabelText() const
{
    return QStringLiteral("Time remaining ") +
           RemainingTimeText(m_lastDuration, m_uploader.UploadStart(), Uploader::SecondsSinceMidnight());
}

void frmUpgrade::countdownTick()
{
    if (m_lblTime->isVisible())
        m_lblTime->setText(TimeLabelText());
}

void frmUpgrade::message(const QString &text)
{
    showMessage(text);
}

void frmUpgrade::showMessage(const QString &text)
{
    if (QDialog *box =
            m_dialogs->open(this, OperatorDialogs::message(QCoreApplication::applicationName(), text)))
        m_boxes << box;
}

void frmUpgrade::progressText(const QString &text)
{
    m_lblProg->setText(text);
    showFileOpen(m_records.imageOpen());
}

void frmUpgrade::progressChanged(int value, int maximum)
{
    m_progbar->setRange(0, maximum);
    m_progbar->setValue(value);
    showFileOpen(m_records.imageOpen());
}

void frmUpgrade::countdownStart()
{
    m_tmrCountdown.start();
}

QCoro::Task<void> frmUpgrade::messagesRead()
{
    // The upload goes on when the operator has closed every box shown.
    while (!m_boxes.isEmpty()) {
        const QPointer<QDialog> box = m_boxes.takeFirst();
        if (box && box->isVisible())
            co_await qCoro(box.data(), &QDialog::finished);
    }
}

} // namespace orvel
