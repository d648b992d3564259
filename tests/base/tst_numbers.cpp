/*
 * Runs number readers and rounding functions over tables of inputs and compares each result with
 * the expected value. Qt Test calls a slot ending in _data first to fill the rows, then runs the
 * slot of the same name once for each row. Doubles are compared as text through exact(), and
 * integer results that may be absent go through asVariant(), so that one expected column can hold
 * either a number or nothing. main() runs the whole set twice: once in the locale the application
 * object leaves behind, then through a derived class that inherits the same slots and switches to
 * a locale with a decimal comma.
 */
#include "base/Numbers.h"
#include "common/CommaLocale.h"

#include <QCoreApplication>
#include <QTest>

#include <cfenv>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

using namespace orvel;

namespace {

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// A number expected from a reader, or nothing (an invalid QVariant).
const QVariant Nothing;

// Widens the result to 64 bits, signed or unsigned as T is, so one column of expected values
// serves several integer types. The rows are written to match: LL values for signed types, ULL
// values for unsigned ones.
template <typename T> QVariant asVariant(const std::optional<T> &v)
{
    if (!v)
        return Nothing;
    if constexpr (std::is_unsigned_v<T>)
        return QVariant::fromValue(qulonglong(*v));
    else
        return QVariant::fromValue(qlonglong(*v));
}

// The texts a number reader sees come as 8-bit bytes (the modem unit's stream)
// and as UTF-16 (settings, dialogs); both forms must read alike. A text with
// characters beyond Latin-1 only exists in the second.
bool hasLatin1Form(const QString &text)
{
    // toLatin1() cannot keep a character beyond Latin-1, so the round trip gives back a different
    // text exactly when there is one.
    return QString::fromLatin1(text.toLatin1()) == text;
}

// Doubles compared exactly, all digits shown on a mismatch; the sign of a zero
// does not count.
QString exact(double v)
{
    // QCOMPARE on two doubles accepts a small relative difference, which would hide an error in
    // the last digit; 17 significant digits tell any two different doubles apart. Adding 0.0 turns
    // -0.0 into 0.0, but not when the FPU rounds downward, so call this in the normal rounding
    // mode.
    return QString::number(v + 0.0, 'g', 17);
}

QString digits(int count, char digit)
{
    return QString(count, QLatin1Char(digit));
}

} // namespace

// The program's number reader: leading and whole decimal numbers with '.' as
// the only decimal point, rounding halves to even into integer types, exact
// whole integers and hexadecimal.
class TestNumbers : public QObject
{
    Q_OBJECT

private slots:
    void leadingNumber_data();
    void leadingNumber();
    void wholeNumber_data();
    void wholeNumber();
    void intValue_data();
    void intValue();
    void roundHalfEven_data();
    void roundHalfEven();
    // Same rows as roundHalfEven, so a case added there is also tried in the other rounding modes.
    void roundingIgnoresFpuMode_data() { roundHalfEven_data(); }
    void roundingIgnoresFpuMode();
    void roundTo_data();
    void roundTo();
    void roundClampedTo();
    void wholeInteger_data();
    void wholeInteger();
    void hexNumber_data();
    void hexNumber();
};

