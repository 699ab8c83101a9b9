#pragma once

#include <QElapsedTimer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "browser/AnnouncedNavigations.h"
#include "browser/NavigationRequest.h"
#include "browser/PageEngine.h"
#include "browser/PageLimits.h"
#include "browser/ReportedForms.h"

#include <functional>
#include <memory>

namespace velmora {

class LoadErrors;
class LoginQuestions;
class PageDialogs;
class PageMessage;
class PageOperations;
class PageRecovery;
class PageWatch;
struct PostFormDocument;

// The embedded browser of both windows: one engine page with the operations
// and events the windows rely on. Navigations are reported once, before they
// happen, with their raw address (also addresses the engine's URL type cannot
// hold), the POST body and headers, and a Cancel that stops them. The engine
// behind it is a PageEngine; the rules here hold whichever it is.
class WebBrowser : public QWidget, private PageEvents {
    Q_OBJECT
public:
    // How the page starts: empty, its process started by its first load, or
    // loading about:blank at once, its process starting while the window is
    // built (a first Navigate to about:blank goes on with that load).
    enum class Start { WhenAsked, Blank };
    explicit WebBrowser(QWidget* parent = nullptr, Start start = Start::WhenAsked);
    ~WebBrowser() override;

    // Readies the engine (how it puts its pages on the screen); call before
    // the application object exists.
    static void chooseDrawing();
    // The whole scale the pages' windows are drawn at, the one Qt's windows
    // are drawn at; before the first page.
    static void chooseWindowScale(int scale);
    // As the client ends: no window of the engine's stays on screen.
    static void CloseEngineDialogs();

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
    // Takes the page of from as it is (its document, its process, what it
    // loads) and shows it here; from gets this browser's page in exchange.
    // Only a page that has never loaded anything is given away: from is left
    // with an empty page that has no process, and counts it as blank.
    void TakePage(WebBrowser& from);
    bool Busy() const { return m_busy; }
    QString LocationURL() const { return m_shown; }
    // The address a dead page process is brought back with: the page last
    // shown, or the load asked for after it.
    QString CurrentAddress() const { return m_current.isEmpty() ? LocationURL() : m_current; }
    QString Title() const;
    // Runs a script in the page's own script context, after every operation
    // asked for before it; the outcome is not reported.
    void RunScript(const QString& script);
    // As RunScript, handing the script's result to done (tests and late-bound reads).
    void RunScript(const QString& script, std::function<void(const QVariant&)> done);

    // Gives the keyboard focus to the page itself, not to the wrapper around
    // it, within its window: the window is neither raised nor activated (a
    // load must not take the keyboard from the player's other programs).
    void FocusPage();
    // The system's id of the process the page runs in now; 0 while it has none
    // (not started yet, or dead).
    qint64 PageProcessId() const;
    // Brings the page back after its page process died.
    PageRecovery* recovery() const { return m_recovery; }
    // The page's alert, confirm, prompt and leave-page questions.
    PageDialogs* dialogs() const { return m_dialogs; }
    // What the player is told of a load that failed or hangs, and its retries.
    LoadErrors* loadErrors() const { return m_loadErrors; }
    // The sites' questions for a user name and password.
    LoginQuestions* logins() const { return m_logins; }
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
    bool FullScreen() const { return m_fullScreen; }
    // Takes the screen back from the page (Esc); OnFullScreenRequest(false) follows.
    void ExitFullScreen();
    // Lets the pointer go when the page holds it (Esc).
    void ReleasePointer();

Q_SIGNALS:
    // The handler may change the request (its address above all) and cancel it.
    void OnBeforeNavigate2(velmora::WebBrowser* sender, velmora::NavigationRequest& request, bool& Cancel);
    void OnNavigateComplete2(velmora::WebBrowser* sender, const QString& URL);
    void OnDocumentComplete(velmora::WebBrowser* sender, const QString& URL);
    void OnDownloadComplete(velmora::WebBrowser* sender);
    void OnTitleChange(velmora::WebBrowser* sender, const QString& Text);
    // A page asked for a new window with this address; the browser never hosts it.
    void OnNewWindow(velmora::WebBrowser* sender, const QString& URL);
    // The page asks for the whole screen (on) or gives it back (off); the
    // window fills the screen or returns to what it was.
    void OnFullScreenRequest(velmora::WebBrowser* sender, bool on);
    // The page asked to close its window (window.close()).
    void OnCloseRequest(velmora::WebBrowser* sender);

private:
    // What the engine reports (WebBrowserEvents.cpp).
    bool navigationAsked(const AskedNavigation& asked) override;
    void newWindowAsked(const QString& address, bool byPlayer) override;
    bool loadStarted(const QString& address) override;
    void loadCommitted(const QString& address) override;
    void loadFinished(const QString& address) override;
    bool loadFailed(const QString& address, FailureKind kind, int code) override;
    void addressRefused(const QString& address) override;
    void addressChanged(const QString& address) override;
    void titleChanged() override;
    bool dialogAsked(PageDialogKind kind, const QString& text, const QString& preset, QString* answer) override;
    bool fullScreenAsked(bool on) override;
    void printRefused() override;
    void pageProcessEnded(bool renewed, bool outOfMemory) override;
    void loginAsked(const LoginAsked& asked, LoginAnswer answer) override;
    void loginWithdrawn(quint64 id) override;

