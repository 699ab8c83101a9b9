// The browser adapter on WebKitGTK: the page is a WebKitWebView placed in the
// Qt window by GtkEmbed. Navigations are decided by the engine's policy
// signal; what a form sends comes from the bridge script, which reports each
// form's entries as they are gathered.
#include "browser/WebBrowser.h"

#include "base/HandlerGuard.h"
#include "browser/BridgeMessage.h"
#include "browser/BridgeScripts.h"
#include "browser/BrowserProfile.h"
#include "browser/FormEncoding.h"
#include "browser/LoadErrors.h"
#include "browser/LoadFailure.h"
#include "browser/NavigationPlan.h"
#include "browser/PageMessage.h"
#include "browser/PageDialogs.h"
#include "browser/PageOperations.h"
#include "browser/PageRecovery.h"
#include "browser/PostForm.h"
#include "browser/webkitgtk/GtkEmbed.h"
#include "browser/webkitgtk/WebKitContext.h"
#include "system/DisplayProbe.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <webkit2/webkit2.h>

namespace velmora {
namespace {

// How long a form's reported entries wait for the engine to ask about its navigation.
constexpr qint64 kFormReportLifeMs = 10000;
// A blank page we asked for that never commits must not hold the queue forever.
constexpr int kBlankHoldLimitMs = 5000;
// Pages are drawn without OpenGL (chooseDrawing).
bool g_drawInSoftware = false;
// How long after the player's press or key the engine counts a page's doing
// as the player's (its own transient activation).
constexpr qint64 kActivationMs = 1000;

QString fromUtf8(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QVariant toVariant(JSCValue* value)
{
    if (!value || jsc_value_is_undefined(value) || jsc_value_is_null(value))
        return {};
    if (jsc_value_is_boolean(value))
        return bool(jsc_value_to_boolean(value));
    if (jsc_value_is_number(value))
        return jsc_value_to_double(value);
    if (jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        QString out = QString::fromUtf8(text);
        g_free(text);
        return out;
    }
    char* json = jsc_value_to_json(value, 0);
    const QVariant out = QJsonDocument::fromJson(QByteArray(json ? json : "null")).toVariant();
    g_free(json);
    return out;
}

FailureKind failureOf(const GError* error)
{
    if (!error)
        return FailureKind::None;
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED)
        return FailureKind::Aborted;
    if (error->domain == WEBKIT_POLICY_ERROR)
        return FailureKind::Aborted;  // a navigation the client or the page itself stopped
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL)
        return classifyLoadFailure(FailureDomain::Other, error->code, true);
    if (error->domain == G_TLS_ERROR)
        return FailureKind::Insecure;
    if (error->domain == G_RESOLVER_ERROR)
        return classifyLoadFailure(FailureDomain::Dns, error->code, true);
    return FailureKind::Network;
}

// Deletes the cookies the engine sends to host and calls done when the
// engine is through (or after a few seconds).
void clearSiteCookies(const QString& host, std::function<void()> done)
{
    struct Clearing {
        QString host;
        std::function<void()> done;
        int pending = 1;  // the listing itself
        bool finished = false;
        void finish()
        {
            if (finished || !done)
                return;
            finished = true;
            guard(done);
        }
        void settle(const std::shared_ptr<Clearing>& self)
        {
            if (--pending == 0)
                self->finish();
        }
    };
    auto clearing = std::make_shared<Clearing>(Clearing{host, std::move(done)});
    QTimer::singleShot(5000, [clearing] { clearing->finish(); });
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(sharedWebContext());
    WebKitCookieManager* manager = webkit_website_data_manager_get_cookie_manager(data);
    using Holder = std::shared_ptr<Clearing>;
    webkit_cookie_manager_get_all_cookies(
        manager, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer user) {
        std::unique_ptr<Holder> holder(static_cast<Holder*>(user));
        auto* cookies = WEBKIT_COOKIE_MANAGER(source);
        GList* all = webkit_cookie_manager_get_all_cookies_finish(cookies, result, nullptr);
        for (GList* item = all; item; item = item->next) {
            auto* cookie = static_cast<SoupCookie*>(item->data);
            if (!cookieSentTo(fromUtf8(soup_cookie_get_domain(cookie)), (*holder)->host))
                continue;
            ++(*holder)->pending;
            webkit_cookie_manager_delete_cookie(
                cookies, cookie, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer user) {
                std::unique_ptr<Holder> one(static_cast<Holder*>(user));
                webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                (*one)->settle(*one);
                },
                new Holder(*holder));
        }
        g_list_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        (*holder)->settle(*holder);
        },
        new Holder(clearing));
}