void TestNumbers::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");

    QTest::newRow("integer") << QStringLiteral("42") << 42.0;
    QTest::newRow("blanks and tab before") << QStringLiteral(" \t 17") << 17.0;
    QTest::newRow("trailing text") << QStringLiteral("12abc") << 12.0;
    QTest::newRow("fraction") << QStringLiteral("3.25 C") << 3.25;
    QTest::newRow("minus") << QStringLiteral("-55dBm") << -55.0;
    QTest::newRow("plus") << QStringLiteral("+7") << 7.0;
    QTest::newRow("leading zeros") << QStringLiteral("007Settings") << 7.0;
    QTest::newRow("fraction only") << QStringLiteral("-.5") << -0.5;
    QTest::newRow("point without fraction") << QStringLiteral("5.x") << 5.0;
    QTest::newRow("second point ends it") << QStringLiteral("1.2.3") << 1.2;
    QTest::newRow("comma is no decimal point") << QStringLiteral("1,5") << 1.0;
    // Reading stops at the 'e', so the result is 1 and not 100000.
    QTest::newRow("no exponent") << QStringLiteral("1e5") << 1.0;
    // The '0' is read as a decimal number and the 'x' ends it.
    QTest::newRow("no hexadecimal") << QStringLiteral("0x1A") << 0.0;
    QTest::newRow("blank inside ends it") << QStringLiteral("1 2") << 1.0;
    // From here on, texts without a leading number give 0, which a caller cannot tell from a real
    // "0". WholeNumber() reports such texts as nothing instead.
    QTest::newRow("not a number") << QStringLiteral("abc") << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
    QTest::newRow("sign alone") << QStringLiteral("-") << 0.0;
    QTest::newRow("point alone") << QStringLiteral(".") << 0.0;
    QTest::newRow("sign apart from digits") << QStringLiteral("- 5") << 0.0;
    QTest::newRow("two signs") << QStringLiteral("+-1") << 0.0;
    QTest::newRow("line break is no blank") << QStringLiteral("\n5") << 0.0;
    // An Arabic-Indic three and a fullwidth two, which Unicode counts as decimal digits but the
    // reader must not. This text has no Latin-1 form, so it is tried as UTF-16 alone.
    QTest::newRow("other scripts' digits") << QStringLiteral("\u0663\uFF12") << 0.0;
    // 400 nines are far above the largest double, about 1.8e308. Overflow gives infinity with the
    // text's sign, not 0 or a failure.
    QTest::newRow("beyond a double") << digits(400, '9') << Inf;
    QTest::newRow("beyond a double, negative") << QLatin1Char('-') + digits(400, '9') << -Inf;
    // The text stands for 1e-401, while the smallest positive double is about 4.9e-324, so it
    // becomes 0.
    QTest::newRow("below the smallest double")
        << QStringLiteral("0.") + digits(400, '0') + QLatin1Char('1') << 0.0;
    // Above 2^63, so a reader that gathers the digits in a signed 64-bit integer would overflow
    // here.
    QTest::newRow("many digits") << QStringLiteral("12345678901234567890") << 12345678901234567890.0;
}

void TestNumbers::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, expected);

    QCOMPARE(exact(LeadingNumber(text)), exact(expected));
    // Without this guard the byte form would be given a text whose characters were already lost in
    // the conversion, which is a different case from the row's.
    if (hasLatin1Form(text))
        QCOMPARE(exact(LeadingNumber(QByteArrayView(text.toLatin1()))), exact(expected));
}

void TestNumbers::wholeNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("integer") << QStringLiteral("12") << QVariant(12.0);
    QTest::newRow("blanks around") << QStringLiteral(" \t3.5 ") << QVariant(3.5);
    QTest::newRow("signs") << QStringLiteral("-0.25") << QVariant(-0.25);
    QTest::newRow("plus") << QStringLiteral("+2") << QVariant(2.0);
    QTest::newRow("point at either end") << QStringLiteral(".5") << QVariant(0.5);
    QTest::newRow("point at the end") << QStringLiteral("5.") << QVariant(5.0);
    QTest::newRow("trailing text") << QStringLiteral("3.5x") << Nothing;
    QTest::newRow("comma") << QStringLiteral("2,5") << Nothing;
    QTest::newRow("exponent") << QStringLiteral("1e5") << Nothing;
    QTest::newRow("two numbers") << QStringLiteral("1 2") << Nothing;
    QTest::newRow("second point") << QStringLiteral("1.2.3") << Nothing;
    QTest::newRow("empty") << QString() << Nothing;
    QTest::newRow("blanks only") << QStringLiteral("  ") << Nothing;
    QTest::newRow("point alone") << QStringLiteral(".") << Nothing;
    QTest::newRow("sign alone") << QStringLiteral("-") << Nothing;
    // Only blanks and tabs may surround the number; a line break left on the text makes it
    // invalid.
    QTest::newRow("line break around") << QStringLiteral("5\r\n") << Nothing;
    // Too large is still a number: the result is present and infinite, unlike the rows that expect
    // nothing.
    QTest::newRow("beyond a double") << digits(400, '9') << QVariant(Inf);
}

