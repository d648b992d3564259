#include "modemsim/SimFrontEnd.h"

#include <utility>

namespace orvel::modemsim {

namespace {

constexpr char Cr = '\r';
constexpr char Lf = '\n';
constexpr char Nul = '\0';
constexpr char Backspace = 8;
constexpr char Delete = 127;
constexpr char CtrlX = 24;
constexpr qsizetype MaxLine = 256;
// How long a held start of the leave sequence waits for the rest before it
// goes to the unit after all (the terminal sends the sequence in one piece).
constexpr int HoldMs = 200;

char asciiUpper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

} // namespace

const QByteArray SimFrontEnd::TransparentMode = "AT+ERB_TRANSPARENT_MODE";
const QByteArray SimFrontEnd::LoginPrompt = "ERB login: ";
const QByteArray SimFrontEnd::PasswordPrompt = "Password: ";
const QByteArray SimFrontEnd::CommandPrompt = "ERB> ";

FrontUnits::FrontUnits(const SimOptions &options, QObject *parent) : QObject(parent)
{
    for (int n = 0; n < FrontUnitCount; ++n) {
        if (!options.frontUnits.at(size_t(n)))
            continue;
        SimOptions own = options;
        own.unitInfo = FrontUnitInfo(n);
        auto &unit = m_units.at(size_t(n));
        unit = std::make_unique<SimUnit>(own);
        connect(unit.get(), &SimUnit::transmit, this, [this, n](const QByteArray &bytes) {
            // A unit nobody holds talks into the void, as behind a closed port.
            if (SimFrontEnd *fe = holder(n))
                fe->fromUnit(bytes);
        });
        connect(unit.get(), &SimUnit::hangUp, this, [this, n] { unitHungUp(n); });
    }
}

FrontUnits::~FrontUnits()
{
    for (SimFrontEnd *&fe : m_holders) {
        if (fe)
            fe->m_unit = -1;
        fe = nullptr;
    }
}

SimUnit *FrontUnits::unit(int n) const
{
    return n >= 0 && n < FrontUnitCount ? m_units.at(size_t(n)).get() : nullptr;
}

SimFrontEnd *FrontUnits::holder(int n) const
{
    return n >= 0 && n < FrontUnitCount ? m_holders.at(size_t(n)) : nullptr;
}

bool FrontUnits::take(int n, SimFrontEnd *by)
{
    SimFrontEnd *&h = m_holders.at(size_t(n));
    if (h && h != by)
        return false;
    h = by;
    return true;
}

void FrontUnits::free(int n)
{
    m_holders.at(size_t(n)) = nullptr;
    if (SimUnit *u = unit(n))
        u->release();
}

int FrontUnits::killOthers(const SimFrontEnd *by)
{
    ++m_killRequests;
    int freed = 0;
    for (int n = 0; n < FrontUnitCount; ++n) {
        SimFrontEnd *fe = holder(n);
        if (!fe || fe == by)
            continue;
        free(n);
        fe->lostUnit("Killed");
        ++freed;
    }
    return freed;
}

void FrontUnits::unitHungUp(int n)
{
    SimFrontEnd *fe = holder(n);
    if (!fe)
        return;
    free(n);
    fe->lostUnit("modem " + QByteArray::number(n) + ": connection lost");
}

SimFrontEnd::SimFrontEnd(FrontUnits &units, const SimOptions &options, Carrier carrier, QObject *parent)
    : QObject(parent), m_units(&units), m_options(options), m_carrier(carrier)
{
    m_hold.setSingleShot(true);
    m_hold.setInterval(HoldMs);
    connect(&m_hold, &QTimer::timeout, this, &SimFrontEnd::releaseHeld);
    m_gap.setSingleShot(true);
    m_gap.setInterval(FrontPromptGapMs);
    connect(&m_gap, &QTimer::timeout, this, &SimFrontEnd::sendNextPiece);
    m_retry.setSingleShot(true);
    m_retry.setInterval(int(options.frontRetrySeconds * 1000));
    connect(&m_retry, &QTimer::timeout, this, &SimFrontEnd::showLogin);
}

SimFrontEnd::~SimFrontEnd()
{
    freeUnit();
}

void SimFrontEnd::start()
{
    showLogin();
}

void SimFrontEnd::carrierLost()
{
    freeUnit();
    m_state = State::Idle;
    m_line.clear();
    m_held.clear();
    m_watch = -1;
    m_pieces.clear();
    m_hold.stop();
    m_gap.stop();
    m_retry.stop();
}

void SimFrontEnd::receive(const QByteArray &bytes)
{
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (m_state == State::Connected)
            i += passThrough(QByteArrayView(bytes).sliced(i));
        else
            takeByte(bytes.at(i++));
    }
}