// The game page's powers as the engine's settings have them: the whole
// screen, and writing the clipboard (the asynchronous API, and the copy
// command from a script). Pages made after a change get it.
void applyPowers(WebKitSettings* settings, bool on)
{
    webkit_settings_set_enable_fullscreen(settings, on);
    webkit_settings_set_javascript_can_access_clipboard(settings, on);
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (qstrcmp(webkit_feature_get_identifier(feature), "AsyncClipboardAPI") == 0)
            webkit_settings_set_feature_enabled(settings, feature, on);
        // Never a page's reading of the clipboard without the player's paste.
        if (qstrcmp(webkit_feature_get_identifier(feature), "DOMPasteAllowed") == 0)
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
}

// The process's id in the innermost process namespace it is in (the engine's
// sandbox has one of its own).
qint64 innermostPid(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The system's files report no size: read to the end, not up to atEnd().
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("NSpid:"))
            return line.mid(6).simplified().split(' ').last().toLongLong();
    }
    return pid;
}

// The page process that reported itself from inside as inner with this start time.
qint64 findPageProcess(qint64 inner, quint64 started)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() > 19 && fields[19].toULongLong() == started && innermostPid(pid) == inner)
            return pid;
    }
    return 0;
}

}  // namespace

// Fields of /proc/<pid>/stat after the command's name, from the state (field 3) on.
QList<QByteArray> statFields(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 ? QList<QByteArray>() : text.mid(close + 2).split(' ');
}

struct WebBrowser::Engine {
    WebBrowser* owner = nullptr;
    WebKitWebView* view = nullptr;
    GtkEmbed* embed = nullptr;
    PageMessage* message = nullptr;
    LoadErrors* loadErrors = nullptr;
    QString current;           // the top document's address, as the windows know it
    // The address of the document shown: the engine names the one asked for
    // as soon as a load is asked for, long before it replaces anything.
    QString shown;
    bool inOwnLoad = false;    // the engine is being asked for a load of ours

    // Asks the engine for a load of ours: the address it names meanwhile is
    // the one asked for, not the page's.
    template <typename Load>
    void ownLoad(Load load)
    {
        inOwnLoad = true;
        load();
        inOwnLoad = false;
    }
    bool formHop = false;      // our POST's own form document is loading
    QString cancelledStart;    // a start-game load the windows cancelled
    QString decidedStart;      // a start-game navigation the windows let go on
    bool allowPowers = false;
    bool fullScreen = false;
    struct ReportedForm {
        QString url;  // as the page's script wrote the form's address
        NavigationRequest request;
        qint64 at = 0;
    };
    QList<ReportedForm> forms;
    // The page process as it named itself (its id inside its sandbox, its
    // start time), and its id outside once looked up.
    qint64 innerPid = 0;
    quint64 processStarted = 0;
    mutable qint64 processId = 0;
    bool loadAborted = false;
    bool loadHasFailed = false;  // the client's message says why
    // When the player last pressed a button or a key on the page.
    qint64 lastInputAt = -1;

