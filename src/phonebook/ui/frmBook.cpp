#include "phonebook/ui/frmBook.h"

#include "link/LinkChannel.h"
#include "phonebook/PhoneBookEntry.h"
#include "ui/CenterOver.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orvel {

frmBook::frmBook(LinkChannel &link, const QString &folder, QWidget *parent)
    : QDialog(parent), m_link(link), m_folder(folder), m_config(link, *this), m_transfer(link)
{
    setObjectName(QStringLiteral("frmBook"));
    setWindowTitle(QStringLiteral("Book File Manager"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint); // no close box
    auto *layout = new QVBoxLayout(this);
    m_frmIntro = new QWidget(this);
    m_frmIntro->setObjectName(QStringLiteral("frmIntro"));
    auto *intro = new QVBoxLayout(m_frmIntro);
    // The file without entries that once emptied the book is refused now;
    // emptying it is a choice of its own, asked about before it runs.
    const char *captions[] = {"Save phone book to a file", "Load phonebook from a file to the terminal",
                              "Replace phonebook from a file to the terminal",
                              "Clear the phone book on the terminal"};
    for (int i = 0; i < int(m_option.size()); ++i) {
        m_option[size_t(i)] = new QRadioButton(QLatin1String(captions[i]), m_frmIntro);
        m_option[size_t(i)]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        intro->addWidget(m_option[size_t(i)]);
    }
    m_option[0]->setChecked(true);
    m_option[1]->setVisible(false); // loading without erasing first is not offered
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cmdCancel = new QPushButton(QStringLiteral("Cancel"), m_frmIntro);
    m_cmdCancel->setObjectName(QStringLiteral("Command1_0"));
    m_cmdOk = new QPushButton(QStringLiteral("OK"), m_frmIntro);
    m_cmdOk->setObjectName(QStringLiteral("Command1_1"));
    m_cmdOk->setDefault(true);
    buttons->addWidget(m_cmdCancel);
    buttons->addWidget(m_cmdOk);
    intro->addLayout(buttons);
    layout->addWidget(m_frmIntro);

    m_frmWorking = new QWidget(this);
    m_frmWorking->setObjectName(QStringLiteral("frmWorking"));
    auto *working = new QVBoxLayout(m_frmWorking);
    m_status = new QLabel(QStringLiteral("Working......"), m_frmWorking);
    m_status->setObjectName(QStringLiteral("Label1"));
    m_status->setMinimumWidth(320);
    m_status->setWordWrap(true);
    m_pbwork = new QProgressBar(m_frmWorking);
    m_pbwork->setObjectName(QStringLiteral("pbwork"));
    m_pbwork->setRange(0, 100);
    auto *end = new QHBoxLayout;
    end->addStretch();
    // Offered while the transfer runs, so that a unit that stops answering
    // never holds the operator.
    m_cmdStop = new QPushButton(QStringLiteral("Cancel"), m_frmWorking);
    m_cmdStop->setObjectName(QStringLiteral("cmdStop"));
    m_doneButton = new QPushButton(QStringLiteral("OK"), m_frmWorking);
    m_doneButton->setObjectName(QStringLiteral("Command2"));
    m_doneButton->setVisible(false);
    end->addWidget(m_cmdStop);
    end->addWidget(m_doneButton);
    working->addWidget(m_status);
    working->addWidget(m_pbwork);
    working->addLayout(end);
    m_frmWorking->setVisible(false);
    layout->addWidget(m_frmWorking);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_cmdOk, &QPushButton::clicked, this, &frmBook::start);
    connect(m_doneButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cmdStop, &QPushButton::clicked, this, &frmBook::askToStop);
    // Someone else stops the dialog (the link is taken back): without a
    // transfer it just closes; a transfer stops its own way first.
    connect(&m_control, &JobControl::cancelRequested, this, [this] {
        if (!m_transferring && isVisible())
            reject();
    });
    m_transfer.progress = [this](int percent) { m_pbwork->setValue(percent); };
    m_transfer.status = [this](const QString &text) { m_status->setText(text); };
}

