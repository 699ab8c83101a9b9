#pragma once

#include "browser/LoadFailure.h"
#include "browser/NavigationPlan.h"
#include "browser/PageDialogs.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace velmora {

// What the engine tells the browser, as it happens. The browser applies the
// windows' rules; the engine only translates its own events into these.
class PageEvents {
public:
    // A navigation of the page or one of its frames the engine asks about
    // before anything of it loads. redirect: a server's answer sent it on;
    // form: a form's submission; formPost: one the engine sends with a body
    // (it names no method for an address no URL type can hold); byPlayer:
    // right after a real press or key of the player's; referrer: the page
    // that asked, as far as its referrer policy tells (empty: unknown). True
    // lets it go on.
    struct AskedNavigation {
        QString address;  // as the page wrote it, also one no URL type can hold
        bool redirect = false;
        bool form = false;
        bool formPost = false;
        bool byPlayer = false;
        QString referrer;
    };
    virtual bool navigationAsked(const AskedNavigation& asked) = 0;
    // The page asked for a window of its own (a target, window.open); byPlayer:
    // the first request right after a real press or key of the player's on
    // the page (each press or key counts for one).
    virtual void newWindowAsked(const QString& address, bool byPlayer) = 0;

    // The top document's load. loadStarted's false stops the load at once.
    virtual bool loadStarted(const QString& address) = 0;
    virtual void loadCommitted(const QString& address) = 0;
    virtual void loadFinished(const QString& address) = 0;
    // True when the client shows its message instead of the engine's page.
    virtual bool loadFailed(const QString& address, FailureKind kind, int code) = 0;
    // A load ended at an address the engine cannot load (a server's
    // redirect to a start-game address); the page stays as it was.
    virtual void addressRefused(const QString& address) = 0;
    // The page changed its own address within its document (history, fragments).
    virtual void addressChanged(const QString& address) = 0;
    virtual void titleChanged() = 0;

    // A page's alert, confirm, prompt or leave-page question; true: yes (or
    // answered, with the prompt's answer in *answer).
    virtual bool dialogAsked(PageDialogKind kind, const QString& text, const QString& preset, QString* answer) = 0;
    // The page asks for the whole screen (on) or gives it back; true grants it.
    virtual bool fullScreenAsked(bool on) = 0;
    // The page called print() without the player's click or key just before;
    // nothing was shown.
    virtual void printRefused() = 0;
    // The page's process ended; renewed: because the browser renewed the page.
    virtual void pageProcessEnded(bool renewed, bool outOfMemory) = 0;

    // A server (or a proxy) asks for a user name and password before it
    // answers a request; the request waits, its method and body kept, until
    // answer is called once: with the user name and password, or cancelled.
    // The engine may withdraw the question first (the load was stopped, the
    // page went): loginWithdrawn with its id, and answer does nothing then.
    struct LoginAsked {
        quint64 id = 0;
        QString host;
        int port = 0;
        QString realm;  // the server's words, never markup
        bool proxy = false;
        bool retry = false;  // the last answer was refused
        QString page;        // the address the engine is loading or shows
    };
    using LoginAnswer = std::function<void(bool cancelled, const QString& user, const QString& password)>;
    virtual void loginAsked(const LoginAsked& asked, LoginAnswer answer) = 0;
    virtual void loginWithdrawn(quint64 id) = 0;

protected:
    ~PageEvents() = default;
};

// The world a script runs in: the page's own, or the client's, apart from it
// (where the bridge lives and the page cannot reach).
enum class ScriptWorld { Page, Client };

// One page of one engine, as the browser drives it: each operation is one
// step of the engine's, the rules around it being the browser's.
class PageEngine {
public:
    virtual ~PageEngine() = default;

    // The widget the page is shown in, a child of the browser.
    virtual QWidget* widget() const = 0;
    // Two pages of the engine trade places, each going on as it is (its
    // document, its process, a load under way) where the other was shown,
    // reporting to the other's events.
    virtual void exchangePlaces(PageEngine& other) = 0;
    // The keyboard focus to the page within its window, never activating it.
    virtual void focusPage() = 0;

    // A GET of url with the request headers given.
    virtual void load(const QUrl& url, const QList<HttpHeader>& headers) = 0;
    // A document of the client's own at address (its origin is that
    // address's), or as an empty page's when address is "about:blank".
    virtual void loadDocument(const QString& html, const QString& address) = 0;
    virtual void stop() = 0;
    virtual void runScript(const QString& script, ScriptWorld world, std::function<void(const QVariant&)> done) = 0;
    virtual QString title() const = 0;

    // The answer that brought the top document: its HTTP status (0: none),
    // and, read later, whether it had a body of its own.
    virtual int answerStatus() const = 0;
    virtual void readAnswerBody(std::function<void(bool hasBody)> done) = 0;

    // Ends the page's process; the next load starts a fresh one.
    virtual void endPageProcess() = 0;
    // The system's id of the page's process now; 0 while it has none.
    virtual qint64 pageProcessId() const = 0;
    // Whether the page has a process now, and whether that process answers
    // the engine (one whose script never returns stops answering).
    virtual bool hasPageProcess() const = 0;
    virtual bool pageAnswers() const = 0;

    // The game page's powers: the whole screen, the pointer, writing the clipboard.
    virtual void allowPowers(bool on) = 0;
};

// The page of the engine the client is built with, shown in parent. A page
// that starts blank begins loading about:blank at once, before it is shown
// (its process starts with it); the first load asked of it, when it is of
// about:blank, goes on with that one.
std::unique_ptr<PageEngine> createPageEngine(PageEvents& events, QWidget* parent, bool startsBlank);
// Readies the engine before the application object exists: how it draws.
void prepareEngine();
// Why the engine's page sandbox cannot start on this system, in the
// sandbox's own words (logged); empty when it can. Found out once, before
// the first page: with a reason, the engine must make no page at all (it
// would end the program as the page's process fails to start).
QString pageSandboxFailure();
// Takes every window the engine opened over the pages off screen (its file
// chooser, colour chooser, popups, the print dialog), each cancelled, as the
// client ends.
void closeEngineDialogs();
// The whole window scale the engine draws its pages at, decided with Qt's at
// start-up; before the first page.
void setEngineWindowScale(int scale);

}  // namespace velmora