    // ---------------------------------------------------------- signals
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self)
    {
        return static_cast<Engine*>(self)->decide(decision, type);
    }
    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self)
    {
        static_cast<Engine*>(self)->onLoad(event);
    }
    static gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self)
    {
        return static_cast<Engine*>(self)->onFailure(fromUtf8(uri), failureOf(error), error ? error->code : 0);
    }
    static gboolean tlsFailed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self)
    {
        // Never accepted: the page is refused and the player is told why.
        return static_cast<Engine*>(self)->onFailure(fromUtf8(uri), FailureKind::Insecure, 0);
    }
    static void uriChanged(GObject*, GParamSpec*, gpointer self)
    {
        // A page's own change of address within its document (history,
        // fragments); a new document's address counts once it commits.
        auto* engine = static_cast<Engine*>(self);
        if (!engine->inOwnLoad && !engine->owner->m_busy)
            engine->shown = fromUtf8(webkit_web_view_get_uri(engine->view));
    }
    static void titleChanged(GObject*, GParamSpec*, gpointer self)
    {
        auto* engine = static_cast<Engine*>(self);
        WebBrowser* owner = engine->owner;
        const QString title = owner->Title();
        if (owner->OnTitleChange)
            guard([&] { owner->OnTitleChange(owner, title); });
    }
    static gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self)
    {
        return static_cast<Engine*>(self)->onDialog(dialog);
    }
    static gboolean contextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
    {
        return TRUE;  // the windows have menus of their own
    }
    static gboolean permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self)
    {
        // The game page may hold the pointer (Esc lets it go); nothing else is
        // granted, reading the clipboard least of all.
        if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request) && static_cast<Engine*>(self)->allowPowers)
            webkit_permission_request_allow(request);
        else
            webkit_permission_request_deny(request);
        return TRUE;
    }
    static gboolean enterFullScreen(WebKitWebView*, gpointer self)
    {
        auto* engine = static_cast<Engine*>(self);
        if (!engine->allowPowers)
            return TRUE;  // refused
        engine->fullScreen = true;
        if (engine->owner->OnFullScreenRequest)
            guard([&] { engine->owner->OnFullScreenRequest(engine->owner, true); });
        return FALSE;
    }
    static gboolean leaveFullScreen(WebKitWebView*, gpointer self)
    {
        auto* engine = static_cast<Engine*>(self);
        if (!engine->fullScreen)
            return FALSE;
        engine->fullScreen = false;
        if (engine->owner->OnFullScreenRequest)
            guard([&] { engine->owner->OnFullScreenRequest(engine->owner, false); });
        return FALSE;
    }
    static void processGone(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self)
    {
        auto* engine = static_cast<Engine*>(self);
        // Unlike Qt WebEngine, this engine drops the load under way with the
        // process instead of carrying it on in the next: nothing is left to
        // bring the page back but a reload.
        const bool loading = engine->owner->m_busy;
        engine->owner->m_busy = false;
        engine->innerPid = 0;
        engine->processStarted = 0;
        engine->processId = 0;
        engine->owner->m_operations->releaseBlankHold();
        engine->owner->m_dialogs->dismiss();
        if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API)
            return;  // a renewal (RenewPage): the next load starts a fresh process
        qInfo("velmora: the page process ended (%s); the page is brought back",
              reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "crashed");
        if (loading)
            engine->owner->m_recovery->loadStopped();
        engine->owner->m_recovery->pageDied();
    }
    static gboolean userMessage(WebKitWebView*, WebKitUserMessage* message, gpointer self)
    {
        if (qstrcmp(webkit_user_message_get_name(message), "velmora.page-process") != 0)
            return FALSE;
        GVariant* who = webkit_user_message_get_parameters(message);
        if (!who || !g_variant_is_of_type(who, G_VARIANT_TYPE("(tt)")))
            return TRUE;
        guint64 inner = 0;
        guint64 started = 0;
        g_variant_get(who, "(tt)", &inner, &started);
        auto* engine = static_cast<Engine*>(self);
        engine->innerPid = qint64(inner);
        engine->processStarted = started;
        engine->processId = 0;
        return TRUE;
    }
    static gboolean playerInput(GtkWidget*, GdkEvent*, gpointer self)
    {
        auto* engine = static_cast<Engine*>(self);
        engine->lastInputAt = engine->owner->m_clock.elapsed();
        return FALSE;  // the page still gets it
    }

    // The engine counts the client's own scripts as the player's doing, and
    // for a while after them the page's too: only a press or a key of the
    // player's own makes a request the player's.
    bool byThePlayer(WebKitNavigationAction* action) const
    {
        if (!action || !webkit_navigation_action_is_user_gesture(action))
            return false;
        return lastInputAt >= 0 && owner->m_clock.elapsed() - lastInputAt <= kActivationMs;
    }

    // A page's window.open comes here, not as a new-window policy decision
    // (a link's or a form's target does): both go to the windows' own rule
    // (OnNewWindow), and the engine never makes a window of its own.
    static GtkWidget* createWindow(WebKitWebView*, WebKitNavigationAction* action, gpointer self)
    {
        auto* engine = static_cast<Engine*>(self);
        WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
        const QString address = request ? fromUtf8(webkit_uri_request_get_uri(request)) : QString();
        engine->owner->onNewWindow(address, engine->byThePlayer(action));
        return nullptr;
    }

    // ---------------------------------------------------------- behaviour
    bool decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
    {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (isFile(response)) {
                // A file, not a page: the download asks the player first.
                webkit_policy_decision_download(decision);
                return true;
            }
            webkit_policy_decision_use(decision);
            return true;
        }
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const QString address = fromUtf8(webkit_uri_request_get_uri(request));
        const QUrl url(address);
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            owner->onNewWindow(address, byThePlayer(action));
            return true;
        }
        const qint64 now = owner->m_clock.elapsed();
        if (webkit_navigation_action_is_redirect(action) || (url.isValid() && owner->m_announced.take(url, now))) {
            webkit_policy_decision_use(decision);
            return true;
        }
        // A start-game address is decided here, before anything of it loads:
        // in a frame (whose loads the engine reports no further) and in the
        // page alike, and a refused one never becomes the page's address. The
        // engine names no method for it: a form reported for it was sent.
        const bool start = address.startsWith(QLatin1String("client:"));
        NavigationRequest asked = NavigationRequest::get(address);
        const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
        const bool post = qstrcmp(webkit_uri_request_get_http_method(request), "POST") == 0;
        if (start)
            asked = takeReportedForm(address, now).value_or(asked);
        else if (post &&
                 (kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED || kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED))
            asked = reportedForm(address, now);
        if (owner->raiseBeforeNavigate(asked)) {
            webkit_policy_decision_ignore(decision);
        } else {
            if (start)
                decidedStart = address;
            webkit_policy_decision_use(decision);
        }
        return true;
    }

    // An answer the engine cannot show, or one its server sends as an attachment.
    static bool isFile(WebKitResponsePolicyDecision* response)
    {
        if (!webkit_response_policy_decision_is_mime_type_supported(response))
            return true;
        WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
        SoupMessageHeaders* headers = answer ? webkit_uri_response_get_http_headers(answer) : nullptr;
        const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
        return disposition &&
               QByteArray(disposition).trimmed().toLower().startsWith("attachment");
    }

    // The entries the bridge reported for a form sent to url, if any.
    std::optional<NavigationRequest> takeReportedForm(const QString& url, qint64 now)
    {
        for (qsizetype i = forms.size() - 1; i >= 0; --i) {
            if (now - forms[i].at > kFormReportLifeMs) {
                forms.removeAt(i);
                continue;
            }
            if (forms[i].url == url) {
                NavigationRequest request = forms[i].request;
                forms.clear();
                return request;
            }
        }
        return std::nullopt;
    }

    // A POST whose form went unreported still goes out as a POST, with an empty body.
    NavigationRequest reportedForm(const QString& url, qint64 now)
    {
        if (auto request = takeReportedForm(url, now))
            return *request;
        NavigationRequest request = NavigationRequest::get(url);
        request.postData = QByteArray();
        request.contentType = QStringLiteral("application/x-www-form-urlencoded");
        return request;
    }

    // A start-game load the engine asked no policy for is reported as it
    // starts, with the entries of a form sent there, and a cancelled one is
    // stopped and never reported as complete.
    bool startGameCancelled(const QString& address)
    {
        if (!decidedStart.isEmpty() && address == decidedStart) {
            decidedStart.clear();
            return false;
        }
        decidedStart.clear();
        const qint64 now = owner->m_clock.elapsed();
        const QUrl url(address);
        if (url.isValid() && owner->m_announced.take(url, now))
            return false;
        NavigationRequest asked = takeReportedForm(address, now).value_or(NavigationRequest::get(address));
        return owner->raiseBeforeNavigate(asked);
    }

    void onLoad(WebKitLoadEvent event)
    {
        const QString uri = fromUtf8(webkit_web_view_get_uri(view));
        switch (event) {
        case WEBKIT_LOAD_STARTED:
            owner->m_busy = true;
            loadAborted = false;
            loadHasFailed = false;
            owner->m_recovery->loadStarted();
            if (uri.startsWith(QLatin1String("client:")) && startGameCancelled(uri)) {
                cancelledStart = uri;
                webkit_web_view_stop_loading(view);
                return;
            }
            loadErrors->loadStarted();
            return;
        case WEBKIT_LOAD_REDIRECTED:
            return;
        case WEBKIT_LOAD_COMMITTED:
            if (!cancelledStart.isEmpty() && uri == cancelledStart)
                return;
            if (uri == QLatin1String("about:blank"))
                owner->m_operations->releaseBlankHold();
            // Our POST's own form page is no page of the windows'.
            if (formHop && uri == QLatin1String("about:blank"))
                return;
            formHop = false;
            current = uri;
            shown = uri;
            loadErrors->committed(false);
            owner->m_dialogs->pageChanged();
            takeFocusIfFree();
            owner->raiseNavigateComplete(uri);
            return;
        case WEBKIT_LOAD_FINISHED:
            if (formHop && uri == QLatin1String("about:blank"))
                return;  // our form page goes on to its POST
            formHop = false;
            owner->m_busy = false;
            owner->m_operations->releaseBlankHold();
            // Before the handlers run: what they load is a load of its own.
            if (loadAborted) {
                owner->m_recovery->loadStopped();
                loadErrors->loadStopped();
            } else {
                owner->m_recovery->loadFinished(true);
                if (!loadHasFailed)
                    judgeAnswer(uri);
            }
            loadAborted = false;
            loadHasFailed = false;
            if (!cancelledStart.isEmpty() && uri == cancelledStart) {
                cancelledStart.clear();
                return;
            }
            owner->m_operations->raise([&] {
                if (owner->OnDownloadComplete)
                    owner->OnDownloadComplete(owner);
            });
            owner->m_operations->raise([&] {
                if (owner->OnDocumentComplete)
                    owner->OnDocumentComplete(owner, current.isEmpty() ? uri : current);
            });
            return;
        }
    }

    // A page that commits takes the keyboard when nothing else in its window
    // has it, as a browser's page does (its autofocus field, its default button).
    void takeFocusIfFree()
    {
        QWidget* focused = owner->window() ? owner->window()->focusWidget() : nullptr;
        if (!focused || focused == owner || owner->isAncestorOf(focused))
            embed->setFocus(Qt::OtherFocusReason);
    }

    // The engine shows a server's error answer as any page: one without a
    // page of its own (or a 431, whose page cannot help) gets the client's
    // message, as a failed load does.
    void judgeAnswer(const QString& uri)
    {
        WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
        WebKitURIResponse* answer = resource ? webkit_web_resource_get_response(resource) : nullptr;
        const int status = answer ? int(webkit_uri_response_get_status_code(answer)) : 0;
        const QString host = QUrl(uri).host();
        if (status < 400) {
            loadErrors->loadSucceeded();
            return;
        }
        if (classifyLoadFailure(FailureDomain::HttpStatus, status, false) == FailureKind::TooMuchStored) {
            loadErrors->loadFailed(FailureKind::TooMuchStored, status, host);
            return;
        }
        // An error before the windows hear of the page (the launcher leaves
        // a server's own error page as it was sent); whether it has a page
        // of its own comes later.
        loadErrors->errorPageLoaded();
        struct Pending {
            QPointer<WebBrowser> owner;
            int status;
            QString host;
        };
        webkit_web_resource_get_data(
            resource, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer user) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(user));
            gsize size = 0;
            guchar* body = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &size, nullptr);
            // An empty answer comes as a lone NUL.
            const bool ownPage =
                body && !QByteArray(reinterpret_cast<const char*>(body), qsizetype(size)).replace('\0', "").trimmed().isEmpty();
            g_free(body);
            if (!pending->owner)
                return;
            pending->owner->m_engine->loadErrors->loadFailed(
                classifyLoadFailure(FailureDomain::HttpStatus, pending->status, !ownPage), pending->status,
                pending->host);
            },
            new Pending{owner, status, host});
    }

    bool onFailure(const QString& uri, FailureKind kind, int code)
    {
        // Our form's POST ended without a page of its own (an answer with no
        // content, a stop): the form page's end is the load's end.
        formHop = false;
        if (kind == FailureKind::Aborted)
            loadAborted = true;
        if (kind == FailureKind::Aborted || kind == FailureKind::None)
            return false;
        loadHasFailed = true;
        shown = uri;  // as the engine's error page would have it
        loadErrors->loadFailed(kind, code, QUrl(uri).host());
        return true;  // the client's message instead of the engine's page
    }

    bool onDialog(WebKitScriptDialog* dialog)
    {
        const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
        const QString text = fromUtf8(webkit_script_dialog_get_message(dialog));
        if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
            if (const auto bridged = bridgePromptMessage(text, bridgeToken())) {
                QString answer;
                owner->m_operations->whileScriptWaits([&] { answer = owner->bridgeMessage(*bridged); });
                webkit_script_dialog_prompt_set_text(dialog, answer.toUtf8().constData());
                return TRUE;
            }
        }
        // The page's own questions, in the window's style; the engine waits
        // for the answer, the windows do not (a page looping on them is
        // silenced by the dialogs' limit).
        PageDialogKind kind = PageDialogKind::Alert;
        if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
            kind = PageDialogKind::Confirm;
        else if (type == WEBKIT_SCRIPT_DIALOG_PROMPT)
            kind = PageDialogKind::Prompt;
        else if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
            kind = PageDialogKind::Unload;
        QString answer;
        const QString preset =
            kind == PageDialogKind::Prompt ? fromUtf8(webkit_script_dialog_prompt_get_default_text(dialog)) : QString();
        const bool yes = owner->m_dialogs->run(kind, QUrl(owner->LocationURL()), text, preset, &answer);
        if (kind == PageDialogKind::Prompt)
            webkit_script_dialog_prompt_set_text(dialog, yes ? answer.toUtf8().constData() : nullptr);
        else if (kind != PageDialogKind::Alert)
            webkit_script_dialog_confirm_set_confirmed(dialog, yes);
        return TRUE;
    }
};

