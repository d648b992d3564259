// The simulated unit outside its screen session: AT answers, the test mode,
// the flood command, and the trace records it streams while tracing is on,
// the last read back through the real decoder.

#include "hml/HmlDecoder.h"
#include "hml/HmlSink.h"
#include "modemsim/SimUnit.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvel;

using orvel::modemsim::SimOptions;
using orvel::modemsim::SimTracer;
using orvel::modemsim::SimUnit;

namespace {

// Records what the decoder reports, in arrival order, so a test can check counts, texts and
// channel numbers separately for general and per-channel trace.
struct TraceSink : HmlSink
{
    QList<QByteArray> general;
    QList<QPair<int, QByteArray>> channels;
    bool traceActive() const override { return true; }
    void traceText(const QByteArray &text) override { general << text; }
    void channelTraceText(int channel, const QByteArray &text) override
    {
        channels << qMakePair(channel, text);
    }
    void compressionChanged(const QByteArray &, bool, const QByteArray &) override {}
};

// A unit whose output is collected.
struct Unit
{
    // The lambda captures this, so the object must stay where it was built. The unit is also the
    // connection's context, so the connection ends with it.
    explicit Unit(const SimOptions &options = {}) : unit(options)
    {
        QObject::connect(&unit, &SimUnit::transmit, &unit, [this](const QByteArray &b) { out += b; });
    }
    // Returns just what the unit sends before receive() comes back. Anything sent later from the
    // event loop is appended to out and cleared by the next call.
    QByteArray say(const QByteArray &line)
    {
        out.clear();
        unit.receive(line);
        return out;
    }
    SimUnit unit;
    QByteArray out;
};

} // namespace

// Each test function builds its own units, so no mode or running test carries over between
// functions or data rows.
class TestSimConsole : public QObject
{
    Q_OBJECT

private slots:
    void atAnswers_data();
    void atAnswers();
    void testMode_data();
    void testMode();
    void testModeEnteredAndLeft();
    void flood();
    void traceRecordsDecode();
    void tracingFollowsControlCharacters();
};

void TestSimConsole::atAnswers_data()
{
    QTest::addColumn<QByteArray>("line");
    // The unit echoes the line as typed, in the same letter case and with its carriage return, so
    // atAnswers() puts the line before this text.
    QTest::addColumn<QByteArray>("reply"); // after the echo

    QTest::newRow("at") << QByteArray("at\r") << QByteArray("\r\nOK\r\n");
    QTest::newRow("ati") << QByteArray("ati\r")
                         << QByteArray("\r\nHovra mobile satellite modem unit 505230-01A\r\n\r\nOK\r\n");
    QTest::newRow("at+gmr") << QByteArray("AT+GMR\r") << QByteArray("\r\nMUB 4.12 build 0318\r\n\r\nOK\r\n");
    QTest::newRow("at+gmi") << QByteArray("at+gmi\r") << QByteArray("\r\nHovra\r\n\r\nOK\r\n");
    QTest::newRow("unknown") << QByteArray("atxyz\r") << QByteArray("\r\nERROR\r\n");
    // A count that is not a number must give an error, not a flood of zero bytes.
    QTest::newRow("flood without a number") << QByteArray("at+simflood=x\r") << QByteArray("\r\nERROR\r\n");
}

void TestSimConsole::atAnswers()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    Unit u;
    QCOMPARE(u.say(line), line + reply);
}

void TestSimConsole::testMode_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("dsp") << QByteArray("dsp rd 4")
                         << QByteArray("\r\nDSP> rd 4\r\n\r\nDSP ACK 0x0000\r\n\r\nOK\r\n");
    QTest::newRow("cpu") << QByteArray("command ver") << QByteArray("\r\nCPU> ver\r\n\r\nOK\r\n");
    QTest::newRow("channel test")
        << QByteArray("tdm 12800 12800 1.0 3 1 0 12.0")
        << QByteArray("\r\nCHANNEL TEST STARTED tdm 12800 12800 1.0 3 1 0 12.0\r\n\r\nOK\r\n");
    // Works because each row gets a fresh unit with no test running. The answer still ends in OK,
    // not ERROR.
    QTest::newRow("stop without a test")
        << QByteArray("stop") << QByteArray("\r\nNO CHANNEL TEST\r\n\r\nOK\r\n");
    QTest::newRow("trace switch") << QByteArray("notrace") << QByteArray("\r\nDSP NOTRACE\r\n\r\nOK\r\n");
    QTest::newRow("AT commands are not known here") << QByteArray("ati") << QByteArray("\r\nERROR\r\n");
}

void TestSimConsole::testMode()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, reply);
    Unit u;
    // The literal is split because a hex escape takes every hex digit that follows: joined up, the
    // "a" of "at" would become part of the escape.
    u.say("\x18"
          "at+whovratest\r\n");
    QCOMPARE(u.unit.mode(), SimUnit::Mode::Test);
    // The line feed is not echoed: "stop\r\n" comes back as "stop\r", followed by the reply.
    QCOMPARE(u.say(line + "\r\n"), line + '\r' + reply);
    QCOMPARE(u.unit.mode(), SimUnit::Mode::Test);
}

