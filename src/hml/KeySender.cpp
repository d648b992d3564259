/*
 * Turns each key operation into control bytes, an escape sequence or digits and passes them to the
 * send hook. Soft keys, cursor keys and SendEscape open the link first; the other operations write
 * to the link as it stands.
 */
#include "hml/KeySender.h"

#include "hml/ScreenModel.h"
#include "hml/VtScreen.h"

namespace orvel {

KeySender::KeySender(Hooks hooks, VtScreen &screen, const ScreenModel &model)
    : m_hooks(std::move(hooks)), m_screen(screen), m_model(model)
{
}

void KeySender::openLink()
{
    if (m_hooks.openLink)
        m_hooks.openLink();
}

void KeySender::send(const QByteArray &bytes)
{
    if (m_hooks.send)
        m_hooks.send(bytes);
}

void KeySender::SendSoftKey(int n)
{
    openLink();
    // Soft keys count from 1 and the table from 0, so n = 2 sends the single byte 9.
    if (n >= 1 && n <= int(SoftKeyCodes.size()))
        send(QByteArray(1, SoftKeyCodes[size_t(n - 1)]));
}

void KeySender::SendCursorUp()
{
    openLink();
    send(CursorUpSequence);
}

void KeySender::SendCursorDown()
{
    openLink();
    send(CursorDownSequence);
}

void KeySender::SendEscape()
{
    openLink();
    send(QByteArray(1, Escape));
}

void KeySender::SendMenuItem(int k)
{
    const QList<ScreenItem> &items = m_model.menuRecord.items;
    if (k < 0 || k >= items.size())
        return;
    send(QByteArray::number(items.at(k).id));
}

void KeySender::RequestFullRedraw()
{
    // Reset before asking, so that the repaint sent in answer is not wiped by the reset.
    m_screen.VtReset();
    send(FullRedrawSequence);
}

void KeySender::RequestTableRefresh()
{
    // The old bytes must go before the request is sent; in the other order, part of the answer
    // could be dropped with them.
    if (m_hooks.discardReceived)
        m_hooks.discardReceived();
    SendRefreshRequest();
    if (m_hooks.startRefresh)
        m_hooks.startRefresh();
}

void KeySender::SendRefreshRequest()
{
    send(QByteArray(1, Refresh));
}

void KeySender::SendConfirm()
{
    send(QByteArray(1, Confirm));
}

void KeySender::SendKey(char code)
{
    send(QByteArray(1, code));
}

void KeySender::SendTyped(const QByteArray &text)
{
    send(text);
}

} // namespace orvel
