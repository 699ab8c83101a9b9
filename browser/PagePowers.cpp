#include "browser/PagePowers.h"

#include "browser/BridgePage.h"
#include "browser/PageOperations.h"
#include "browser/WebBrowser.h"

#include <QPointer>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace velmora {

PagePowers::PagePowers(WebBrowser* browser) : QObject(browser), m_browser(browser) {}

void PagePowers::setAllowed(bool on)
{
    m_allowed = on;
    if (m_page)
        apply(m_page);
    if (!on && m_fullScreen && m_page)
        m_page->triggerAction(QWebEnginePage::ExitFullScreen);
}

void PagePowers::apply(QWebEnginePage* page)
{
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, m_allowed);
    // Lets the page write (copy, cut, writeText); reading needs the paste
    // permission as well, which no page gets.
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, m_allowed);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
}

void PagePowers::attach(QWebEnginePage* page)
{
    m_page = page;
    apply(page);
    // A new page starts in the window's own mode: a full screen the old
    // page asked for ends with it.
    setFullScreen(false);
    connect(page, &QWebEnginePage::fullScreenRequested, this, [this, page](QWebEngineFullScreenRequest request) {
        if (page != m_page || (request.toggleOn() && !m_allowed)) {
            request.reject();
            return;
        }
        request.accept();
        setFullScreen(request.toggleOn());
    });
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [this, page](const QUrl& origin, QWebEnginePage::Feature feature) {
        if (feature != QWebEnginePage::MouseLock)
            return;
        // The engine asks only from a player's click on the page.
        page->setFeaturePermission(origin, feature,
                                   m_allowed && page == m_page ? QWebEnginePage::PermissionGrantedByUser
                                                               : QWebEnginePage::PermissionDeniedByUser);
    });
    // The engine reports window.close() itself only for a page with one
    // history entry; the page script reports the others.
    connect(page, &QWebEnginePage::windowCloseRequested, this, [this, page] {
        if (page == m_page)
            pageAsksToClose();
    });
}

void PagePowers::setFullScreen(bool on)
{
    if (on == m_fullScreen)
        return;
    m_fullScreen = on;
    m_browser->m_operations->raise([&] {
        if (m_browser->OnFullScreenRequest)
            m_browser->OnFullScreenRequest(m_browser, on);
    });
}

void PagePowers::pageAsksToClose()
{
    if (!m_allowed)
        return;
    // Reported while the page's script waits for the bridge: the window's
    // answer (a question with a loop of its own) comes after that.
    QMetaObject::invokeMethod(
        m_browser,
        [browser = QPointer<WebBrowser>(m_browser)] {
        if (browser && browser->m_powers->allowed())
            browser->m_operations->raise([&] {
                if (browser->OnCloseRequest)
                    browser->OnCloseRequest(browser);
            });
        },
        Qt::QueuedConnection);
}

// ------------------------------------------------- the browser's operations

void WebBrowser::AllowGamePowers(bool on)
{
    m_powers->setAllowed(on);
}

bool WebBrowser::FullScreen() const
{
    return m_powers->fullScreen();
}

void WebBrowser::ExitFullScreen()
{
    if (m_powers->fullScreen())
        m_page->triggerAction(QWebEnginePage::ExitFullScreen);
}

void WebBrowser::ReleasePointer()
{
    // In the client's script world: the page cannot replace what it calls.
    m_operations->perform([this] {
        m_page->runJavaScript(QStringLiteral("document.pointerLockElement && document.exitPointerLock()"),
                              QWebEngineScript::ApplicationWorld);
    });
}

}  // namespace velmora
