#include "browser/WebBrowser.h"

#include "base/HandlerGuard.h"
#include "browser/AnnouncedNavigations.h"
#include "browser/BridgeMessage.h"
#include "browser/BridgePage.h"
#include "browser/BridgeScripts.h"
#include "browser/BrowserProfile.h"
#include "browser/EngineFlags.h"
#include "browser/FormEncoding.h"
#include "browser/LoadErrors.h"
#include "browser/NavigationPlan.h"
#include "browser/PageDialogs.h"
#include "browser/PageMessage.h"
#include "browser/PageOperations.h"
#include "browser/PagePowers.h"
#include "browser/PageRecovery.h"
#include "browser/SiteData.h"
#include "browser/StartGameScheme.h"
#include "system/DisplayProbe.h"

#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

namespace velmora {
namespace {

// A blank page we asked for that never commits must not hold the queue forever.
constexpr int kBlankHoldLimitMs = 5000;

bool isErrorPage(const QString& url)
{
    return url.startsWith(QLatin1String("chrome-error:"));
}

FailureDomain domainOf(QWebEngineLoadingInfo::ErrorDomain domain)
{
    switch (domain) {
    case QWebEngineLoadingInfo::NoErrorDomain: return FailureDomain::None;
    case QWebEngineLoadingInfo::InternalErrorDomain: return FailureDomain::Internal;
    case QWebEngineLoadingInfo::ConnectionErrorDomain: return FailureDomain::Connection;
    case QWebEngineLoadingInfo::CertificateErrorDomain: return FailureDomain::Certificate;
    case QWebEngineLoadingInfo::HttpErrorDomain: return FailureDomain::Http;
    case QWebEngineLoadingInfo::HttpStatusCodeDomain: return FailureDomain::HttpStatus;
    case QWebEngineLoadingInfo::DnsErrorDomain: return FailureDomain::Dns;
    default: return FailureDomain::Other;
    }
}

void reportLoading(LoadErrors* errors, const QWebEngineLoadingInfo& info)
{
    // The engine's own error page loads after the failure: nothing new.
    if (info.isErrorPage() && info.status() != QWebEngineLoadingInfo::LoadFailedStatus) {
        errors->errorPageLoaded();
        return;
    }
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus: errors->loadStarted(); return;
    case QWebEngineLoadingInfo::LoadStoppedStatus: errors->loadStopped(); return;
    case QWebEngineLoadingInfo::LoadSucceededStatus: errors->loadSucceeded(); return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        errors->loadFailed(classifyLoadFailure(domainOf(info.errorDomain()), info.errorCode(), info.isErrorPage()),
                           info.errorCode(), info.url().host());
        return;
    }
}

}  // namespace

void WebBrowser::registerSchemes()
{
    registerStartGameScheme();
}

void WebBrowser::chooseDrawing(const QByteArray& engineFlags)
{
    // A choice made in the environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND) stands.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return;
    if (engineDrawsWithoutGpu(engineFlags) || sys::xDisplayWithoutDirectRendering())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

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

    m_operations = new PageOperations(this);
    m_dialogs = new PageDialogs(this);
    m_powers = new PagePowers(this);
    m_message = new PageMessage(this);
    // A plain navigation: a page that was the answer to a POST comes back by GET.
    m_recovery = new PageRecovery(
        this, [this] { Navigate(CurrentAddress()); }, [this] { Stop(); }, m_message);
    watchSiteCookies(BrowserProfile::shared());
    m_loadErrors = new LoadErrors(
        this, m_message, [this] { Navigate(CurrentAddress()); }, [this] { Stop(); },
        [](const QString& host, std::function<void()> done) {
        clearSiteCookies(BrowserProfile::shared(), host, [done](int) { done(); });
        });
    attachPage(new BridgePage(BrowserProfile::shared(), this));
}

