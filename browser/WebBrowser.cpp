#include "browser/WebBrowser.h"

#include "browser/BridgeMessage.h"
#include "browser/BrowserProfile.h"
#include "browser/FormEncoding.h"
#include "base/HandlerGuard.h"
#include "browser/PageDialogs.h"
#include "browser/PageRecovery.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <array>

namespace velmora {
namespace {

// Navigations the bridge announced are matched against the engine's own
// request within this time; older announcements are stale.
constexpr qint64 kExpectedLifetimeMs = 5000;
// A blank page we asked for that never commits must not hold the queue forever.
constexpr int kBlankHoldLimitMs = 5000;

// Every browser shares one bridge depth: while any page's script waits for an
// answer, no page is driven.
int g_bridgeDepth = 0;

const QString& bridgeToken()
{
    static const QString token = [] {
        QString t;
        for (int i = 0; i < 4; ++i)
            t += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, QLatin1Char('0'));
        return t;
    }();
    return token;
}

// late: for a document already under way, which the client has reported itself.
const QString& bridgeSource(bool late)
{
    static const std::array<QString, 2> sources = [] {
        QFile file(QStringLiteral(":/velmora/bridge.js"));
        file.open(QIODevice::ReadOnly);
        QString source = QString::fromUtf8(file.readAll());
        source.replace(QStringLiteral("@VELMORA_BRIDGE_TOKEN@"), bridgeToken());
        QString atCreation = source;
        atCreation.replace(QStringLiteral("@VELMORA_BRIDGE_LATE@"), QStringLiteral("false"));
        source.replace(QStringLiteral("@VELMORA_BRIDGE_LATE@"), QStringLiteral("true"));
        return std::array<QString, 2>{atCreation, source};
    }();
    return sources[late ? 1 : 0];
}

QWebEngineScript bridgeScript()
{
    QWebEngineScript script;
    script.setName(QStringLiteral("velmora-bridge"));
    script.setSourceCode(bridgeSource(false));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

// window.open of a javascript: or data: address would run it in the window
// the engine makes before the client can refuse that window. The guard is in
// place in every document before the page's own scripts run, cannot be
// replaced or removed by them, and works only with what it captured first.
// (A frame a script has just made can be reached before its document has it.)
QWebEngineScript newWindowGuardScript()
{
    static const char* const source = R"JS((function () {
  'use strict';
  const apply = Reflect.apply;
  const define = Object.defineProperty;
  const describe = Object.getOwnPropertyDescriptor;
  const toText = String;
  const Url = URL;
  const protocolOf = describe(Url.prototype, 'protocol').get;
  const baseOf = describe(Node.prototype, 'baseURI').get;
  const lower = String.prototype.toLowerCase;
  const windowOpen = window.open;
  const documentOpen = Document.prototype.open;
  function runsHere(text) {
    let protocol;
    try {
      protocol = apply(lower, apply(protocolOf, new Url(text, apply(baseOf, document, [])), []), []);
    } catch (e) {
      return false;
    }
    return protocol === 'javascript:' || protocol === 'data:';
  }
  define(window, 'open', { value: function open(url) {
    if (arguments.length > 0) {
      arguments[0] = url === undefined ? '' : toText(url);
      if (runsHere(arguments[0])) return null;
    }
    return apply(windowOpen, this, arguments);
  }, writable: false, enumerable: true, configurable: false });
  // document.open with three arguments is window.open.
  define(Document.prototype, 'open', { value: function open(url) {
    if (arguments.length >= 3) {
      arguments[0] = toText(url);
      if (runsHere(arguments[0])) return null;
    }
    return apply(documentOpen, this, arguments);
  }, writable: false, enumerable: false, configurable: false });
})();)JS";
    QWebEngineScript script;
    script.setName(QStringLiteral("velmora-new-window-guard"));
    script.setSourceCode(QString::fromLatin1(source));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

QUrl toEngineUrl(const QString& text)
{
    QUrl url(text);
    if (url.isValid() && url.isRelative())
        url = QUrl::fromUserInput(text);
    return url;
}