void TestNumbers::wholeNumber()
{
    QFETCH(QString, text);
    QFETCH(QVariant, expected);

    // Compares presence before value, so the optional is read only when it holds something.
    const auto check = [&](const std::optional<double> &got) {
        QCOMPARE(got.has_value(), expected.isValid());
        if (got)
            QCOMPARE(exact(*got), exact(expected.toDouble()));
    };
    check(WholeNumber(text));
    // A failing QCOMPARE inside the lambda returns from the lambda alone. Without this check the
    // test would go on to the byte form after a failure and report the row a second time.
    if (QTest::currentTestFailed())
        return;
    // The temporary byte array lives until the end of this statement, so the view stays valid
    // during the call. Every row here is plain ASCII, so no Latin-1 check is needed.
    check(WholeNumber(QByteArrayView(text.toLatin1())));
}

void TestNumbers::intValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("stored with a blank") << QStringLiteral(" 17") << 17;
    QTest::newRow("negative") << QStringLiteral("-3") << -3;
    QTest::newRow("3.5 to 4") << QStringLiteral("3.5") << 4;
    // A half goes to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while 3.5 above
    // gives 4.
    QTest::newRow("2.5 to 2") << QStringLiteral("2.5") << 2;
    QTest::newRow("-2.5 to -2") << QStringLiteral("-2.5") << -2;
    QTest::newRow("2.51 to 3") << QStringLiteral("2.51") << 3;
    QTest::newRow("trailing text") << QStringLiteral("12abc") << 12;
    QTest::newRow("exponent not read") << QStringLiteral("1e5") << 1;
    QTest::newRow("not a number") << QStringLiteral("abc") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("int maximum") << QStringLiteral("2147483647") << INT_MAX;
    // Out of range is held to the nearest limit rather than wrapped or turned into 0; even the
    // infinity read from 400 digits ends up as INT_MAX.
    QTest::newRow("held to int maximum") << QStringLiteral("99999999999") << INT_MAX;
    QTest::newRow("held to int minimum") << QStringLiteral("-99999999999") << INT_MIN;
    QTest::newRow("beyond a double") << digits(400, '9') << INT_MAX;
}

void TestNumbers::intValue()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(IntValue(text), expected);
}

// Halves on both sides of zero, then values where a shortcut fails: 0.49999999999999994 + 0.5 is
// rounded to 1.0 by the addition itself, so cutting off would give 1 instead of 0.
void TestNumbers::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    // A result of -0.0 passes too, because exact() drops the sign of a zero.
    QTest::newRow("-0.5") << -0.5 << 0.0;
    QTest::newRow("-1.5") << -1.5 << -2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("-3.5") << -3.5 << -4.0;
    QTest::newRow("2.4") << 2.4 << 2.0;
    QTest::newRow("2.6") << 2.6 << 3.0;
    QTest::newRow("-2.6") << -2.6 << -3.0;
    QTest::newRow("-2.4") << -2.4 << -2.0;
    // Where adding 0.5 and cutting off goes wrong.
    QTest::newRow("just below a half") << 0.49999999999999994 << 0.0;
    // Doubles of this size are 1 apart. Adding 0.5 gives a tie that goes to the even ...498, so a
    // value that was already whole would change.
    QTest::newRow("2^52 + 1") << 4503599627370497.0 << 4503599627370497.0;
    // Just below 2^52 doubles are 0.5 apart, so this is among the largest halves that exist; its
    // even neighbour is 2^52 itself.
    QTest::newRow("large half") << 4503599627370495.5 << 4503599627370496.0;
    QTest::newRow("infinity") << Inf << Inf;
}

void TestNumbers::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(exact(RoundHalfEven(value)), exact(expected));
}

void TestNumbers::roundingIgnoresFpuMode()
{
    QFETCH(double, value);
    QFETCH(double, expected);

    // The rounding mode belongs to the whole thread, so it has to be put back before anything else
    // computes with doubles.
    const int saved = std::fegetround();
    for (const int mode : {FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO}) {
        // fesetround() returns 0 on success. If a mode is refused, this returns with the old one
        // still in force.
        QCOMPARE(std::fesetround(mode), 0);
        const double got = RoundHalfEven(value);
        // Restore before comparing: QCOMPARE leaves the function on a mismatch, which would carry
        // the changed mode into later tests, and exact() needs normal rounding itself.
        std::fesetround(saved);
        QCOMPARE(exact(got), exact(expected));
    }
}