void WebBrowser::attachPage(BridgePage* page)
{
    m_page = page;
    m_view->setPage(m_page);
    m_powers->attach(page);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &WebBrowser::onLoadingChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] { onPageDied(); });
    connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        m_operations->raise([&] {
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
    m_operations->pageReplaced();
    m_topCommitted = false;
    m_fallbackUrl.clear();
    m_requestedUrl.clear();
    m_currentAddress.clear();
    m_announced.clear();
    m_dialogs->pageChanged();
    old->deleteLater();
    return true;
}

WebBrowser::~WebBrowser()
{
    // The page goes before the view and long before the shared profile.
    m_operations->clear();
    delete m_page;
    m_page = nullptr;
}

void WebBrowser::FocusPage()
{
    m_view->setFocus(Qt::OtherFocusReason);
}

QWidget* WebBrowser::pageWidget() const
{
    return m_view;
}

QWebEnginePage* WebBrowser::page() const
{
    return m_page;
}

void WebBrowser::SetReloadAction(std::function<void()> reload)
{
    m_loadErrors->setReload(std::move(reload));
}

bool WebBrowser::ShowsErrorPage() const
{
    return m_loadErrors->showsError();
}

LoadErrors* WebBrowser::loadErrors() const
{
    return m_loadErrors;
}

// ---------------------------------------------------------------- operations

void WebBrowser::Navigate(const QString& url)
{
    Navigate(NavigationRequest::get(url));
}

void WebBrowser::Navigate(const NavigationRequest& request)
{
    m_recovery->loadRequested();
    m_operations->perform([request, this] { startNavigation(request); });
}

void WebBrowser::Stop()
{
    m_operations->perform([this] { m_page->triggerAction(QWebEnginePage::Stop); });
}

qint64 WebBrowser::PageProcessId() const
{
    return m_page->renderProcessPid();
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
    m_operations->perform([this, script] { m_page->runJavaScript(script); });
}

void WebBrowser::RunScript(const QString& script, std::function<void(const QVariant&)> done)
{
    m_operations->perform([this, script, done] {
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
    const NavigationPlan plan = planNavigation(request);
    m_requestedUrl = url;
    if (!plan.loadable()) {
        // Nothing the engine could load. The control completes such a
        // navigation (with its error page) under the address as given.
        if (!url.isEmpty()) {
            QPointer<WebBrowser> self(this);
            QMetaObject::invokeMethod(
                this,
                [self, url] {
                if (self)
                    self->raiseNavigateComplete(url);
                },
                Qt::QueuedConnection);
        }
        m_recovery->loadDropped();
        return;
    }
    // The page that asked is going away.
    m_dialogs->dismiss();
    m_currentAddress = url;
    if (url == QLatin1String("about:blank"))
        m_operations->holdForBlank(kBlankHoldLimitMs);
    // Our own loads have been announced already; the engine's request for
    // them is let through without a second event.
    m_announced.announce(plan.url, m_clock.elapsed());

    if (!plan.frame.isEmpty()) {
        loadInFrameOrPage(plan.url, plan.frame, plan.replace);
        return;
    }
    if (plan.plain()) {
        loadInPage(plan.url, plan.replace);
        return;
    }
    QWebEngineHttpRequest httpRequest(plan.url, plan.post ? QWebEngineHttpRequest::Post : QWebEngineHttpRequest::Get);
    if (plan.post)
        httpRequest.setPostData(plan.body);
    for (const auto& [name, value] : plan.headers)
        httpRequest.setHeader(name, value);
    m_page->load(httpRequest);
}

void WebBrowser::loadInFrameOrPage(const QUrl& url, const QString& frame, bool noHistory)
{
    // Looked up from the script world the page cannot reach; a page without
    // a frame of that name gets the address itself.
    const QString script = frameLoadScript(frame, url.toString(QUrl::FullyEncoded), noHistory);
    QPointer<WebBrowser> self(this);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, url, noHistory](const QVariant& found) {
        if (self && !found.toBool())
            self->loadInPage(url, noHistory);
    });
}

void WebBrowser::loadInPage(const QUrl& url, bool replace)
{
    // The engine keeps no history entry for a load that replaces the current
    // document; a page without a document yet simply loads.
    if (!replace || m_page->url().isEmpty() || m_page->url() == QUrl(QStringLiteral("about:blank"))) {
        m_page->load(url);
        return;
    }
    m_page->runJavaScript(replaceScript(url.toString(QUrl::FullyEncoded)), QWebEngineScript::ApplicationWorld);
}

// ------------------------------------------------------------------- events

bool WebBrowser::raiseBeforeNavigate(NavigationRequest& request)
{
    bool cancel = false;
    m_operations->raise([&] {
        if (OnBeforeNavigate2)
            OnBeforeNavigate2(this, request, cancel);
    });
    return cancel;
}

void WebBrowser::raiseNavigateComplete(const QString& url)
{
    if (url == QLatin1String("about:blank"))
        m_operations->releaseBlankHold();
    m_operations->raise([&] {
        if (OnNavigateComplete2)
            OnNavigateComplete2(this, url);
    });
}

bool WebBrowser::bridgeMessage(const QString& message, QString* answer)
{
    const BridgeMessage m = parseBridgeMessage(message);
    const QString& url = m.url;
    *answer = QStringLiteral("go");

    m_operations->whileScriptWaits([&] {
        if (m.kind == QLatin1String("doc")) {
            if (m.top) {
                if (!m_fallbackUrl.isEmpty() && m_fallbackUrl == url) {
                    m_fallbackUrl.clear();  // already reported when its load finished
                } else if (!m_topCommitted) {
                    m_topCommitted = true;
                    m_fallbackUrl.clear();
                    m_loadErrors->committed(isErrorPage(url));
                    noteTopCommit(isErrorPage(url) ? m_requestedUrl : url);
                    raiseNavigateComplete(isErrorPage(url) ? m_requestedUrl : url);
                }
            } else if (url != QLatin1String("about:blank") && url != QLatin1String("about:srcdoc") &&
                       !isErrorPage(url)) {
                raiseNavigateComplete(url);
            }
        } else if (m.kind == QLatin1String("nav") && !m.sameDocument &&
                   m_announced.take(QUrl(url), m_clock.elapsed())) {
            // One of our own loads driven through the page (a replacing or a
            // frame's load): announced already, and the engine may let it pass.
            m_announced.announce(QUrl(url), m_clock.elapsed());
        } else if (m.kind == QLatin1String("nav") && !m.sameDocument) {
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
                m_announced.announce(engineUrl, m_clock.elapsed());
        }
    });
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
    if (m_announced.take(url, m_clock.elapsed()))
        return true;
    if (type == QWebEnginePage::NavigationTypeRedirect)
        return true;  // the navigation it belongs to has been reported
    if (type == QWebEnginePage::NavigationTypeTyped)
        return true;  // native loads raise their event before they start

    NavigationRequest request = NavigationRequest::get(url.toString(QUrl::FullyEncoded));
    return !raiseBeforeNavigate(request);
}

void WebBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    reportLoading(m_loadErrors, info);
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_busy = true;
        m_recovery->loadStarted();
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_busy = false;
        m_topCommitted = false;
        m_recovery->loadStopped();
        m_operations->releaseBlankHold();
        m_operations->raise([&] {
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
        m_operations->raise([&] {
            if (OnDownloadComplete)
                OnDownloadComplete(this);
        });
        m_operations->raise([&] {
            if (OnDocumentComplete)
                OnDocumentComplete(this, url);
        });
        return;
    }
    }
}

bool WebBrowser::admitConsoleMessage()
{
    return m_console.admit();
}

void WebBrowser::noteTopCommit(const QString& url)
{
    if (const int dropped = m_console.takeDroppedNotice())
        qInfo("velmora: %d console messages of the page before were not written", dropped);
    m_console.pageChanged();
    m_currentAddress = url;
    // A new page starts with a clean slate of dialogs.
    m_dialogs->pageChanged();
}

void WebBrowser::onPageDied()
{
    // Nothing will commit in the dead process: release what waited for it.
    m_topCommitted = false;
    m_operations->releaseBlankHold();
    m_dialogs->dismiss();
    m_recovery->pageDied();
}

void WebBrowser::TrustNewWindows()
{
    m_newWindows.trustFor(m_clock.elapsed());
}

void WebBrowser::onNewWindowAddress(const QUrl& url, bool userInitiated)
{
    // A page may not flood the desktop: its windows need a player's click.
    if (!m_newWindows.admitOrLog(userInitiated, m_clock.elapsed()))
        return;
    m_operations->raise([&] {
        if (OnNewWindow)
            OnNewWindow(this, url.toString(QUrl::FullyEncoded));
    });
}

}  // namespace velmora
