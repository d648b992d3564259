/*
 * Builds the test mode page and turns its buttons into text for the modem unit, emitted through
 * sendBytes. The buttons that send ask m_linkOpen first and do nothing when it says no. Execute
 * gathers the controls into settings, lets m_channelTest build the command and passes the result
 * through accept, which handles a refusal. A file dropped on the Tx line is sent by a coroutine;
 * m_commandFileJob points to its control while it lasts, and stopCommandFile has to end it before
 * another starts or the page goes.
 */
#include "testif/ui/TestPage.h"

#include "testif/TestCommands.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QUrl>

namespace orvel {

namespace {

template <typename W, typename... Args>
W *make(QWidget *parent, const QString &name, const QRect &geometry, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)..., parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    return w;
}

QString L(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

TestPage::TestPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fmOnTab1"));
    resize(589, 204);

    m_lblTx = make<QLabel>(this, L("lblTx"), {8, 6, 24, 24}, L("Tx"));
    m_txtRaw = make<QLineEdit>(this, L("txtRaw"), {32, 6, 394, 24});
    m_txtRaw->setAcceptDrops(false); // drops are taken by the filter below
    m_cmdCPU = make<QPushButton>(this, L("cmdCPU"), {434, 5, 70, 26}, L("CPU"));
    m_cmdDSP = make<QPushButton>(this, L("cmdDSP"), {511, 5, 70, 26}, L("DSP"));

    m_frmType = make<QGroupBox>(this, L("frmType"), {8, 36, 120, 130}, L("Channel type"));
    // The button's index is its value in settings(), so this order has to match ChannelType. The
    // fifth button, i = 4, sits at y = 18 + 88 = 106 and ends at 128, inside the 130 high box.
    const char *types[] = {"TDM(A)", "O-QPSK MM", "16 QAM", "O-QPSK BM", "128K"};
    for (int i = 0; i < 5; ++i)
        m_optType[i] = make<QRadioButton>(m_frmType, L("optType") + QString::number(i),
                                          {8, 18 + 22 * i, 108, 22}, L(types[i]));
    m_optType[0]->setChecked(true);

    m_frmChannels = make<QGroupBox>(this, L("frmChannels"), {134, 36, 130, 74}, L("Channel numbers"));
    make<QLabel>(m_frmChannels, L("lblChTx"), {8, 18, 24, 24}, L("Tx"));
    m_txtChTx = make<QLineEdit>(m_frmChannels, L("txtChTx"), {34, 18, 88, 24}, L("12800"));
    make<QLabel>(m_frmChannels, L("lblChRx"), {8, 46, 24, 24}, L("Rx"));
    m_txtChRx = make<QLineEdit>(m_frmChannels, L("txtChRx"), {34, 46, 88, 24}, L("12800"));

    // Radio buttons exclude each other within one parent; a box of its own keeps this pair apart
    // from the type and modulation choices.
    m_frmRxTx = make<QGroupBox>(this, L("frmRxTx"), {134, 112, 130, 54});
    m_optRxTx = make<QRadioButton>(m_frmRxTx, L("optRxTx"), {8, 6, 118, 22}, L("Rx + Tx"));
    m_optRxOnly = make<QRadioButton>(m_frmRxTx, L("optRxOnly"), {8, 28, 118, 22}, L("Rx only"));
    m_optRxTx->setChecked(true);

    m_frmModulation = make<QGroupBox>(this, L("frmModulation"), {270, 36, 86, 108}, L("Modulation"));
    const char *modulations[] = {"Random", "Fixed", "CW", "Normal"};
    for (int i = 0; i < 4; ++i)
        m_optModulation[i] = make<QRadioButton>(m_frmModulation, L("optModulation") + QString::number(i),
                                                {8, 18 + 22 * i, 76, 22}, L(modulations[i]));
    m_optModulation[1]->setChecked(true);

    m_frmRfb = make<QGroupBox>(this, L("frmRfb"), {362, 36, 96, 50}, L("RFB"));
    make<QLabel>(m_frmRfb, L("lblLevel"), {8, 20, 36, 22}, L("Level"));
    m_txtRfb = make<QLineEdit>(m_frmRfb, L("txtRfb"), {46, 20, 44, 24}, L("1.0"));
    m_txtRfb->setMaxLength(4);
    m_txtRfb->setToolTip(L("Also know as EIRP"));

    m_frmTrace = make<QGroupBox>(this, L("frmTrace"), {464, 36, 117, 50}, L("Trace"));
    m_cmdDSPShort[0] = make<QPushButton>(m_frmTrace, L("cmdDSPShort0"), {6, 18, 52, 26}, L("Trace"));
    m_cmdDSPShort[1] = make<QPushButton>(m_frmTrace, L("cmdDSPShort1"), {60, 18, 52, 26}, L("Flush"));

    m_frmAero = make<QGroupBox>(this, L("frmAero"), {362, 90, 219, 76}, L("Aero specific"));
    m_chkInterleave = make<QCheckBox>(m_frmAero, L("chkInterleave"), {6, 18, 211, 22},
                                      L("Disable Interleaving for 16 QAM"));
    m_lblGain = make<QLabel>(m_frmAero, L("lblGain"), {8, 46, 90, 22}, L("Antenna Gain"));
    m_txtGain = make<QLineEdit>(m_frmAero, L("txtGain"), {100, 44, 50, 24}, L("12.0"));
    m_txtGain->setMaxLength(4);
    m_txtGain->setToolTip(L("Antenna gain for Skelda range 12.0 17.0"));

    m_cmdExecute = make<QPushButton>(this, L("cmdExecute"), {8, 172, 90, 26}, L("Execute"));
    m_cmdQuit = make<QPushButton>(this, L("cmdQuit"), {491, 172, 90, 26}, L("Quit"));

    connect(m_cmdCPU, &QPushButton::clicked, this, [this] { sendLine(false); });
    connect(m_cmdDSP, &QPushButton::clicked, this, [this] { sendLine(true); });
    connect(m_cmdExecute, &QPushButton::clicked, this, &TestPage::execute);
    connect(m_cmdQuit, &QPushButton::clicked, this, &TestPage::quitRequested);
    for (QPushButton *b : m_cmdDSPShort)
        connect(b, &QPushButton::clicked, this, [this, b] { pressDspShort(b); });
    m_txtRaw->installEventFilter(this);
    // The line edit's own drop handling is off, so its drops reach the filter.
    m_txtRaw->setAcceptDrops(true);
}

TestPage::~TestPage()
{
    // The run holds a reference to this page, so it is cancelled while the members still exist.
    stopCommandFile();
}

void TestPage::TestEnter()
{
    if (!m_linkOpen())
        return;
    emit sendBytes(TestCommands::TestEnter());
    m_txtRaw->setFocus();
}

void TestPage::TestLeave()
{
    if (!m_linkOpen())
        return;
    // Stopped first, so that no line of the file follows the leaving command.
    stopCommandFile();
    emit sendBytes(TestCommands::TestLeave());
}

void TestPage::EnableRxTx()
{
    m_optRxTx->setEnabled(true);
    m_optRxOnly->setEnabled(true);
}

void TestPage::EnableAeroControls()
{
    // Enabling a group box does not enable a child that was disabled by itself, so each control is
    // named.
    for (QWidget *w : std::initializer_list<QWidget *>{m_frmAero, m_chkInterleave, m_lblGain, m_txtGain})
        w->setEnabled(true);
}

// The texts go over unparsed; ChannelTest judges them. The checked button's position becomes the
// enum value: the third type, i = 2, is ChannelType(2).
ChannelTest::Settings TestPage::settings() const
{
    ChannelTest::Settings s;
    for (int i = 0; i < int(m_optType.size()); ++i) {
        if (m_optType[i]->isChecked())
            s.type = ChannelTest::ChannelType(i);
    }
    for (int i = 0; i < int(m_optModulation.size()); ++i) {
        if (m_optModulation[i]->isChecked())
            s.modulation = ChannelTest::Modulation(i);
    }
    s.rxChannel = m_txtChRx->text();
    s.txChannel = m_txtChTx->text();
    s.rxAndTx = m_optRxTx->isChecked();
    s.rfbLevel = m_txtRfb->text();
    s.interleavingOff = m_chkInterleave->isChecked();
    s.antennaGain = m_txtGain->text();
    return s;
}

QByteArray TestPage::BuildChannelCommand()
{
    return accept(ChannelTest::BuildChannelCommand(settings()));
}

// Returns the command, or an empty array after a refusal, which execute takes as nothing to send.
// An out-of-range level or gain is put back to its reset text; only the gain brings a message,
// while each refusal emits the beep and enables the Rx/Tx choice.
QByteArray TestPage::accept(const ChannelTest::Built &built)
{
    switch (built.refusal) {
    case ChannelTest::Refusal::None:
        return built.command;
    case ChannelTest::Refusal::RfbOutOfRange:
        m_txtRfb->setText(L(ChannelTest::RfbReset));
        break;
    case ChannelTest::Refusal::GainOutOfRange:
        m_txtGain->setText(L(ChannelTest::GainReset));
        tell(L(ChannelTest::GainMessage));
        break;
    case ChannelTest::Refusal::Unreadable:
        break;
    }
    emit beepRequested();
    EnableRxTx();
    return {};
}

void TestPage::execute()
{
    if (!m_linkOpen())
        return;
    const QByteArray command = accept(m_channelTest.Execute(settings()));
    // Taken over after a refusal too: m_channelTest decides what the button says next.
    m_cmdExecute->setText(m_channelTest.caption());
    if (!command.isEmpty())
        emit sendBytes(command);
}

void TestPage::sendLine(bool dsp)
{
    if (!m_linkOpen())
        return;
    emit sendBytes(dsp ? TestCommands::Dsp(m_txtRaw->text()) : TestCommands::Cpu(m_txtRaw->text()));
    // The focus is taken only in an active window; the text stays, selected, so that typing
    // replaces it.
    if (window()->isActiveWindow())
        m_txtRaw->setFocus();
    m_txtRaw->selectAll();
}

// The caption is both what to send and the button's state: "Trace" sends trace and becomes
// "NoTrace". When the link does not open it stays the same, so the next click sends the same word.
void TestPage::pressDspShort(QPushButton *button)
{
    if (!m_linkOpen())
        return;
    const TestCommands::ShortCommand c = TestCommands::DspShort(button->text());
    if (!c.send.isEmpty())
        emit sendBytes(c.send);
    button->setText(c.caption);
}

void TestPage::sendCommandFile(const QString &path)
{
    // One m_commandFile serves every run, so the old run ends before it is opened again.
    stopCommandFile();
    QString why;
    if (!m_commandFile.open(path, &why)) {
        tell(QStringLiteral("Cannot send %1: %2").arg(path, why));
        return;
    }
    // Nothing waits for the run here, and its end needs no action, hence the empty callback.
    QCoro::connect(runCommandFile(), this, [] {});
}

void TestPage::stopCommandFile()
{
    if (JobControl *job = m_commandFileJob.data()) {
        // Cleared before cancel(), so that a call coming back here during it finds no job to
        // cancel again.
        m_commandFileJob = nullptr;
        job->cancel();
    }
    m_commandFile.close();
}

QCoro::Task<> TestPage::runCommandFile()
{
    // Passes each line read to the Tx field and each command to sendBytes. It lives in the
    // coroutine frame, as control does, so references to both hold while the run is suspended.
    struct Front : CommandFileFront
    {
        TestPage &page;
        explicit Front(TestPage &p) : page(p) {}
        void lineRead(const QString &line) override { page.m_txtRaw->setText(line); }
        void send(const QByteArray &command) override { emit page.sendBytes(command); }
    } front(*this);
    JobControl control;
    // Set before the wait, as this is how stopCommandFile reaches the run.
    m_commandFileJob = &control;
    co_await SendCommandFile(m_commandFile, front, control);
    // Ended or cancelled, the control goes with this frame and the page's
    // pointer to it with it; a cancelled run touches nothing of the page.
}

// The count is tested first, since first() needs a list that is not empty. True means the drop was
// taken, even if the file then cannot be opened, which sendCommandFile reports itself.
bool TestPage::dropFiles(const QList<QUrl> &urls)
{
    if (urls.size() != 1 || !urls.first().isLocalFile()) {
        tell(L("Select exactly one file"));
        return false;
    }
    sendCommandFile(urls.first().toLocalFile());
    return true;
}

bool TestPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_txtRaw)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        QTimer::singleShot(0, m_txtRaw, [this] { m_txtRaw->selectAll(); });
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both.
        auto *e = static_cast<QDragMoveEvent *>(event);
        if (e->mimeData()->hasUrls() && (e->possibleActions() & Qt::CopyAction))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(event);
        if (dropFiles(e->mimeData()->urls()))
            e->acceptProposedAction();
        // Consumed even when refused: passing it on would let the line edit insert the dropped
        // text.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TestPage::setDialogs(OperatorDialogs &dialogs, std::function<QString()> title)
{
    m_messages = {&dialogs, std::move(title)};
}

void TestPage::tell(const QString &text)
{
    m_messages.tell(window(), text);
}

} // namespace orvel