// The range is judged after rounding, so a value slightly outside a type's limits can still fit.
// The type is given by name because a template argument cannot come from a table; roundTo() maps
// the name to a call.
void TestNumbers::roundTo_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("3.5 to 4") << 3.5 << QByteArray("qint16") << QVariant(4LL);
    QTest::newRow("-2.5 to -2") << -2.5 << QByteArray("qint16") << QVariant(-2LL);
    QTest::newRow("16-bit top") << 32767.4 << QByteArray("qint16") << QVariant(32767LL);
    // The tie is between 32767 and 32768; the even one is 32768, which a qint16 cannot hold.
    QTest::newRow("16-bit top half rounds out") << 32767.5 << QByteArray("qint16") << Nothing;
    // The tie is between -32769 and -32768; here the even one is the limit itself, so the value
    // fits.
    QTest::newRow("16-bit bottom half rounds in") << -32768.5 << QByteArray("qint16") << QVariant(-32768LL);
    QTest::newRow("16-bit below bottom") << -32768.6 << QByteArray("qint16") << Nothing;
    QTest::newRow("32-bit top half rounds out") << 2147483647.5 << QByteArray("qint32") << Nothing;
    QTest::newRow("32-bit top") << 2147483646.5 << QByteArray("qint32") << QVariant(2147483646LL);
    QTest::newRow("32-bit bottom") << -2147483648.0 << QByteArray("qint32") << QVariant(-2147483648LL);
    // -0.4 rounds to zero and fits, while -0.6 in the next row rounds to -1 and does not.
    QTest::newRow("unsigned small negative rounds to 0") << -0.4 << QByteArray("quint8") << QVariant(0ULL);
    QTest::newRow("unsigned negative") << -0.6 << QByteArray("quint8") << Nothing;
    QTest::newRow("byte top half rounds out") << 255.5 << QByteArray("quint8") << Nothing;
    // The largest qint64, 2^63 - 1, has no exact double and becomes 2^63 when converted. A check
    // for "not greater than the maximum" made in doubles would therefore let this value through.
    QTest::newRow("2^63 beyond 64 bits") << 9223372036854775808.0 << QByteArray("qint64") << Nothing;
    QTest::newRow("-2^63 fits 64 bits")
        << -9223372036854775808.0 << QByteArray("qint64") << QVariant(std::numeric_limits<qlonglong>::min());
    QTest::newRow("infinity") << Inf << QByteArray("qint32") << Nothing;
    QTest::newRow("NaN") << NaN << QByteArray("qint32") << Nothing;
}

void TestNumbers::roundTo()
{
    QFETCH(double, value);
    QFETCH(QByteArray, type);
    QFETCH(QVariant, expected);

    // Starts invalid, which is also what the rows expecting nothing hold. A mistyped type name
    // must therefore fail in the last branch, or such a row would pass without calling anything.
    QVariant got;
    if (type == "qint16")
        got = asVariant(RoundTo<qint16>(value));
    else if (type == "qint32")
        got = asVariant(RoundTo<qint32>(value));
    else if (type == "qint64")
        got = asVariant(RoundTo<qint64>(value));
    else if (type == "quint8")
        got = asVariant(RoundTo<quint8>(value));
    else
        QFAIL("unknown type");
    QCOMPARE(got, expected);
}

// Unlike RoundTo(), this gives a value for every input here: too large or too small goes to the
// nearest limit, infinities included, and NaN becomes 0.
void TestNumbers::roundClampedTo()
{
    QCOMPARE(RoundClampedTo<int>(2.5), 2);
    QCOMPARE(RoundClampedTo<int>(1e20), INT_MAX);
    QCOMPARE(RoundClampedTo<int>(-1e20), INT_MIN);
    QCOMPARE(RoundClampedTo<int>(-Inf), INT_MIN);
    QCOMPARE(RoundClampedTo<int>(NaN), 0);
    QCOMPARE(RoundClampedTo<quint8>(-3.0), quint8(0));
    QCOMPARE(RoundClampedTo<quint8>(300.0), quint8(255));
}

