#include "modemsim/SimSession.h"

#include "modemsim/HmlBytes.h"
#include "modemsim/SimPrintJob.h"

#include <QDateTime>

#include <algorithm>
#include <array>

namespace orvel::modemsim {

namespace {

constexpr char Backspace = 8;
constexpr char Cr = 13;
constexpr char CtrlR = 18;
// The codes of soft keys 1..4.
constexpr std::array<char, 4> SoftKeyCodes = {21, 9, 15, 16};
constexpr int FieldRow = 3;
constexpr int FieldColumn = 2;
constexpr int MaxFieldLength = 30;
constexpr int TableCurrentLine = 2; // display line of the table's current line
constexpr int DisplayLines = 7;     // character screen rows 2..8

// The byte forms of a fresh screen: the character screen cleared, the cursor
// home and hidden.
const QByteArray ClearScreen = "\x1b[2J\x1b[H\x1b[?25l";

int ms(double seconds)
{
    return int(seconds * 1000);
}

} // namespace

SimSession::SimSession(const SimOptions &options, SimScreens screens, QObject *parent)
    : QObject(parent), m_options(options), m_screens(std::move(screens)), m_status(options)
{
    m_ticker.setInterval(ms(options.timeInterval));
    connect(&m_ticker, &QTimer::timeout, this, &SimSession::tick);
    m_afterMessage.setSingleShot(true);
    m_afterMessage.setInterval(ms(options.messageSeconds));
    connect(&m_afterMessage, &QTimer::timeout, this, [this] { sendScreen(); });
}

void SimSession::start()
{
    m_path = pinDue() ? QList<QByteArray>{SimScreens::PinEntry} : m_screens.startPath;
    m_keys.reset();
    m_digits.clear();
    sendFullScreen();
    if (m_options.timeInterval > 0)
        m_ticker.start();
}

void SimSession::stop()
{
    m_ticker.stop();
    m_afterMessage.stop();
}

void SimSession::tick()
{
    emit output(m_status.tick(QDateTime::currentDateTimeUtc()));
}

const SimScreen &SimSession::current() const
{
    static const SimScreen blank;
    const SimScreen *s = m_path.isEmpty() ? nullptr : m_screens.find(m_path.last());
    return s ? *s : blank;
}

SimSession::ScreenState SimSession::initialState(const SimScreen &s)
{
    ScreenState st;
    st.chosenId = s.selectedId;
    st.selectedId = s.selectedId != 0 || s.entries.isEmpty() ? s.selectedId : s.entries.first().id;
    return st;
}

SimSession::ScreenState &SimSession::state()
{
    const SimScreen &s = current();
    if (!m_states.contains(s.name))
        m_states.insert(s.name, initialState(s));
    return m_states[s.name];
}

void SimSession::receive(QByteArrayView keys)
{
    for (const SimKeyReader::Event &e : m_keys.read(keys))
        handle(e);
}

void SimSession::handle(const SimKeyReader::Event &event)
{
    switch (event.key) {
    case SimKeyReader::Key::Char:
        handleChar(event.c);
        break;
    case SimKeyReader::Key::Escape:
        back();
        break;
    case SimKeyReader::Key::Up:
        moveSelection(-1);
        break;
    case SimKeyReader::Key::Down:
        moveSelection(1);
        break;
    case SimKeyReader::Key::Left:
    case SimKeyReader::Key::Right:
        break;
    }
}

void SimSession::handleChar(char c)
{
    const SimScreen &s = current();
    if (c == CtrlR) {
        sendFullScreen();
        return;
    }
    if (c == Cr) {
        confirm();
        return;
    }
    const auto key = std::find(SoftKeyCodes.begin(), SoftKeyCodes.end(), c);
    if (key != SoftKeyCodes.end()) {
        const SimKey &k = s.softKeys.at(size_t(key - SoftKeyCodes.begin()));
        act(k.action, k.target);
        return;
    }
    const bool shortcuts =
        s.kind == SimScreenKind::Menu || (s.kind == SimScreenKind::Text && !s.entries.isEmpty());
    if (shortcuts && c >= '0' && c <= '9')
        handleMenuDigit(c);
    else if (s.kind == SimScreenKind::Field)
        typeIntoField(c);
}

// A menu entry is chosen by its id in decimal digits, without terminator: the
// id is taken as soon as no longer id of the menu begins with the digits so far.
void SimSession::handleMenuDigit(char c)
{
    m_digits += c;
    const SimEntry *exact = nullptr;
    for (const SimEntry &e : current().entries) {
        const QByteArray id = QByteArray::number(e.id);
        if (id == m_digits)
            exact = &e;
        else if (id.startsWith(m_digits))
            return; // more digits to come
    }
    m_digits.clear();
    if (!exact)
        return;
    state().selectedId = exact->id;
    act(exact->action, exact->target);
}

void SimSession::act(SimAction action, const QByteArray &target)
{
    switch (action) {
    case SimAction::None:
        break;
    case SimAction::Open:
        open(target);
        break;
    case SimAction::Back:
        back();
        break;
    case SimAction::Confirm:
        confirm();
        break;
    case SimAction::ClearField:
        if (current().kind == SimScreenKind::Field) {
            const int width = int(state().field.size());
            state().field.clear();
            emit output(fieldLine({}, width));
        }
        break;
    case SimAction::EraseMail:
        sendScreen(m_status.eraseMail());
        break;
    case SimAction::Print: {
        // The screen's rows with today's values, as a report.
        QList<QByteArray> lines{
            "Status report  " +
                QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd hh:mm")).toLatin1(),
            QByteArray()};
        for (const QByteArray &row : shownRows(current()))
            lines.append(m_status.expand(row));
        sendPrintJob(lines);
        break;
    }
    case SimAction::Update:
        sendScreen(m_status.measure());
        break;
    case SimAction::BookMode:
        // The unit's own screen stays as it is: the terminal answers with the
        // cancel key, which ends the session, and then talks to the
        // configuration interface about the book.
        emit output(HmlPacket("<BookMode>"));
        break;
    }
}

void SimSession::open(const QByteArray &name)
{
    const SimScreen *s = m_screens.find(name);
    if (!s)
        return;
    m_path.append(name);
    ScreenState &st = state();
    if (s->kind == SimScreenKind::Choice)
        st.selectedId = st.chosenId; // a selection moved earlier and not taken is gone
    if (s->pageRows > 0) {
        st.line = 0; // pages are read from the first again
        st.halfStep = 0;
    }
    sendScreen(s->marksMailRead ? m_status.readMail() : QByteArray());
}

void SimSession::back()
{
    if (m_path.size() <= 1)
        return;
    const bool fromChoice = current().kind == SimScreenKind::Choice;
    m_path.removeLast();
    sendScreen(fromChoice ? HmlPacket("<CloseChoiceScreen>") : QByteArray());
}

// CR on a choice takes the highlighted item, on a field screen the number, on a
// table the current line. A pop-up tells what was taken; a choice or field
// screen closes, and the screen below follows once the pop-up has been read.
void SimSession::confirm()
{
    const SimScreen &s = current();
    ScreenState &st = state();
    QByteArray taken;
    QByteArray close;
    switch (s.kind) {
    case SimScreenKind::Choice:
        if (!s.entry(st.selectedId))
            return;
        st.chosenId = st.selectedId;
        taken = s.entry(st.chosenId)->text;
        close = HmlPacket("<CloseChoiceScreen>");
        break;
    case SimScreenKind::Field:
        if (st.field.isEmpty())
            return;
        taken = st.field;
        st.field.clear();
        if (s.name == SimScreens::PinEntry) {
            tryPin(taken);
            return;
        }
        break;
    case SimScreenKind::Table:
        taken = s.entries.value(st.line).text;
        break;
    case SimScreenKind::Menu:
    case SimScreenKind::Text:
        return;
    }
    const QByteArray message = QByteArray(s.confirmText).replace("%1", taken);
    if (s.kind != SimScreenKind::Table && m_path.size() > 1)
        m_path.removeLast();
    m_digits.clear();
    emit output(close + HmlPacket("<MsgScreen>", message));
    m_afterMessage.start();
}

void SimSession::tryPin(const QByteArray &pin)
{
    m_digits.clear();
    QByteArray message;
    QByteArray clear;
    if (m_pinFailures >= PinAttempts) {
        message = "PIN blocked|Enter the PUK on the handset";
    } else if (pin == m_options.pinCode) {
        m_pinAccepted = true;
        m_path = m_screens.startPath;
        // The entry's text goes with it: the idle screen paints its rows only.
        clear = ClearScreen;
        message = "PIN accepted|";
    } else {
        ++m_pinFailures;
        message = m_pinFailures >= PinAttempts
                      ? QByteArray("Wrong PIN|PIN blocked")
                      : "Wrong PIN|" + QByteArray::number(PinAttempts - m_pinFailures) + " attempts left";
    }
    emit output(clear + HmlPacket("<MsgScreen>", message));
    m_afterMessage.start();
}

void SimSession::moveSelection(int step)
{
    const SimScreen &s = current();
    ScreenState &st = state();
    const int last = int(s.entries.size()) - 1;
    if (s.kind == SimScreenKind::Choice) {
        int i = 0;
        while (i < last && s.entries.at(i).id != st.selectedId)
            ++i;
        st.selectedId = s.entries.value(std::clamp(i + step, 0, std::max(last, 0))).id;
    } else if (s.kind == SimScreenKind::Table) {
        st.line = std::clamp(st.line + step, 0, std::max(last, 0));
    } else if (s.kind == SimScreenKind::Text && s.pageRows > 0) {
        turnPage(step);
        return;
    } else {
        return;
    }
    sendScreen();
}

// A press scrolls half a page, and the unit shows whole pages only: the page
// turns at the second press in the same direction.
void SimSession::turnPage(int step)
{
    const SimScreen &s = current();
    ScreenState &st = state();
    if (st.halfStep != step) {
        st.halfStep = step;
        return;
    }
    st.halfStep = 0;
    const int page = std::clamp(st.line + step, 0, s.pageCount() - 1);
    if (page == st.line)
        return;
    st.line = page;
    sendScreen();
}

void SimSession::typeIntoField(char c)
{
    const SimScreen &s = current();
    QByteArray &field = state().field;
    const bool pin = s.name == SimScreens::PinEntry;
    if (c == Backspace) {
        if (field.isEmpty())
            return;
        m_pinKeys += pin ? 1 : 0;
        field.chop(1);
        emit output(fieldLine(shownField(s, field), int(field.size()) + 1));
        return;
    }
    const bool dialChar = (c >= '0' && c <= '9') || c == '*' || c == '#' || c == '+';
    if (!dialChar || field.size() >= MaxFieldLength)
        return;
    m_pinKeys += pin ? 1 : 0;
    field += c;
    // The new character alone; the cursor sequence after it lets the terminal
    // draw it at once.
    emit output(VtCursorTo(FieldRow, FieldColumn + int(field.size()) - 1) + shownField(s, QByteArray(1, c)) +
                VtCursorTo(FieldRow, FieldColumn + int(field.size())));
}

QByteArray SimSession::shownField(const SimScreen &s, const QByteArray &field)
{
    return s.masked ? QByteArray(field.size(), '*') : field;
}

// The field's text over a field of clearWidth characters, cursor after the text.
QByteArray SimSession::fieldLine(const QByteArray &text, int clearWidth)
{
    return VtCursorTo(FieldRow, FieldColumn) + text.leftJustified(clearWidth, ' ') +
           VtCursorTo(FieldRow, FieldColumn + int(text.size()));
}

void SimSession::sendFullScreen()
{
    sendScreen(ClearScreen + m_status.allPackets(QDateTime::currentDateTimeUtc()));
}

void SimSession::sendPrintJob(const QList<QByteArray> &lines)
{
    emit output(PrintJobBytes(lines));
}

void SimSession::sendScreen(const QByteArray &prefix)
{
    m_afterMessage.stop();
    m_digits.clear();
    emit output(prefix + paint());
}

QByteArray SimSession::paint() const
{
    const SimScreen &s = current();
    QByteArray keys;
    for (const SimKey &k : s.softKeys)
        keys += (keys.isEmpty() ? "" : "|") + k.label + '|' + QByteArray::number(k.picture);
    keys = HmlPacket("<Sk>", keys);
    switch (s.kind) {
    case SimScreenKind::Menu:
        return keys + paintMenu(s);
    case SimScreenKind::Choice:
        return keys + paintChoice(s);
    case SimScreenKind::Text:
        return keys + paintText(s);
    case SimScreenKind::Field:
        return keys + paintField(s);
    case SimScreenKind::Table:
        return keys + paintTable(s);
    }
    return keys;
}

// "<Title>" title, then per entry "<id>" and its text, then "<INDEXLINE>" and
// the highlighted id. A menu entry's text is its position (three digits), the
// label, "|" and the picture number.
QByteArray SimSession::paintMenu(const SimScreen &s) const
{
    QByteArray payload = "<Title>" + s.title;
    for (qsizetype i = 0; i < s.entries.size(); ++i) {
        const SimEntry &e = s.entries.at(i);
        payload += '<' + QByteArray::number(e.id) + '>' + QByteArray::number(i + 1).rightJustified(3, '0') +
                   e.text + '|' + QByteArray::number(e.picture);
    }
    return HmlPacket("<MenuScreen>", payload + "<INDEXLINE>" + QByteArray::number(stateOf(s).selectedId));
}

QByteArray SimSession::paintChoice(const SimScreen &s) const
{
    QByteArray payload = "<Title>" + s.title;
    for (const SimEntry &e : s.entries)
        payload += '<' + QByteArray::number(e.id) + '>' + e.text;
    return HmlPacket("<ChoiceScreen>", payload + "<INDEXLINE>" + QByteArray::number(stateOf(s).selectedId));
}

QList<QByteArray> SimSession::shownRows(const SimScreen &s) const
{
    if (s.pageRows <= 0)
        return s.rows;
    return s.rows.mid(qsizetype(stateOf(s).line) * s.pageRows, s.pageRows);
}

QByteArray SimSession::paintText(const SimScreen &s) const
{
    const QList<QByteArray> rows = shownRows(s);
    QByteArray out = HmlPacket("<TextScreen>");
    for (int i = 0; i < std::min(int(rows.size()), DisplayLines); ++i)
        out += VtCursorTo(i + 2, 2) + m_status.expand(rows.at(i));
    return out + HmlPacket("<Paint>");
}

QByteArray SimSession::paintField(const SimScreen &s) const
{
    const QByteArray field = shownField(s, stateOf(s).field);
    QByteArray rows;
    for (int i = 0; i < std::min(int(s.rows.size()), DisplayLines); ++i) {
        if (s.rows.at(i).isEmpty())
            continue;
        const QByteArray left = QByteArray::number(PinAttempts - m_pinFailures);
        rows += VtCursorTo(i + 2, 2) + m_status.expand(s.rows.at(i)).replace("%PINLEFT%", left);
    }
    return HmlPacket("<FieldScreen>") + rows + VtCursorTo(FieldRow - 1, 2) + s.title +
           fieldLine(field, int(field.size())) + HmlPacket("<Paint>");
}

// The current line is drawn highlighted on display line 2, the lines before
// and after it around it.
QByteArray SimSession::paintTable(const SimScreen &s) const
{
    const int line = stateOf(s).line;
    QByteArray out = HmlPacket("<TableScreen>");
    for (int d = 0; d < DisplayLines; ++d) {
        const int i = line - TableCurrentLine + d;
        if (i < 0 || i >= s.entries.size())
            continue;
        const QByteArray &text = s.entries.at(i).text;
        out += VtCursorTo(d + 2, 2) + (d == TableCurrentLine ? "\x1b[7m" + text + "\x1b[0m" : text);
    }
    return out + HmlPacket("<Paint>");
}

} // namespace orvel::modemsim
