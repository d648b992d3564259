#pragma once
// Moving the unit's phone book to and from PhoneBook.txt over its
// configuration interface: the save reads entry after entry ("gfbook",
// "gnbook") until the unit says there are no more; the replace erases the
// unit's book, writes the file's entries one by one and has the unit store
// them. The caller has entered the interface and leaves it ("quit"), except
// after a cancel: the transfer then leaves it at once itself and sends
// nothing more.
//
// Each transfer is a job: it awaits its pauses and the unit's replies from
// the main event loop and ends early, through the phone book's way out,
// when its JobControl is cancelled. The transfer object must outlive it.

#include "link/Await.h"

#include <QByteArrayList>
#include <QString>

#include <functional>
#include <optional>

namespace orvel {

class LinkChannel;

class PhoneBookTransfer
{
public:
    static constexpr const char *FileName = "PhoneBook.txt";
    // The longest the unit may take over one entry before the save gives up.
    static constexpr double EntrySeconds = 10.0;

    enum class Outcome
    {
        Done,
        Cancelled,
        TimedOut,
        Failed
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        int entries = 0; // saved, or written and acknowledged by the unit
        QString message; // for the operator; the dialog's label when Done
        // The transfer left the interface itself ("quit" after a cancel):
        // the caller sends nothing more.
        bool leftInterface = false;
    };

    explicit PhoneBookTransfer(LinkChannel &link);

    // Whether the last replace or clear had the unit erase its book.
    bool erased() const { return m_erased; }
    // The entries the last save or count read whole from the unit, in its order.
    const QByteArrayList &bookRead() const { return m_bookRead; }

    // Progress in percent (the entries' first field), and the status text.
    std::function<void(int)> progress;
    std::function<void(const QString &)> status;

    // The unit's phone book into the file. The file is replaced only when the
    // whole book came: a failed or cancelled save keeps the old one.
    QCoro::Task<Result> Save(QString path, JobControl *control = nullptr);
    // How many entries the unit's phone book holds (Result::entries), read
    // as the save reads them and kept nowhere. Reading changes nothing on the
    // unit, so it is how a replace learns what it would erase.
    QCoro::Task<Result> Count(JobControl *control = nullptr);
    // The unit's phone book replaced by the file's entries. The file is read
    // and checked whole before anything is erased.
    QCoro::Task<Result> Replace(QString path, JobControl *control = nullptr);
    // The same with lines that LoadChecked gave. Every command is answered
    // by the unit before the next goes out: an entry refused twice or a unit
    // that stops answering ends the load within EntrySeconds, and the
    // message says how many entries the unit holds. "burnbk" is sent only
    // after every entry was acknowledged; a cancel ends the load without
    // it, and the message says how many entries the unit holds. source names
    // where the lines came from in that message (empty: "the file").
    QCoro::Task<Result> Replace(QByteArrayList lines, JobControl *control = nullptr, QString source = {});
    // The unit's phone book erased and stored empty: the one way to empty it
    // on purpose (a file without entries is refused).
    QCoro::Task<Result> Clear(JobControl *control = nullptr);

    // The file's lines when it can be read and every entry can be sent;
    // nothing, with the operator's message, otherwise.
    static std::optional<QByteArrayList> LoadChecked(const QString &path, QString &message);

    // What is wrong with the first bad line of a phone book file ("line 3:
    // ..."), or empty. Lines without "|" are skipped when loading, so only
    // entry lines are checked.
    static QString FileProblem(const QByteArrayList &lines);
    // The file's lines without their line ends; false when it cannot be read.
    static bool ReadLines(const QString &path, QByteArrayList &lines, QString &why);

private:
    enum class Reply
    {
        Taken,
        Refused,  // "UF"
        Silent,   // nothing within EntrySeconds
        Cancelled // the job was cancelled while it waited
    };

    // What a reading of the book tells when it ends early.
    struct ReadTexts
    {
        QString cancelled;  // the operator's message after the way out
        QString timedOut;   // follows "The terminal did not answer within N seconds; "
        QString unreadable; // a reply too short to hold an entry, a progress outside 0..100
    };

    void setProgress(int percent);
    // The book entry by entry ("gfbook", "gnbook") until the unit says there
    // are no more (kept as bookRead() too); false, with the result set, when
    // it ended early.
    QCoro::Task<bool> readBook(QByteArrayList &entries, Result &result, ReadTexts texts, JobControl *control);
    void setStatus(const QString &text);
    QCoro::Task<Reply> sendBookCommand(QByteArray command, JobControl *control);
    // "rmallbook" and "burnbk"; false, with the result set, when the unit
    // did not take them or the job was cancelled.
    QCoro::Task<bool> erase(Result &result, JobControl *control);
    QCoro::Task<bool> store(Result &result, JobControl *control);
    // What the unit's book holds after a replace that ended early: empty,
    // the first entries of the file (naming the last one), or all of them.
    QString heldText(int held) const;
    Result failedAfterErase(Result result, const QString &what, const QString &advice) const;
    // The way out of a cancelled transfer: "quit", and nothing after it.
    Result cancelled(Result result, const QString &message);

    LinkChannel &m_link;
    int m_total = 0; // entries of the running replace
    // Of the running replace: where its entries came from, and the entries
    // themselves, so that a replace that ends early can say what the unit holds.
    QString m_source;
    QByteArrayList m_entries;
    bool m_erased = false; // the unit took "rmallbook"
    QByteArrayList m_bookRead;
};

} // namespace orvel