bool isErrorPage(const QString& url)
{
    return url.startsWith(QLatin1String("chrome-error:"));
}

// Start-game addresses use this scheme, which the engine's URL type cannot
// hold ("client://loadgame|http://..."). The engine loads them as an empty
// document, so such a navigation completes and the page reports its address
// exactly as given.
const QByteArray kStartGameScheme = QByteArrayLiteral("client");

bool isStartGameSchemeUrl(const QUrl& url)
{
    return url.scheme() == QLatin1String(kStartGameScheme);
}

class EmptyDocumentHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        auto* body = new QBuffer(job);
        body->setData(QByteArrayLiteral("<!DOCTYPE html><html><head><title></title></head><body></body></html>"));
        body->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/html"), body);
    }
};

void installStartGameScheme(QWebEngineProfile* profile)
{
    if (QWebEngineUrlScheme::schemeByName(kStartGameScheme).name().isEmpty())
        return;  // not registered in this process: such addresses stay unloadable
    if (!profile->urlSchemeHandler(kStartGameScheme))
        profile->installUrlSchemeHandler(kStartGameScheme, new EmptyDocumentHandler(profile));
}

// Navigation flags of the browser control that the engine has an equivalent for.
constexpr int kNavNoHistory = 0x2;
constexpr int kNavNoReadFromCache = 0x4;

bool isFrameName(const QString& target)
{
    if (target.isEmpty())
        return false;
    static const QStringList keywords = {QStringLiteral("_self"), QStringLiteral("_top"), QStringLiteral("_parent"),
                                         QStringLiteral("_blank"), QStringLiteral("_main"), QStringLiteral("_search"),
                                         QStringLiteral("_media")};
    return !keywords.contains(target, Qt::CaseInsensitive);
}

QString jsString(const QString& text)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

}  // namespace

void WebBrowser::registerSchemes()
{
    if (!QWebEngineUrlScheme::schemeByName(kStartGameScheme).name().isEmpty())
        return;
    QWebEngineUrlScheme scheme(kStartGameScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

class BridgePage : public QWebEnginePage {
public:
    BridgePage(QWebEngineProfile* profile, WebBrowser* owner) : QWebEnginePage(profile, owner), m_owner(owner)
    {
        scripts().insert(bridgeScript());
        scripts().insert(newWindowGuardScript());
        // A new window is reported by the address it asks for and never made:
        // a window the engine made would load that address first.
        connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
            const QUrl url = request.requestedUrl();
            QMetaObject::invokeMethod(m_owner, [owner = QPointer<WebBrowser>(m_owner), url] {
                if (owner)
                    owner->onNewWindowAddress(url);
            }, Qt::QueuedConnection);
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return m_owner->acceptNavigation(url, int(type), isMainFrame);
    }

    bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& defaultValue,
                          QString* result) override
    {
        const QString& token = bridgeToken();
        if (msg.size() > token.size() && msg.startsWith(token) && msg.at(token.size()) == QLatin1Char('\n'))
            return m_owner->bridgeMessage(msg.mid(token.size() + 1), result);
        return m_owner->m_dialogs->run(PageDialogKind::Prompt, origin, msg, defaultValue, result);
    }

    void javaScriptAlert(const QUrl& origin, const QString& msg) override
    {
        m_owner->m_dialogs->run(PageDialogKind::Alert, origin, msg, QString(), nullptr);
    }

    bool javaScriptConfirm(const QUrl& origin, const QString& msg) override
    {
        // The engine asks its leave-page question through here, with its own text.
        static const QString leaving = QCoreApplication::translate(
            "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
        const PageDialogKind kind = msg == leaving ? PageDialogKind::Unload : PageDialogKind::Confirm;
        return m_owner->m_dialogs->run(kind, origin, msg, QString(), nullptr);
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        return nullptr;  // no window is ever hosted
    }

private:
    WebBrowser* m_owner;
};

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent)
{
    m_clock.start();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    installStartGameScheme(BrowserProfile::shared());
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    layout->addWidget(m_view);
    setFocusProxy(m_view);

    m_dialogs = new PageDialogs(this);
    // A plain navigation: a page that was the answer to a POST comes back by GET.
    m_recovery = new PageRecovery(this, [this] { Navigate(CurrentAddress()); }, [this] { Stop(); });
    attachPage(new BridgePage(BrowserProfile::shared(), this));
}

void WebBrowser::attachPage(BridgePage* page)
{
    m_page = page;
    m_view->setPage(m_page);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebBrowser::onLoadingChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] { onPageDied(); });
    connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        raise([&] {
            if (OnTitleChange)
                OnTitleChange(this, title);
        });
    });
}