void TestSimConsole::testModeEnteredAndLeft()
{
    Unit u;
    QCOMPARE(u.say("\x18"
                   "at+whovratest\r\n"),
             QByteArray("at+whovratest\r\r\nTEST MODE\r\n\r\nOK\r\n"));
    u.say("hsd128 100 200 1.0 1 0 1 12.0\r\n");
    QVERIFY(u.unit.testMode().channelTestRunning());
    QCOMPARE(u.say("stop\r\n"), QByteArray("stop\r\r\nCHANNEL TEST STOPPED\r\n\r\nOK\r\n"));
    // Leaving as the terminal does: quit, then at in command mode.
    QCOMPARE(u.say("quit\r\nat\r\n"), QByteArray("quit\r\r\nTEST MODE ENDED\r\n\r\nOK\r\nat\r\r\nOK\r\n"));
    // Both lines went in with one call, so the mode had to change between them for "at" to get its
    // OK.
    QCOMPARE(u.unit.mode(), SimUnit::Mode::Command);
}

void TestSimConsole::flood()
{
    Unit u;
    const QByteArray out = u.say("at+simflood=100000\r");
    const QByteArray echo = "at+simflood=100000\r";
    QVERIFY(out.startsWith(echo));
    QVERIFY(out.endsWith("\r\nOK\r\n"));
    // The flood is exactly the size asked for, with no framing of its own: 19 bytes of echo,
    // 100000 of text and 6 for the final OK make 100025.
    QCOMPARE(out.size(), echo.size() + 100000 + 6);
    QCOMPARE(SimUnit::FloodText(70).size(), 70);
    QVERIFY(SimUnit::FloodText(130).endsWith("z.\r\n"));
}

void TestSimConsole::traceRecordsDecode()
{
    // Every record, general or per channel, decodes to exactly its text,
    // whether the stream arrives whole or one byte at a time.
    SimOptions o;
    o.traceChannels = 3;
    SimTracer tracer(o);
    QByteArray stream;
    for (int n = 0; n < 24; ++n)
        stream += tracer.record(n);
    for (const bool bytewise : {false, true}) {
        // Sink and decoder are new for each pass, so the bytewise pass cannot inherit counts or
        // half-read input from the first.
        TraceSink sink;
        HmlDecoder decoder;
        decoder.setSink(&sink);
        if (bytewise) {
            for (char c : stream)
                decoder.HmlFeed(QByteArray(1, c));
        } else {
            decoder.HmlFeed(stream);
        }
        // Every fourth record belongs to a channel: of 0 to 23, those are 3, 7, 11, 15, 19 and 23.
        // That leaves 18 general ones, the last being 22.
        QCOMPARE(sink.general.size(), 18);
        QCOMPARE(sink.general.first(), QByteArray("DSP 000000: agc=112 afc=-340 lock=1 eirp=1.0"));
        QCOMPARE(sink.general.last(), QByteArray("DSP 000022: agc=112 afc=-340 lock=1 eirp=1.0"));
        QCOMPARE(sink.channels.size(), 6);
        QCOMPARE(sink.channels.at(0), qMakePair(1, QByteArray("ch1 burst 000003 snr=7.5 ber=1e-6")));
        QCOMPARE(sink.channels.at(1).first, 2);
        QCOMPARE(sink.channels.at(3).first, 1); // three channels, round robin
    }
    // Pins the exact bytes of a record, since a round trip alone would still pass if encoder and
    // decoder changed together.
    QCOMPARE(SimTracer::TraceRecord("ab"), QByteArray("<Trace>0003ab\r\n"));
}

void TestSimConsole::tracingFollowsControlCharacters()
{
    SimOptions o;
    o.timeInterval = 0;
    o.traceRate = 1000;
    Unit u(o);
    TraceSink sink;
    HmlDecoder decoder;
    decoder.setSink(&sink);
    QObject::connect(&u.unit, &SimUnit::transmit, &u.unit, [&](const QByteArray &b) { decoder.HmlFeed(b); });
    u.say("AT+WHOVRASTARTHMLB\r");
    // Starting the session does not start tracing; that takes the control character sent next.
    QVERIFY(!u.unit.tracer().isOn());
    u.unit.receive("\x03");
    QVERIFY(u.unit.tracer().isOn());
    // Records arrive through the event loop, so this waits, up to the macro's timeout. With the
    // first channel record in fourth place, it needs at least four records.
    QTRY_VERIFY(sink.general.size() >= 3 && !sink.channels.isEmpty());
    u.unit.receive("\x05\x04");
    QVERIFY(!u.unit.tracer().isOn());
    // The control characters are not keys: the session's screen is unchanged.
    QCOMPARE(u.unit.mode(), SimUnit::Mode::HmlSession);
}

// Supplies an application object without a GUI, whose event loop the waiting test needs.
QTEST_GUILESS_MAIN(TestSimConsole)
#include "tst_simconsole.moc"
