#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include "browser/AnnouncedNavigations.h"
#include "browser/NavigationRequest.h"
#include "browser/PageLimits.h"

#include <functional>

#ifndef VELMORA_ENGINE_WEBKITGTK
class QWebEngineView;
class QWebEnginePage;
class QWebEngineLoadingInfo;
#endif

namespace velmora {

class BridgePage;
class LoadErrors;
class PageDialogs;
class PageMessage;
class PageOperations;
class PagePowers;
class PageRecovery;

// The embedded browser of both windows: one engine view and page with the
// operations and events the windows rely on. Navigations are reported once,
// before they happen, with their raw address (also addresses the engine's URL
// type cannot hold), the POST body and headers, and a Cancel that stops them.
class WebBrowser : public QWidget {
    Q_OBJECT
public:
    explicit WebBrowser(QWidget* parent = nullptr);
    ~WebBrowser() override;

    // Registers the start-game address scheme with the engine; call before
    // the application object exists, or such addresses never load.
    static void registerSchemes();
    // How the engine puts its pages on the screen: without the GPU where the
    // engine is told to do without it (engineFlags, the first engine's) or the
    // X display renders nothing directly (Xvfb, most remote sessions), where
    // copying frames through a software OpenGL context costs memory and time
    // for nothing. Call before the application object exists.
    static void chooseDrawing(const QByteArray& engineFlags);

    // --- operations ---
    void Navigate(const QString& url);
    // The whole request: its method, body, content type and headers reach the
    // server. A target frame names a frame of the current page (the page itself
    // when it has none of that name).
    void Navigate(const NavigationRequest& request);
    void Stop();
    // Puts a fresh page, in a page process of its own, in place of the current
    // one, which goes with its process and everything it gathered. Refused
    // (false) while the current page waits on one of its dialogs.
    bool RenewPage();
    bool Busy() const { return m_busy; }
    QString LocationURL() const;
    // The address a dead page process is brought back with: the page last
    // shown, or the load asked for after it.
    QString CurrentAddress() const;
    QString Title() const;
    // Runs a script in the page's own script context, after every operation
    // asked for before it; the outcome is not reported.
    void RunScript(const QString& script);
    // As RunScript, handing the script's result to done (tests and late-bound reads).
    void RunScript(const QString& script, std::function<void(const QVariant&)> done);

    // Gives the keyboard focus to the page itself, not to the wrapper around it.
    void FocusPage();
    // The system's id of the process the page runs in now; 0 while it has none
    // (not started yet, or dead).
    qint64 PageProcessId() const;
    // Brings the page back after its page process died.
    PageRecovery* recovery() const { return m_recovery; }
    // The page's alert, confirm, prompt and leave-page questions.
    PageDialogs* dialogs() const { return m_dialogs; }

    // What the player is told of a load that failed or hangs, and its retries.
    LoadErrors* loadErrors() const;
#ifndef VELMORA_ENGINE_WEBKITGTK
    QWebEngineView* view() const { return m_view; }
    QWebEnginePage* page() const;
#else
    // Everything of the engine's lives in the engine's own source file.
    struct Engine;
#endif
    // The widget the page is shown in (tests find the page's place by it).
    QWidget* pageWidget() const;

    // How the window brings its page back after a failed load (by the client
    // itself or the player's button): its own refresh, never a POST again.
    // Without one, the address last asked for is loaded by GET.
    void SetReloadAction(std::function<void()> reload);
    // The page shown is an error: the engine's, or a server's error page.
    bool ShowsErrorPage() const;

    // The client itself is about to open windows from the page (a partner
    // button): they go out although no player's click started them in the page.
    void TrustNewWindows();

    // The game page's powers, off unless switched on (the launcher's page
    // never has them): the page may take the whole screen, lock the pointer
    // on a click and write the clipboard, and its window.close() is reported
    // (OnCloseRequest). Reading the clipboard stays refused.
    void AllowGamePowers(bool on);
    // Whether the page has the whole screen now.
    bool FullScreen() const;
    // Takes the screen back from the page (Esc); OnFullScreenRequest(false) follows.
    void ExitFullScreen();
    // Lets the pointer go when the page holds it (Esc).
    void ReleasePointer();

    // --- events ---
    // The handler may change the request (its address above all) and cancel it.
    std::function<void(WebBrowser* sender, NavigationRequest& request, bool& Cancel)> OnBeforeNavigate2;
    std::function<void(WebBrowser* sender, const QString& URL)> OnNavigateComplete2;
    std::function<void(WebBrowser* sender, const QString& URL)> OnDocumentComplete;
    std::function<void(WebBrowser* sender)> OnDownloadComplete;
    std::function<void(WebBrowser* sender, const QString& Text)> OnTitleChange;
    // A page asked for a new window with this address; the browser never hosts it.
    std::function<void(WebBrowser* sender, const QString& URL)> OnNewWindow;
    // The page asks for the whole screen (on) or gives it back (off); the
    // window fills the screen or returns to what it was.
    std::function<void(WebBrowser* sender, bool on)> OnFullScreenRequest;
    // The page asked to close its window (window.close()).
    std::function<void(WebBrowser* sender)> OnCloseRequest;

private:
#ifdef VELMORA_ENGINE_WEBKITGTK
    friend struct Engine;
    Engine* m_engine = nullptr;
    PageOperations* m_operations = nullptr;
    PageRecovery* m_recovery = nullptr;
    PageDialogs* m_dialogs = nullptr;
    bool m_busy = false;
    QElapsedTimer m_clock;
    AnnouncedNavigations m_announced;
    NewWindowGate m_newWindows;
    void raiseNavigateComplete(const QString& url);
    // A message of the bridge script; the answer goes back to the page.
    QString bridgeMessage(const QString& message);
    void onNewWindow(const QString& url, bool userInitiated);
    bool raiseBeforeNavigate(NavigationRequest& request);
    void startNavigation(NavigationRequest request);
#else
    friend class BridgePage;
    friend class PagePowers;

    // Called by the page.
    bool bridgeMessage(const QString& message, QString* answer);
    bool acceptNavigation(const QUrl& url, int type, bool isMainFrame);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);
    void onNewWindowAddress(const QUrl& url, bool userInitiated);
    bool admitConsoleMessage();
    void onPageDied();
    void noteTopCommit(const QString& url);
    void attachPage(BridgePage* page);

    bool raiseBeforeNavigate(NavigationRequest& request);
    void raiseNavigateComplete(const QString& url);

    // Raises OnBeforeNavigate2 for a load of our own, then starts it unless cancelled.
    void startNavigation(NavigationRequest request);
    void loadInFrameOrPage(const QUrl& url, const QString& frame, bool noHistory);
    void loadInPage(const QUrl& url, bool replace);

    QWebEngineView* m_view = nullptr;
    BridgePage* m_page = nullptr;
    bool m_busy = false;
    bool m_topCommitted = false;
    QString m_fallbackUrl;
    QString m_requestedUrl;
    QString m_currentAddress;
    // What the windows ask of the page, held while the page may not be driven.
    PageOperations* m_operations = nullptr;
    PageRecovery* m_recovery = nullptr;
    PageDialogs* m_dialogs = nullptr;
    PagePowers* m_powers = nullptr;
    PageMessage* m_message = nullptr;
    LoadErrors* m_loadErrors = nullptr;
    AnnouncedNavigations m_announced;
    QElapsedTimer m_clock;
    NewWindowGate m_newWindows;
    ConsoleLimit m_console;
#endif
};

}  // namespace velmora
