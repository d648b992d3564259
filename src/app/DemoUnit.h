#pragma once
// The simulated modem unit that "--demo" runs beside the program: the
// modemsim program found next to this one (the build tree) or in the
// installed program's private library folder (InstallLayout), serving a
// pseudo-terminal in the demo settings folder.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QProcess>
#include <QString>

namespace orvel {

class DemoUnit : public QObject
{
    Q_OBJECT

public:
    explicit DemoUnit(QObject *parent = nullptr);
    ~DemoUnit() override;

    // Starts modemsim with a link to its pseudo-terminal in the folder;
    // resumes once it is ready (true), or false with errorString().
    QCoro::Task<bool> start(const QString &folder, const QStringList &extraArguments = {});
    // Ends the simulated unit: asked to end, then killed after 2 s.
    QCoro::Task<void> stop();
    const QString &devicePath() const { return m_device; }
    const QString &errorString() const { return m_error; }

    // The simulated unit's program, or empty when there is none.
    static QString simulatorProgram();

private:
    QProcess m_process;
    QString m_device;
    QString m_error;
};

} // namespace orvel
