// The browser's operations: the windows' requests, with the rules that hold
// whichever engine carries them out.
#include "browser/WebBrowser.h"

#include "base/HandlerGuard.h"
#include "browser/BridgeScripts.h"
#include "browser/LoadErrors.h"
#include "browser/LoginQuestions.h"
#include "browser/NavigationPlan.h"
#include "browser/PageDialogs.h"
#include "browser/PageMessage.h"
#include "browser/PageNotStarted.h"
#include "browser/PageOperations.h"
#include "browser/PageRecovery.h"
#include "browser/PageWatch.h"
#include "browser/PostForm.h"
#include "browser/SiteCookies.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace velmora {
namespace {

// A blank page we asked for that never commits must not hold the queue forever.
constexpr int kBlankHoldLimitMs = 5000;
const QString kBlank = QStringLiteral("about:blank");

}  // namespace

void WebBrowser::chooseDrawing()
{
    prepareEngine();
}

void WebBrowser::chooseWindowScale(int scale)
{
    setEngineWindowScale(scale);
}

void WebBrowser::CloseEngineDialogs()
{
    closeEngineDialogs();
}

WebBrowser::WebBrowser(QWidget* parent, Start start) : QWidget(parent)
{
    m_clock.start();
    // Where the engine's sandbox cannot start, no page is made at all: the
    // engine would end the program as the page's process failed, and a page
    // without its sandbox is never shown instead.
    const bool sandboxStarts = pageSandboxFailure().isEmpty();
    if (sandboxStarts)
        ownLoad([&] { m_engine = createPageEngine(*this, this, start == Start::Blank); });
    else
        m_engine = std::make_unique<PageNotStarted>(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_engine->widget());
    setFocusProxy(m_engine->widget());
    m_message = new PageMessage(this);
    m_message->setCovered(m_engine->widget());
    if (!sandboxStarts) {
        m_message->setNoNativePage();
        m_message->show(this, sandboxFailureMessage(), {});
    }
    m_loadErrors = new LoadErrors(
        this, m_message, [this] { Navigate(CurrentAddress()); }, [this] { Stop(); }, clearSiteCookies);
    m_operations = new PageOperations(this);
    m_logins = new LoginQuestions(this);
    m_logins->setOnAsking([this](bool asking) { m_loadErrors->holdTimeLimit(asking); });
    m_dialogs = new PageDialogs(this);
    // A plain navigation: a page that was the answer to a POST comes back by GET.
    m_recovery = new PageRecovery(
        this, [this] { Navigate(CurrentAddress()); }, [this] { Stop(); }, m_message);
    // Any answer to a script of the client's shows the page's process at work.
    auto ping = [this](std::function<void()> answered) {
        m_engine->runScript(QStringLiteral("0"), ScriptWorld::Client,
                            [answered = std::move(answered)](const QVariant&) { answered(); });
    };
    PageWatch::Page watched{[this] { return m_engine->pageAnswers(); }, std::move(ping),
                            [this] { return m_dialogs->open(); }};
    m_watch = new PageWatch(this, std::move(watched), [this] { pageHung(); });
}

WebBrowser::~WebBrowser()
{
    // The page goes before the helpers it reports to.
    m_engine.reset();
}

QWidget* WebBrowser::pageWidget() const
{
    return m_engine->widget();
}

bool WebBrowser::RenewPage()
{
    // A dialog's answer is awaited inside the engine's own call: it must outlive it.
    if (m_dialogs->open())
        return false;
    // The engine starts a fresh page process by itself when the old one is
    // gone; a reload is all a renewal needs then.
    m_engine->endPageProcess();
    return true;
}

void WebBrowser::TakePage(WebBrowser& from)
{
    m_takenDocument = from.m_busy ? QString() : from.m_shown;
    from.m_takenDocument.clear();
    // Each page takes the other's place: the widgets stay in their browsers.
    m_engine->exchangePlaces(*from.m_engine);
    std::swap(m_engine, from.m_engine);
    for (WebBrowser* browser : {this, &from}) {
        browser->m_engine->allowPowers(browser->m_allowPowers);
        browser->m_watch->settle();
        browser->m_dialogs->dismiss();
        browser->m_operations->pageReplaced();
        // Neither window has loaded anything in the page it now has: to both
        // it is a blank page (the login page under the game's load is none of
        // the game window's, and F5 there loads the game).
        browser->m_busy = false;
        browser->m_current = kBlank;
        browser->m_shown = kBlank;
    }
}

qint64 WebBrowser::PageProcessId() const
{
    return m_engine->pageProcessId();
}

void WebBrowser::FocusPage()
{
    m_engine->focusPage();
}

void WebBrowser::SetReloadAction(std::function<void()> reload)
{
    m_loadErrors->setReload(std::move(reload));
}

bool WebBrowser::ShowsErrorPage() const
{
    return m_loadErrors->showsError();
}

QString WebBrowser::Title() const
{
    return m_engine->title();
}

void WebBrowser::Navigate(const QString& url)
{
    Navigate(NavigationRequest::get(url));
}

void WebBrowser::Navigate(const NavigationRequest& request)
{
    m_recovery->loadRequested();
    m_operations->perform([request, this] { startNavigation(request); });
}

bool WebBrowser::raiseBeforeNavigate(NavigationRequest& request)
{
    bool cancel = false;
    m_operations->raise([&] { Q_EMIT OnBeforeNavigate2(this, request, cancel); });
    return cancel;
}

