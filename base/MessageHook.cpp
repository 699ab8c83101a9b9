/*
 * Turns Qt input events into message records and asks one replaceable handler whether to swallow
 * them. Events arrive through the application-wide filter or, from native windows, through
 * offer(); both paths end in judge(), which runs the handler and remembers its verdict. A repeated
 * delivery of the same event gets that verdict back without a second call.
 */
#include "base/MessageHook.h"

#include "base/HandlerGuard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace velmora {

MessageHook::MessageHook(QObject* parent) : QObject(parent) {}

MessageHook* MessageHook::instance()
{
    // The hook is a child of qApp and dies with it; the QPointer then turns null, so a later
    // application object gets a fresh hook.
    static QPointer<MessageHook> hook;
    if (!hook) {
        hook = new MessageHook(qApp);
        qApp->installEventFilter(hook);
    }
    return hook;
}

void MessageHook::setOnMessage(MessageHandler handler)
{
    // An empty handler switches the hook off. The remembered verdict stays, so an event already
    // judged is not judged again by a new handler.
    instance()->m_handler = std::move(handler);
}

bool MessageHook::hasHandler()
{
    return bool(instance()->m_handler);
}

bool MessageHook::controlDown()
{
    // Queries the keyboard's present state; keyboardModifiers() would give the state as of the
    // last event Qt processed.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

unsigned MessageHook::virtualKey(int key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return unsigned('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return unsigned('0' + (key - Qt::Key_0));
    // F5 is four past F1, so it gives 112 + 4 = 116, which is VK_F5.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112u + unsigned(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

bool MessageHook::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_handler)
        return false;
    MSG msg;
    quint64 timestamp = 0;
    int key = 0;
    quint32 scanCode = 0;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        msg.message = WM_KEYDOWN;
        msg.wParam = virtualKey(e->key());
        // The low bits hold a repeat count of 1; a held key adds bit 30, giving 0x40000001.
        msg.lParam = 1u | (e->isAutoRepeat() ? (1u << 30) : 0u);
        timestamp = e->timestamp();
        // The Qt key is remembered, not the virtual one, so two keys that both map to 0 stay
        // distinct.
        key = e->key();
        scanCode = e->nativeScanCode();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::RightButton)
            return false;
        msg.message = event->type() == QEvent::MouseButtonPress ? WM_RBUTTONDOWN : WM_RBUTTONDBLCLK;
        timestamp = e->timestamp();
        key = int(e->button());
        break;
    }
    case QEvent::ContextMenu: {
        auto* e = static_cast<QContextMenuEvent*>(event);
        msg.message = WM_CONTEXTMENU;
        timestamp = e->timestamp();
        break;
    }
    default: return false;
    }
    // The toolkit hands one input event to the window, then to the focus
    // widget and its parents; the web view may pass a copy on again. Only
    // widgets count as targets, and one input event is judged once.
    msg.hwnd = qobject_cast<QWidget*>(watched);
    if (!msg.hwnd)
        return false;
    return judge(msg, key, timestamp, scanCode);
}

bool MessageHook::offer(MSG& msg, quint64 timestamp)
{
    MessageHook* hook = instance();
    if (!hook->m_handler || !msg.hwnd)
        return false;
    return hook->judge(msg, 0, timestamp, 0);
}

bool MessageHook::judge(MSG& msg, int key, quint64 timestamp, quint32 scanCode)
{
    // A zero timestamp identifies nothing, so such events reach the handler each time.
    if (m_lastValid && m_lastMessage == msg.message && m_lastKey == key && m_lastTimestamp == timestamp &&
        m_lastScanCode == scanCode && timestamp != 0)
        return m_lastHandled;

    bool handled = false;
    // Copied first, because the handler gets msg by reference and may change it.
    const unsigned message = msg.message;
    MessageHandler handler = m_handler;  // the handler may install another one
    // If the handler throws, handled keeps what was set so far, and the verdict is still recorded.
    guard([&] { handler(msg, handled); });
    m_lastValid = true;
    m_lastMessage = message;
    m_lastKey = key;
    m_lastTimestamp = timestamp;
    m_lastScanCode = scanCode;
    m_lastHandled = handled;
    return handled;
}

}  // namespace velmora