bool WebBrowser::RenewPage()
{
    // A dialog's answer is awaited inside the page's own call: it must outlive it.
    if (m_dialogs->open())
        return false;
    BridgePage* old = m_page;
    old->disconnect(this);
    m_page->triggerAction(QWebEnginePage::Stop);
    attachPage(new BridgePage(BrowserProfile::shared(), this));
    // What was known of the old page's loads goes with it.
    m_busy = false;
    m_holdForBlank = false;
    m_topCommitted = false;
    m_fallbackUrl.clear();
    m_requestedUrl.clear();
    m_currentAddress.clear();
    m_expected.clear();
    m_dialogs->pageChanged();
    old->deleteLater();
    return true;
}

WebBrowser::~WebBrowser()
{
    // The page goes before the view and long before the shared profile.
    m_ops.clear();
    m_handlerOps.clear();
    delete m_page;
    m_page = nullptr;
}

void WebBrowser::FocusPage()
{
    m_view->setFocus(Qt::OtherFocusReason);
}

QWebEnginePage* WebBrowser::page() const
{
    return m_page;
}

// ---------------------------------------------------------------- operations

void WebBrowser::Navigate(const QString& url)
{
    Navigate(NavigationRequest::get(url));
}

void WebBrowser::Navigate(const NavigationRequest& request)
{
    m_recovery->loadRequested();
    perform([request, this] { startNavigation(request); });
}

void WebBrowser::Stop()
{
    perform([this] {
        m_page->triggerAction(QWebEnginePage::Stop);
    });
}

QString WebBrowser::LocationURL() const
{
    return m_page->url().toString();
}

QString WebBrowser::CurrentAddress() const
{
    return m_currentAddress.isEmpty() ? LocationURL() : m_currentAddress;
}

QString WebBrowser::Title() const
{
    return m_page->title();
}

void WebBrowser::RunScript(const QString& script)
{
    perform([this, script] { m_page->runJavaScript(script); });
}

void WebBrowser::RunScript(const QString& script, std::function<void(const QVariant&)> done)
{
    perform([this, script, done] {
        QPointer<WebBrowser> self(this);
        m_page->runJavaScript(script, QWebEngineScript::MainWorld, [self, done](const QVariant& result) {
            if (self && done)
                guard([&] { done(result); });
        });
    });
}