void WebBrowser::chooseDrawing(const QByteArray&)
{
    // Without direct rendering the engine's compositing runs OpenGL in
    // software in every page process: drawing the pages straight into shared
    // images costs each of them less memory.
    g_drawInSoftware = sys::xDisplayWithoutDirectRendering();
}

void WebBrowser::registerSchemes()
{
    // The start-game scheme is registered with the engine's context when it
    // is made; GTK only needs the display.
}

WebBrowser::WebBrowser(QWidget* parent) : QWidget(parent), m_engine(new Engine)
{
    m_clock.start();
    initGtk();
    Engine& e = *m_engine;
    e.owner = this;
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    auto addScript = [content](const QString& source, const char* world) {
        const QByteArray text = source.toUtf8();
        WebKitUserScript* script =
            world ? webkit_user_script_new_for_world(text.constData(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr,
                                                     nullptr)
                  : webkit_user_script_new(text.constData(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                           WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    };
    addScript(bridgeSource(false), kClientWorld);
    addScript(newWindowGuardSource(), nullptr);
    addScript(closeGuardSource(), nullptr);
    e.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedWebContext(),
                                          "user-content-manager", content, nullptr));
    g_object_unref(content);
    g_object_set_data(G_OBJECT(e.view), "velmora-browser", this);
    WebKitSettings* settings = webkit_web_view_get_settings(e.view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    applyPowers(settings, false);
    if (g_drawInSoftware)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(e.view, "decide-policy", G_CALLBACK(Engine::decidePolicy), m_engine);
    g_signal_connect(e.view, "load-changed", G_CALLBACK(Engine::loadChanged), m_engine);
    g_signal_connect(e.view, "load-failed", G_CALLBACK(Engine::loadFailed), m_engine);
    g_signal_connect(e.view, "load-failed-with-tls-errors", G_CALLBACK(Engine::tlsFailed), m_engine);
    g_signal_connect(e.view, "notify::title", G_CALLBACK(Engine::titleChanged), m_engine);
    g_signal_connect(e.view, "notify::uri", G_CALLBACK(Engine::uriChanged), m_engine);
    g_signal_connect(e.view, "script-dialog", G_CALLBACK(Engine::scriptDialog), m_engine);
    g_signal_connect(e.view, "context-menu", G_CALLBACK(Engine::contextMenu), m_engine);
    g_signal_connect(e.view, "permission-request", G_CALLBACK(Engine::permission), m_engine);
    g_signal_connect(e.view, "enter-fullscreen", G_CALLBACK(Engine::enterFullScreen), m_engine);
    g_signal_connect(e.view, "leave-fullscreen", G_CALLBACK(Engine::leaveFullScreen), m_engine);
    g_signal_connect(e.view, "web-process-terminated", G_CALLBACK(Engine::processGone), m_engine);
    g_signal_connect(e.view, "create", G_CALLBACK(Engine::createWindow), m_engine);
    g_signal_connect(e.view, "user-message-received", G_CALLBACK(Engine::userMessage), m_engine);
    for (const char* input : {"button-press-event", "key-press-event", "touch-event"})
        g_signal_connect(e.view, input, G_CALLBACK(Engine::playerInput), m_engine);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    e.embed = new GtkEmbed(GTK_WIDGET(e.view), this);
    layout->addWidget(e.embed);
    setFocusProxy(e.embed);
    e.message = new PageMessage(this);
    e.loadErrors = new LoadErrors(
        this, e.message, [this] { Navigate(CurrentAddress()); }, [this] { Stop(); }, clearSiteCookies);
    m_operations = new PageOperations(this);
    m_dialogs = new PageDialogs(this);
    // A plain navigation: a page that was the answer to a POST comes back by GET.
    m_recovery = new PageRecovery(
        this, [this] { Navigate(CurrentAddress()); }, [this] { Stop(); }, e.message);
}

QWidget* browserOfView(WebKitWebView* view)
{
    return static_cast<QWidget*>(g_object_get_data(G_OBJECT(view), "velmora-browser"));
}

WebBrowser::~WebBrowser()
{
    g_object_set_data(G_OBJECT(m_engine->view), "velmora-browser", nullptr);
    g_signal_handlers_disconnect_by_data(m_engine->view, m_engine);
    webkit_web_view_stop_loading(m_engine->view);
    delete m_engine->embed;  // takes the view with its GTK window
    delete m_engine;
}

QWidget* WebBrowser::pageWidget() const
{
    return m_engine->embed;
}

bool WebBrowser::RenewPage()
{
    // A dialog's answer is awaited inside the engine's own call: it must outlive it.
    if (m_dialogs->open())
        return false;
    // The engine starts a fresh page process by itself when the old one is
    // gone; a reload is all a renewal needs here.
    webkit_web_view_terminate_web_process(m_engine->view);
    return true;
}

qint64 WebBrowser::PageProcessId() const
{
    const Engine& e = *m_engine;
    if (!e.innerPid)
        return 0;
    const QList<QByteArray> known = e.processId ? statFields(e.processId) : QList<QByteArray>();
    if (known.size() > 19 && known[19].toULongLong() == e.processStarted)
        return e.processId;
    e.processId = findPageProcess(e.innerPid, e.processStarted);
    return e.processId;
}

void WebBrowser::FocusPage()
{
    m_engine->embed->focusChild();
}

void WebBrowser::SetReloadAction(std::function<void()> reload)
{
    m_engine->loadErrors->setReload(std::move(reload));
}

bool WebBrowser::ShowsErrorPage() const
{
    return m_engine->loadErrors->showsError();
}

LoadErrors* WebBrowser::loadErrors() const
{
    return m_engine->loadErrors;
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
    m_operations->raise([&] {
        if (OnBeforeNavigate2)
            OnBeforeNavigate2(this, request, cancel);
    });
    return cancel;
}

void WebBrowser::startNavigation(NavigationRequest request)
{
    if (raiseBeforeNavigate(request)) {
        m_recovery->loadDropped();
        return;
    }
    const NavigationPlan plan = planNavigation(request);
    Engine& e = *m_engine;
    if (plan.loadable())
        m_dialogs->dismiss();  // the page that asked is going away
    if (!plan.loadable()) {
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
    e.current = request.url;
    if (request.url == QLatin1String("about:blank"))
        m_operations->holdForBlank(kBlankHoldLimitMs);
    const qint64 now = m_clock.elapsed();
    m_announced.announce(plan.url, now);
    const QByteArray address = plan.url.toString(QUrl::FullyEncoded).toUtf8();
    if (!plan.frame.isEmpty()) {
        const QByteArray script = frameLoadScript(plan.frame, plan.url.toString(QUrl::FullyEncoded), plan.replace).toUtf8();
        QPointer<WebBrowser> self(this);
        auto* target = new QUrl(plan.url);
        webkit_web_view_evaluate_javascript(
            e.view, script.constData(), -1, kClientWorld, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer user) {
            std::unique_ptr<QUrl> url(static_cast<QUrl*>(user));
            JSCValue* found = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
            const bool inFrame = found && jsc_value_is_boolean(found) && jsc_value_to_boolean(found);
            if (found)
                g_object_unref(found);
            if (!inFrame) {
                auto* view = WEBKIT_WEB_VIEW(source);
                const QByteArray address = url->toString(QUrl::FullyEncoded).toUtf8();
                if (auto* self = static_cast<WebBrowser*>(browserOfView(view)))
                    self->m_engine->ownLoad([&] { webkit_web_view_load_uri(view, address.constData()); });
            }
            },
            target);
        return;
    }
    if (plan.post) {
        // The engine loads no request with a body of ours: a form of our own
        // sends it, as a page's form would.
        const PostFormDocument document = postFormDocument(plan.url.toString(QUrl::FullyEncoded), plan.body,
                                                           request.contentType);
        if (!document.exact)
            qInfo("velmora: the POST body is sent as a form would send it, not byte for byte");
        e.formHop = true;
        m_announced.announce(QUrl(QStringLiteral("about:blank")), now);
        e.ownLoad([&] { webkit_web_view_load_html(e.view, document.html.toUtf8().constData(), "about:blank"); });
        return;
    }
    const QString shown = LocationURL();
    if (plan.replace && plan.headers.isEmpty() && !shown.isEmpty() && shown != QLatin1String("about:blank")) {
        // The engine keeps no history entry for a load that replaces the
        // current document; a page without a document yet simply loads.
        const QByteArray script = replaceScript(plan.url.toString(QUrl::FullyEncoded)).toUtf8();
        webkit_web_view_evaluate_javascript(e.view, script.constData(), -1, kClientWorld, nullptr, nullptr, nullptr,
                                            nullptr);
        return;
    }
    if (plan.headers.isEmpty()) {
        e.ownLoad([&] { webkit_web_view_load_uri(e.view, address.constData()); });
        return;
    }
    WebKitURIRequest* uriRequest = webkit_uri_request_new(address.constData());
    if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(uriRequest)) {
        for (const auto& [name, value] : plan.headers)
            soup_message_headers_replace(headers, name.constData(), value.constData());
    }
    e.ownLoad([&] { webkit_web_view_load_request(e.view, uriRequest); });
    g_object_unref(uriRequest);
}

void WebBrowser::Stop()
{
    m_operations->perform([this] { webkit_web_view_stop_loading(m_engine->view); });
}

QString WebBrowser::LocationURL() const
{
    return m_engine->shown;
}

QString WebBrowser::CurrentAddress() const
{
    return m_engine->current.isEmpty() ? LocationURL() : m_engine->current;
}

QString WebBrowser::Title() const
{
    return fromUtf8(webkit_web_view_get_title(m_engine->view));
}

void WebBrowser::RunScript(const QString& script)
{
    RunScript(script, nullptr);
}

void WebBrowser::RunScript(const QString& script, std::function<void(const QVariant&)> done)
{
    struct Pending {
        QPointer<WebBrowser> self;
        std::function<void(const QVariant&)> done;
    };
    m_operations->perform([this, script, done = std::move(done)]() mutable {
    const QByteArray text = script.toUtf8();
    webkit_web_view_evaluate_javascript(
        m_engine->view, text.constData(), text.size(), nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer user) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(user));
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        const QVariant out = toVariant(value);
        if (value)
            g_object_unref(value);
        if (pending->self && pending->done)
            guard([&] { pending->done(out); });
        },
        new Pending{this, std::move(done)});
    });
}

