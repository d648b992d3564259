/*
 * Keeps the shown text and the log file of a trace window in step with its buttons. A record goes
 * into the text and the log at once, while the view is only scheduled and flushes the log when it
 * shows. Logging is switched through toggleLogging, so the button's caption and the loggingChanged
 * hook follow it, also when showing the log, resetting or closing ends it.
 */
#include "trace/ui/TraceWindow.h"

#include "ui/Twips.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

namespace orvel {

namespace {

// Layout in twips: the text box fills the window but for a margin, the
// buttons sit in a row below it.
constexpr int MarginTwips = 120;
constexpr int ButtonGapTwips = 200;
constexpr int ButtonWidthTwips = 1500;
constexpr int ButtonHeightTwips = 400;

} // namespace

TraceWindow::TraceWindow(const QString &logPath, const QString &prevLogPath, QWidget *parent)
    : QWidget(parent, Qt::Window), m_log(logPath, prevLogPath), m_lblText(new QPlainTextEdit(this)),
      m_view(m_lblText, m_text.tail(), [this] { m_log.flush(); })
{
    // Trace windows open while the operator works in the terminal window:
    // they must not take the keyboard from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    m_lblText->setObjectName(QStringLiteral("lblText"));
    m_lblText->setReadOnly(true);
    // An undo history would otherwise keep text already dropped from the box.
    m_lblText->setUndoRedoEnabled(false);
    const char *captions[] = {"Start Logging", "Quit", "Show Log", "Flush"};
    for (int i = 0; i < 4; ++i) {
        m_cmdTrace[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        m_cmdTrace[i]->setObjectName(QStringLiteral("cmdTrace") + QString::number(i));
    }
    // Quit and Flush get no action here; a derived window connects or hides them.
    connect(m_cmdTrace[LoggingButton], &QPushButton::clicked, this, &TraceWindow::toggleLogging);
    connect(m_cmdTrace[ShowLogButton], &QPushButton::clicked, this, &TraceWindow::showLog);
    resize(TwipsToPixelsX(this, 7000), TwipsToPixelsY(this, 3600));
}

void TraceWindow::appendRecord(const QString &text, const QByteArray &logLine)
{
    m_text.append(text);
    m_log.write(logLine);
    schedule();
}

void TraceWindow::schedule()
{
    m_view.schedule();
}

void TraceWindow::flushPending()
{
    m_view.showNow();
}

void TraceWindow::toggleLogging()
{
    const bool on = m_log.toggle();
    m_cmdTrace[LoggingButton]->setText(on ? QStringLiteral("Stop Logging") : QStringLiteral("Start Logging"));
    loggingChanged(on);
}

void TraceWindow::loggingChanged(bool) {}

void TraceWindow::showLog()
{
    if (m_log.isLogging())
        toggleLogging();
    emit showLogRequested(m_log.path());
}

void TraceWindow::resetContent()
{
    clearText();
    if (m_log.isLogging())
        toggleLogging();
}

void TraceWindow::clearText()
{
    m_text.clear();
    m_view.showNow();
}

void TraceWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int margin = TwipsToPixelsX(this, MarginTwips);
    const int buttonW = TwipsToPixelsX(this, ButtonWidthTwips);
    const int buttonH = TwipsToPixelsY(this, ButtonHeightTwips);
    const int gap = TwipsToPixelsY(this, ButtonGapTwips);
    // What the margins, the gap and the button row leave, held at zero in a very low window.
    const int textH = std::max(0, height() - 2 * margin - gap - buttonH);
    m_lblText->setGeometry(margin, margin, std::max(0, width() - 2 * margin), textH);
    int x = margin;
    for (QPushButton *b : m_cmdTrace) {
        b->setGeometry(x, margin + textH + gap, buttonW, buttonH);
        // A hidden button takes no room: with a margin of 8 and buttons 100 wide, the first
        // visible one stands at 8 and the next at 116.
        if (!b->isHidden())
            x += buttonW + margin;
    }
}

void TraceWindow::closeEvent(QCloseEvent *event)
{
    // Pending text and log data go out before the log is closed.
    flushPending();
    if (m_log.isLogging())
        toggleLogging();
    QWidget::closeEvent(event);
}

} // namespace orvel