void SimFrontEnd::takeByte(char c)
{
    const bool afterCr = std::exchange(m_lastCr, c == Cr);
    // CR LF and CR NUL are one line end.
    if (c == Nul || (c == Lf && afterCr))
        return;
    const bool lineEnd = c == Cr || c == Lf;

    switch (m_state) {
    case State::Idle:
        if (m_skipLineEnd && lineEnd) {
            m_skipLineEnd = false;
            return;
        }
        m_skipLineEnd = false;
        // A cancel is no one asking for a login: a terminal sends it on
        // leaving and on going offline. Woken by it, the front end would
        // prompt once more than the terminal expects, and a second user name
        // would be taken as the password.
        if (c == CtrlX)
            return;
        // Any other byte wakes the front end; the rest of that line is not
        // taken as a user name (the terminal's first line is its
        // announcement). Another control character begins no line: what
        // follows it is read at the prompt.
        showLogin();
        m_dropLine = !lineEnd && uchar(c) >= 32;
        return;
    case State::Refused:
    case State::Connected:
        return;
    case State::User:
    case State::Password:
    case State::Prompt:
        break;
    }

    if (m_dropLine) {
        m_dropLine = !lineEnd;
        return;
    }
    if (std::exchange(m_skipLineEnd, false) && lineEnd)
        return;
    const bool echo = m_state != State::Password;
    if (lineEnd) {
        out("\r\n");
        submit(std::exchange(m_line, {}));
        return;
    }
    if (c == Backspace || c == Delete) {
        if (!m_line.isEmpty()) {
            m_line.chop(1);
            if (echo)
                out("\b \b");
        }
        return;
    }
    if (uchar(c) < 32 || m_line.size() >= MaxLine)
        return;
    m_line += c;
    if (echo)
        out(QByteArray(1, c));
    // The terminal announces itself at a prompt (it cannot know where the
    // front end stands): the prompt again, once, whether a line end follows
    // or not.
    if (echo && m_line.toUpper().endsWith(TransparentMode)) {
        m_line.clear();
        m_skipLineEnd = true;
        out("\r\n");
        repeatPrompt();
    }
}

void SimFrontEnd::submit(const QByteArray &line)
{
    switch (m_state) {
    case State::User:
        if (line.trimmed().isEmpty()) {
            prompt(LoginPrompt);
            return;
        }
        // The password is asked for whatever the name, so that a wrong name
        // cannot be told from a wrong password.
        m_user = line;
        m_state = State::Password;
        prompt(PasswordPrompt);
        return;
    case State::Password:
        if (std::exchange(m_user, {}) == m_options.frontUser && line == m_options.frontPassword) {
            ++m_logins;
            m_state = State::Prompt;
            prompt(CommandPrompt);
            return;
        }
        m_state = State::Refused;
        out("\r\nLogin incorrect\r\n");
        m_retry.start();
        return;
    case State::Prompt:
        runCommand(line);
        return;
    case State::Idle:
    case State::Refused:
    case State::Connected:
        return;
    }
}

void SimFrontEnd::runCommand(const QByteArray &line)
{
    const QByteArrayList words = line.simplified().split(' ');
    if (line.trimmed().isEmpty()) {
        prompt(CommandPrompt);
        return;
    }
    if (words.size() == 2 && words.at(0) == "modem" && words.at(1).size() == 1 && words.at(1).at(0) >= '0' &&
        words.at(1).at(0) < '0' + FrontUnitCount) {
        select(words.at(1).at(0) - '0');
        return;
    }
    if (words == QByteArrayList{"killall", "-9", "modem"}) {
        if (!m_units || m_units->killOthers(this) == 0)
            out("modem: no process killed\r\n");
    } else {
        out(words.at(0) + ": unknown command\r\n");
    }
    prompt(CommandPrompt);
}

