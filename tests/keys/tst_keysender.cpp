/*
 * Drives a KeySender over a VtScreen and ScreenModel, with recording hooks in place of a link. For
 * each data row, operations() passes an Op to run(), which makes one KeySender call, and then
 * compares the ordered hook log with the expected one, so the bytes and the sequence of hooks are
 * checked together. The other two tests build their own sender: one looks at the screen from
 * inside the send hook, the other leaves the hooks empty.
 */
#include "hml/KeySender.h"
#include "hml/ScreenModel.h"
#include "hml/VtScreen.h"

#include <QTest>

using namespace orvel;

using orvel::KeySender;

// The bytes each send operation hands to the link, and the order of the
// window's hooks around them.
class TestKeySender : public QObject
{
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void fullRedrawResetsScreenBeforeSending();
    void emptyHooksAreSkipped();
};

namespace {

// Lets a data row name the call to make. run() has no default case, so a value added here without
// a case there would do nothing.
enum class Op
{
    SoftKey,
    CursorUp,
    CursorDown,
    Escape,
    MenuItem,
    FullRedraw,
    TableRefresh,
    RefreshRequest,
    Confirm,
    Key,
    Typed
};

QString codes(const QByteArray &bytes)
{
    QStringList list;
    // The cast to quint8 keeps bytes above 127 positive where char is signed: 0xFF is written as
    // 255, not -1.
    for (const char c : bytes)
        list << QString::number(quint8(c));
    return list.join(QLatin1Char(' '));
}

// A window stand-in that writes down every hook call in order.
struct Rig
{
    // The order of these members matters: vt is built from changes and model, and sender from vt
    // and model. The hooks reach log through this, so a Rig must stay where it was built.
    ScreenChanges changes;
    ScreenModel model;
    VtScreen vt{changes, model};
    QStringList log;
    KeySender sender{KeySender::Hooks{
                         [this] { log << QStringLiteral("open"); },
                         [this](const QByteArray &b) { log << QStringLiteral("send ") + codes(b); },
                         [this] { log << QStringLiteral("discard"); },
                         [this] { log << QStringLiteral("refresh timer"); },
                     },
                     vt, model};

    Rig()
    {
        // The ids are unsorted and differ from their positions, which shows that SendMenuItem
        // takes a position and sends the id found there.
        for (const qint32 id : {7, 105, 3})
            model.menuRecord.items.append(ScreenItem{id, QByteArrayLiteral("entry")});
    }
};

// The meaning of arg depends on op: soft key number, menu position, byte value or text length. The
// other operations ignore it.
void run(KeySender &s, Op op, int arg)
{
    switch (op) {
    case Op::SoftKey:
        s.SendSoftKey(arg);
        break;
    case Op::CursorUp:
        s.SendCursorUp();
        break;
    case Op::CursorDown:
        s.SendCursorDown();
        break;
    case Op::Escape:
        s.SendEscape();
        break;
    case Op::MenuItem:
        s.SendMenuItem(arg);
        break;
    case Op::FullRedraw:
        s.RequestFullRedraw();
        break;
    case Op::TableRefresh:
        s.RequestTableRefresh();
        break;
    case Op::RefreshRequest:
        s.SendRefreshRequest();
        break;
    case Op::Confirm:
        s.SendConfirm();
        break;
    case Op::Key:
        s.SendKey(char(arg));
        break;
    case Op::Typed: {
        // arg characters of a typed text, counting up from 'a'.
        QByteArray text;
        for (int i = 0; i < arg; ++i)
            text += char('a' + i);
        s.SendTyped(text);
        break;
    }
    }
}

} // namespace

