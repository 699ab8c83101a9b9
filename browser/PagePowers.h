#pragma once

#include <QObject>

class QWebEnginePage;

namespace velmora {

class WebBrowser;

// What a browser's page may do beyond showing itself: take the whole screen,
// lock the pointer, write the clipboard, and ask to close its window. All of
// it is refused unless the window switches it on (the game window does; the
// launcher never). Reading the clipboard is refused always.
class PagePowers : public QObject {
public:
    explicit PagePowers(WebBrowser* browser);

    void setAllowed(bool on);
    bool allowed() const { return m_allowed; }
    // Each new page of the browser gets the current rules.
    void attach(QWebEnginePage* page);
    bool fullScreen() const { return m_fullScreen; }
    // The page's own window.close(), however it was reported.
    void pageAsksToClose();

private:
    void apply(QWebEnginePage* page);
    void setFullScreen(bool on);

    WebBrowser* m_browser;
    QWebEnginePage* m_page = nullptr;
    bool m_allowed = false;
    bool m_fullScreen = false;
};

}  // namespace velmora
