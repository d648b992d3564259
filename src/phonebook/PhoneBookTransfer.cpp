#include "phonebook/PhoneBookTransfer.h"

#include "base/Files.h"
#include "link/LinkChannel.h"
#include "link/ReplyWait.h"
#include "link/Wait.h"
#include "phonebook/PhoneBookEntry.h"

#include <QSerialPort>

namespace orvel {

PhoneBookTransfer::PhoneBookTransfer(LinkChannel &link) : m_link(link) {}

void PhoneBookTransfer::setProgress(int percent)
{
    if (progress)
        progress(percent);
}

void PhoneBookTransfer::setStatus(const QString &text)
{
    if (status)
        status(text);
}

PhoneBookTransfer::Result PhoneBookTransfer::Save(const QString &path)
{
    Result result;
    const QString openError = QStringLiteral("Error opening book configuration file ");
    WaitSeconds(0.1);
    // Whatever waited from before belongs to no entry. Over the LAN the
    // serial port may be closed: the receive buffer is what is emptied.
    if (m_link.serialOpen())
        m_link.comPort().clear(QSerialPort::Input);
    m_link.RxDiscard();

    QByteArrayList entries;
    QByteArray command = "gfbook\r\n";
    for (;;) {
        ReplyRequest request;
        request.command = command;
        // "No more entries" first: a text holding both ends the save.
        request.patterns = {ReplyPattern::wildcard("*<BKNA>*"), ReplyPattern::wildcard("*</BK>*")};
        request.pollSeconds = 0.1;
        request.polls = int(EntrySeconds / request.pollSeconds);
        request.abandon = [this] { return m_cancelled; };
        const ReplyResult reply = WaitForReply(m_link, request);
        if (reply.abandoned) {
            result.outcome = Outcome::Cancelled;
            result.message = QStringLiteral("The save was cancelled; %1 was not changed.").arg(path);
            return result;
        }
        if (!reply.answered()) {
            result.outcome = Outcome::TimedOut;
            result.message =
                QStringLiteral("The terminal did not answer within %1 seconds; the save was stopped "
                               "and %2 was not changed.")
                    .arg(EntrySeconds)
                    .arg(path);
            return result;
        }
        if (reply.matched == 0)
            break;
        const std::optional<QByteArray> entry = BookEntryOfReply(reply.text);
        if (!entry) {
            result.message = openError;
            return result;
        }
        if (const std::optional<double> p = BookEntryProgress(*entry)) {
            if (*p < 0 || *p > 100) {
                result.message = openError;
                return result;
            }
            setProgress(int(*p));
        }
        entries << *entry;
        command = "gnbook\r\n";
    }

    QString why;
    if (!ReplaceFile(path, BookFileText(entries), &why)) {
        result.message = openError + QStringLiteral("\n%1: %2\nThe old file was kept.").arg(path, why);
        return result;
    }
    setProgress(99);
    WaitSeconds(0.1);
    setProgress(100);
    result.outcome = Outcome::Done;
    result.entries = int(entries.size());
    result.message = entries.isEmpty() ? QStringLiteral("No entries saved\r\n") + path
                                       : QStringLiteral("Saved to file: \r\n") + path;
    return result;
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

PhoneBookTransfer::Result PhoneBookTransfer::Replace(const QString &path)
{
    Result result;
    const std::optional<QByteArrayList> lines = LoadChecked(path, result.message);
    return lines ? Replace(*lines) : result;
}

PhoneBookTransfer::Reply PhoneBookTransfer::sendBookCommand(const QByteArray &command)
{
    // Sent as the book's commands always were, with a second line end; the
    // first look comes after 0.4 s, as with every command of the interface.
    ReplyRequest request;
    request.command = command + "\r\n";
    // "UF" first: a refusal that came with other text is still a refusal.
    request.patterns = {ReplyPattern::contains("UF"), ReplyPattern::wildcard("*[!\r\n ]*")};
    request.pollSeconds = 0.4;
    request.polls = int(EntrySeconds / request.pollSeconds);
    const ReplyResult reply = WaitForReply(m_link, request);
    if (reply.matched == 0)
        return Reply::Refused;
    return reply.answered() ? Reply::Taken : Reply::Silent;
}

PhoneBookTransfer::Result PhoneBookTransfer::failedAfterErase(Result result, const QString &what) const
{
    result.outcome = Outcome::Failed;
    result.message = QStringLiteral("%1\nThe terminal holds %2 of the %3 entries; its phone book was not "
                                    "stored. Replace it again once the terminal answers.")
                         .arg(what)
                         .arg(result.entries)
                         .arg(m_total);
    return result;
}

PhoneBookTransfer::Result PhoneBookTransfer::Replace(const QByteArrayList &lines)
{
    Result result;
    const QByteArrayList entries = BookEntriesOf(lines);
    m_total = int(entries.size());
    // The caller checked the file; an empty one must never get this far, as
    // it would only erase the book.
    if (entries.isEmpty()) {
        result.message = QStringLiteral("No phone book entry to write; nothing was erased.");
        return result;
    }
    if (!erase(result))
        return result;

    setStatus(QStringLiteral("Working"));
    for (const QByteArray &line : entries) {
        if (m_cancelled) {
            result.outcome = Outcome::Cancelled;
            result.message =
                QStringLiteral("The load was cancelled after %1 entries; the terminal was not told to "
                               "store its phone book.")
                    .arg(result.entries);
            return result;
        }
        if (const std::optional<double> p = BookEntryProgress(line))
            setProgress(int(*p));
        const QByteArray command = "wtbook " + line + "|\r\n";
        Reply reply = sendBookCommand(command);
        if (reply == Reply::Refused) {
            WaitSeconds(0.2);
            reply = sendBookCommand(command);
            WaitSeconds(0.1);
        }
        if (reply != Reply::Taken) {
            return failedAfterErase(
                result,
                reply == Reply::Refused
                    ? QStringLiteral("The terminal refused entry %1 twice.").arg(result.entries + 1)
                    : QStringLiteral("The terminal stopped answering at entry %1.").arg(result.entries + 1));
        }
        ++result.entries;
        WaitSeconds(0.1);
    }
    setProgress(99);
    WaitSeconds(0.1);
    setProgress(100);
    // Stored only once every entry is known to be there.
    if (!store(result))
        return result;
    result.outcome = Outcome::Done;
    setStatus(QStringLiteral("Loaded terminal from file"));
    result.message = QStringLiteral("Loaded terminal from file");
    WaitSeconds(0.3);
    return result;
}

PhoneBookTransfer::Result PhoneBookTransfer::Clear()
{
    Result result;
    m_total = 0;
    if (!erase(result) || !store(result))
        return result;
    result.outcome = Outcome::Done;
    result.message = QStringLiteral("The terminal's phone book was cleared.");
    setStatus(result.message);
    return result;
}

bool PhoneBookTransfer::erase(Result &result)
{
    setStatus(QStringLiteral("Erasing Phone Book"));
    switch (sendBookCommand("rmallbook\r\n")) {
    case Reply::Taken:
        break;
    case Reply::Refused:
        result.message = QStringLiteral("The terminal refused to erase its phone book; nothing was changed.");
        return false;
    case Reply::Silent:
        result.message = QStringLiteral("The terminal did not answer the erase command; nothing more was "
                                        "sent. Save its phone book to see what it holds.");
        return false;
    }
    WaitSeconds(1.0);
    setStatus(QStringLiteral("Erasing..."));
    WaitSeconds(0.2);
    return true;
}

bool PhoneBookTransfer::store(Result &result)
{
    switch (sendBookCommand("burnbk\r\n")) {
    case Reply::Taken:
        return true;
    case Reply::Refused:
        result = failedAfterErase(result, QStringLiteral("Burning failed"));
        return false;
    case Reply::Silent:
        result = failedAfterErase(result, QStringLiteral("The terminal did not answer the store command."));
        return false;
    }
    return false;
}

} // namespace orvel
