// The game window's hot keys and its hiding to the tray.
#include "game/GameForm.h"

#include "browser/WebBrowser.h"

#include <QPointer>
#include <QSystemTrayIcon>

using namespace velmora;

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
        showMinimized();
    }
}

void TForm2::ShowFromTray()
{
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
