#pragma once
// The one number reader of the program. The modem unit, the settings file and
// the dialogs all write numbers with "." as the decimal point, so nothing here
// looks at the locale: the program runs under the user's locale (Qt installs
// it into the C library at start-up), and the C library's readers would take a
// "," for the decimal point under many of them.
//
// Texts are read as 8-bit bytes or as UTF-16; only ASCII digits, '+', '-',
// '.', blanks (space and tab) and, for hexadecimal, the letters a-f / A-F are
// part of a number.

#include <QByteArrayView>
#include <QStringView>
#include <QtGlobal>

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <type_traits>

namespace orvel {

// The leading decimal number of a text: blanks, an optional sign, digits with
// an optional '.' fraction (".5" and "5." count), read as far as it goes; no
// exponent. 0.0 when the text does not start with a number. A number too large
// for a double gives an infinity of its sign.
double LeadingNumber(QByteArrayView text);
double LeadingNumber(QStringView text);

// The whole text as a decimal number of the same form, blanks allowed around
// it and nothing else; nothing when the text is anything else.
std::optional<double> WholeNumber(QByteArrayView text);
std::optional<double> WholeNumber(QStringView text);

// The nearest whole number, halves going to the even neighbour (2.5 gives 2,
// 3.5 gives 4), whatever rounding mode the floating-point unit is in.
double RoundHalfEven(double value);

// The value rounded half to even into T; nothing when it is not finite or
// does not fit T.
template <std::integral T> std::optional<T> RoundTo(double value)
{
    const double r = RoundHalfEven(value);
    // T's limits as doubles: the lower one is exact (zero or minus a power of
    // two); the upper one is compared as the power of two just above it, which
    // is exact where the maximum itself may not be.
    const double lowest = double(std::numeric_limits<T>::min());
    const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);
    if (!(r >= lowest && r < above))
        return std::nullopt;
    return T(r);
}

// The value rounded half to even into T, held to T's range; NaN gives 0.
template <std::integral T> T RoundClampedTo(double value)
{
    if (std::isnan(value))
        return 0;
    if (const std::optional<T> v = RoundTo<T>(value))
        return *v;
    return value < 0 ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

// A stored numeric value as the settings read it: the leading number rounded
// half to even, held to the int range.
int IntValue(QStringView text);

namespace detail {

// Sign and size of a number as written; the value is exact up to 64 bits.
struct Magnitude
{
    bool negative = false;
    quint64 value = 0;
};

// Nothing when the text is not a whole number of the form described below, or
// its size needs more than 64 bits.
std::optional<Magnitude> WholeIntegerMagnitude(QByteArrayView text);
std::optional<Magnitude> WholeHexMagnitude(QByteArrayView text);

template <std::integral T> std::optional<T> Fit(const std::optional<Magnitude> &m)
{
    if (!m)
        return std::nullopt;
    if (!m->negative || m->value == 0) {
        if (m->value > quint64(std::numeric_limits<T>::max()))
            return std::nullopt;
        return T(m->value);
    }
    if constexpr (std::is_signed_v<T>) {
        // T's minimum has no positive counterpart in T: compare and build the
        // value one step inside the range.
        const quint64 limit = quint64(-(std::numeric_limits<T>::min() + 1)) + 1;
        if (m->value > limit)
            return std::nullopt;
        return T(-qint64(m->value - 1) - 1);
    } else {
        return std::nullopt;
    }
}

} // namespace detail

// The whole text as a decimal number with a whole value that fits T, read
// exactly (no detour through a double, so 64-bit values keep every digit):
// "8", " -3 ", "+12", and "8.0" whose fraction is all zeros; nothing for
// "8.5", "", "8x" or a value outside T.
template <std::integral T> std::optional<T> WholeInteger(QByteArrayView text)
{
    return detail::Fit<T>(detail::WholeIntegerMagnitude(text));
}
template <std::integral T> std::optional<T> WholeInteger(QStringView text)
{
    return WholeInteger<T>(QByteArrayView(text.toLatin1()));
}

// The whole text as a hexadecimal number (digits 0-9, a-f, A-F; no sign, no
// prefix), blanks allowed around it; nothing for anything else or a value that
// does not fit T. Leading zeros are free, so an id written as a 32-bit two's
// complement with a "0" in front ("0FFFFFFFF") still reads into a quint32.
template <std::integral T> std::optional<T> HexNumber(QByteArrayView text)
{
    return detail::Fit<T>(detail::WholeHexMagnitude(text));
}
template <std::integral T> std::optional<T> HexNumber(QStringView text)
{
    return HexNumber<T>(QByteArrayView(text.toLatin1()));
}

} // namespace orvel
