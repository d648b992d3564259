#pragma once
// The configuration interface of the unit, over a borrowed link: entering it,
// the reply wait every command uses, reading the device list, the commands
// that change it, the access level and the owner password, and the lines that
// leave it. The session is paused while this runs, so everything the unit
// sends waits in the receive buffer until one of these waits takes it.

#include "devconf/ConfigFront.h"
#include "devconf/DeviceRecord.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace orvel {

class LinkChannel;

// How the unit answered one command of the configuration interface.
enum class ConfigReply
{
    Expected, // the reply the command waits for
    Refused,  // "UF": the unit refused it
    NoAnswer, // nothing the interface says: the unit is silent or the link is gone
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
    bool WaitReply(const QByteArray &expected, const QByteArray &resend);
    // The same, telling a refusal from silence.
    ConfigReply WaitReplyOutcome(const QByteArray &expected, const QByteArray &resend);
    bool EnterConfigMode();
    bool ProbeConfig();
    QByteArray FetchAllDevices();
    // Replaces ConfigLines with the device lines of a fresh listing; false
    // when the listing did not come whole (the lines then may be missing).
    // The wait goes on while the listing keeps arriving (a slow line), up to
    // ListingSeconds in all.
    bool ReadConfig();
    QStringList &ConfigLines() { return m_configLines; }
    const QStringList &ConfigLines() const { return m_configLines; }

    bool SendConfigCommand(const QByteArray &text, const QByteArray &expected);
    // The same, telling a refusal from silence.
    ConfigReply SendConfigCommandOutcome(const QByteArray &text, const QByteArray &expected);
    bool LockDevice(qint16 id);
    void RemoveDevice(qint16 id);
    // Writes one record with the command of its kind and waits for the unit.
    // A record with a field that cannot go into a command line is refused
    // with a message naming the field; nothing is sent.
    bool WriteDevice(const DeviceRecord &r);
    // The whole configuration replaced by ConfigLines. Every line is checked
    // first; one bad line (or a set without any device) refuses the whole set
    // with a message naming its number, before anything is sent. Empty lines
    // are skipped. A line the unit refuses does not stop the load; a unit
    // that stops answering does, at once, with nothing more sent.
    BulkLoadResult ApplyConfigLines();
    bool RestoreFactoryDefault();
    // The countdown before the unit restarts, as status texts; "quit" first,
    // "at+whovrareset" last. The caller closes its window afterwards.
    void RestartTerminal();
    // "usermode" unless the unit was at owner level on entry, then "quit".
    void SendClosingLines(bool entryOwner);

    void TestHandset(qint16 id);
    void StartDistressTest(qint16 id);
    void EndDistressTest(int n);

    bool QueryAccessLevel();
    bool TryPassword(const QString &password);
    // True when the owner level is in force, asking for the password when it
    // is not; false when the operator cancels, the password is wrong, or the
    // interface stopped answering (then the front is told to close).
    bool RequireOwner();
    bool OwnerLevel() const { return m_ownerLevel; }
    void ShowLevel();

    // The lines a write sends, for the record's kind.
    static QByteArray WriteLine(const DeviceRecord &r);

    static constexpr const char *UpdateFailed = "Update failed";
    // The longest a listing may take, however slowly it keeps arriving.
    static constexpr double ListingSeconds = 60.0;

private:
    LinkChannel &m_link;
    ConfigFront &m_front;
    QStringList m_configLines;
    bool m_ownerLevel = false;
};

} // namespace orvel
