#pragma once
// The trace window: the modem unit's general trace records while tracing is
// on, with "trace.log" in the program folder. Its position is kept in the
// settings. The TraceController shows it, feeds it and tells the unit when
// tracing stops.

#include "trace/ui/TraceWindow.h"

namespace orvel {

class Settings;

class frmTracer : public TraceWindow
{
    Q_OBJECT

public:
    explicit frmTracer(Settings &settings, QWidget *parent = nullptr);

    // A general trace record: shown as it is, logged with CR LF.
    void TraceText(const QByteArray &text);
    void clearShownText() { clearText(); }

signals:
    // "Quit" and "Flush" were pressed.
    void quitRequested();
    void flushRequested();
    // The window is closing (by any way); tracing must stop.
    void unloaded();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void storePosition();

    Settings &m_settings;
};

} // namespace orvel