void WebBrowser::startNavigation(NavigationRequest request)
{
    if (raiseBeforeNavigate(request)) {
        m_recovery->loadDropped();
        return;
    }

    const QString url = request.url;
    const QUrl engineUrl = toEngineUrl(url);
    m_requestedUrl = url;
    if (!engineUrl.isValid() || engineUrl.isEmpty()) {
        // Nothing the engine could load. The control completes such a
        // navigation (with its error page) under the address as given.
        if (!url.isEmpty()) {
            QPointer<WebBrowser> self(this);
            QMetaObject::invokeMethod(this, [self, url] {
                if (self)
                    self->raiseNavigateComplete(url);
            }, Qt::QueuedConnection);
        }
        m_recovery->loadDropped();
        return;
    }
    // The page that asked is going away.
    m_dialogs->dismiss();
    m_currentAddress = url;
    if (url == QLatin1String("about:blank")) {
        m_holdForBlank = true;
        QPointer<WebBrowser> self(this);
        QTimer::singleShot(kBlankHoldLimitMs, this, [self] {
            if (self && self->m_holdForBlank) {
                self->m_holdForBlank = false;
                self->scheduleFlush();
            }
        });
    }
    // Our own loads have been announced already; the engine's request for
    // them is let through without a second event.
    expect(engineUrl, true);

    const bool isPost = request.isPost();
    const int flagBits = request.flags;
    QList<std::pair<QByteArray, QByteArray>> headerList;
    for (const QString& line : request.headers.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        headerList.append({line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8()});
    }
    const auto has = [&](const char* name) {
        return std::any_of(headerList.begin(), headerList.end(),
                           [&](const auto& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    };
    if (isPost && !request.contentType.isEmpty() && !has("Content-Type"))
        headerList.prepend({QByteArrayLiteral("Content-Type"), request.contentType.toUtf8()});
    if (flagBits & kNavNoReadFromCache) {
        // What the engine has for "do not answer from the cache": ask every
        // cache on the way, as a reload does.
        if (!has("Cache-Control"))
            headerList.append({QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-cache")});
        if (!has("Pragma"))
            headerList.append({QByteArrayLiteral("Pragma"), QByteArrayLiteral("no-cache")});
    }

    // A frame of the current page can only be sent to a plain address: the
    // engine offers no way to give a frame's load a body or headers.
    const QString frame = request.targetFrame;
    if (isFrameName(frame) && !isPost && headerList.isEmpty()) {
        loadInFrameOrPage(engineUrl, frame, flagBits & kNavNoHistory);
        return;
    }
    if (!isPost && headerList.isEmpty()) {
        if (flagBits & kNavNoHistory)
            replaceInPage(engineUrl);
        else
            m_page->load(engineUrl);
        return;
    }
    QWebEngineHttpRequest httpRequest(engineUrl, isPost ? QWebEngineHttpRequest::Post : QWebEngineHttpRequest::Get);
    if (isPost)
        httpRequest.setPostData(*request.postData);
    for (const auto& [name, value] : headerList)
        httpRequest.setHeader(name, value);
    m_page->load(httpRequest);
}

void WebBrowser::loadInFrameOrPage(const QUrl& url, const QString& frame, bool noHistory)
{
    // Looked up from the script world the page cannot reach; a page without
    // a frame of that name gets the address itself.
    const QString address = url.toString(QUrl::FullyEncoded);
    const QString script = QStringLiteral(
                               "(function(n,u,r){var w=window.frames[n];"
                               "if(!w||w===window)return false;"
                               "if(r)w.location.replace(u);else w.location.href=u;return true;})(%1,%2,%3)")
                               .arg(jsString(frame), jsString(address), noHistory ? QStringLiteral("true")
                                                                                 : QStringLiteral("false"));
    QPointer<WebBrowser> self(this);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, url, noHistory](const QVariant& found) {
        if (!self || found.toBool())
            return;
        if (noHistory)
            self->replaceInPage(url);
        else
            self->m_page->load(url);
    });
}

void WebBrowser::replaceInPage(const QUrl& url)
{
    // The engine keeps no history entry for a load that replaces the current
    // document; a page without a document yet simply loads.
    if (m_page->url().isEmpty() || m_page->url() == QUrl(QStringLiteral("about:blank"))) {
        m_page->load(url);
        return;
    }
    m_page->runJavaScript(QStringLiteral("location.replace(%1)").arg(jsString(url.toString(QUrl::FullyEncoded))),
                          QWebEngineScript::ApplicationWorld);
}

// ----------------------------------------------------------------- queueing

void WebBrowser::perform(std::function<void()> op)
{
    if (g_bridgeDepth > 0 || m_eventDepth > 0) {
        m_handlerOps.push_back(std::move(op));
        scheduleFlush();
        return;
    }
    if (m_holdForBlank || !m_ops.empty()) {
        m_ops.push_back(std::move(op));
        scheduleFlush();
        return;
    }
    op();
}

void WebBrowser::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        m_flushScheduled = false;
        flush();
    }, Qt::QueuedConnection);
}