void WebBrowser::startNavigation(NavigationRequest request)
{
    if (raiseBeforeNavigate(request)) {
        m_recovery->loadDropped();
        return;
    }
    const NavigationPlan plan = planNavigation(request);
    if (!plan.loadable()) {
        // Nothing to load: the windows still hear that it ended.
        m_recovery->loadDropped();
        const QString url = request.url;
        QPointer<WebBrowser> self(this);
        if (!url.isEmpty())
            QTimer::singleShot(0, this, [self, url] {
                if (self)
                    self->raiseNavigateComplete(url);
            });
        return;
    }
    m_dialogs->dismiss();  // the page that asked is going away
    m_current = request.url;
    const QString taken = std::exchange(m_takenDocument, QString());
    // A page that no longer answers takes no load: its process goes first
    // and the load goes to a fresh one. Whether it answers is not always
    // known before: then the load is watched, and goes again by GET.
    if (plan.frame.isEmpty() && m_engine->hasPageProcess()) {
        if (!m_watch->answering()) {
            endHungPage();
        } else {
            m_hungRetry = plan.url;
            m_watch->watchLoad();
        }
    }
    if (request.url == kBlank)
        m_operations->holdForBlank(kBlankHoldLimitMs);
    const qint64 now = m_clock.elapsed();
    m_announced.announce(plan.url, now);
    const QString address = plan.url.toString(QUrl::FullyEncoded);
    if (!plan.frame.isEmpty()) {
        // Through the page, which knows its frames; a page without one of that
        // name loads the address itself.
        QPointer<WebBrowser> self(this);
        const QUrl url = plan.url;
        m_engine->runScript(frameLoadScript(plan.frame, address, plan.replace), ScriptWorld::Client,
                            [self, url](const QVariant& inFrame) {
            if (self && !inFrame.toBool())
                self->ownLoad([&] { self->m_engine->load(url, {}); });
        });
        return;
    }
    if (plan.post) {
        // The engine loads no request with a body of ours: a form of our own
        // sends it, as a page's form would.
        const PostFormDocument document =
            postFormDocument(address, plan.body, request.contentType, request.charset, request.referrerPolicy);
        if (!document.exact)
            qInfo("velmora: the POST body is sent as a form would send it, not byte for byte");
        if (!taken.isEmpty() && request.sourcePage == taken) {
            // The page still shows the document that sent it: that document
            // sends it again, with the same Origin and Referer, in one load.
            QPointer<WebBrowser> self(this);
            m_engine->runScript(formSendScript(document.form), ScriptWorld::Client,
                                [self, request, document](const QVariant& sent) {
                if (self && !sent.toBool())
                    self->sendFormDocument(request, document);
            });
            return;
        }
        sendFormDocument(request, document);
        return;
    }
    const QString shown = LocationURL();
    if (plan.replace && plan.headers.isEmpty() && !shown.isEmpty() && shown != kBlank) {
        // The engine keeps no history entry for a load that replaces the
        // current document; a page without a document yet simply loads.
        m_engine->runScript(replaceScript(address), ScriptWorld::Client, nullptr);
        return;
    }
    ownLoad([&] { m_engine->load(plan.url, plan.headers); });
}

void WebBrowser::sendFormDocument(const NavigationRequest& request, const PostFormDocument& document)
{
    // The form stands at the sending page's address, so the server gets
    // the Origin and Referer that page's own form would have sent.
    const QUrl source(request.sourcePage);
    const bool web = source.isValid() &&
                     (source.scheme() == QLatin1String("http") || source.scheme() == QLatin1String("https"));
    // As the engine spelled it: the engine names the document by it again.
    m_formHopAddress = web ? request.sourcePage : kBlank;
    m_formHop = true;
    m_announced.announce(QUrl(m_formHopAddress), m_clock.elapsed());
    ownLoad([&] { m_engine->loadDocument(document.html, m_formHopAddress); });
}

void WebBrowser::endHungPage()
{
    qInfo("velmora: the page does not answer; its page process is ended and the page loads in a fresh one");
    m_watch->settle();
    m_engine->endPageProcess();
    // The engine draws nothing new until the fresh page comes.
    m_loadErrors->showLoadingAfresh();
}

void WebBrowser::pageHung()
{
    endHungPage();
    const QUrl url = m_hungRetry;
    ownLoad([&] { m_engine->load(url, {}); });
}

void WebBrowser::Stop()
{
    m_operations->perform([this] { m_engine->stop(); });
}

void WebBrowser::RunScript(const QString& script)
{
    RunScript(script, nullptr);
}

void WebBrowser::RunScript(const QString& script, std::function<void(const QVariant&)> done)
{
    m_operations->perform([this, script, done = std::move(done)]() mutable {
        QPointer<WebBrowser> self(this);
        m_engine->runScript(script, ScriptWorld::Page, [self, done = std::move(done)](const QVariant& out) {
            if (self && done)
                guard([&] { done(out); });
        });
    });
}

void WebBrowser::TrustNewWindows()
{
    m_newWindows.trustFor(m_clock.elapsed());
}

void WebBrowser::AllowGamePowers(bool on)
{
    m_allowPowers = on;
    m_engine->allowPowers(on);
}

void WebBrowser::ExitFullScreen()
{
    if (m_fullScreen)
        RunScript(QStringLiteral("document.exitFullscreen && document.exitFullscreen()"));
}

void WebBrowser::ReleasePointer()
{
    RunScript(QStringLiteral("document.exitPointerLock && document.exitPointerLock()"));
}

}  // namespace velmora
