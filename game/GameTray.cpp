// The game window's hot keys and its hiding to the tray.
#include "game/GameForm.h"

#include "browser/WebBrowser.h"

#include <QLabel>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>

using namespace velmora;

namespace {

// How long the window system has to minimise the window before the window
// counts it as refused. A window manager that minimises answers within a
// few frames; one that ignores the request never answers.
constexpr int kMinimizeAnswerMs = 1000;
constexpr int kMinimizeAttempts = 2;
constexpr int kTitleNoticeMs = 8000;

}  // namespace

void TForm2::InstallHook()
{
    QPointer<TForm2> self(this);
    MessageHook::setOnMessage([self](MSG& msg, bool& handled) {
        if (self)
            self->AEMessage(msg, handled);
    });
}

void TForm2::AEMessage(MSG& msg, bool& handled)
{
    if (msg.message != WM_KEYDOWN)
        return;
    // Keys reach the page by normal delivery; only the hot keys are taken here.
    switch (msg.wParam) {
    case VK_RETURN: handled = false; break;
    case VK_F5:
        RefreshGame();
        handled = true;
        break;
    case VK_F9:
        if (GameLoaded) {
            if (IsInTray())
                ShowFromTray();
            else
                HideToTray();
            handled = true;
        }
        break;
    case VK_ESCAPE:
        // Esc gives the screen and the pointer back; the page keeps the key
        // otherwise.
        if (WebBrowser1->FullScreen()) {
            WebBrowser1->ExitFullScreen();
            handled = true;
        }
        WebBrowser1->ReleasePointer();
        break;
    default: break;
    }
}

bool TForm2::TrayAvailable() const
{
    return SystemTrayAvailable ? SystemTrayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

bool TForm2::IsInTray() const
{
    if (!isVisible())
        return true;
    // Without a tray the window was minimised in its stead.
    return isMinimized() && !TrayAvailable();
}

void TForm2::HideToTray()
{
    if (TrayAvailable()) {
        TrayIcon1->setVisible(true);
        hide();
    } else {
        // Hidden without a tray icon there would be no way back.
        TrayIcon1->setVisible(false);
        Minimize();
    }
}

void TForm2::Minimize()
{
    if (isMinimized() || m_minimizeAsked)
        return;
    // What the player can do instead, should nothing minimise the window.
    const QString refusal = TrayAvailable()
                                ? QStringLiteral("这个桌面不能最小化窗口，可按 F9 把游戏窗口隐藏到托盘。")
                                : QStringLiteral("这个桌面既没有系统托盘，也不能最小化窗口：游戏窗口保持原样。");
    m_minimizeAsked = true;
    ++m_minimizeRequest;
    AskToMinimize(refusal, 1);
}

void TForm2::AskToMinimize(const QString& refusal, int attempt)
{
    QWindow* window = windowHandle();
    if (!window) {
        m_minimizeAsked = false;
        return;
    }
    // Asked of the widget, Qt counts the window as minimised at once and
    // hides its children, the page's plug among them (X unmaps it), even
    // where nothing on the desktop minimises the window: the page turns
    // black in a window that stays. Asked of the native window alone, the
    // widget follows what the window system reports (WM_STATE and
    // _NET_WM_STATE_HIDDEN), and a refusal leaves the page drawing.
    window->setWindowStates(window->windowStates() | Qt::WindowMinimized);
    QPointer<TForm2> self(this);
    const int request = m_minimizeRequest;
    QTimer::singleShot(kMinimizeAnswerMs, this, [self, refusal, attempt, request] {
        // Shown again meanwhile, or asked anew: this answer is no longer awaited.
        if (!self || !self->m_minimizeAsked || self->m_minimizeRequest != request)
            return;
        if (self->isMinimized() || !self->isVisible()) {
            self->m_minimizeAsked = false;
            return;
        }
        // The window manager's answer to what came just before (a restore,
        // an activation) can overtake the request and undo it: asked once
        // more before it counts as refused.
        if (attempt < kMinimizeAttempts) {
            self->AskToMinimize(refusal, attempt + 1);
            return;
        }
        self->m_minimizeAsked = false;
        // Qt's own idea of the window goes back to what the desktop shows.
        if (QWindow* w = self->windowHandle())
            w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
        qInfo("velmora: the desktop did not minimise the game window; it stays as it is");
        self->ShowTitleNotice(refusal);
    });
}

void TForm2::ShowTitleNotice(const QString& text)
{
    // In the title bar, beside the logo block: the title bar is the window's
    // own, while the page's plug is an X window that Qt's widgets over the
    // page do not always stack above.
    if (!m_titleNotice) {
        m_titleNotice = new QLabel(Panel1);
        m_titleNotice->setObjectName(QStringLiteral("TitleNotice"));
        m_titleNotice->setTextFormat(Qt::PlainText);
        m_titleNotice->setStyleSheet(QStringLiteral(
            "QLabel { background: rgba(0, 0, 0, 120); color: #FFFFE1; padding: 0 8px; border-radius: 3px; }"));
        m_titleNoticeTimer = new QTimer(m_titleNotice);
        m_titleNoticeTimer->setSingleShot(true);
        connect(m_titleNoticeTimer, &QTimer::timeout, m_titleNotice, &QWidget::hide);
    }
    m_titleNotice->setText(text);
    PlaceTitleNotice();
    m_titleNotice->show();
    m_titleNotice->raise();
    m_titleNoticeTimer->start(kTitleNoticeMs);
}

void TForm2::PlaceTitleNotice()
{
    if (!m_titleNotice)
        return;
    const int left = Panel4->geometry().right() + 1 + 8;
    const int room = qMax(0, Panel3->x() - 8 - left);
    const int height = 22;
    m_titleNotice->setGeometry(left, (Panel1->height() - height) / 2, qMin(m_titleNotice->sizeHint().width(), room),
                               height);
}

void TForm2::ShowFromTray()
{
    m_minimizeAsked = false;
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
    TrayIcon1->setVisible(false);
}

void TForm2::TrayIcon1Click(QObject* Sender)
{
    ShowFromTray();
}