void TestKeySender::operations_data()
{
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("arg");
    QTest::addColumn<QStringList>("expected");

    const QString open = QStringLiteral("open");
    // The typed parameters let a row give its log as a braced list, which could not be streamed
    // into the row directly.
    auto row = [](const char *name, Op op, int arg, const QStringList &expected) {
        QTest::newRow(name) << op << arg << expected;
    };
    row("soft key 1", Op::SoftKey, 1, {open, QStringLiteral("send 21")});
    row("soft key 2", Op::SoftKey, 2, {open, QStringLiteral("send 9")});
    row("soft key 3", Op::SoftKey, 3, {open, QStringLiteral("send 15")});
    row("soft key 4", Op::SoftKey, 4, {open, QStringLiteral("send 16")});
    // A number without a byte still runs the open hook, so the log holds one entry and is not
    // empty.
    row("soft key 0 opens only", Op::SoftKey, 0, {open});
    row("soft key 5 opens only", Op::SoftKey, 5, {open});
    row("soft key -1 opens only", Op::SoftKey, -1, {open});
    // 27 91 65 is ESC [ A, the ANSI sequence for cursor up; cursor down ends in 66, the letter B.
    row("cursor up", Op::CursorUp, 0, {open, QStringLiteral("send 27 91 65")});
    row("cursor down", Op::CursorDown, 0, {open, QStringLiteral("send 27 91 66")});
    row("escape", Op::Escape, 0, {open, QStringLiteral("send 27")});
    // Menu ids 7, 105, 3: digits only, no terminator, link not opened.
    row("menu item 0", Op::MenuItem, 0, {QStringLiteral("send 55")});
    row("menu item 1 id 105", Op::MenuItem, 1, {QStringLiteral("send 49 48 53")});
    row("menu item 2", Op::MenuItem, 2, {QStringLiteral("send 51")});
    // The Rig's menu has positions 0 to 2, so 3 and -1 must be turned away before the list is
    // indexed.
    row("menu item past the end", Op::MenuItem, 3, {});
    row("menu item -1", Op::MenuItem, -1, {});
    // One log entry means one call of the send hook: the three bytes must not be split over
    // several sends.
    row("full redraw", Op::FullRedraw, 0, {QStringLiteral("send 27 18 27")});
    // The byte is the same as for the refresh request below; what differs is the discard before it
    // and the timer after it.
    row("table refresh", Op::TableRefresh, 0,
        {QStringLiteral("discard"), QStringLiteral("send 18"), QStringLiteral("refresh timer")});
    row("refresh request", Op::RefreshRequest, 0, {QStringLiteral("send 18")});
    row("confirm", Op::Confirm, 0, {QStringLiteral("send 13")});
    // The lists' escape and digits and the typed text go out as they are,
    // without opening the link.
    row("key escape", Op::Key, 27, {QStringLiteral("send 27")});
    row("key digit 7", Op::Key, '7', {QStringLiteral("send 55")});
    row("typed text", Op::Typed, 3, {QStringLiteral("send 97 98 99")});
}

void TestKeySender::operations()
{
    QFETCH(Op, op);
    QFETCH(int, arg);
    QFETCH(QStringList, expected);

    Rig rig;
    run(rig.sender, op, arg);
    QCOMPARE(rig.log, expected);
}

void TestKeySender::fullRedrawResetsScreenBeforeSending()
{
    ScreenChanges changes;
    ScreenModel model;
    VtScreen vt{changes, model};
    vt.VtClearRows();
    // The sequence is given without its ESC and puts the cursor at row 4, column 6, so HELLO lands
    // in the row that the send hook reads.
    QVERIFY(vt.VtApplyEscape("[4;6H"));
    vt.VtWriteText("HELLO");
    model.screenKind = ScreenKind::Text;

    QByteArray rowAtSend;
    ScreenKind kindAtSend = ScreenKind::Text;
    int sends = 0;
    // The screen is sampled inside the send hook, because a check after the call could not tell
    // whether the reset came before or after the bytes.
    KeySender sender({{},
                      [&](const QByteArray &) {
                          ++sends;
                          rowAtSend = vt.row(4);
                          kindAtSend = model.screenKind;
                      },
                      {},
                      {}},
                     vt, model);
    sender.RequestFullRedraw();

    // Checked first because rowAtSend starts empty: without a send, the check for HELLO would pass
    // for nothing.
    QCOMPARE(sends, 1);
    QVERIFY2(!rowAtSend.contains("HELLO"), rowAtSend.constData());
    QCOMPARE(kindAtSend, ScreenKind::None);
    QCOMPARE(vt.cursorRow(), quint8(1));
}

void TestKeySender::emptyHooksAreSkipped()
{
    ScreenChanges changes;
    ScreenModel model;
    VtScreen vt{changes, model};
    model.screenKind = ScreenKind::Menu;
    KeySender sender({}, vt, model);
    // Nothing to call: none of these may throw or crash, and the screen is
    // still reset.
    for (const Op op : {Op::SoftKey, Op::CursorUp, Op::MenuItem, Op::FullRedraw, Op::TableRefresh})
        run(sender, op, 1);
    QCOMPARE(model.screenKind, ScreenKind::None);
}

QTEST_APPLESS_MAIN(TestKeySender)
#include "tst_keysender.moc"
