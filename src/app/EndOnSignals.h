#pragma once
// The program asked to end by a signal (SIGTERM from a service manager or
// `kill`, SIGINT from Ctrl+C in its terminal, SIGHUP when that terminal goes)
// ends its event loop instead of dying on the spot, so that what it holds
// (the link, the serial port's lock file, the demo's simulated unit) is let
// go the ordinary way rather than left behind.

#include <QObject>

class QSocketNotifier;

namespace orvel {

class EndOnSignals : public QObject
{
    Q_OBJECT

public:
    // While it lives, those signals end the event loop with 128 + the
    // signal's number; afterwards they act as before.
    explicit EndOnSignals(QObject *parent = nullptr);
    ~EndOnSignals() override;

    // The last signal received, or 0. A signal that arrives while a modal box
    // runs a loop of its own ends that loop only; the next one ends the
    // program's.
    int received() const { return m_received; }

private:
    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};

} // namespace orvel
