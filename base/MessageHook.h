#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QEvent;
class QWidget;

namespace velmora {

// Message codes and key codes the windows' hooks test.
enum : unsigned {
    WM_KEYDOWN = 0x0100,
    WM_CONTEXTMENU = 0x007B,
    WM_NCRBUTTONDOWN = 0x00A4,
    WM_NCRBUTTONDBLCLK = 0x00A6,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONDBLCLK = 0x0206,
};
enum : unsigned {
    VK_BACK = 8,
    VK_RETURN = 13,
    VK_CONTROL = 17,
    VK_ESCAPE = 27,
    VK_LEFT = 37,
    VK_RIGHT = 39,
    VK_F5 = 116,
    VK_F9 = 120,
};

// One input event as the application's hook sees it: the widget it is aimed
// at, a message code, the virtual-key code and the key-state bits (bit 30:
// the key was already down, bit 31: released).
struct MSG {
    QWidget* hwnd = nullptr;
    unsigned message = 0;
    unsigned wParam = 0;
    quint32 lParam = 0;
};

using MessageHandler = std::function<void(MSG& msg, bool& handled)>;

// The application's single message hook. Key presses, right-button presses
// and context-menu requests of every window are turned into MSG records and
// given to the active handler before they are delivered; handled = true
// swallows the event. Each input event reaches the handler once, even when
// the toolkit delivers it to several receivers.
class MessageHook : public QObject {
    Q_OBJECT
public:
    // Makes handler the active hook (replacing the previous one).
    static void setOnMessage(MessageHandler handler);
    static bool hasHandler();
    // Whether the Ctrl key is down now (the key state the hooks consult).
    static bool controlDown();
    // Virtual-key code of a Qt key, 0 when it has none.
    static unsigned virtualKey(int qtKey);
    // An input event the toolkit never saw (the window system gave it to a
    // native window inside one of ours), offered to the active handler as the
    // toolkit's are; timestamp: the event's time, by which it is judged once.
    // True: handled, the event is to be dropped.
    static bool offer(MSG& msg, quint64 timestamp);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit MessageHook(QObject* parent);
    static MessageHook* instance();
    bool judge(MSG& msg, int key, quint64 timestamp, quint32 scanCode);

    MessageHandler m_handler;
    // Identity of the last translated event, to act once per input event.
    unsigned m_lastMessage = 0;
    int m_lastKey = 0;
    quint64 m_lastTimestamp = 0;
    quint32 m_lastScanCode = 0;
    bool m_lastHandled = false;
    bool m_lastValid = false;
};

}  // namespace velmora