    // A message of the bridge script; the answer goes back to the page.
    QString bridgeMessage(const QString& message);
    bool raiseBeforeNavigate(NavigationRequest& request);
    void raiseNavigateComplete(const QString& url);
    // What a partner must hear of in the log: a frame of another site that
    // tried to start the game by itself, an address the engine refused.
    void logForeignStart(const QString& page);
    // Whether this kind of line is still to be written for the page shown.
    bool tellOnce(const QString& what);
    // Whether this load is another site's frame sending the page away
    // unasked (then refused, and told).
    bool foreignSendsPageAway();
    void logRefusedAddress(const QString& page);
    // A start-game load the engine asked no question for: whether the windows cancel it.
    bool startGameCancelled(const QString& address);
    void judgeAnswer(const QString& address);
    // A page that commits takes the keyboard when nothing else in its window has it.
    void takeFocusIfFree();

    // The page's process does not answer: it is ended (the next load starts a
    // fresh one), and the player sees that the page loads.
    void endHungPage();
    // A load asked of the page went unanswered: it goes again, by GET, in a fresh process.
    void pageHung();

    // Raises OnBeforeNavigate2 for a load of our own, then starts it unless cancelled.
    void startNavigation(NavigationRequest request);
    // Sends a POST through a form document of our own, standing at the sending page's address.
    void sendFormDocument(const NavigationRequest& request, const PostFormDocument& document);
    // Asks the engine for a load of ours: the address it names meanwhile is
    // the one asked for, not the page's.
    template <typename Load>
    void ownLoad(Load load)
    {
        m_inOwnLoad = true;
        load();
        m_inOwnLoad = false;
    }

    std::unique_ptr<PageEngine> m_engine;
    // What the windows ask of the page, held while the page may not be driven.
    PageOperations* m_operations = nullptr;
    PageRecovery* m_recovery = nullptr;
    PageWatch* m_watch = nullptr;
    QUrl m_hungRetry;  // what a watched load that went unanswered loads again
    PageDialogs* m_dialogs = nullptr;
    PageMessage* m_message = nullptr;
    LoadErrors* m_loadErrors = nullptr;
    LoginQuestions* m_logins = nullptr;
    QElapsedTimer m_clock;
    AnnouncedNavigations m_announced;
    ReportedForms m_forms;
    NewWindowGate m_newWindows;

    bool m_busy = false;
    QString m_current;  // the top document's address, as the windows know it
    QString m_shown;    // the address of the document shown
    bool m_inOwnLoad = false;
    // The document of a page taken from another browser that may still send
    // a form of its own (the login page under the first game's load).
    QString m_takenDocument;
    bool m_formHop = false;    // our POST's own form document is loading
    QString m_formHopAddress;  // the address that document has
    QSet<QString> m_told;      // the log lines written for the page shown
    // The last navigation another site's page asked for without the player.
    struct ForeignAsk {
        QUrl from;
        qint64 at = 0;
    } m_foreignAsked;
    QString m_cancelledStart;  // a start-game load the windows cancelled
    QString m_decidedStart;    // a start-game navigation the windows let go on
    bool m_loadAborted = false;
    bool m_loadHasFailed = false;  // the client's message says why
    bool m_allowPowers = false;
    bool m_fullScreen = false;
};

}  // namespace velmora
