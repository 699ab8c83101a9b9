// The page on WebKitGTK: a WebKitWebView in the Qt window, the client's
// scripts in it, and the operations the browser asks of it.
#include "browser/webkitgtk/WebKitPage.h"

#include "browser/BridgeScripts.h"
#include "browser/webkitgtk/GtkEmbed.h"
#include "browser/webkitgtk/WebKitContext.h"
#include "browser/webkitgtk/WebKitValues.h"
#include "system/DisplayProbe.h"
#include "system/linux/ProcessTable.h"

#include <QPointer>

#include <webkit2/webkit2.h>

#include <cmath>
#include <memory>
#include <utility>

namespace velmora {
namespace {

// Pages are drawn without OpenGL (prepareEngine).
bool g_drawInSoftware = false;
// How long after the player's press or key the engine counts a page's doing
// as the player's (its own transient activation).
constexpr qint64 kActivationMs = 1000;
constexpr const char kBrowserKey[] = "velmora-browser";

void addScript(WebKitUserContentManager* content, const QString& source, const char* world)
{
    const QByteArray text = source.toUtf8();
    WebKitUserScript* script =
        world ? webkit_user_script_new_for_world(text.constData(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
              : webkit_user_script_new(text.constData(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

gboolean playerInput(GtkWidget*, GdkEvent*, gpointer page)
{
    static_cast<WebKitPage*>(page)->notePlayerInput();
    return FALSE;  // the page still gets it
}

// Whether the engine still draws pages without compositing. Past 2.50 (2.54
// seen) a page drawn so can start without a single rendering update: loaded,
// visible and sized, it stays blank, runs no animation frame and never takes
// its autofocus, reload or resize notwithstanding. Those engines composite.
bool drawsWithoutCompositing()
{
    return webkit_get_major_version() < 2 || (webkit_get_major_version() == 2 && webkit_get_minor_version() <= 50);
}

}  // namespace

void prepareEngine()
{
    // Without direct rendering the engine's compositing runs OpenGL in
    // software in every page process: drawing the pages straight into shared
    // images costs each of them less memory.
    g_drawInSoftware = sys::xDisplayWithoutDirectRendering() && drawsWithoutCompositing();
    // The sandbox is part of what players trust: a setting left in the
    // environment does not take it away from the pages.
    for (const char* name : {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS", "WEBKIT_FORCE_SANDBOX"}) {
        if (g_getenv(name)) {
            qWarning("velmora: %s ignored: the page sandbox stays on", name);
            g_unsetenv(name);
        }
    }
    startSandboxCheck();
}

void setEngineWindowScale(int scale)
{
    setGtkWindowScale(scale);
}

std::unique_ptr<PageEngine> createPageEngine(PageEvents& events, QWidget* parent, bool startsBlank)
{
    return std::make_unique<WebKitPage>(events, parent, startsBlank);
}

void connectSignals(WebKitPage* page, std::initializer_list<PageSignal> signals)
{
    for (const PageSignal& signal : signals)
        g_signal_connect(page->view, signal.name, signal.handler, page);
}

QWidget* browserOfView(WebKitWebView* view)
{
    return static_cast<QWidget*>(g_object_get_data(G_OBJECT(view), kBrowserKey));
}

WebKitPage::WebKitPage(PageEvents& events, QWidget* parent, bool startsBlank) : events(&events)
{
    m_clock.start();
    initGtk();
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    addScript(content, bridgeSource(), kClientWorld);
    addScript(content, newWindowGuardSource(), nullptr);
    addScript(content, closeGuardSource(), nullptr);
    view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sharedWebContext(), "user-content-manager",
                                        content, nullptr));
    g_object_unref(content);
    g_object_set_data(G_OBJECT(view), kBrowserKey, parent);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    applyPowers(view, false);
    if (g_drawInSoftware)
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    connectNavigation(this);
    connectLoads(this);
    connectPageRequests(this);
    connectPageProcess(this);
    connectPrint(this);
    connectAuthentication(this);
    connectSignals(this, {{"button-press-event", G_CALLBACK(playerInput)},
                          {"key-press-event", G_CALLBACK(playerInput)},
                          {"touch-event", G_CALLBACK(playerInput)}});
    if (startsBlank) {
        // The page process takes longer to start than anything left to do
        // before the window's first page: it starts now, while the view is
        // placed and the window built. Its events come through the event
        // loop, which runs only after the first page has been asked for.
        webkit_web_view_load_uri(view, "about:blank");
        m_blankUnderWay = true;
    }
    m_embed = new GtkEmbed(GTK_WIDGET(view), parent);
    // A page's pixel is one of the form's, whatever GTK's whole window
    // scale (a player's fractional QT_SCALE_FACTOR).
    if (const double zoom = m_embed->gtkPixelsPerQtPixel(); std::abs(zoom - 1) > 0.001)
        webkit_web_view_set_zoom_level(view, zoom);
}

WebKitPage::~WebKitPage()
{
    g_object_set_data(G_OBJECT(view), kBrowserKey, nullptr);
    g_signal_handlers_disconnect_by_data(view, this);
    webkit_web_view_stop_loading(view);
    delete m_embed;  // takes the view with its GTK window
}

QWidget* WebKitPage::widget() const
{
    return m_embed;
}

void WebKitPage::exchangePlaces(PageEngine& engine)
{
    auto& other = static_cast<WebKitPage&>(engine);
    m_blankUnderWay = other.m_blankUnderWay = false;
    // The views change plugs; the plugs stay in their windows (a plug moved
    // to another Qt window in X is left undrawn).
    m_embed->exchangeChildren(*other.m_embed);
    std::swap(m_embed, other.m_embed);
    std::swap(events, other.events);
    g_object_set_data(G_OBJECT(view), kBrowserKey, m_embed->parentWidget());
    g_object_set_data(G_OBJECT(other.view), kBrowserKey, other.m_embed->parentWidget());
}

void WebKitPage::focusPage()
{
    m_embed->focusChild();
}

bool WebKitPage::byThePlayer(bool engineSaysGesture) const
{
    return engineSaysGesture && m_lastInputAt >= 0 && m_clock.elapsed() - m_lastInputAt <= kActivationMs;
}

bool WebKitPage::spendPlayerGesture(bool engineSaysGesture)
{
    if (!byThePlayer(engineSaysGesture))
        return false;
    m_lastInputAt = -1;
    return true;
}

void WebKitPage::load(const QUrl& url, const QList<HttpHeader>& headers)
{
    const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
    // The blank asked for is the one under way since the page was made.
    if (std::exchange(m_blankUnderWay, false) && headers.isEmpty() && address == "about:blank")
        return;
    if (headers.isEmpty()) {
        webkit_web_view_load_uri(view, address.constData());
        return;
    }
    WebKitURIRequest* request = webkit_uri_request_new(address.constData());
    if (SoupMessageHeaders* sent = webkit_uri_request_get_http_headers(request)) {
        for (const auto& [name, value] : headers)
            soup_message_headers_replace(sent, name.constData(), value.constData());
    }
    webkit_web_view_load_request(view, request);
    g_object_unref(request);
}

void WebKitPage::loadDocument(const QString& html, const QString& address)
{
    m_blankUnderWay = false;
    webkit_web_view_load_html(view, html.toUtf8().constData(), address.toUtf8().constData());
}

void WebKitPage::stop()
{
    m_blankUnderWay = false;
    webkit_web_view_stop_loading(view);
}

void WebKitPage::runScript(const QString& script, ScriptWorld world, std::function<void(const QVariant&)> done)
{
    using Done = std::function<void(const QVariant&)>;
    const QByteArray text = script.toUtf8();
    webkit_web_view_evaluate_javascript(
        view, text.constData(), text.size(), world == ScriptWorld::Client ? kClientWorld : nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer user) {
        std::unique_ptr<Done> done(static_cast<Done*>(user));
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
        const QVariant out = toVariant(value);
        if (value)
            g_object_unref(value);
        if (*done)
            (*done)(out);
        },
        new Done(std::move(done)));
}

QString WebKitPage::title() const
{
    return fromUtf8(webkit_web_view_get_title(view));
}

int WebKitPage::answerStatus() const
{
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    WebKitURIResponse* answer = resource ? webkit_web_resource_get_response(resource) : nullptr;
    return answer ? int(webkit_uri_response_get_status_code(answer)) : 0;
}

void WebKitPage::readAnswerBody(std::function<void(bool hasBody)> done)
{
    using Done = std::function<void(bool)>;
    WebKitWebResource* resource = webkit_web_view_get_main_resource(view);
    if (!resource) {
        done(false);
        return;
    }
    webkit_web_resource_get_data(
        resource, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer user) {
        std::unique_ptr<Done> done(static_cast<Done*>(user));
        gsize size = 0;
        guchar* body = webkit_web_resource_get_data_finish(WEBKIT_WEB_RESOURCE(source), result, &size, nullptr);
        // An empty answer comes as a lone NUL.
        const bool hasBody =
            body &&
            !QByteArray(reinterpret_cast<const char*>(body), qsizetype(size)).replace('\0', "").trimmed().isEmpty();
        g_free(body);
        (*done)(hasBody);
        },
        new Done(std::move(done)));
}

void WebKitPage::endPageProcess()
{
    m_blankUnderWay = false;
    webkit_web_view_terminate_web_process(view);
}

qint64 WebKitPage::pageProcessId() const
{
    if (!innerPid)
        return 0;
    if (processId && sys::startTime(processId) == processStarted)
        return processId;
    processId = sys::findProcess(innerPid, processStarted);
    return processId;
}

bool WebKitPage::pageAnswers() const
{
    return webkit_web_view_get_is_web_process_responsive(view);
}

void WebKitPage::allowPowers(bool on)
{
    powers = on;
    applyPowers(view, on);
}

}  // namespace velmora