void SimFrontEnd::select(int n)
{
    const QByteArray name = "modem " + QByteArray::number(n);
    if (!m_units || !m_units->unit(n)) {
        out("serial_open failed\r\n");
        prompt(CommandPrompt);
        return;
    }
    if (!m_units->take(n, this)) {
        out(name + " ALREADY IN USE\r\n");
        prompt(CommandPrompt);
        return;
    }
    m_unit = n;
    m_state = State::Connected;
    m_skipLf = true;
    m_watch = -1;
    out("connected to " + name + "\r\n");
}

qsizetype SimFrontEnd::passThrough(QByteArrayView bytes)
{
    qsizetype i = 0;
    if (std::exchange(m_skipLf, false) && !bytes.isEmpty() && bytes.front() == Lf)
        i = 1;
    QByteArray forward;
    for (; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (m_watch >= 0) {
            if (asciiUpper(c) == TransparentMode.at(m_watch)) {
                m_held += c;
                if (++m_watch == TransparentMode.size()) {
                    toUnit(forward);
                    leave();
                    return i + 1;
                }
                continue;
            }
            // Not the leave sequence after all: what was held goes on.
            forward += std::exchange(m_held, {});
            m_watch = -1;
        }
        forward += c;
        if (c == CtrlX)
            m_watch = 0;
    }
    toUnit(forward);
    if (m_held.isEmpty())
        m_hold.stop();
    else if (!m_hold.isActive())
        m_hold.start();
    return bytes.size();
}

void SimFrontEnd::toUnit(const QByteArray &bytes)
{
    if (bytes.isEmpty() || !m_units)
        return;
    if (SimUnit *u = m_units->unit(m_unit))
        u->receive(bytes);
}

void SimFrontEnd::releaseHeld()
{
    if (m_state == State::Connected)
        toUnit(m_held);
    m_held.clear();
    m_watch = -1;
}

// The terminal left the unit: the front end is where it was before the
// terminal first came, and the line end of the leave sequence, if one
// follows, wakes nothing.
void SimFrontEnd::leave()
{
    m_held.clear();
    m_watch = -1;
    m_hold.stop();
    freeUnit();
    m_state = State::Idle;
    m_line.clear();
    m_skipLineEnd = true;
}

void SimFrontEnd::freeUnit()
{
    if (m_unit >= 0 && m_units && m_units->holder(m_unit) == this)
        m_units->free(m_unit);
    m_unit = -1;
}

void SimFrontEnd::lostUnit(const QByteArray &why)
{
    m_unit = -1;
    m_held.clear();
    m_watch = -1;
    m_hold.stop();
    if (m_carrier == Carrier::Tcp) {
        m_state = State::Idle;
        emit hangUp();
        return;
    }
    m_state = State::Prompt;
    m_line.clear();
    out("\r\n" + why + "\r\n");
    prompt(CommandPrompt);
}

void SimFrontEnd::showLogin()
{
    m_state = State::User;
    m_line.clear();
    m_user.clear();
    prompt(LoginPrompt);
}

void SimFrontEnd::repeatPrompt()
{
    prompt(m_state == State::Prompt ? CommandPrompt : LoginPrompt);
}

// A prompt in two writes, cut in its middle, so that the client must put the
// pieces together before it recognises the prompt.
void SimFrontEnd::prompt(const QByteArray &text)
{
    if (!m_options.frontSplitPrompts || text.size() < 2) {
        out(text);
        return;
    }
    const qsizetype cut = text.size() / 2;
    out(text.left(cut));
    m_pieces << text.mid(cut);
    if (!m_gap.isActive())
        m_gap.start();
}

void SimFrontEnd::out(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (m_pieces.isEmpty())
        emit transmit(bytes);
    else
        m_pieces.last() += bytes; // nothing overtakes a piece still to come
}

void SimFrontEnd::sendNextPiece()
{
    if (m_pieces.isEmpty())
        return;
    emit transmit(m_pieces.takeFirst());
    if (!m_pieces.isEmpty())
        m_gap.start();
}

} // namespace orvel::modemsim
