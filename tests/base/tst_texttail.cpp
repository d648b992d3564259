// The kept tail of a growing text and its shown form: every line end of the
// unit one line break, however the text was cut into arrivals and wherever
// its front was cut away.

#include "base/TextTail.h"

#include <QTest>

using namespace orvel;

class TestTextTail : public QObject
{
    Q_OBJECT

private slots:
    void lineEnds_data();
    void lineEnds();
    void cutsDoNotChangeWhatIsShown();
};

void TestTextTail::lineEnds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::newRow("CR LF") << QStringLiteral("OK\r\n") << QStringLiteral("OK\n");
    QTest::newRow("echoed CR, then CR LF") << QStringLiteral("at\r\r\nOK\r\n") << QStringLiteral("at\nOK\n");
    QTest::newRow("LF alone") << QStringLiteral("a\nb") << QStringLiteral("a\nb");
    QTest::newRow("CR alone") << QStringLiteral("a\rb") << QStringLiteral("a\nb");
    QTest::newRow("empty lines stay") << QStringLiteral("a\r\n\r\nb\n\nc") << QStringLiteral("a\n\nb\n\nc");
    QTest::newRow("LF then CR LF") << QStringLiteral("a\n\r\nb") << QStringLiteral("a\n\nb");
    QTest::newRow("CR LF then LF") << QStringLiteral("a\r\n\nb") << QStringLiteral("a\n\nb");
    QTest::newRow("run of CRs") << QStringLiteral("a\r\r\rb") << QStringLiteral("a\nb");
    QTest::newRow("no line end") << QStringLiteral("h41 h54 ") << QStringLiteral("h41 h54 ");
}

void TestTextTail::lineEnds()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);

    TextTail t;
    t.append(text);
    QCOMPARE(t.shown(), shown);
    QCOMPARE(t.shownStart(), 0);
    QCOMPARE(t.shownEnd(), shown.size());
    QCOMPARE(TextTail::ShownLength(text, false), shown.size());
}

void TestTextTail::cutsDoNotChangeWhatIsShown()
{
    const QString text = QStringLiteral("at\r\r\nOK\r\n\r\nline\rx\n\ny\r\n");
    TextTail whole;
    whole.append(text);
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        // Two arrivals cut anywhere, even between a CR and its LF.
        TextTail split;
        split.append(QStringView(text).first(cut));
        split.append(QStringView(text).sliced(cut));
        QCOMPARE(split.shown(), whole.shown());

        // The front cut away anywhere: what stays is shown as the end of the
        // whole, and its start says how much of the whole went.
        TextTail dropped;
        dropped.append(text);
        dropped.dropFront(cut);
        QCOMPARE(dropped.text(), text.sliced(cut));
        QCOMPARE(dropped.shownEnd(), whole.shownEnd());
        QCOMPARE(dropped.shown(), whole.shown().sliced(dropped.shownStart()));

        // The same when the new text's own front goes too, with characters
        // never made in front of it.
        TextTail kept;
        kept.append(QStringLiteral("old\r"));
        kept.appendKeepingLast(text, text.size() - cut, 7);
        QCOMPARE(kept.text(), text.sliced(cut));
        QCOMPARE(kept.shownEnd(), 4 + 7 + whole.shownEnd());
        QCOMPARE(kept.shown(), whole.shown().sliced(kept.shownStart() - 4 - 7));
        QCOMPARE(kept.shown(),
                 TextTail::Shown(text.sliced(cut), cut > 0 && text[cut - 1] == QLatin1Char('\r')));
    }
}

QTEST_GUILESS_MAIN(TestTextTail)
#include "tst_texttail.moc"
