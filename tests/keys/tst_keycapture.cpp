/*
 * Sends key events to the text box inside KeyCapture and compares what OutFromFocus hands out,
 * which keys still reach the window around it and what the box shows. Host is that window and
 * notes the first two; texts are written as decimal character codes, so that control characters
 * can be read and compared. init makes a new active Host with the box focused before each test and
 * each data row, and cleanup destroys it, so no recorded key or box content carries over.
 */
#include "common/Child.h"
#include "keycapture/KeyCapture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace orvel;

namespace {

// The Up sequence, ESC [ A, becomes "27 91 65".
QString codes(const QString &text)
{
    QStringList list;
    for (const QChar c : text)
        list << QString::number(c.unicode());
    return list.join(QLatin1Char(' '));
}

// A host window: the control beside another focusable widget; it writes down
// every OutFromFocus and every key press that reaches it.
class Host : public QWidget
{
public:
    Host()
    {
        // Both widgets already exist here, as their member initialisers run before the constructor
        // body; being children of this window, they are deleted with it.
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(capture);
        layout->addWidget(other);
        // Connected before any handler a test adds, so it runs first and notes the text before
        // another handler can replace it.
        QObject::connect(capture, &KeyCapture::OutFromFocus, this,
                         [this](QString &rx) { raised << codes(rx); });
    }

    KeyCapture *capture = new KeyCapture(this);
    QLineEdit *other = new QLineEdit(this);
    QStringList raised;
    QList<int> keysSeen;

protected:
    // A key gets here only when the text box and the control let it pass, as Qt hands ignored key
    // events on to the parent widget.
    void keyPressEvent(QKeyEvent *event) override { keysSeen << event->key(); }
};

} // namespace

// The key-capture control as its host sees it: which keys raise OutFromFocus
// with what, which keys go on to the host, and what the text box shows.
class TestKeyCapture : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void boxKeepsCodesOfLastArrow();
    void hostChangesText();
    void focusGoesToTextBoxAndTabKeepsIt();
    void autoRedrawReadsFalse();

private:
    QPlainTextEdit *codeBox() const
    {
        // Looked up on each call, because init makes a new m_host for every test.
        return Child<QPlainTextEdit>(*m_host->capture, QStringLiteral("Text1"));
    }

    std::unique_ptr<Host> m_host;
};

void TestKeyCapture::init()
{
    m_host = std::make_unique<Host>();
    m_host->show();
    m_host->activateWindow();
    // A widget gets the keyboard focus only in the active window, so the focus check below has to
    // wait for this.
    QVERIFY(QTest::qWaitForWindowActive(m_host.get()));
    m_host->capture->setFocus();
    QCOMPARE(QApplication::focusWidget(), codeBox());
}

void TestKeyCapture::cleanup()
{
    m_host.reset();
}

void TestKeyCapture::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text"); // the key's text; empty: what QTest gives the key
    QTest::addColumn<QStringList>("raised");
    // Swallowed keys stop at the control; the others go on to the text box,
    // and what the read-only box does not use reaches the host.
    QTest::addColumn<bool>("swallowed");
    QTest::addColumn<QString>("box");

    // The placeholder is what the box shows before the first arrow key; Tab and Backtab raise the
    // codes of Up but leave it in place.
    const QString keep = KeyCapture::Placeholder;
    const QString up = QStringLiteral("27 91 65");
    auto row = [](const char *name, int key, int mods, const QString &text, const QStringList &raised,
                  bool swallowed, const QString &box) {
        QTest::newRow(name) << key << mods << text << raised << swallowed << box;
    };
    const int none = Qt::NoModifier;
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;

    row("tab", Qt::Key_Tab, none, {}, {up}, true, keep);
    row("shift tab", Qt::Key_Backtab, shift, {}, {up}, true, keep);
    row("up", Qt::Key_Up, none, {}, {up}, true, up);
    row("down", Qt::Key_Down, none, {}, {QStringLiteral("27 91 66")}, true, QStringLiteral("27 91 66"));
    row("left", Qt::Key_Left, none, {}, {QStringLiteral("27 91 68")}, true, QStringLiteral("27 91 68"));
    row("right", Qt::Key_Right, none, {}, {QStringLiteral("27 91 67")}, true, QStringLiteral("27 91 67"));
    row("shift up", Qt::Key_Up, shift, {}, {up}, true, up);
    row("keypad down", Qt::Key_Down, Qt::KeypadModifier, {}, {QStringLiteral("27 91 66")}, true,
        QStringLiteral("27 91 66"));
    row("a", Qt::Key_A, none, {}, {QStringLiteral("97")}, false, keep);
    row("shift a", Qt::Key_A, shift, QStringLiteral("A"), {QStringLiteral("65")}, false, keep);
    row("digit 7", Qt::Key_7, none, {}, {QStringLiteral("55")}, false, keep);
    row("enter", Qt::Key_Return, none, QStringLiteral("\r"), {QStringLiteral("13")}, false, keep);
    row("backspace", Qt::Key_Backspace, none, QStringLiteral("\b"), {QStringLiteral("8")}, false, keep);
    row("escape", Qt::Key_Escape, none, QStringLiteral("\x1b"), {QStringLiteral("27")}, false, keep);
    // Control letters give their control codes whatever text the platform sends.
    row("ctrl x as letter", Qt::Key_X, ctrl, QStringLiteral("x"), {QStringLiteral("24")}, false, keep);
    // X is 88, and 88 - 64 = 24 is its control code, whether the event brings the letter x or code
    // 24 itself.
    row("ctrl x as code", Qt::Key_X, ctrl, QStringLiteral("\x18"), {QStringLiteral("24")}, false, keep);
    row("latin-1 letter", Qt::Key_Eacute, none, QStringLiteral("\u00e9"), {QStringLiteral("233")}, false,
        keep);
    // No one-byte code: nothing to send.
    row("euro sign", Qt::Key_unknown, none, QStringLiteral("\u20ac"), {}, false, keep);
    // Keys without text raise nothing, yet they are passed on to the host.
    row("function key", Qt::Key_F5, none, {}, {}, false, keep);
    row("shift alone", Qt::Key_Shift, shift, {}, {}, false, keep);
}