void WebBrowser::flush()
{
    if (g_bridgeDepth > 0 || m_eventDepth > 0) {
        scheduleFlush();
        return;
    }
    // What handlers asked for runs before anything queued earlier.
    while (!m_handlerOps.empty()) {
        m_ops.push_front(std::move(m_handlerOps.back()));
        m_handlerOps.pop_back();
    }
    while (!m_ops.empty() && !m_holdForBlank && g_bridgeDepth == 0 && m_eventDepth == 0) {
        std::function<void()> op = std::move(m_ops.front());
        m_ops.pop_front();
        guard(op);
        // Operations asked for while it ran go first.
        while (!m_handlerOps.empty()) {
            m_ops.push_front(std::move(m_handlerOps.back()));
            m_handlerOps.pop_back();
        }
    }
}

template <typename F>
void WebBrowser::raise(F&& f)
{
    ++m_eventDepth;
    guard(std::forward<F>(f));
    --m_eventDepth;
    if (m_eventDepth == 0 && !m_handlerOps.empty())
        scheduleFlush();
}

// ------------------------------------------------------------------- events

bool WebBrowser::raiseBeforeNavigate(NavigationRequest& request)
{
    bool cancel = false;
    raise([&] {
        if (OnBeforeNavigate2)
            OnBeforeNavigate2(this, request, cancel);
    });
    return cancel;
}

void WebBrowser::raiseNavigateComplete(const QString& url)
{
    if (url == QLatin1String("about:blank") && m_holdForBlank) {
        m_holdForBlank = false;
        scheduleFlush();
    }
    raise([&] {
        if (OnNavigateComplete2)
            OnNavigateComplete2(this, url);
    });
}

void WebBrowser::expect(const QUrl& url, bool allow)
{
    const qint64 now = m_clock.elapsed();
    m_expected.removeIf([now](const Expected& e) { return now - e.at > kExpectedLifetimeMs; });
    m_expected.append({url.adjusted(QUrl::NormalizePathSegments), allow, now});
}

int WebBrowser::takeExpected(const QUrl& url)
{
    const qint64 now = m_clock.elapsed();
    const QUrl key = url.adjusted(QUrl::NormalizePathSegments);
    for (qsizetype i = 0; i < m_expected.size(); ++i) {
        const Expected e = m_expected.at(i);
        if (now - e.at > kExpectedLifetimeMs)
            continue;
        if (e.url == key) {
            m_expected.removeAt(i);
            return e.allow ? 1 : 0;
        }
    }
    return -1;
}

bool WebBrowser::bridgeMessage(const QString& message, QString* answer)
{
    const BridgeMessage m = parseBridgeMessage(message);
    const QString& kind = m.kind;
    const QString& url = m.url;
    const bool top = m.top;
    *answer = QStringLiteral("go");

    ++g_bridgeDepth;
    if (kind == QLatin1String("doc")) {
        if (top) {
            if (!m_fallbackUrl.isEmpty() && m_fallbackUrl == url) {
                m_fallbackUrl.clear();  // already reported when its load finished
            } else if (!m_topCommitted) {
                m_topCommitted = true;
                m_fallbackUrl.clear();
                noteTopCommit(isErrorPage(url) ? m_requestedUrl : url);
                raiseNavigateComplete(isErrorPage(url) ? m_requestedUrl : url);
            }
        } else if (url != QLatin1String("about:blank") && url != QLatin1String("about:srcdoc") && !isErrorPage(url)) {
            raiseNavigateComplete(url);
        }
    } else if (kind == QLatin1String("nav") && !m.sameDocument &&
               takeExpected(QUrl(url)) == 1) {
        // One of our own loads driven through the page (a replacing or a
        // frame's load): announced already, and the engine may let it pass.
        expect(QUrl(url), true);
    } else if (kind == QLatin1String("nav") && !m.sameDocument) {
        NavigationRequest request = NavigationRequest::get(url);
        request.targetFrame = m.target;
        if (m.method == QLatin1String("POST")) {
            const EncodedForm form = encodeForm(m.enctype, m.charset, m.entries, makeFormBoundary());
            request.postData = form.body;
            request.contentType = form.contentType;
        }
        const bool cancel = raiseBeforeNavigate(request);
        const QUrl engineUrl(url);
        if (cancel)
            *answer = QStringLiteral("cancel");
        else if (engineUrl.isValid() && !engineUrl.isEmpty())
            expect(engineUrl, true);
    }
    --g_bridgeDepth;
    if (!m_handlerOps.empty() || !m_ops.empty())
        scheduleFlush();
    return true;
}

