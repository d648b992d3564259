#pragma once
// The configuration interface of the unit, over a borrowed link: entering it,
// the reply wait every command uses, reading the device list, the commands
// that change it, the access level and the owner password, and the lines that
// leave it. The session is paused while this runs, so everything the unit
// sends waits in the receive buffer until one of these waits takes it.
//
// Every step that waits is a coroutine resumed from the main event loop and
// takes the JobControl of the job it belongs to. When that job is cancelled,
// the wait ends at once, the interface is left its own way ("usermode" when
// it was entered at user level, then "quit") and nothing more is sent.

#include "devconf/ConfigFront.h"
#include "devconf/DeviceRecord.h"
#include "link/Await.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QStringList>

namespace orvel {

class LinkChannel;

// How the unit answered one command of the configuration interface.
enum class ConfigReply
{
    Expected,  // the reply the command waits for
    Refused,   // "UF": the unit refused it
    NoAnswer,  // nothing the interface says: the unit is silent or the link is gone
    Cancelled, // the job was cancelled while it waited; the interface has been left
};

// What a bulk load did, and so what the unit now holds.
struct BulkLoadResult
{
    bool ok = false;               // lock, clear, every device and the close acknowledged
    int devices = 0;               // device lines in the set
    int acknowledged = 0;          // of them, taken by the unit
    QList<qsizetype> refusedLines; // numbers (from 1) of the lines the unit refused
    bool cleared = false;          // the unit's earlier configuration is gone
    bool answering = true;         // false: the unit stopped answering and the load stopped there
    bool cancelled = false;        // the job was cancelled; the interface has been left
    // For the operator when not ok: what went wrong, what the unit now holds
    // and what to do next.
    QString message;
};

class DeviceConfig
{
public:
    DeviceConfig(LinkChannel &link, ConfigFront &front);

    // Polls every 0.4 s for a reply holding `expected` (letter case ignored),
    // sending `resend` once after the fifth poll and giving up after the
    // twentieth with the received text shown; "UF" shows "Update failed".
    QCoro::Task<bool> WaitReply(QByteArray expected, QByteArray resend, JobControl *control = nullptr);
    // The same, telling a refusal from silence.
    QCoro::Task<ConfigReply> WaitReplyOutcome(QByteArray expected, QByteArray resend,
                                              JobControl *control = nullptr);
    QCoro::Task<bool> EnterConfigMode(JobControl *control = nullptr);
    QCoro::Task<bool> ProbeConfig(JobControl *control = nullptr);
    QCoro::Task<QByteArray> FetchAllDevices(JobControl *control = nullptr);
    // Replaces ConfigLines with the device lines of a fresh listing; false
    // when the listing did not come whole (the lines then may be missing) or
    // the job was cancelled. The wait goes on while the listing keeps
    // arriving (a slow line), up to ListingSeconds in all.
    QCoro::Task<bool> ReadConfig(JobControl *control = nullptr);
    QStringList &ConfigLines() { return m_configLines; }
    const QStringList &ConfigLines() const { return m_configLines; }

    QCoro::Task<bool> SendConfigCommand(QByteArray text, QByteArray expected, JobControl *control = nullptr);
    // The same, telling a refusal from silence.
    QCoro::Task<ConfigReply> SendConfigCommandOutcome(QByteArray text, QByteArray expected,
                                                      JobControl *control = nullptr);
    QCoro::Task<bool> LockDevice(qint16 id, JobControl *control = nullptr);
    // Locks the device, then removes it; true when the unit confirmed both.
    QCoro::Task<bool> RemoveDevice(qint16 id, JobControl *control = nullptr);
    // Writes one record with the command of its kind and waits for the unit.
    // A record with a field that cannot go into a command line is refused
    // with a message naming the field; nothing is sent.
    QCoro::Task<bool> WriteDevice(DeviceRecord r, JobControl *control = nullptr);
    // The whole configuration replaced by ConfigLines. Every line is checked
    // first; one bad line (or a set without any device) refuses the whole set
    // with a message naming its number, before anything is sent. Empty lines
    // are skipped. A line the unit refuses does not stop the load; a unit
    // that stops answering does, at once, with nothing more sent.
    QCoro::Task<BulkLoadResult> ApplyConfigLines(JobControl *control = nullptr);
    QCoro::Task<bool> RestoreFactoryDefault(JobControl *control = nullptr);
    // The countdown before the unit restarts, as status texts; "quit" first,
    // "at+whovrareset" last. The caller closes its window afterwards. False
    // when cancelled during the countdown: the reset is then not sent.
    QCoro::Task<bool> RestartTerminal(JobControl *control = nullptr);
    // "usermode" unless the unit was at owner level on entry, then "quit".
    // Sent once: after "quit" this interface sends nothing more.
    void SendClosingLines(bool entryOwner);
    // Whether "quit" went out: the interface has been left.
    bool Left() const { return m_left; }

    void TestHandset(qint16 id);
    void StartDistressTest(qint16 id);
    void EndDistressTest(int n);
    // The buzzer test of a handset with a distress box: the buzzer sounds
    // until the operator acknowledges, then it is switched off. A handset
    // without one only switches the test off.
    QCoro::Task<JobResult> BuzzerTest(qint16 id, bool distress, JobControl *control = nullptr);

    // Asks the unit for its access level. The first answer is the level of
    // entry, which decides the closing lines.
    QCoro::Task<bool> QueryAccessLevel(JobControl *control = nullptr);
    QCoro::Task<bool> TryPassword(QString password, JobControl *control = nullptr);
    // True when the owner level is in force, asking for the password when it
    // is not; false when the operator cancels, the password is wrong, the job
    // is cancelled, or the interface stopped answering (then the front is
    // told to close).
    QCoro::Task<bool> RequireOwner(JobControl *control = nullptr);
    bool OwnerLevel() const { return m_ownerLevel; }
    bool EntryOwner() const { return m_entryOwner; }
    ConfigFront &front() { return m_front; }
    void ShowLevel();

    // The lines a write sends, for the record's kind.
    static QByteArray WriteLine(const DeviceRecord &r);

    static constexpr const char *UpdateFailed = "Update failed";
    // The longest a listing may take, however slowly it keeps arriving.
    static constexpr double ListingSeconds = 60.0;

private:
    // A wait of the job ended by its cancel: the interface is left its own
    // way, once.
    bool leftOnCancel(JobControl *control);
    void send(const QByteArray &bytes);

    LinkChannel &m_link;
    ConfigFront &m_front;
    QStringList m_configLines;
    bool m_ownerLevel = false;
    bool m_levelKnown = false;
    bool m_entryOwner = false;
    bool m_left = false;
};

} // namespace orvel
