// A server's (or a proxy's) request for a user name and password: the
// client's own question instead of the engine's, which it would draw inside
// the page (hidden while the game page loads, and deaf to the first keys).
#include "browser/webkitgtk/WebKitPage.h"

#include "browser/webkitgtk/WebKitValues.h"

#include <webkit2/webkit2.h>

#include <memory>

namespace velmora {
namespace {

// One question the engine waits on. The answer and the engine's withdrawal
// may come in either order; whichever is first settles it.
struct Pending : std::enable_shared_from_this<Pending> {
    WebKitAuthenticationRequest* request = nullptr;
    PageEvents* events = nullptr;
    quint64 id = 0;
    gulong withdrawn = 0;
    bool settled = false;

    ~Pending()
    {
        if (withdrawn)
            g_signal_handler_disconnect(request, withdrawn);
        // An answer never given (the browser went first) must not hold the load.
        if (!settled)
            webkit_authentication_request_cancel(request);
        g_object_unref(request);
    }
};

quint64 g_lastId = 0;

void withdrawnByEngine(WebKitAuthenticationRequest*, gpointer data)
{
    auto* pending = static_cast<Pending*>(data);
    if (pending->settled)
        return;
    // The browser lets go of the answer now; the question ends after this handler.
    const std::shared_ptr<Pending> keep = pending->shared_from_this();
    pending->settled = true;
    pending->events->loginWithdrawn(pending->id);
}

bool asksForPassword(WebKitAuthenticationScheme scheme)
{
    switch (scheme) {
    case WEBKIT_AUTHENTICATION_SCHEME_DEFAULT:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_BASIC:
    case WEBKIT_AUTHENTICATION_SCHEME_HTTP_DIGEST:
    case WEBKIT_AUTHENTICATION_SCHEME_NTLM: return true;
    default: return false;
    }
}

// The copy of a secret the engine got is wiped before it is freed.
void wipe(QByteArray& bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

gboolean authenticate(WebKitWebView* view, WebKitAuthenticationRequest* request, gpointer self)
{
    auto* page = static_cast<WebKitPage*>(self);
    // Certificates (the client's own, their PIN, a server's trust) are never
    // asked about: refused as the engine's doubted certificates are.
    if (!asksForPassword(webkit_authentication_request_get_scheme(request))) {
        webkit_authentication_request_cancel(request);
        return TRUE;
    }
    // Nothing the player types is kept beyond the session, and nothing of
    // the engine's keyring is offered instead of asking.
    webkit_authentication_request_set_can_save_credentials(request, FALSE);

    auto pending = std::make_shared<Pending>();
    pending->request = WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request));
    pending->events = page->events;
    pending->id = ++g_lastId;
    pending->withdrawn = g_signal_connect(request, "cancelled", G_CALLBACK(withdrawnByEngine), pending.get());

    PageEvents::LoginAsked asked;
    asked.id = pending->id;
    asked.host = fromUtf8(webkit_authentication_request_get_host(request));
    asked.port = int(webkit_authentication_request_get_port(request));
    asked.realm = fromUtf8(webkit_authentication_request_get_realm(request));
    asked.proxy = webkit_authentication_request_is_for_proxy(request);
    asked.retry = webkit_authentication_request_is_retry(request);
    asked.page = fromUtf8(webkit_web_view_get_uri(view));
    page->events->loginAsked(asked, [pending](bool cancelled, const QString& user, const QString& password) {
        if (pending->settled)
            return;  // the engine withdrew it meanwhile
        pending->settled = true;
        if (cancelled) {
            webkit_authentication_request_cancel(pending->request);
            return;
        }
        QByteArray name = user.toUtf8();
        QByteArray secret = password.toUtf8();
        // For this run only: the engine's session keeps it for the site's
        // next requests, nothing goes to disk or to a keyring.
        WebKitCredential* credential =
            webkit_credential_new(name.constData(), secret.constData(), WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
        wipe(name);
        wipe(secret);
        webkit_authentication_request_authenticate(pending->request, credential);
        webkit_credential_free(credential);
    });
    return TRUE;
}

}  // namespace

void connectAuthentication(WebKitPage* page)
{
    // The engine would otherwise offer and store logins in the desktop's keyring.
    webkit_website_data_manager_set_persistent_credential_storage_enabled(
        webkit_web_view_get_website_data_manager(page->view), FALSE);
    connectSignals(page, {{"authenticate", G_CALLBACK(authenticate)}});
}

}  // namespace velmora
