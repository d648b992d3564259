#pragma once
// Moving the unit's phone book to and from PhoneBook.txt over its
// configuration interface: the save reads entry after entry ("gfbook",
// "gnbook") until the unit says there are no more; the replace erases the
// unit's book, writes the file's entries one by one and has the unit store
// them. The caller has entered the interface and leaves it ("quit").

#include <QByteArrayList>
#include <QString>

#include <functional>
#include <optional>

namespace orvel {

class DeviceConfig;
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
        int entries = 0; // saved, or sent
        QString message; // for the operator; the dialog's label when Done
    };

    PhoneBookTransfer(LinkChannel &link, DeviceConfig &config);

    // Progress in percent (the entries' first field), and the status text.
    std::function<void(int)> progress;
    std::function<void(const QString &)> status;

    // Asks a running transfer to stop at its next look at the link.
    void cancel() { m_cancelled = true; }

    // The unit's phone book into the file. The file is replaced only when the
    // whole book came: a failed or cancelled save keeps the old one.
    Result Save(const QString &path);
    // The unit's phone book replaced by the file's entries. The file is read
    // and checked whole before anything is erased.
    Result Replace(const QString &path);
    // The same with lines that LoadChecked gave.
    Result Replace(const QByteArrayList &lines);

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
    void setProgress(int percent);
    void setStatus(const QString &text);

    LinkChannel &m_link;
    DeviceConfig &m_config;
    bool m_cancelled = false;
};

} // namespace orvel
