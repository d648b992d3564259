/*
 * Connects once, shortly after the window is built, and then appends received data to a read-only
 * text view. FirstConnect moves m_state from Connecting to NoContact, Offline or Session, and
 * InboundDispatch empties the link's receive buffer into the view. Closing the window sets
 * Closing, which a detection still running finds when it returns.
 */
#include "LinkMonitorWindow.h"

#include "SerialPorts.h"
#include "Settings.h"
#include "Wait.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace orvel {

LinkMonitorWindow::LinkMonitorWindow(Settings &settings, QWidget *parent)
    : QMainWindow(parent), m_settings(settings), m_link(settings), m_detector(m_link, settings)
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    m_status = new QLabel(tr("Connecting..."), central);
    m_stream = new QPlainTextEdit(central);
    m_stream->setReadOnly(true);
    // Beyond 2000 lines the oldest are dropped, so a long session does not grow without limit.
    m_stream->setMaximumBlockCount(2000);
    m_stream->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(m_status);
    layout->addWidget(m_stream);
    setCentralWidget(central);
    resize(640, 420);

    m_link.setHost(this);
    connect(&m_detector, &ModemDetector::applicationTitleChanged, this, &QWidget::setWindowTitle);
    connect(&m_link, &LinkChannel::serialLost, this,
            [this](const QString &why) { m_status->setText(tr("Serial port lost: %1").arg(why)); });
    ApplySerialSettings(m_link, m_settings);
    m_link.LinkClose();
    // The delay lets the constructor return and the event loop show the window before detection
    // starts.
    QTimer::singleShot(100, this, &LinkMonitorWindow::FirstConnect);
}

// m_link is destroyed only after this body, so it must first forget a host that is going away.
LinkMonitorWindow::~LinkMonitorWindow() { m_link.setHost(nullptr); }

void LinkMonitorWindow::FirstConnect()
{
    m_state = TerminalState::Connecting;
    const QString result = m_detector.DetectModem();
    // The window can be closed during detection; closeEvent has then dealt with the link.
    if (m_state == TerminalState::Closing)
        return;
    if (result != QLatin1String("ok")) {
        m_state = TerminalState::NoContact;
        m_status->setText(tr("Detection: %1 (%2)").arg(result, m_link.serialDevice()));
        return;
    }
    if (!m_detector.StartHmlSession()) {
        m_state = TerminalState::Offline;
        m_status->setText(tr("No Valid Response"));
        m_link.LinkClose();
        return;
    }
    m_state = TerminalState::Session;
    m_status->setText(tr("Session running with %1 on %2").arg(m_detector.ModelTitle().trimmed(), m_link.serialDevice()));
    InboundDispatch();
}

void LinkMonitorWindow::InboundDispatch()
{
    QByteArray data = m_link.RxTake();
    data.replace("</hml>", "</hml>\n");
    // insertPlainText writes at the cursor, which a click in the view may have moved.
    m_stream->moveCursor(QTextCursor::End);
    m_stream->insertPlainText(QString::fromLatin1(data));
}

void LinkMonitorWindow::closeEvent(QCloseEvent *event)
{
    // Set before the link is cancelled, so that work ending because of it already finds the window
    // closing.
    m_state = TerminalState::Closing;
    m_link.LinkCancel();
    WaitSeconds(0.2);
    m_link.LinkClose();
    event->accept();
}

} // namespace orvel
