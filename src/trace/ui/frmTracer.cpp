/*
 * Shows the general trace and remembers where its window stood. Quit and Flush are only passed on
 * as signals; closing stores the position, ends the log in the base class and then emits unloaded.
 */
#include "trace/ui/frmTracer.h"

#include "base/Numbers.h"
#include "settings/Settings.h"
#include "trace/TraceChannels.h"
#include "ui/CenterOver.h"
#include "ui/Twips.h"

#include <QCloseEvent>
#include <QPushButton>

namespace orvel {

frmTracer::frmTracer(Settings &settings, QWidget *parent)
    : TraceWindow(TraceChannels::GeneralLogPath(settings.folder()),
                  TraceChannels::PrevLogPath(settings.folder()), parent),
      m_settings(settings)
{
    setObjectName(QStringLiteral("frmTracer"));
    setWindowTitle(QStringLiteral("trace "));
    // The window ends its own life on close, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    PlaceWindow(this, {TwipsToPixelsX(this, settings.trcLeft()), TwipsToPixelsY(this, settings.trcTop())});
    connect(button(QuitButton), &QPushButton::clicked, this, &frmTracer::quitRequested);
    connect(button(FlushButton), &QPushButton::clicked, this, &frmTracer::flushRequested);
}

void frmTracer::TraceText(const QByteArray &text)
{
    appendRecord(QString::fromLatin1(text), text + "\r\n");
}

void frmTracer::storePosition()
{
    m_settings.setTrcTop(PixelsToTwipsY(this, y()));
    m_settings.setTrcLeft(PixelsToTwipsX(this, x()));
}

void frmTracer::closeEvent(QCloseEvent *event)
{
    storePosition();
    TraceWindow::closeEvent(event);
    emit unloaded();
}

void frmTracer::changeEvent(QEvent *event)
{
    // The position is also saved when the visible window loses activation, so it is kept without
    // waiting for the close.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible())
        storePosition();
    TraceWindow::changeEvent(event);
}

} // namespace orvel
