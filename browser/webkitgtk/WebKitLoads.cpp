// The top document's loads as the engine reports them, and why one failed.
#include "browser/webkitgtk/WebKitPage.h"

#include "browser/webkitgtk/WebKitValues.h"

#include <webkit2/webkit2.h>

namespace velmora {
namespace {

// The engine follows a server's redirects up to this many, then fails the load.
constexpr int kRedirectLimit = 20;

FailureKind failureOf(const GError* error, int redirects)
{
    if (!error)
        return FailureKind::None;
    // The engine names no error of its own for it: a load that went round
    // its whole share of redirects is in a loop.
    if (redirects >= kRedirectLimit)
        return FailureKind::TooManyRedirects;
    if (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED)
        return FailureKind::Aborted;
    if (error->domain == WEBKIT_POLICY_ERROR)
        return FailureKind::Aborted;  // a navigation the client or the page itself stopped
    if (error->domain == G_TLS_ERROR)
        return FailureKind::Insecure;
    // Refused, reset, a name not found, an empty answer, offline, a scheme
    // the network does not know.
    return FailureKind::Network;
}

void loadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self)
{
    auto* page = static_cast<WebKitPage*>(self);
    PageEvents& events = *page->events;
    const QString address = fromUtf8(webkit_web_view_get_uri(view));
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        page->redirects = 0;
        if (!events.loadStarted(address))
            webkit_web_view_stop_loading(view);
        return;
    case WEBKIT_LOAD_REDIRECTED: ++page->redirects; return;
    case WEBKIT_LOAD_COMMITTED: events.loadCommitted(address); return;
    case WEBKIT_LOAD_FINISHED: events.loadFinished(address); return;
    }
}

gboolean loadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self)
{
    auto* page = static_cast<WebKitPage*>(self);
    PageEvents& events = *page->events;
    // An address the engine cannot show (one its parser refuses, such as a
    // server's redirect to a start-game address): the page stays as it was,
    // not the engine's own page in its place.
    if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI)) {
        events.addressRefused(fromUtf8(uri));
        events.loadFailed(fromUtf8(uri), FailureKind::Aborted, error->code);
        return TRUE;
    }
    // True: the client's message instead of the engine's page.
    return events.loadFailed(fromUtf8(uri), failureOf(error, page->redirects), error ? error->code : 0);
}

gboolean tlsFailed(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags, gpointer self)
{
    // Never accepted: the page is refused and the player is told why.
    return static_cast<WebKitPage*>(self)->events->loadFailed(fromUtf8(uri), FailureKind::Insecure, 0);
}

void uriChanged(GObject*, GParamSpec*, gpointer self)
{
    auto* page = static_cast<WebKitPage*>(self);
    page->events->addressChanged(fromUtf8(webkit_web_view_get_uri(page->view)));
}

void titleChanged(GObject*, GParamSpec*, gpointer self)
{
    static_cast<WebKitPage*>(self)->events->titleChanged();
}

}  // namespace

void connectLoads(WebKitPage* page)
{
    connectSignals(page, {{"load-changed", G_CALLBACK(loadChanged)},
                          {"load-failed", G_CALLBACK(loadFailed)},
                          {"load-failed-with-tls-errors", G_CALLBACK(tlsFailed)},
                          {"notify::uri", G_CALLBACK(uriChanged)},
                          {"notify::title", G_CALLBACK(titleChanged)}});
}

}  // namespace velmora