QString frmBook::filePath() const
{
    return m_folder + QLatin1Char('/') + QLatin1String(PhoneBookTransfer::FileName);
}

QCoro::Task<int> frmBook::run()
{
    adjustSize();
    CenterOver(this, parentWidget());
    const bool entered = co_await m_config.EnterConfigMode();
    if (!entered) {
        // What the interface told stays readable until the operator closes it.
        if (m_box)
            co_await qCoro(m_box.data(), &QDialog::finished);
        done(QDialog::Rejected);
        co_return QDialog::Rejected;
    }
    open();
    co_return co_await qCoro(this, &QDialog::finished);
}

void frmBook::message(const QString &text, const QString &)
{
    showMessage(text);
}

void frmBook::showMessage(const QString &text)
{
    // Shown without a loop of its own: the dialog goes on while it is open,
    // and whoever must wait for it awaits its end.
    m_box = m_dialogs->open(this, OperatorDialogs::message(windowTitle(), text));
}

void frmBook::status(const QString &text)
{
    m_status->setText(text);
}

void frmBook::start()
{
    const bool clear = m_option[3]->isChecked();
    // Asked before any job runs, from the choice page.
    if (clear && m_dialogs->askNow(this, OperatorDialogs::question(
                                             windowTitle(),
                                             QStringLiteral("This erases every entry of the terminal's phone "
                                                            "book and has the terminal store it empty. Clear "
                                                            "the phone book?"),
                                             OperatorDialogs::Answer::No)) != OperatorDialogs::Answer::Yes)
        return;
    showWorking();
    const bool save = m_option[0]->isChecked();
    if (!save && !clear) {
        QCoro::connect(replaceAfterAsking(), this,
                       [this](const std::optional<PhoneBookTransfer::Result> &result) {
                           if (result)
                               finish(*result);
                           else
                               showChoice();
                       });
        return;
    }
    m_stopQuestion = save ? QStringLiteral("The phone book is still being saved. Stop the save? %1 then "
                                           "stays as it was.")
                                .arg(filePath())
                          : QStringLiteral("The terminal's phone book is still being cleared. Stop now? "
                                           "Its phone book is then not stored.");
    QCoro::Task<PhoneBookTransfer::Result> job =
        save ? m_transfer.Save(filePath(), &m_control) : m_transfer.Clear(&m_control);
    QCoro::connect(std::move(job), this, [this](const PhoneBookTransfer::Result &result) { finish(result); });
}

void frmBook::showWorking()
{
    m_frmIntro->setVisible(false);
    m_frmWorking->setVisible(true);
    m_cmdStop->setVisible(true);
    m_status->setText(QStringLiteral("Working......"));
    m_pbwork->setValue(0);
    m_transferring = true;
}

void frmBook::showChoice()
{
    m_transferring = false;
    m_frmWorking->setVisible(false);
    m_frmIntro->setVisible(true);
    for (QRadioButton *option : m_option) {
        if (option->isChecked())
            option->setFocus();
    }
}

namespace {

QString entriesText(int n)
{
    return n == 1 ? QStringLiteral("1 entry") : QStringLiteral("%1 entries").arg(n);
}

} // namespace