bool WebBrowser::acceptNavigation(const QUrl& url, int type, bool isMainFrame)
{
    // A start-game address loads as an empty document whose completion
    // reports the address as given: whatever started it (a report of the
    // bridge, a server redirect), the navigate-complete event sees it.
    if (!url.isValid() && isStartGameSchemeUrl(url))
        return true;
    if (url.isEmpty() || !url.isValid())
        return false;  // an address the engine could not even hold: never let it through blind
    const int expected = takeExpected(url);
    if (expected >= 0)
        return expected == 1;
    if (type == QWebEnginePage::NavigationTypeRedirect)
        return true;  // the navigation it belongs to has been reported
    if (type == QWebEnginePage::NavigationTypeTyped)
        return true;  // native loads raise their event before they start

    NavigationRequest request = NavigationRequest::get(url.toString(QUrl::FullyEncoded));
    return !raiseBeforeNavigate(request);
}

void WebBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_busy = true;
        m_recovery->loadStarted();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_busy = false;
        m_topCommitted = false;
        m_recovery->loadStopped();
        if (m_holdForBlank) {
            m_holdForBlank = false;
            scheduleFlush();
        }
        raise([&] {
            if (OnDownloadComplete)
                OnDownloadComplete(this);
        });
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        m_busy = false;
        QString url = info.url().toString();
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && !m_requestedUrl.isEmpty() &&
            toEngineUrl(m_requestedUrl) == info.url())
            url = m_requestedUrl;
        // The engine can start a page's first document in a new page process
        // before that process has the bridge, and then the page's start-game
        // form would go past the client: make sure the loaded page has it
        // (a page that has it already keeps the one it has).
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            m_page->runJavaScript(bridgeSource(true), QWebEngineScript::ApplicationWorld);
        // Before the handlers run: what they load is a load of its own.
        m_recovery->loadFinished(m_page->renderProcessPid() > 0);
        if (!m_topCommitted) {
            // The document's own report comes late (blank pages) or never
            // (pages without script): report the commit now.
            m_fallbackUrl = url;
            noteTopCommit(url);
            raiseNavigateComplete(url);
        }
        m_topCommitted = false;
        raise([&] {
            if (OnDownloadComplete)
                OnDownloadComplete(this);
        });
        raise([&] {
            if (OnDocumentComplete)
                OnDocumentComplete(this, url);
        });
        return;
    }
    }
}

void WebBrowser::noteTopCommit(const QString& url)
{
    m_currentAddress = url;
    // A new page starts with a clean slate of dialogs.
    m_dialogs->pageChanged();
}

void WebBrowser::onPageDied()
{
    // Nothing will commit in the dead process: release what waited for it.
    m_topCommitted = false;
    if (m_holdForBlank) {
        m_holdForBlank = false;
        scheduleFlush();
    }
    m_dialogs->dismiss();
    m_recovery->pageDied();
}

void WebBrowser::onNewWindowAddress(const QUrl& url)
{
    raise([&] {
        if (OnNewWindow)
            OnNewWindow(this, url.toString(QUrl::FullyEncoded));
    });
}

}  // namespace velmora
