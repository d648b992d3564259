#pragma once
// The raw console's send side as plain state: the base of the send line, the
// command history, "auto send" and "repeat". The console page turns the
// operator's actions into calls here and puts the resulting bytes on the link.

#include "testif/SendHistory.h"

#include <QByteArray>
#include <QString>

namespace orvel {

class RawConsole
{
public:
    enum class Base
    {
        Hex,
        Dec,
        Ascii
    };

    struct Encoded
    {
        QByteArray bytes; // what goes to the modem unit
        QString line;     // the send line afterwards ("," shown as a blank in Hex and Dec)
        QString refused;  // the first piece that is not a number (null when none)
    };

    // The bytes one "Send" of the send line puts on the link. Hex and Dec: the
    // line split at blanks and commas, every piece one byte of that value (an
    // empty piece, between two blanks, is 0); a number outside 0..255 sends
    // nothing. A piece that is not a number in the base (an optional sign and
    // digits) refuses the whole line: nothing is sent and the line stays as
    // typed. Ascii: the line followed by CR.
    static Encoded EncodeSendLine(const QString &line, Base base);
    // What the operator is told of a refused piece.
    static QString RefusalMessage(const QString &piece, Base base);

    Base base() const { return m_base; }
    void setBase(Base base) { m_base = base; }

    // "Send": commits the line to the history and returns what to send; the
    // line is changed to its shown form. In Ascii the repeat timer follows
    // "repeat" (see repeating()); a refused line stops a repetition, so that
    // the operator is told once, not at every tick.
    Encoded Send(QString &line);

    bool repeat() const { return m_repeat; }
    // Unchecking "repeat" stops a running repetition at once; checking it
    // starts nothing until the next Ascii send.
    void setRepeat(bool on);
    // Whether the repeat timer should run: set by an Ascii send with "repeat"
    // checked, cleared by an Ascii send without it and by unchecking "repeat".
    // A change of base leaves it alone.
    bool repeating() const { return m_repeating; }

    bool autoSend() const { return m_autoSend; }
    void setAutoSend(bool on) { m_autoSend = on; }
    // "Hex" and "Dec" can be chosen only while "auto send" is off.
    bool numericBasesEnabled() const { return !m_autoSend; }

    SendHistory &history() { return m_history; }
    const SendHistory &history() const { return m_history; }

private:
    Base m_base = Base::Ascii;
    bool m_repeat = false;
    bool m_repeating = false;
    bool m_autoSend = false;
    SendHistory m_history;
};

} // namespace orvel
