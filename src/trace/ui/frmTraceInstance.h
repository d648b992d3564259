#pragma once
// A channel trace window: the per-channel trace records of one channel
// (1..10), with its own log "trace N.log" in the program folder. Closing it
// only hides it; the next record for its channel loads it again.

#include "trace/ui/TraceWindow.h"

namespace orvel {

class frmTraceInstance : public TraceWindow
{
    Q_OBJECT

public:
    explicit frmTraceInstance(const QString &folder, QWidget *parent = nullptr);

    // The load: text emptied, logging off, shown.
    void Load();
    // Sets the channel number, the log path and the caption ("Trace Instance 3").
    void NameInstance(int channel);
    int channel() const { return m_channel; }
    // A record: shown with CR LF; logged with CR LF and an empty line.
    void TraceText(const QByteArray &text);

protected:
    void loggingChanged(bool on) override;

private:
    QString m_folder;
    int m_channel = 0;
};

} // namespace orvel
