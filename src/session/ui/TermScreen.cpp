/*
 * Builds the terminal's screen area from Qt widgets laid out in twips and redraws parts of it as
 * the session's changes arrive. A change enters through applyChange, which picks a drawing method;
 * display text comes separately through showRows. Some methods draw the values passed in, while
 * soft keys, choices and menus are read from the session's model at the moment of drawing. The
 * display, menu and choice frames share one place, so focus and stacking depend on which of them
 * is hidden. A menu is drawn across several pauses, and the counter raised by HideMenu tells it
 * whether it is still wanted.
 */
#include "session/ui/TermScreen.h"

#include "art/Artwork.h"
#include "base/Numbers.h"
#include "base/TextUtil.h"
#include "hml/ScreenModel.h"
#include "link/Await.h"
#include "settings/Settings.h"
#include "ui/ElidingLabel.h"
#include "ui/Twips.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>

namespace orvel {

namespace {

// How long a passing pop-up stays. Every new pop-up starts the time afresh, and a steady message
// stops the timer altogether.
constexpr int PopUpMilliseconds = 2100;

// Latin-1 gives exactly one character per byte, so a column counted in the bytes is still the same
// column in the QString.
QString latin1(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// A display line of the unit. Stretches the unit writes in reverse video
// (a table's current line, the one Enter picks) are drawn as a selection is.
// The line is of fixed pitch, so a character's column gives its place.
class DisplayLine : public QLabel
{
public:
    using QLabel::QLabel;

    // Spans are (start, length) pairs in characters of the current text. Callers set the text
    // first, as showRows does; both steps only schedule a repaint, so the line is painted with the
    // new text and the new spans together.
    void setHighlights(QList<std::pair<int, int>> spans)
    {
        // Equal spans need no repaint here; a changed text brings its own through QLabel.
        if (spans == m_spans)
            return;
        m_spans = std::move(spans);
        update();
    }
    const QList<std::pair<int, int>> &highlights() const { return m_spans; }

protected:
    // Without spans QLabel paints as usual. With spans the whole line is drawn in the normal
    // colour first, then each span is covered with a filled box and its characters drawn again on
    // top, so neither order may be swapped.
    void paintEvent(QPaintEvent *event) override
    {
        if (m_spans.isEmpty()) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        painter.setFont(font());
        const QFontMetrics fm(font());
        const QRect room = contentsRect();
        // Centres the text by hand, as QLabel's own painting is bypassed: in a room 18 pixels high
        // with a font 14 high the text starts 2 pixels down.
        const int top = room.top() + (room.height() - fm.height()) / 2;
        const int baseline = top + fm.ascent();
        const QString line = text();
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(room.left(), baseline, line);
        for (const auto &[start, length] : std::as_const(m_spans)) {
            // The left edge is the width of the text before the span. With characters 8 pixels
            // wide, the span (3, 4) begins 24 pixels in and is 32 wide. A span that starts past
            // the end of the text gives an empty part and a box of no width, so nothing is drawn
            // for it.
            const int left = room.left() + fm.horizontalAdvance(line.left(start));
            const QString part = line.mid(start, length);
            painter.fillRect(QRect(left, top, fm.horizontalAdvance(part), fm.height()),
                             palette().color(QPalette::Highlight));
            painter.setPen(palette().color(QPalette::HighlightedText));
            painter.drawText(left, baseline, part);
        }
    }

private:
    QList<std::pair<int, int>> m_spans;
};

} // namespace

// Settings and session are kept as references and must outlive this widget. The child widgets are
// made once in build and belong to their Qt parents.
TermScreen::TermScreen(const Settings &settings, const TermSession &session, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_session(session), m_model(session.screenModel())
{
    build();
}

// The horizontal conversion serves for heights and vertical places as well, so a square in twips
// stays a square in pixels.
static int px(const QWidget *w, int twips)
{
    return TwipsToPixelsX(w, twips);
}

// Makes a label in the upper row of the status strip: top at 30 twips and 240 high, so it ends at
// 270, above the second row that starts at 290. The strip, m_status, must exist already, as it
// becomes the parent. The name is what statusLabel later searches for.
QLabel *TermScreen::statusLabelAt(const char *name, int leftTwips, int widthTwips, const QString &tooltip)
{
    auto *label = new ElidingLabel(m_status);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(px(this, leftTwips), px(this, 30), px(this, widthTwips), px(this, 240));
    label->setToolTip(tooltip);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Creates every child once, at its start-size place. Other methods use these pointers without a
// null check, so this has to finish before any of them runs. Frames made later lie above earlier
// ones, and the overlays are hidden until they are needed.
void TermScreen::build()
{
    setObjectName(QStringLiteral("TermScreen"));
    resize(baseSize());
    // Below this the display's lines are no longer legible.
    setMinimumSize(qRound(baseSize().width() * MinimumScale), qRound(baseSize().height() * MinimumScale));

    // The resizer gives every font one point more than it had at
    // registration, so the lines are drawn at 10 points at the start size.
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(9);

    // The unit's display: black on white, fixed pitch.
    m_display = new QFrame(this);
    m_display->setObjectName(QStringLiteral("display"));
    m_display->setGeometry(px(this, 90), px(this, 60), px(this, 7560), px(this, 2300));
    m_display->setFrameShape(QFrame::Box);
    m_display->setFocusPolicy(Qt::StrongFocus);
    // A fixed colour would hide the disabled state that marks stale text: the
    // disabled one is given too.
    m_display->setStyleSheet(QStringLiteral("#display { background: white; border: 1px solid #6b6b6b; "
                                            "border-radius: 3px; } QLabel { color: black; } "
                                            "QLabel:disabled { color: %1; }")
                                 .arg(QLatin1String(StaleColor)));
    for (int i = 0; i < 8; ++i) {
        auto *line = new DisplayLine(m_display);
        line->setObjectName(QStringLiteral("line%1").arg(i));
        line->setFont(mono);
        // Lines are 270 twips high at steps of 280. The last one starts at 40 + 7 * 280 = 2000 and
        // ends at 2270, inside the frame's 2300.
        line->setGeometry(px(this, 60), px(this, 40 + i * 280), px(this, 7450), px(this, 270));
        // Keeps Qt from taking unit text that looks like markup for rich text.
        line->setTextFormat(Qt::PlainText);
        // A QLabel has no click signal, so eventFilter watches for presses on the lines.
        line->installEventFilter(this);
        m_lines[size_t(i)] = line;
    }
    // The eighth line is the one ShowSignal writes to and HideIndicators hides; it has its own
    // colour and tooltip, and a disabled colour too so that it greys with the others.
    m_lines[7]->setToolTip(QStringLiteral("Signal to noise ration, dB/Hz"));
    m_lines[7]->setStyleSheet(QStringLiteral("QLabel { color: #30506b; } QLabel:disabled { color: %1; }")
                                  .arg(QLatin1String(StaleColor)));

    // Menu and choice lists lie over the display.
    m_menuFrame = new QGroupBox(this);
    m_menuFrame->setProperty("overlay", true);
    // The frame is a sibling of the display with the same geometry, not its child, so it can cover
    // the display without disabling or hiding it.
    m_menuFrame->setGeometry(m_display->geometry());
    m_listMenu = new QListWidget(m_menuFrame);
    m_listMenu->setObjectName(QStringLiteral("listMenu"));
    m_listMenu->setViewMode(QListView::IconMode);
    m_listMenu->setIconSize(QSize(px(this, 480), px(this, 480)));
    m_listMenu->setMovement(QListView::Static);
    m_listMenu->setResizeMode(QListView::Adjust);
    m_listMenu->setWordWrap(true);
    m_listMenu->setGeometry(px(this, 60), px(this, 250), px(this, 7440), px(this, 1990));
    m_menuFrame->hide();

    // Both list frames hide the display under them: opaque, titled at the top.
    const QString listFrameStyle = QStringLiteral(
        "QGroupBox { background: white; border: 1px solid #6b6b6b; border-radius: 3px; margin: 0px; "
        "padding-top: 2px; font-weight: bold; }"
        "QGroupBox::title { subcontrol-origin: padding; subcontrol-position: top left; left: 6px; top: 1px; }"
        "QListWidget { border: none; }");
    m_menuFrame->setStyleSheet(listFrameStyle);
    m_choiceFrame = new QGroupBox(this);
    m_choiceFrame->setProperty("overlay", true);
    m_choiceFrame->setStyleSheet(listFrameStyle);
    m_choiceFrame->setGeometry(m_display->geometry());
    m_listChoice = new QListWidget(m_choiceFrame);
    m_listChoice->setFont(mono);
    m_listChoice->setGeometry(px(this, 60), px(this, 250), px(this, 7440), px(this, 1990));
    m_choiceFrame->hide();

    // Soft keys under the display.
    m_keys = new QFrame(this);
    m_keys->setGeometry(px(this, 90), px(this, 2420), px(this, 7560), px(this, 480));
    for (int i = 0; i < 4; ++i) {
        auto *key = new QPushButton(m_keys);
        key->setObjectName(QStringLiteral("cmdSK%1").arg(i));
        // Four keys of 1860 twips with gaps of 40: the last starts at 5700 and ends at 7560,
        // exactly the frame's width.
        key->setGeometry(px(this, i * 1900), px(this, 30), px(this, 1860), px(this, 420));
        key->setToolTip(QStringLiteral("ALT + underlined character to select"));
        key->setIconSize(QSize(px(this, 270), px(this, 270)));
        key->setEnabled(false);
        m_sk[size_t(i)] = key;
    }

    // Navigation column: the maker's logo and the ESC button.
    m_nav = new QFrame(this);
    m_nav->setGeometry(px(this, 7740), px(this, 60), px(this, 1000), px(this, 2840));
    m_logo = new QLabel(m_nav);
    m_logo->setGeometry(px(this, 20), px(this, 0), px(this, 960), px(this, 960));
    m_logo->setAlignment(Qt::AlignCenter);
    showLogo();
    m_esc = new QPushButton(QStringLiteral("ESC"), m_nav);
    m_esc->setObjectName(QStringLiteral("cmdESC"));
    m_esc->setGeometry(px(this, 60), px(this, 2390), px(this, 880), px(this, 420));

    // Status strip.
    m_status = new QFrame(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setGeometry(px(this, 90), px(this, 2960), px(this, 8650), px(this, 560));
    m_status->setStyleSheet(
        QStringLiteral("#status { background: palette(base); border-top: 1px solid #b8b8b8; }"
                       "#status QLabel { color: #202020; } #status QLabel:disabled { color: %1; }")
            .arg(QLatin1String(StaleColor)));
    m_lblPort = statusLabelAt("lblPort", 0, 900);
    m_lblSim = statusLabelAt("lblsim", 950, 500, QStringLiteral("SIM card is in use"));
    m_lblSim->setText(QStringLiteral("SIM"));
    m_lblComp = statusLabelAt("lblComp", 1500, 800);
    m_lblSpot = statusLabelAt("lblSpot", 2350, 550, QStringLiteral("Spot Beam Selection"));
    m_lblSpot->setText(QStringLiteral("SBS"));
    m_lblTemp = statusLabelAt("lblTemp", 2950, 800, QStringLiteral("Modem unit termperature"));
    m_lblTempPsu = statusLabelAt("lblTempPsu", 3800, 800, QStringLiteral("PSU temperature"));
    m_imgMail = statusLabelAt("imgMail", 4600, 280, QStringLiteral("Mail waiting"));
    m_imgMail->setPixmap(Artwork::softKeyIcon(1).pixmap(px(this, 240), px(this, 240)));
    m_lblZone = statusLabelAt("lblZone", 6000, 900);
    // Starts at the same place as the zone label and is hidden at first; placeTime moves it aside
    // once a time is shown together with a zone.
    m_lblTime = statusLabelAt("lblTime", 6000, 1050);
    m_lblGps = new ElidingLabel(m_status);
    m_lblGps->setObjectName(QStringLiteral("lblGps"));
    m_lblGps->setGeometry(px(this, 0), px(this, 290), px(this, 5400), px(this, 240));
    m_lblHeading = new ElidingLabel(m_status);
    m_lblHeading->setObjectName(QStringLiteral("lblHeading"));
    m_lblHeading->setGeometry(px(this, 5450), px(this, 290), px(this, 2000), px(this, 240));
    for (QLabel *hidden : {m_lblSim, m_lblComp, m_lblTemp, m_lblTempPsu, m_imgMail, m_lblTime})
        hidden->hide();

    // The pop-up: two centred lines on a light-yellow rounded box.
    m_msgFrame = new QFrame(this);
    m_msgFrame->setObjectName(QStringLiteral("frmMsg"));
    m_msgFrame->setProperty("overlay", true);
    m_msgFrame->setGeometry(px(this, 1200), px(this, 700), px(this, 5200), px(this, 900));
    m_msgFrame->setStyleSheet(QStringLiteral("#frmMsg { background: #fff8c4; border: 1px solid #a89a3c; "
                                             "border-radius: 8px; } QLabel { color: black; }"));
    for (int i = 0; i < 2; ++i) {
        auto *label = new ElidingLabel(m_msgFrame);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(px(this, 60), px(this, 110 + i * 340), px(this, 5080), px(this, 320));
        m_lblMsg[size_t(i)] = label;
    }
    QFont msgFont = font();
    msgFont.setPointSize(msgFont.pointSize() + 1);
    msgFont.setBold(true);
    m_lblMsg[0]->setFont(msgFont);
    m_msgFrame->hide();

    // A QTimer repeats by default, so the handler has to stop it first, or the pop-up would be
    // cleared again every interval. While the session is closing the handler leaves the text up,
    // and with the timer stopped it stays.
    m_tmrMsg = new QTimer(this);
    m_tmrMsg->setInterval(PopUpMilliseconds);
    connect(m_tmrMsg, &QTimer::timeout, this, [this] {
        m_tmrMsg->stop();
        if (m_session.state() == TerminalState::Closing)
            return;
        // A pop-up shown over a steady message gives way to it again.
        const QString steady = m_steadyText;
        ClearPopUp();
        if (!steady.isEmpty())
            ShowSteadyMessage(steady);
    });
}

// The union also takes in the gap between the two frames. At the start size it runs from 60 to
// 2420 + 480 = 2900 twips down, and it follows both frames when they are resized.
QRect TermScreen::consoleArea() const
{
    return m_display->geometry().united(m_keys->geometry());
}

// Falls back to the display frame, which accepts focus, when no target was set. The target is not
// owned here: whoever set it must set null again before destroying it.
QWidget *TermScreen::keyTarget() const
{
    return m_keyTarget ? m_keyTarget : m_display;
}

// Reports a press of any mouse button on a display line with its index, 0 to 7. The event is not
// consumed, so the label still gets it.
bool TermScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < int(m_lines.size()); ++i) {
            if (watched == m_lines[size_t(i)])
                emit displayLineClicked(i);
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool TermScreen::IsWindowActive() const
{
    return window()->isActiveWindow();
}

// Updates just the rows given; lines not in the list keep their text and highlights. A row number
// outside 0 to 7 makes at() throw.
void TermScreen::showRows(const QList<DisplayRow> &rows)
{
    for (const DisplayRow &row : rows) {
        // The cast holds because build fills m_lines with DisplayLine objects and nothing replaces
        // them.
        auto *line = static_cast<DisplayLine *>(m_lines.at(size_t(row.line)));
        line->setText(latin1(row.text));
        line->setHighlights(row.highlights);
    }
}

// Draws one change per call, so the caller sets the order. The soft-key and choice cases take no
// values from the change but read m_model, which must already hold the new record when they run.
void TermScreen::applyChange(HmlChange change, const ScreenChanges &c)
{
    switch (change) {
    case HmlChange::Tone:
        beep(c.toneValue);
        break;
    case HmlChange::Signal:
        ShowSignal(latin1(c.signalText));
        break;
    case HmlChange::SoftKeys:
        RedrawSoftKeys();
        break;
    case HmlChange::Message:
        ShowPopUp(latin1(c.messageText));
        break;
    case HmlChange::Choice:
        // The menu has to go first: this hides it and drops one still being drawn, so that it
        // cannot come up over the choice list.
        ReturnToDisplay();
        ShowChoice();
        break;
    case HmlChange::ChoiceClosed:
        HideChoice();
        break;
    case HmlChange::Menu:
        // Drawn in paced steps by whoever orders the keys: keys given while
        // it is drawn wait for it.
        emit menuDue(m_menuHides);
        break;
    case HmlChange::Table:
    case HmlChange::Screen:
        // Hides a menu but leaves an open choice list in place; that one goes with ChoiceClosed.
        ReturnToDisplay();
        break;
    case HmlChange::NoMail:
        setMailShown(false);
        break;
    case HmlChange::NewMail:
    case HmlChange::Mail:
        setMailShown(true);
        break;
    case HmlChange::Time:
        showTime(latin1(c.timeText), latin1(c.zoneText), c.longDateText());
        break;
    case HmlChange::SimIn:
        setSimShown(true);
        break;
    case HmlChange::SimOut:
        setSimShown(false);
        break;
    case HmlChange::Heading:
        setHeading(latin1(c.headingText));
        break;
    case HmlChange::Position:
        setPosition(latin1(c.positionText));
        break;
    case HmlChange::Temp:
        ShowTemperature(c.tempText);
        break;
    case HmlChange::PsuTemp:
        ShowPsuTemperature(c.psuTempText);
        break;
    case HmlChange::SpotInfo:
        setSpotInfo(latin1(c.spotInfoText));
        break;
    default:
        // The text lines come as rows (showRows); the unfreeze and the
        // session's own changes (print pieces, caption, DSP, shutdown, phone
        // book) draw nothing here.
        break;
    }
}

// Tones that come within 100 ms of an accepted one are dropped rather than queued. The timer is
// tied to this widget, so it does not fire into a destroyed screen.
void TermScreen::beep(qint16 tone)
{
    if (!m_settings.soundIsBeep() || m_beeping)
        return;
    // The desktop's bell stands in for the PC beeper; its pitch cannot be set.
    Q_UNUSED(tone);
    m_beeping = true;
    QApplication::beep();
    QTimer::singleShot(100, this, [this] { m_beeping = false; });
}

// The model counts keys from 1 to 4, the array from 0 to 3. A label that is empty or all blanks
// turns its key off and clears text and picture, so nothing of the previous key remains. An
// ampersand in the label is not escaped: Qt underlines the character after it and makes it the Alt
// shortcut.
void TermScreen::RedrawSoftKeys()
{
    for (int n = 1; n <= 4; ++n) {
        QPushButton *key = m_sk[size_t(n - 1)];
        const QByteArray label = m_model.softKeyLabel(n);
        if (label.trimmed().isEmpty()) {
            key->setEnabled(false);
            key->setText(QString());
            key->setIcon(QIcon());
            continue;
        }
        QFont f = key->font();
        f.setBold(false);
        key->setFont(f);
        key->setEnabled(true);
        key->setText(latin1(label));
        // The kind's picture, in every state and for every phone type: the
        // unit chose the picture for the key, wherever it is shown.
        key->setIcon(Artwork::softKeyIcon(m_model.softKeyPicture(n)));
    }
}

// Splits the text at the first two bars and drops what follows the second. "A|B|C" has bars at 1
// and 3, so the first line is "A" and the second is mid(2, 1), "B". Without a bar the second line
// is empty. m_steadyText is left alone, which is how the timer finds the steady message to return
// to.
void TermScreen::ShowPopUp(const QString &text)
{
    m_tmrMsg->stop();
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    const QString line1 = bar < 0 ? text : text.left(bar);
    m_lblMsg[1]->clear();
    if (bar >= 0) {
        const qsizetype second = text.indexOf(QLatin1Char('|'), bar + 1);
        m_lblMsg[1]->setText(second < 0 ? text.mid(bar + 1) : text.mid(bar + 1, second - bar - 1));
    }
    m_msgFrame->show();
    m_msgFrame->raise();
    m_lblMsg[0]->setText(line1);
    m_tmrMsg->start();
}

// The order matters: ShowPopUp starts the timer, so it must be stopped afterwards or the message
// would vanish like a passing one.
void TermScreen::ShowSteadyMessage(const QString &text)
{
    ShowPopUp(text);
    m_tmrMsg->stop();
    m_steadyText = text;
}

void TermScreen::setStale(bool stale, const QString &tooltip)
{
    m_stale = stale;
    for (QLabel *label : {m_lblSim, m_lblComp, m_lblSpot, m_lblTemp, m_lblTempPsu, m_imgMail, m_lblZone,
                          m_lblTime, m_lblGps, m_lblHeading}) {
        label->setEnabled(!stale);
        // Each reading keeps its own explanation while fresh.
        const QVariant own = label->property("freshToolTip");
        // Saved on the first stale call only. A second call, say with a newer time in its tooltip,
        // finds the property valid and keeps the original explanation, since the label's present
        // tooltip is already the stale one.
        if (stale) {
            if (!own.isValid())
                label->setProperty("freshToolTip", label->toolTip());
            label->setToolTip(tooltip);
        } else if (own.isValid()) {
            label->setToolTip(own.toString());
            // An invalid QVariant removes the property, so the next stale period saves the tooltip
            // afresh.
            label->setProperty("freshToolTip", QVariant());
        }
    }
    for (QPushButton *key : m_sk)
        key->setEnabled(!stale);
    // The display's text is as old as the readings.
    for (QLabel *line : m_lines)
        line->setEnabled(!stale);
}

// Forgets the steady message too, so a pop-up cleared this way does not come back. The timer is
// not stopped; if it fires later it clears an already empty box.
void TermScreen::ClearPopUp()
{
    m_steadyText.clear();
    m_msgFrame->hide();
    m_lblMsg[0]->clear();
    m_lblMsg[1]->clear();
}

// Refills the list from the model and brings it to the front. While the display is frozen nothing
// is touched, so a list already open stays as it was. If several rows are marked selected, the
// last one becomes current.
void TermScreen::ShowChoice()
{
    if (m_session.displayFrozen())
        return;
    m_listChoice->clear();
    const QList<ListRow> rows = ScreenModel::FillChoiceList(m_model.choiceRecord);
    for (const ListRow &row : rows) {
        auto *item = new QListWidgetItem(latin1(row.text), m_listChoice);
        if (row.selected)
            m_listChoice->setCurrentItem(item);
    }
    m_choiceFrame->setTitle(latin1(m_model.choiceRecord.title));
    m_choiceFrame->show();
    m_choiceFrame->raise();
    if (IsWindowActive())
        m_listChoice->setFocus();
}

void TermScreen::HideChoice()
{
    m_choiceFrame->hide();
}

// Returns true only when all three pauses completed and no HideMenu came between. Other code runs
// during each pause, so the count is compared after every one before the widgets are touched
// again.
QCoro::Task<bool> TermScreen::ShowMenu(JobControl &control)
{
    // Hidden, filled, then shown, with a short break between the steps for
    // the window system to draw each. A menu hidden meanwhile (another
    // screen came) is not shown again.
    const quint64 showing = m_menuHides;
    // Hides the frame directly. HideMenu would raise the counter, and this very drawing would then
    // take itself for outdated.
    m_menuFrame->hide();
    const bool paused = co_await Pause(0.02, &control);
    if (!paused || showing != m_menuHides)
        co_return false;
    m_menuFrame->raise();
    m_menuFrame->setTitle(latin1(m_model.menuRecord.title));
    m_listMenu->clear();
    const QList<ListRow> rows = ScreenModel::FillMenuList(m_model.menuRecord, m_model.mailLabel);
    for (const ListRow &row : rows) {
        auto *item = new QListWidgetItem(Artwork::menuIcon(row.picture), latin1(row.text), m_listMenu);
        // The row's key is kept beside its text, so a picked entry can be read back by key instead
        // of by caption.
        item->setData(Qt::UserRole, latin1(row.key));
        if (row.selected)
            m_listMenu->setCurrentItem(item);
    }
    const bool filled = co_await Pause(0.02, &control);
    if (!filled || showing != m_menuHides)
        co_return false;
    m_menuFrame->show();
    const bool drawn = co_await Pause(0.02, &control);
    if (!drawn || showing != m_menuHides)
        co_return false;
    if (IsWindowActive())
        m_listMenu->setFocus();
    co_return true;
}

// The counter goes up even when no menu is visible; that is what cancels one announced or half
// drawn.
void TermScreen::HideMenu()
{
    ++m_menuHides;
    m_menuFrame->hide();
}

// Measures the entries now in the list, so a list filled afterwards needs another call. The icon
// size must be set before, as the row height is built from it.
void TermScreen::SetMenuIconSpacing()
{
    // 75 pixels across per entry at the start size, no extra space between
    // rows; wider where an entry's text needs it, so that a number is never
    // wrapped away from its text, as long as two entries fit side by side.
    // Wider still, the text is shortened.
    const QFontMetrics fm(m_listMenu->font());
    int widest = 0;
    for (int i = 0; i < m_listMenu->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(m_listMenu->item(i)->text()));
    const int room = std::max(1, m_listMenu->viewport()->width() / 2);
    // At the start size a widest text of 60 pixels needs 72 and gets the minimum of 75; 120 needs
    // 132 and gets it. In a list 480 wide, 300 would need 312 but is held to 240, half the list,
    // and is elided.
    const int across = std::max(qRound(75 * pictureScale()), std::min(widest + 12, room));
    m_listMenu->setGridSize(QSize(across, m_listMenu->iconSize().height() + 2 * fm.height() + 6));
    m_listMenu->setTextElideMode(Qt::ElideRight);
    m_listMenu->setSpacing(0);
}

// Clears the way to the display lines. Focus moves only in an active window, and not while a
// choice list is open, since that list must keep the keys.
void TermScreen::ReturnToDisplay()
{
    if (IsWindowActive())
        m_keys->raise();
    HideMenu();
    if (IsWindowActive() && m_choiceFrame->isHidden())
        keyTarget()->setFocus();
}

// Gives focus back to whatever is on top: the choice list before the menu, the menu before the
// display. Outside the Session state focus is left where it is.
void TermScreen::RefocusInput()
{
    if (!IsWindowActive() || m_session.state() != TerminalState::Session)
        return;
    if (m_choiceFrame->isVisible())
        m_listChoice->setFocus();
    else if (m_menuFrame->isVisible())
        m_listMenu->setFocus();
    else
        keyTarget()->setFocus();
}

void TermScreen::ShowSignal(const QString &text)
{
    m_lines[7]->setText(text);
    m_lines[7]->show();
}

// Shared by both temperature labels. A text that fails either test hides the label and leaves its
// old text in it; otherwise "41" is shown as "41C".
void TermScreen::showTemperatureIn(QLabel *label, const QByteArray &text)
{
    if (!RoundTo<qint16>(LeadingNumber(text))) {
        label->hide();
        return;
    }
    if (text == " ") {
        label->hide();
        return;
    }
    label->show();
    label->raise();
    label->setText(latin1(text) + QLatin1Char('C'));
}

void TermScreen::ShowTemperature(const QByteArray &text)
{
    showTemperatureIn(m_lblTemp, text);
}
void TermScreen::ShowPsuTemperature(const QByteArray &text)
{
    showTemperatureIn(m_lblTempPsu, text);
}

// The signal line comes back with the next ShowSignal and the temperatures with their next usable
// reading; showRows alone does not show a hidden line.
void TermScreen::HideIndicators()
{
    m_lblSim->hide();
    m_lines[7]->hide();
    m_lblTemp->hide();
    m_lblTempPsu->hide();
}

void TermScreen::HideKeysAndIndicators()
{
    m_keys->hide();
    HideIndicators();
}

void TermScreen::SetFramePositions()
{
    // Panel frames start hidden at their home position; the window shows the
    // one a mode needs.
    m_menuFrame->move(m_display->pos());
    m_choiceFrame->move(m_display->pos());
}

void TermScreen::showTime(const QString &time, const QString &zone, const QString &longDate)
{
    m_lblTime->setText(time);
    m_timeBesideZone = !zone.isEmpty();
    if (m_timeBesideZone)
        m_lblZone->setText(zone);
    m_lblTime->setToolTip(longDate);
    // Must come before placeTime, which asks whether the time is hidden to decide if the zone
    // label may stay.
    m_lblTime->show();
    m_lblTime->raise();
    placeTime();
}

// The time sits beside the zone when there is one, else in the zone's place,
// at the same proportion of the strip whatever the size; the resizer knows
// only its first place, so this runs again after every resize.
void TermScreen::placeTime()
{
    const int baseStrip = px(this, 8650);
    const int left = m_timeBesideZone ? 4905 : 6000;
    // Multiplies before dividing, as integer division first would lose the ratio. If 6000 twips
    // are 400 pixels and the base strip is 577, a strip of 1154 puts the time at 400 * 1154 / 577
    // = 800.
    m_lblTime->move(px(this, left) * m_status->width() / baseStrip, m_lblTime->y());
    // A zone caption left from before would lie under the time.
    m_lblZone->setVisible(m_timeBesideZone || m_lblTime->isHidden());
}

QSize TermScreen::baseSize() const
{
    return {px(this, BaseWidthTwips), px(this, BaseHeightTwips)};
}

// The smaller ratio keeps pictures inside their controls: a window twice as wide but 1.5 times as
// high gives 1.5.
qreal TermScreen::pictureScale() const
{
    const QSize base = baseSize();
    return std::min(qreal(width()) / base.width(), qreal(height()) / base.height());
}

// Scales from the stored picture each time rather than from the one shown, so repeated resizing
// does not blur it.
void TermScreen::showLogo()
{
    const QPixmap picture = m_brandLogo.isNull() ? Artwork::logo(m_logo->height()) : m_brandLogo;
    m_logo->setPixmap(picture.scaled(m_logo->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Pictures follow their controls, by the smaller of the two ratios as the
// fonts do.
void TermScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const qreal scale = pictureScale();
    const auto scaled = [&](int twips) {
        // At a scale of 0.7 a side of 18 pixels becomes 12.6, rounded to 13. The lower bound keeps
        // a side from reaching 0.
        const int side = std::max(1, qRound(px(this, twips) * scale));
        return QSize(side, side);
    };
    showLogo();
    for (QPushButton *key : m_sk)
        key->setIconSize(scaled(270));
    m_listMenu->setIconSize(scaled(480));
    const QSize mail = scaled(240);
    m_imgMail->setPixmap(Artwork::softKeyIcon(1).pixmap(mail));
    // Has to follow the new icon size set above, from which it works out the row height.
    SetMenuIconSpacing();
    placeTime();
}

void TermScreen::setSimShown(bool shown)
{
    m_lblSim->setVisible(shown);
}
void TermScreen::setMailShown(bool shown)
{
    m_imgMail->setVisible(shown);
}
void TermScreen::setPosition(const QString &text)
{
    m_lblGps->setText(text);
}
void TermScreen::setHeading(const QString &text)
{
    m_lblHeading->setText(text);
    m_lblHeading->setToolTip(QStringLiteral("GPS heading"));
}
void TermScreen::setGpsShown(bool shown)
{
    m_lblGps->setVisible(shown);
    m_lblHeading->setVisible(shown);
    m_gpsShown = shown;
}
bool TermScreen::gpsShown() const
{
    return m_gpsShown;
}
QString TermScreen::positionText() const
{
    return m_lblGps->text();
}

// The full text goes into the tooltip and a three-letter caption into the label. It is compared in
// upper case, so "Spot Beam 3" gives SPT. The first match wins: a text with both "fail" and "spot
// beam" shows SBS, the same as one that matches nothing.
void TermScreen::setSpotInfo(const QString &text)
{
    m_lblSpot->setToolTip(text);
    const QByteArray upper = text.toUpper().toLatin1();
    if (Like(upper, QByteArray("*FAIL*")))
        m_lblSpot->setText(QStringLiteral("SBS"));
    else if (Like(upper, QByteArray("*SPOT BEAM*")))
        m_lblSpot->setText(QStringLiteral("SPT"));
    else if (Like(upper, QByteArray("*GLOBAL*")))
        m_lblSpot->setText(QStringLiteral("GLB"));
    else
        m_lblSpot->setText(QStringLiteral("SBS"));
}

void TermScreen::setCompression(const QString &caption, bool visible, const QString &tooltip)
{
    m_lblComp->setText(caption);
    m_lblComp->setVisible(visible);
    m_lblComp->setToolTip(tooltip);
}

// This label is not among those setStale greys, so it keeps its look and tooltip while the unit's
// readings are stale.
void TermScreen::setLinkIndicator(const QString &caption, const QString &tooltip)
{
    m_lblPort->setText(caption);
    m_lblPort->setToolTip(tooltip);
}

// A path that cannot be loaded gives a null pixmap, and showLogo then falls back to the built-in
// logo.
void TermScreen::setBrandLogo(const QString &picturePath)
{
    m_brandLogo = QPixmap(picturePath);
    showLogo();
}

QString TermScreen::displayLine(int index) const
{
    return m_lines.at(size_t(index))->text();
}
QList<std::pair<int, int>> TermScreen::displayLineHighlights(int index) const
{
    return static_cast<const DisplayLine *>(m_lines.at(size_t(index)))->highlights();
}
QString TermScreen::popUpLine(int index) const
{
    return m_lblMsg.at(size_t(index))->text();
}
// Asks isHidden rather than isVisible, here and in the two methods below, so the answer holds even
// while the window itself is not on screen.
bool TermScreen::popUpShown() const
{
    return !m_msgFrame->isHidden();
}
bool TermScreen::menuShown() const
{
    return !m_menuFrame->isHidden();
}
bool TermScreen::choiceShown() const
{
    return !m_choiceFrame->isHidden();
}
QString TermScreen::menuTitle() const
{
    return m_menuFrame->title();
}
QString TermScreen::choiceTitle() const
{
    return m_choiceFrame->title();
}
// Searches all descendants by the object names given in build and returns null for an unknown one.
// Renaming a label there therefore breaks its callers at run time, not when compiling.
QLabel *TermScreen::statusLabel(const char *name) const
{
    return findChild<QLabel *>(QLatin1String(name));
}

} // namespace orvel
