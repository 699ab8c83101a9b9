// What the game page may ask of its window: the whole screen, and the exit.
#include "browser/WebBrowser.h"
#include "game/GameForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

using namespace velmora;

void TForm2::WebBrowser1FullScreenRequest(WebBrowser* Sender, bool on)
{
    if (on == m_pageFullScreen)
        return;
    m_pageFullScreen = on;
    if (on) {
        m_beforeFullScreen = geometry();
        Panel1->hide();
        // The screen under the window's middle: a window manager that
        // reparents the window can leave Qt's screen of it on another.
        const QScreen* where = QGuiApplication::screenAt(geometry().center());
        if (!where)
            where = screen() ? screen() : QGuiApplication::primaryScreen();
        // Without a window manager nothing else would size the window.
        if (where)
            setGeometry(where->geometry());
        showFullScreen();
    } else {
        showNormal();
        setGeometry(m_beforeFullScreen);
        Panel1->show();
    }
    LayoutPanels();
    FitBrowser();
    WebBrowser1->FocusPage();
}

void TForm2::WebBrowser1CloseRequest(WebBrowser* Sender)
{
    // The same question as the close button's, never a second one over it.
    if (QApplication::activeModalWidget() || !isVisible())
        return;
    // Unasked by the player, who may be typing into the game's chat: an Enter
    // meant for it must not end the game.
    if (AskExit(false))
        EndGame();
}