void WebBrowser::TrustNewWindows()
{
    m_newWindows.trustFor(m_clock.elapsed());
}

void WebBrowser::AllowGamePowers(bool on)
{
    m_engine->allowPowers = on;
    applyPowers(webkit_web_view_get_settings(m_engine->view), on);
}

bool WebBrowser::FullScreen() const
{
    return m_engine->fullScreen;
}

void WebBrowser::ExitFullScreen()
{
    if (m_engine->fullScreen)
        RunScript(QStringLiteral("document.exitFullscreen && document.exitFullscreen()"));
}

void WebBrowser::ReleasePointer()
{
    RunScript(QStringLiteral("document.exitPointerLock && document.exitPointerLock()"));
}

// ------------------------------------------------------------------- events

void WebBrowser::raiseNavigateComplete(const QString& url)
{
    m_operations->raise([&] {
        if (OnNavigateComplete2)
            OnNavigateComplete2(this, url);
    });
}

QString WebBrowser::bridgeMessage(const QString& text)
{
    const BridgeMessage m = parseBridgeMessage(text);
    if (m.kind == QLatin1String("form") && m.method == QLatin1String("POST")) {
        NavigationRequest request = NavigationRequest::get(m.url);
        request.targetFrame = m.target;
        const EncodedForm form = encodeForm(m.enctype, m.charset, m.entries, makeFormBoundary());
        request.postData = form.body;
        request.contentType = form.contentType;
        m_engine->forms.append({m.url, request, m_clock.elapsed()});
        if (m_engine->forms.size() > 16)
            m_engine->forms.removeFirst();
    } else if (m.kind == QLatin1String("doc") && !m.top && m.url != QLatin1String("about:blank") &&
               m.url != QLatin1String("about:srcdoc")) {
        raiseNavigateComplete(m.url);
    } else if (m.kind == QLatin1String("close") && m.top && m_engine->allowPowers) {
        QPointer<WebBrowser> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->OnCloseRequest)
                guard([&] { self->OnCloseRequest(self); });
        });
    }
    return QStringLiteral("go");
}

void WebBrowser::onNewWindow(const QString& url, bool userInitiated)
{
    // A page may not flood the desktop: its windows need a player's click.
    if (!m_newWindows.admitOrLog(userInitiated, m_clock.elapsed()))
        return;
    m_operations->raise([&] {
        if (OnNewWindow)
            OnNewWindow(this, url);
    });
}

}  // namespace velmora