QCoro::Task<std::optional<PhoneBookTransfer::Result>> frmBook::replaceAfterAsking()
{
    // The file first: a file that cannot be sent is refused before the unit
    // is asked anything.
    PhoneBookTransfer::Result result;
    const QString path = filePath();
    std::optional<QByteArrayList> lines = PhoneBookTransfer::LoadChecked(path, result.message);
    if (!lines)
        co_return result;
    const int inFile = int(BookEntriesOf(*lines).size());

    // The unit tells no count of its own: its book is read through, which
    // changes nothing on it, so that the question can say what would go.
    m_stopQuestion = QStringLiteral("The terminal's phone book is still being read. Stop now? Nothing has "
                                    "been erased.");
    const PhoneBookTransfer::Result counted = co_await m_transfer.Count(&m_control);
    if (counted.outcome != PhoneBookTransfer::Outcome::Done)
        co_return counted;

    m_status->setText(QStringLiteral("Waiting for your answer"));
    // The question is the way out now; nothing runs that Stop could stop.
    m_cmdStop->setEnabled(false);
    const OperatorDialogs::Answer answer = co_await m_dialogs->ask(
        this, OperatorDialogs::question(windowTitle(),
                                        QStringLiteral("Replace the %1 on the unit with the %2 of %3?")
                                            .arg(entriesText(counted.entries), entriesText(inFile), path),
                                        OperatorDialogs::Answer::No, OperatorDialogs::Icon::Warning));
    m_cmdStop->setEnabled(true);
    // The link taken back while the question was open: the interface is
    // left as after any stopped transfer, and nothing is erased.
    if (m_control.cancelled()) {
        m_link.LinkSend("quit\r\n");
        result.outcome = PhoneBookTransfer::Outcome::Cancelled;
        result.leftInterface = true;
        result.message = QStringLiteral("Stopped before the erase; nothing was erased.");
        co_return result;
    }
    if (answer != OperatorDialogs::Answer::Yes)
        co_return std::nullopt; // back to the choice page; nothing more is sent

    m_stopQuestion = QStringLiteral("The terminal's phone book is still being replaced. Stop now? "
                                    "The terminal then holds only the entries written so far, "
                                    "and its phone book is not stored.");
    co_return co_await m_transfer.Replace(std::move(*lines), &m_control, path);
}

QCoro::Task<void> frmBook::finish(PhoneBookTransfer::Result result)
{
    m_transferring = false;
    // A cancelled job has left the interface already and sends nothing more.
    if (result.leftInterface)
        m_quitSent = true;
    m_cmdStop->setVisible(false);
    if (result.outcome == PhoneBookTransfer::Outcome::Done) {
        m_status->setText(result.message);
        if (m_closeWhenDone) {
            accept();
            co_return;
        }
        m_doneButton->setVisible(true);
        m_doneButton->setFocus();
        co_return;
    }
    // Stopped from outside: whoever took the link waits for the dialog.
    if (result.outcome == PhoneBookTransfer::Outcome::Cancelled && !m_closeWhenDone) {
        reject();
        co_return;
    }
    // A book the unit did not store is a failure too: the message says what
    // the unit holds, and the dialog does not claim it loaded. It closes once
    // the operator has read that.
    showMessage(result.message);
    if (m_box)
        co_await qCoro(m_box.data(), &QDialog::finished);
    reject();
}

void frmBook::askToStop()
{
    if (!m_transferring || m_asking || m_control.cancelled())
        return;
    m_asking = true;
    const auto question =
        OperatorDialogs::question(windowTitle(), m_stopQuestion, OperatorDialogs::Answer::No);
    m_dialogs->open(this, question, [this](OperatorDialogs::Answer answer) {
        m_asking = false;
        if (answer != OperatorDialogs::Answer::Yes)
            return;
        if (m_transferring) {
            m_closeWhenDone = true;
            m_control.cancel();
        } else if (isVisible()) {
            reject();
        }
    });
}

bool frmBook::optionHasFocus() const
{
    for (const QRadioButton *option : m_option) {
        if (option->isVisible() && option->hasFocus())
            return true;
    }
    return false;
}

void frmBook::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the dialog only as it is released over a choice (below):
    // pressed anywhere else, on the buttons or during a transfer, it does
    // nothing, so that a key meant for something else never stops a transfer.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmBook::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat() && !m_transferring && optionHasFocus()) {
        reject();
        return;
    }
    QDialog::keyReleaseEvent(event);
}

void frmBook::done(int result)
{
    // While a transfer runs the operator is asked first; on a Yes the
    // transfer stops its own way and the dialog closes when it has.
    if (m_transferring) {
        askToStop();
        return;
    }
    if (!m_quitSent) {
        m_quitSent = true;
        // The session lets it out before it does anything else with the
        // link (TermSession::resumeAfterLoan).
        m_link.LinkSend("quit\r\n");
    }
    QDialog::done(result);
}

} // namespace orvel
