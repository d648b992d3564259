/*
 * Checks how a comma-separated text becomes a list of 16-bit words and how that list reaches a
 * library loaded at run time. The conversion is tested by table, once as it is and once more under
 * a decimal-comma locale with the same rows. For the hand-over, the test loads the same stub
 * library as the channel and reads back what the stub recorded. Refused texts, a missing library
 * and a missing function must all pass without a call being made.
 */
#include "common/CommaLocale.h"
#include "trace/DspChannel.h"

#include <QLibrary>
#include <QTest>

using namespace orvel;

// DSP information: the word conversion and the hand-over to the outside library.
class TestDspChannel : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void wordsUnderCommaLocale_data() { words_data(); }
    void wordsUnderCommaLocale();
    void sendsToLibrary();
    void missingLibraryOrFunctionIsSilent();
};

void TestDspChannel::words_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<qint16>>("expected");

    // The first field gives the number of words after it, so 4 makes a list of five, and the
    // missing last one is filled with 0. Values from 32768 to 65535 keep their bits and read as
    // negative: 65534 - 65536 = -2.
    QTest::newRow("example") << QByteArray("4,1,65534,456") << true << QList<qint16>{4, 1, -2, 456, 0};
    QTest::newRow("word limits") << QByteArray("3,65535,32767,-32768") << true
                                 << QList<qint16>{3, -1, 32767, -32768};
    QTest::newRow("32768 wraps") << QByteArray("1,32768") << true << QList<qint16>{1, -32768};
    QTest::newRow("count only") << QByteArray("2") << true << QList<qint16>{2, 0, 0};
    QTest::newRow("blanks around fields") << QByteArray(" 1 , 7 ") << true << QList<qint16>{1, 7};
    QTest::newRow("zero count") << QByteArray("0") << true << QList<qint16>{0};
    QTest::newRow("more fields than count") << QByteArray("1,2,3") << false << QList<qint16>();
    QTest::newRow("negative count") << QByteArray("-1") << false << QList<qint16>();
    QTest::newRow("field too large") << QByteArray("1,65536") << false << QList<qint16>();
    QTest::newRow("field too small") << QByteArray("1,-32769") << false << QList<qint16>();
    QTest::newRow("not a number") << QByteArray("1,x") << false << QList<qint16>();
    QTest::newRow("fraction") << QByteArray("1,2.5") << false << QList<qint16>();
    // Three fields would fit a count of 2, so the empty one alone causes the refusal.
    QTest::newRow("empty field") << QByteArray("2,,3") << false << QList<qint16>();
    QTest::newRow("empty text") << QByteArray() << false << QList<qint16>();
}

void TestDspChannel::words()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, accepted);
    QFETCH(QList<qint16>, expected);

    const std::optional<QList<qint16>> words = DspChannel::DspWords(text);
    QCOMPARE(words.has_value(), accepted);
    if (words)
        QCOMPARE(*words, expected);
}

// Under a decimal comma the C library would read "2.5" as a whole 2 and let
// "1,2.5" through.
void TestDspChannel::wordsUnderCommaLocale()
{
    // Has to come before the conversion runs. QFETCH inside words() reads the row of the test now
    // running, which is why the body can be shared.
    ORVEL_UNDER_COMMA_LOCALE();
    words();
}

using StubCalls = int (*)(qint16 *out, int max, int *count);

void TestDspChannel::sendsToLibrary()
{
    // Loading a library twice in one process gives the same copy, so calls made through the
    // channel show up in the counters read here.
    QLibrary stub(QStringLiteral(DSP_STUB_LIBRARY));
    const auto calls = reinterpret_cast<StubCalls>(stub.resolve("OrvelDspStubCalls"));
    QVERIFY2(calls, qPrintable(stub.errorString()));

    DspChannel channel(QStringLiteral(DSP_STUB_LIBRARY));
    channel.DspSend("4,1,65534,456");
    qint16 words[8] = {};
    int count = 0;
    QCOMPARE(calls(words, 8, &count), 1);
    // The stub counts the leading word too: 4 + 1 = 5.
    QCOMPARE(count, 5);
    QCOMPARE(QList<qint16>(words, words + count), (QList<qint16>{4, 1, -2, 456, 0}));

    // A refused text does not reach the library.
    channel.DspSend("1,2,3");
    QCOMPARE(calls(words, 8, &count), 1);
    channel.DspSend("1,9");
    QCOMPARE(calls(words, 8, &count), 2);
    QCOMPARE(words[1], 9);
}

void TestDspChannel::missingLibraryOrFunctionIsSilent()
{
    DspChannel missing(QStringLiteral("OrvelDspDoesNotExist"));
    missing.DspSend("1,2");
    // Sent twice, as the second attempt meets a library that has already failed to load.
    missing.DspSend("1,2");
    DspChannel noFunction(QStringLiteral(DSP_NOFUNCTION_LIBRARY));
    noFunction.DspSend("1,2");

    QLibrary library(QStringLiteral(DSP_NOFUNCTION_LIBRARY));
    const auto calls = reinterpret_cast<StubCalls>(library.resolve("OrvelDspStubCalls"));
    QVERIFY(calls);
    // The library itself loads, so the count of 0 below is down to the missing function alone.
    QVERIFY(library.isLoaded());
    int count = 0;
    qint16 word = 0;
    QCOMPARE(calls(&word, 1, &count), 0);
}

QTEST_GUILESS_MAIN(TestDspChannel)
#include "tst_dspchannel.moc"
