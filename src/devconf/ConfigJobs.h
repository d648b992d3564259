#pragma once
// The Device Manager's whole dialogues with the unit, each one job that the
// window and the command line both run: saving the configuration to a file,
// loading one (with the read-back), and the factory default. They report
// through the configuration's ConfigFront and give back what the operator
// is to be told; the wording is the caller's.

#include "devconf/DeviceConfig.h"
#include "link/Await.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

namespace orvel {

struct SaveOutcome
{
    enum class Step
    {
        Saved,
        NotWhole,   // the listing did not come whole: the file was left as it was
        NotWritten, // the file could not be written (why): the old one is kept
        Cancelled,
    };
    JobResult result;
    Step step = Step::Cancelled;
    qsizetype devices = 0;
    QString why;
};

// Reads the configuration and writes it to `path`, replacing the file only
// when the listing came whole and the new file was written whole.
QCoro::Task<SaveOutcome> SaveConfigJob(DeviceConfig &config, QString path, JobControl *control);

struct LoadOutcome
{
    JobResult result;
    bool ownerGranted = false;
    BulkLoadResult load;
    bool readBackWhole = false; // the listing after the load came whole
    qsizetype held = 0;         // devices the unit lists afterwards
    qsizetype wanted = 0;       // devices in the file
    QStringList missing;        // lines of the file the unit does not hold
    QStringList notInFile;      // lines the unit holds that the file does not
    bool restarted = false;     // the unit was told to restart
    bool differs() const { return !missing.isEmpty() || !notInFile.isEmpty() || held != wanted; }
};

// `lines` replace the unit's configuration: at owner level (asked for when
// needed), the lines are applied, the unit is given time, read back and
// compared by record, and then restarted. The lines are checked whole by the
// caller before the unit is contacted. A unit that stopped answering is not
// read back nor restarted.
QCoro::Task<LoadOutcome> LoadConfigJob(DeviceConfig &config, QStringList lines, JobControl *control);

// At owner level: the factory configuration, then the restart.
struct FactoryOutcome
{
    JobResult result;
    bool ownerGranted = false;
};
QCoro::Task<FactoryOutcome> FactoryDefaultJob(DeviceConfig &config, JobControl *control);

} // namespace orvel