void TestNumbers::wholeInteger_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QVariant>("expected");

    const QByteArray i32("qint32"), i64("qint64"), u32("quint32");
    QTest::newRow("plain") << QStringLiteral("8") << i32 << QVariant(8LL);
    QTest::newRow("blanks and sign") << QStringLiteral(" -3\t") << i32 << QVariant(-3LL);
    QTest::newRow("plus") << QStringLiteral("+12") << i32 << QVariant(12LL);
    // A decimal point is accepted as long as only zeros follow it; 8.5 in the next row is refused
    // rather than rounded.
    QTest::newRow("zero fraction") << QStringLiteral("8.00") << i32 << QVariant(8LL);
    QTest::newRow("fraction") << QStringLiteral("8.5") << i32 << Nothing;
    QTest::newRow("fraction of comma") << QStringLiteral("1,2") << i32 << Nothing;
    QTest::newRow("trailing text") << QStringLiteral("8x") << i32 << Nothing;
    QTest::newRow("exponent") << QStringLiteral("1e3") << i32 << Nothing;
    QTest::newRow("empty") << QString() << i32 << Nothing;
    QTest::newRow("sign alone") << QStringLiteral("+") << i32 << Nothing;
    QTest::newRow("32-bit top") << QStringLiteral("2147483647") << i32 << QVariant(2147483647LL);
    QTest::newRow("32-bit top + 1") << QStringLiteral("2147483648") << i32 << Nothing;
    // The magnitude 2147483648 is one more than a qint32 can hold as a positive number, so the
    // sign has to be taken into account before the range is judged.
    QTest::newRow("32-bit bottom") << QStringLiteral("-2147483648") << i32 << QVariant(-2147483648LL);
    QTest::newRow("32-bit bottom - 1") << QStringLiteral("-2147483649") << i32 << Nothing;
    // A double would make this ...992.
    QTest::newRow("every digit of 64 bits")
        << QStringLiteral("9007199254740993") << i64 << QVariant(9007199254740993LL);
    // The expected value comes from numeric_limits because 9223372036854775808 does not fit a long
    // long literal, even with a minus in front.
    QTest::newRow("64-bit bottom") << QStringLiteral("-9223372036854775808") << i64
                                   << QVariant(std::numeric_limits<qlonglong>::min());
    // This is 2^64, which would wrap to 0 if the digits were added up in 64 bits without an
    // overflow check.
    QTest::newRow("beyond 64 bits") << QStringLiteral("18446744073709551616") << i64 << Nothing;
    // A minus sign does not rule out an unsigned type by itself; what counts is the value, so -0
    // is read and -1 is not.
    QTest::newRow("unsigned minus zero") << QStringLiteral("-0") << u32 << QVariant(0ULL);
    QTest::newRow("unsigned negative") << QStringLiteral("-1") << u32 << Nothing;
    QTest::newRow("unsigned top") << QStringLiteral("4294967295") << u32 << QVariant(4294967295ULL);
}

void TestNumbers::wholeInteger()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, type);
    QFETCH(QVariant, expected);

    // A named array keeps the bytes alive for the calls below, whichever branch is taken.
    const QByteArray bytes = text.toLatin1();
    if (type == "qint32") {
        QCOMPARE(asVariant(WholeInteger<qint32>(text)), expected);
        QCOMPARE(asVariant(WholeInteger<qint32>(bytes)), expected);
    } else if (type == "qint64") {
        QCOMPARE(asVariant(WholeInteger<qint64>(text)), expected);
        QCOMPARE(asVariant(WholeInteger<qint64>(bytes)), expected);
    } else if (type == "quint32") {
        QCOMPARE(asVariant(WholeInteger<quint32>(text)), expected);
        QCOMPARE(asVariant(WholeInteger<quint32>(bytes)), expected);
    } else {
        QFAIL("unknown type");
    }
}

