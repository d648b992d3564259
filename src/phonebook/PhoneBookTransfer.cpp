/*
 * Runs the phone book jobs as coroutines over one command link. Save and Count share readBook,
 * which asks for entries until the unit reports the end; Replace and Clear share erase and store,
 * with Replace sending its entries between the two through sendBookCommand. A Result travels
 * through each job: its default outcome is Failed, so a path that ends early needs to set only a
 * message unless it timed out or was cancelled. The members m_total, m_entries, m_source and
 * m_erased describe the current replace or clear and feed the failure texts, so two such jobs must
 * not overlap on one object.
 */
#include "phonebook/PhoneBookTransfer.h"

#include "base/Files.h"
#include "link/LinkChannel.h"
#include "link/ReplyWait.h"
#include "phonebook/PhoneBookEntry.h"

namespace orvel {

namespace {

// The advice after a replace that failed on the unit's side.
const QString onceAnswering = QStringLiteral("Replace it again once the terminal answers.");

} // namespace

PhoneBookTransfer::PhoneBookTransfer(LinkChannel &link) : m_link(link) {}

void PhoneBookTransfer::setProgress(int percent)
{
    // The callbacks are optional: a transfer without a dialog leaves them unset, and calling an
    // empty std::function would throw.
    if (progress)
        progress(percent);
}

void PhoneBookTransfer::setStatus(const QString &text)
{
    if (status)
        status(text);
}

// Works on a copy of the result, so the entry count gathered so far survives into the cancelled
// one. Callers must return right after it, since the unit has been told to leave the interface and
// would not expect another book command.
PhoneBookTransfer::Result PhoneBookTransfer::cancelled(Result result, const QString &message)
{
    m_link.LinkSend("quit\r\n");
    result.outcome = Outcome::Cancelled;
    result.message = message;
    result.leftInterface = true;
    return result;
}

// Takes entries and result by reference across suspensions; this holds because Save and Count
// await it at once and their own frames keep both alive. Apart from a cancel, an early end leaves
// leftInterface false, so the caller still has to send "quit".
QCoro::Task<bool> PhoneBookTransfer::readBook(QByteArrayList &entries, Result &result, ReadTexts texts,
                                              JobControl *control)
{
    // Emptied before anything can fail, so bookRead() never shows an earlier book after a reading
    // that ended early.
    m_bookRead.clear();
    const bool paused = co_await Pause(0.1, control);
    if (!paused) {
        result = cancelled(result, texts.cancelled);
        co_return false;
    }
    // Whatever waited from before belongs to no entry. Over the LAN the
    // serial port may be closed: the receive buffer is what is emptied.
    m_link.clearSerialInput();
    m_link.RxDiscard();

    QByteArray command = "gfbook\r\n";
    for (;;) {
        ReplyRequest request;
        request.command = command;
        // "No more entries" first: a text holding both ends the reading.
        request.patterns = {ReplyPattern::wildcard("*<BKNA>*"), ReplyPattern::wildcard("*</BK>*")};
        request.pollSeconds = 0.1;
        // 10 seconds at 0.1 s a look gives 100 polls. The limit applies to each entry afresh, not
        // to the whole book, so a long book may take far longer than 10 seconds.
        request.polls = int(EntrySeconds / request.pollSeconds);
        const ReplyResult reply = co_await AwaitReply(m_link, request, control);
        if (reply.abandoned) {
            result = cancelled(result, texts.cancelled);
            co_return false;
        }
        if (!reply.answered()) {
            result.outcome = Outcome::TimedOut;
            result.message = QStringLiteral("The terminal did not answer within %1 seconds; %2")
                                 .arg(EntrySeconds)
                                 .arg(texts.timedOut);
            co_return false;
        }
        // Index 0 is the "<BKNA>" pattern, so the order of the list above matters here. An empty
        // book gives this answer to the very first "gfbook" and counts as a successful reading
        // with no entries.
        if (reply.matched == 0) {
            m_bookRead = entries;
            co_return true;
        }
        const std::optional<QByteArray> entry = BookEntryOfReply(reply.text);
        if (!entry) {
            result.message = texts.unreadable;
            co_return false;
        }
        // An entry whose first field is no number is kept too; it just leaves the progress bar
        // where it was.
        if (const std::optional<double> p = BookEntryProgress(*entry)) {
            // The range is checked before the cast to int, which is undefined for a double too
            // large for an int. Both ends are allowed, and the cast drops the fraction: 45.7 shows
            // as 45.
            if (*p < 0 || *p > 100) {
                result.message = texts.unreadable;
                co_return false;
            }
            setProgress(int(*p));
        }
        entries << *entry;
        // Only the first request asks for the first entry; from here on each round asks for the
        // next one, until the unit has no more.
        command = "gnbook\r\n";
    }
}

QCoro::Task<PhoneBookTransfer::Result> PhoneBookTransfer::Save(QString path, JobControl *control)
{
    Result result;
    const QString openError = QStringLiteral("Error opening book configuration file ");
    // Nothing is written before the whole book came: a cancel anywhere
    // leaves the old file as it was.
    ReadTexts texts;
    texts.cancelled = QStringLiteral("The save was cancelled; %1 was not changed.").arg(path);
    texts.timedOut = QStringLiteral("the save was stopped and %1 was not changed.").arg(path);
    texts.unreadable = openError;
    QByteArrayList entries;
    const bool read = co_await readBook(entries, result, texts, control);
    if (!read)
        co_return result;

    QString why;
    // A book without entries is written as well, so saving from an empty unit replaces the old
    // file with one that holds no entries. FileProblem would refuse to load that file again.
    if (!ReplaceFile(path, BookFileText(entries), &why)) {
        result.message = openError + QStringLiteral("\n%1: %2\nThe old file was kept.").arg(path, why);
        co_return result;
    }
    setProgress(99);
    // The file is whole by now: a cancel here only shortens the pause, and
    // the save counts as done.
    co_await Pause(0.1, control);
    setProgress(100);
    result.outcome = Outcome::Done;
    result.entries = int(entries.size());
    result.message = entries.isEmpty() ? QStringLiteral("No entries saved\r\n") + path
                                       : QStringLiteral("Saved to file: \r\n") + path;
    co_return result;
}

// Uses the same reading as Save, so it also moves the progress bar, fills bookRead() and can time
// out on any entry. Its texts say that nothing was erased, which holds only as long as it is run
// before the erase.
QCoro::Task<PhoneBookTransfer::Result> PhoneBookTransfer::Count(JobControl *control)
{
    Result result;
    ReadTexts texts;
    texts.cancelled = QStringLiteral("Stopped while the terminal's phone book was read; nothing was erased.");
    texts.timedOut = QStringLiteral("its phone book could not be read, and nothing was erased.");
    texts.unreadable = QStringLiteral("The terminal sent a phone book entry that cannot be read; nothing was "
                                      "erased.");
    setStatus(QStringLiteral("Reading the terminal's phone book"));
    QByteArrayList entries;
    const bool read = co_await readBook(entries, result, texts, control);
    if (!read)
        co_return result;
    result.outcome = Outcome::Done;
    result.entries = int(entries.size());
    co_return result;
}

bool PhoneBookTransfer::ReadLines(const QString &path, QByteArrayList &lines, QString &why)
{
    const std::optional<QByteArray> data = ReadInputFile(path, &why);
    if (!data)
        return false;
    lines = BookFileLines(*data);
    return true;
}

QString PhoneBookTransfer::FileProblem(const QByteArrayList &lines)
{
    return BookFileProblem(lines);
}

// Message is written only on failure; on success it keeps what the caller had in it. The lines
// returned still include those without "|", which the second Replace filters out itself.
std::optional<QByteArrayList> PhoneBookTransfer::LoadChecked(const QString &path, QString &message)
{
    QByteArrayList lines;
    QString why;
    if (!ReadLines(path, lines, why)) {
        message =
            QStringLiteral("Error opening book configuration file:  ") + path + QStringLiteral("\n") + why;
        return std::nullopt;
    }
    if (const QString problem = FileProblem(lines); !problem.isEmpty()) {
        message =
            QStringLiteral("%1: %2.\nNothing was erased or written on the terminal.").arg(path, problem);
        return std::nullopt;
    }
    return lines;
}

// The file is read and checked before the first suspension on the link, so a bad file ends the job
// with no command sent. The message from LoadChecked goes straight into the result, whose outcome
// is still Failed.
QCoro::Task<PhoneBookTransfer::Result> PhoneBookTransfer::Replace(QString path, JobControl *control)
{
    Result result;
    std::optional<QByteArrayList> lines = LoadChecked(path, result.message);
    if (!lines)
        co_return result;
    // The list as first argument selects the other overload. Its parameters are taken by value and
    // so live in its own coroutine frame, which makes moving the lines into it sound.
    co_return co_await Replace(std::move(*lines), control, path);
}

// Sends one command and sorts the answer into four cases. Any visible character that comes without
// "UF" counts as Taken; blanks and line ends alone do not, so an echoed line end is not mistaken
// for an acknowledgement.
QCoro::Task<PhoneBookTransfer::Reply> PhoneBookTransfer::sendBookCommand(QByteArray command,
                                                                         JobControl *control)
{
    // Sent as the book's commands always were, with a second line end; the
    // first look comes after 0.4 s, as with every command of the interface.
    ReplyRequest request;
    request.command = command + "\r\n";
    // "UF" first: a refusal that came with other text is still a refusal.
    request.patterns = {ReplyPattern::contains("UF"), ReplyPattern::wildcard("*[!\r\n ]*")};
    request.pollSeconds = 0.4;
    // 10 seconds at 0.4 s a look gives 25 polls.
    request.polls = int(EntrySeconds / request.pollSeconds);
    const ReplyResult reply = co_await AwaitReply(m_link, request, control);
    if (reply.abandoned)
        co_return Reply::Cancelled;
    // Tested before answered(), so this relies on a wait without an answer not reporting index 0.
    if (reply.matched == 0)
        co_return Reply::Refused;
    co_return reply.answered() ? Reply::Taken : Reply::Silent;
}

QString PhoneBookTransfer::heldText(int held) const
{
    // Clear leaves m_source empty, and so does a caller of Replace that names no source.
    const QString source = m_source.isEmpty() ? QStringLiteral("the file") : m_source;
    if (held == 0) {
        // An acknowledged erase allows a firm statement; without the acknowledgement the book may
        // or may not be gone, and the text says only that.
        return m_erased
                   ? QStringLiteral("Its phone book is now empty: the entries it held were erased, and "
                                    "none of %1 was written.")
                         .arg(source)
                   : QStringLiteral("Its phone book may now be empty: the erase was sent, and none of %1 "
                                    "was written.")
                         .arg(source);
    }
    if (held < m_total) {
        // The last entry held is at index held - 1: with 3 of 10 acknowledged, the text quotes
        // m_entries at index 2. The three values go in through one arg() call, so a "%" followed
        // by a digit in the path is not taken for a later placeholder.
        return QStringLiteral("Its phone book is now incomplete: it holds the first %1 of %2, up to "
                              "\"%3\", and nothing else.")
            .arg(held == 1 ? QStringLiteral("entry") : QStringLiteral("%1 entries").arg(held), source,
                 QString::fromLatin1(m_entries.value(held - 1)));
    }
    return QStringLiteral("It holds every entry of %1.").arg(source);
}

PhoneBookTransfer::Result PhoneBookTransfer::failedAfterErase(Result result, const QString &what,
                                                              const QString &advice) const
{
    result.outcome = Outcome::Failed;
    // The held text and the advice share one arg() call for the same reason: the held text can
    // carry a file path or an entry, whose own "%5" must stay as it is.
    result.message = QStringLiteral("%1\nThe terminal holds %2 of the %3 entries; its phone book was not "
                                    "stored. %4 %5")
                         .arg(what)
                         .arg(result.entries)
                         .arg(m_total)
                         .arg(heldText(result.entries), advice);
    return result;
}

QCoro::Task<PhoneBookTransfer::Result> PhoneBookTransfer::Replace(QByteArrayList lines, JobControl *control,
                                                                  QString source)
{
    Result result;
    const QByteArrayList entries = BookEntriesOf(lines);
    // Set before erase() runs, because its cancel text depends on m_total and on the entries and
    // source stored here.
    m_total = int(entries.size());
    m_entries = entries;
    m_source = source;
    m_erased = false;
    // The caller checked the file; an empty one must never get this far, as
    // it would only erase the book.
    if (entries.isEmpty()) {
        result.message = QStringLiteral("No phone book entry to write; nothing was erased.");
        co_return result;
    }
    const bool erased = co_await erase(result, control);
    if (!erased)
        co_return result;

    // A cancel from here on leaves the unit with the entries it took so far
    // and never has it store them.
    const QString replaceAgain = QStringLiteral("Replace it again to complete it.");
    // The entry whose command went out unanswered may be held as well.
    bool unanswered = false;
    // Borrows failedAfterErase for its text only; cancelled() then sets the outcome. It reads
    // unanswered by reference, so the flag must be set before the call to add the note about the
    // entry in doubt.
    const auto cancelledLoad = [this, &result, &unanswered, &replaceAgain] {
        QString text =
            failedAfterErase(result, QStringLiteral("The load was cancelled."), replaceAgain).message;
        if (unanswered)
            text += QStringLiteral(" Entry %1 was sent but not acknowledged; it may be there too.")
                        .arg(result.entries + 1);
        return cancelled(result, text);
    };
    setStatus(QStringLiteral("Working"));
    for (const QByteArray &line : entries) {
        if (control && control->cancelled())
            co_return cancelledLoad();
        // The range is not checked again: lines from LoadChecked with a number outside 0 to 100
        // were refused there.
        if (const std::optional<double> p = BookEntryProgress(line))
            setProgress(int(*p));
        // The closing "|" is added here and is not part of the file's line: "50|Name" goes out as
        // "wtbook 50|Name|" with two line ends, the second from sendBookCommand.
        const QByteArray command = "wtbook " + line + "|\r\n";
        Reply reply = co_await sendBookCommand(command, control);
        // Only a refusal earns a second try, after a short rest. Silence does not, since the unit
        // may have taken the entry and a repeat could store it twice.
        if (reply == Reply::Refused) {
            const bool paused = co_await Pause(0.2, control);
            if (!paused)
                co_return cancelledLoad();
            reply = co_await sendBookCommand(command, control);
            if (reply != Reply::Cancelled) {
                const bool paused = co_await Pause(0.1, control);
                if (!paused) {
                    // The retry was acknowledged before the pause was cancelled, so it has to be
                    // counted first. With 4 entries held and the fifth just taken, the message
                    // must say 5.
                    if (reply == Reply::Taken)
                        ++result.entries;
                    co_return cancelledLoad();
                }
            }
        }
        if (reply == Reply::Cancelled) {
            unanswered = true;
            co_return cancelledLoad();
        }
        if (reply != Reply::Taken) {
            // The count holds acknowledged entries only, so the one that failed is the next: after
            // 4 taken, the text names entry 5.
            co_return failedAfterErase(
                result,
                reply == Reply::Refused
                    ? QStringLiteral("The terminal refused entry %1 twice.").arg(result.entries + 1)
                    : QStringLiteral("The terminal stopped answering at entry %1.").arg(result.entries + 1),
                onceAnswering);
        }
        ++result.entries;
        const bool paused = co_await Pause(0.1, control);
        if (!paused)
            co_return cancelledLoad();
    }
    setProgress(99);
    const bool paused = co_await Pause(0.1, control);
    if (!paused)
        co_return cancelledLoad();
    // The bar is full once the entries are written, but the store can still fail after this; only
    // the outcome Done tells that the book was kept.
    setProgress(100);
    // Stored only once every entry is known to be there.
    const bool stored = co_await store(result, control);
    if (!stored)
        co_return result;
    result.outcome = Outcome::Done;
    setStatus(QStringLiteral("Loaded terminal from file"));
    result.message = QStringLiteral("Loaded terminal from file");
    // The book is stored: a cancel only shortens the pause.
    co_await Pause(0.3, control);
    co_return result;
}

QCoro::Task<PhoneBookTransfer::Result> PhoneBookTransfer::Clear(JobControl *control)
{
    Result result;
    // A total of 0 is what tells erase() that this is a clear and not a replace, so it must be
    // reset before the call, as an earlier replace may have left its own values.
    m_total = 0;
    m_entries.clear();
    m_source.clear();
    m_erased = false;
    const bool erased = co_await erase(result, control);
    if (!erased)
        co_return result;
    const bool stored = co_await store(result, control);
    if (!stored)
        co_return result;
    result.outcome = Outcome::Done;
    result.message = QStringLiteral("The terminal's phone book was cleared.");
    setStatus(result.message);
    co_return result;
}

QCoro::Task<bool> PhoneBookTransfer::erase(Result &result, JobControl *control)
{
    setStatus(QStringLiteral("Erasing Phone Book"));
    // Once "rmallbook" went out the unit may have erased its book: a cancel
    // says what it may hold now.
    const auto cancelledErase = [this, &result] {
        // Replace returns before the erase when it has no entries, so a total above 0 means a
        // replace is running. Its text then depends on m_erased: "may now be empty" while the
        // answer is awaited, "is now empty" during the pauses below.
        result = cancelled(result, m_total > 0
                                       ? failedAfterErase(result,
                                                          QStringLiteral("The load was cancelled during the "
                                                                         "erase."),
                                                          QStringLiteral("Replace it again to complete it."))
                                             .message
                                       : QStringLiteral("The clear was cancelled; the terminal's phone "
                                                        "book may be erased but was not stored."));
    };
    const Reply erased = co_await sendBookCommand("rmallbook\r\n", control);
    switch (erased) {
    case Reply::Taken:
        // Set as soon as the unit acknowledges, before the pauses, so that a cancel during them
        // reports the erase as done.
        m_erased = true;
        break;
    case Reply::Refused:
        result.message = QStringLiteral("The terminal refused to erase its phone book; nothing was changed.");
        co_return false;
    case Reply::Silent:
        result.message = QStringLiteral("The terminal did not answer the erase command; nothing more was "
                                        "sent. Save its phone book to see what it holds.");
        co_return false;
    case Reply::Cancelled:
        cancelledErase();
        co_return false;
    }
    // Together with the pause below, the unit gets at least 1.2 seconds after its acknowledgement
    // before the next command, be it the first entry or the store.
    const bool paused = co_await Pause(1.0, control);
    if (!paused) {
        cancelledErase();
        co_return false;
    }
    setStatus(QStringLiteral("Erasing..."));
    const bool settled = co_await Pause(0.2, control);
    if (!settled) {
        cancelledErase();
        co_return false;
    }
    co_return true;
}

// The last command of both Replace and Clear. After a failure here the unit may hold every entry
// and still not have stored them, so the texts give the count and the storing separately.
QCoro::Task<bool> PhoneBookTransfer::store(Result &result, JobControl *control)
{
    const Reply stored = co_await sendBookCommand("burnbk\r\n", control);
    switch (stored) {
    case Reply::Taken:
        co_return true;
    case Reply::Refused:
        result = failedAfterErase(result, QStringLiteral("Burning failed"), onceAnswering);
        co_return false;
    case Reply::Silent:
        result = failedAfterErase(result, QStringLiteral("The terminal did not answer the store command."),
                                  onceAnswering);
        co_return false;
    case Reply::Cancelled:
        // "burnbk" went out: whether the unit stored its book is not known.
        result = cancelled(result, QStringLiteral("The store was cancelled; the terminal holds %1 of the %2 "
                                                  "entries, and whether it stored them is not known.")
                                       .arg(result.entries)
                                       .arg(m_total));
        co_return false;
    }
    // Each of the four Reply values returns above; this gives the function a result for any other
    // value.
    co_return false;
}

} // namespace orvel