void TestKeyCapture::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(QStringList, raised);
    QFETCH(bool, swallowed);
    QFETCH(QString, box);

    QWidget *target = codeBox();
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // keyClick derives the text from the key, while sendKeyEvent takes the text given, which lets
    // a row choose between the letter x and code 24 for the same key.
    if (text.isEmpty()) {
        QTest::keyClick(target, Qt::Key(key), mods);
    } else {
        QTest::sendKeyEvent(QTest::Press, target, Qt::Key(key), text, mods);
        QTest::sendKeyEvent(QTest::Release, target, Qt::Key(key), text, mods);
    }

    QCOMPARE(m_host->raised, raised);
    QCOMPARE(m_host->keysSeen.contains(key), !swallowed);
    QCOMPARE(codeBox()->toPlainText(), box);
    // An unhandled Tab would have moved the focus to the line edit beside the control.
    QCOMPARE(QApplication::focusWidget(), codeBox());
}

void TestKeyCapture::boxKeepsCodesOfLastArrow()
{
    QWidget *target = codeBox();
    QTest::keyClick(target, Qt::Key_Up);
    QTest::keyClick(target, Qt::Key_Left);
    QTest::keyClick(target, Qt::Key_A);
    QTest::keyClick(target, Qt::Key_Tab);
    QTest::keyClick(target, Qt::Key_F2);

    // F2 adds nothing, so five keys give four texts. Among these keys only the arrows change the
    // box, and Left was the last of them.
    QCOMPARE(m_host->raised, (QStringList{QStringLiteral("27 91 65"), QStringLiteral("27 91 68"),
                                          QStringLiteral("97"), QStringLiteral("27 91 65")}));
    QCOMPARE(target->property("plainText").toString(), QStringLiteral("27 91 68"));
}

// A handler may replace the text: handlers connected after it get the new
// text, and the box shows the codes of what was finally handed out.
void TestKeyCapture::hostChangesText()
{
    QStringList later;
    // Handlers run in the order of connection: Host notes "27 91 66", this one puts X in its
    // place, and the one after it receives X.
    connect(m_host->capture, &KeyCapture::OutFromFocus, m_host.get(), [](QString &rx) {
        if (rx == QLatin1String("\x1b[B"))
            rx = QStringLiteral("X");
    });
    connect(m_host->capture, &KeyCapture::OutFromFocus, m_host.get(), [&later](QString &rx) { later << rx; });

    QTest::keyClick(codeBox(), Qt::Key_Down);
    QTest::keyClick(codeBox(), Qt::Key_B);

    QCOMPARE(m_host->raised, (QStringList{QStringLiteral("27 91 66"), QStringLiteral("98")}));
    QCOMPARE(later, (QStringList{QStringLiteral("X"), QStringLiteral("b")}));
    // 88 is X; the b typed afterwards does not change the box.
    QCOMPARE(codeBox()->toPlainText(), QStringLiteral("88"));
}

void TestKeyCapture::focusGoesToTextBoxAndTabKeepsIt()
{
    m_host->other->setFocus();
    QCOMPARE(QApplication::focusWidget(), m_host->other);
    m_host->capture->setFocus();
    QCOMPARE(QApplication::focusWidget(), codeBox());

    // Through the focus, as a real keyboard delivers it.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Tab);
    // Goes to whichever widget has the focus: had Tab moved it, z would land in the line edit and
    // 122 would be missing below.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_Z);
    QCOMPARE(QApplication::focusWidget(), codeBox());
    QCOMPARE(m_host->raised, (QStringList{QStringLiteral("27 91 65"), QStringLiteral("122")}));
    QVERIFY(codeBox()->isReadOnly());
}

void TestKeyCapture::autoRedrawReadsFalse()
{
    QSignalSpy changed(m_host->capture, &KeyCapture::PropertyChanged);
    m_host->capture->setAutoRedraw(true);
    QCOMPARE(m_host->capture->AutoRedraw(), false);
    // setProperty returns true only for a declared, writable property, so this also proves that
    // AutoRedraw is one.
    QVERIFY(m_host->capture->setProperty("AutoRedraw", true));
    QCOMPARE(m_host->capture->property("AutoRedraw").toBool(), false);
    // The change is announced for both calls, although the value still reads false.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("AutoRedraw"));
}

QTEST_MAIN(TestKeyCapture)
#include "tst_keycapture.moc"