void TestNumbers::hexNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QVariant>("expected");

    const QByteArray i16("qint16"), u32("quint32"), u64("quint64");
    QTest::newRow("two digits with a zero in front") << QStringLiteral("0B") << i16 << QVariant(11LL);
    QTest::newRow("lower case") << QStringLiteral("ff") << i16 << QVariant(255LL);
    QTest::newRow("mixed case") << QStringLiteral("aB") << i16 << QVariant(171LL);
    QTest::newRow("blanks around") << QStringLiteral(" 11\t") << i16 << QVariant(17LL);
    QTest::newRow("16-bit top") << QStringLiteral("7FFF") << i16 << QVariant(32767LL);
    // 0x8000 is 32768, one above the qint16 maximum. It is refused, not reinterpreted as -32768.
    QTest::newRow("beyond 16 bits signed") << QStringLiteral("8000") << i16 << Nothing;
    // The digits are read as a plain magnitude, so this is 4294967295 and not -1; the same text is
    // out of range for the qint16 in the next row.
    QTest::newRow("two's complement of -1") << QStringLiteral("0FFFFFFFF") << u32 << QVariant(4294967295ULL);
    QTest::newRow("two's complement beyond 16 bits") << QStringLiteral("0FFFFFFFF") << i16 << Nothing;
    // The value sets the limit, not the number of digits: 16 digits fill 64 bits, and zeros in
    // front of them do not count.
    QTest::newRow("leading zeros beyond 64 bits")
        << QStringLiteral("000000000000000000000001") << i16 << QVariant(1LL);
    QTest::newRow("64-bit top") << QStringLiteral("FFFFFFFFFFFFFFFF") << u64
                                << QVariant(std::numeric_limits<qulonglong>::max());
    QTest::newRow("beyond 64 bits") << QStringLiteral("10000000000000000") << u64 << Nothing;
    QTest::newRow("not a hex digit") << QStringLiteral("1G") << i16 << Nothing;
    QTest::newRow("empty") << QString() << i16 << Nothing;
    QTest::newRow("blanks only") << QStringLiteral(" ") << i16 << Nothing;
    // The 'x' is not a hexadecimal digit, so a caller has to remove a 0x prefix first.
    QTest::newRow("no prefix") << QStringLiteral("0x1A") << i16 << Nothing;
    QTest::newRow("no sign") << QStringLiteral("-1") << i16 << Nothing;
    QTest::newRow("blank inside") << QStringLiteral("1 2") << i16 << Nothing;
}

void TestNumbers::hexNumber()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, type);
    QFETCH(QVariant, expected);

    const QByteArray bytes = text.toLatin1();
    if (type == "qint16") {
        QCOMPARE(asVariant(HexNumber<qint16>(text)), expected);
        QCOMPARE(asVariant(HexNumber<qint16>(bytes)), expected);
    } else if (type == "quint32") {
        QCOMPARE(asVariant(HexNumber<quint32>(text)), expected);
        QCOMPARE(asVariant(HexNumber<quint32>(bytes)), expected);
    } else if (type == "quint64") {
        QCOMPARE(asVariant(HexNumber<quint64>(text)), expected);
        QCOMPARE(asVariant(HexNumber<quint64>(bytes)), expected);
    } else {
        QFAIL("unknown type");
    }
}

// Every case again with the C library in a locale whose decimal separator is a
// comma, where the C library's own readers would stop at the '.'.
class TestNumbersUnderCommaLocale : public TestNumbers
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the inherited tests, and a skip here skips them all, so a system
    // without a suitable locale does not count as a failure.
    void initTestCase()
    {
        m_locale.emplace();
        if (!m_locale->active())
            QSKIP(CommaLocale::Missing);
        // The trap is really there: the C library reads "2.5" as 2.
        QCOMPARE(std::strtod("2.5", nullptr), 2.0);
    }
    void cleanupTestCase() { m_locale.reset(); }

private:
    // Empty until initTestCase(). main() creates both test objects before the first run, so a
    // plain member would already be constructed while TestNumbers is still running.
    std::optional<CommaLocale> m_locale;
};

int main(int argc, char *argv[])
{
    // Builds the application object as the program does, which puts the
    // environment's locale into the C library.
    QCoreApplication app(argc, argv);
    TestNumbers plain;
    TestNumbersUnderCommaLocale comma;
    const int plainFailures = QTest::qExec(&plain, argc, argv);
    // Gets the same arguments as the first run, so a test function named on the command line runs
    // in both.
    const int commaFailures = QTest::qExec(&comma, argc, argv);
    // qExec() returns 0 when nothing failed, so the exit status is 0 only if both runs passed.
    return plainFailures + commaFailures;
}

#include "tst_numbers.moc"
