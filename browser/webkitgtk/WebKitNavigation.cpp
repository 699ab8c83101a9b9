// The engine's questions about where a page goes: its navigations, its new
// windows, and answers that are files rather than pages. One dispatcher per
// signal; every decision is the browser's.
#include "browser/webkitgtk/WebKitPage.h"

#include "browser/webkitgtk/WebKitValues.h"

#include <webkit2/webkit2.h>

namespace velmora {
namespace {

// An answer the engine cannot show, or one its server sends as an attachment.
bool isFile(WebKitResponsePolicyDecision* response)
{
    if (!webkit_response_policy_decision_is_mime_type_supported(response))
        return true;
    WebKitURIResponse* answer = webkit_response_policy_decision_get_response(response);
    SoupMessageHeaders* headers = answer ? webkit_uri_response_get_http_headers(answer) : nullptr;
    const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    return disposition && QByteArray(disposition).trimmed().toLower().startsWith("attachment");
}

QString addressOf(WebKitNavigationAction* action)
{
    WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
    return request ? fromUtf8(webkit_uri_request_get_uri(request)) : QString();
}

bool engineSaysGesture(WebKitNavigationAction* action)
{
    return action && webkit_navigation_action_is_user_gesture(action);
}

void decideNavigation(WebKitPage* page, WebKitNavigationPolicyDecision* navigation)
{
    auto* decision = WEBKIT_POLICY_DECISION(navigation);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
    PageEvents::AskedNavigation asked;
    asked.address = addressOf(action);
    asked.redirect = webkit_navigation_action_is_redirect(action);
    asked.form = kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED || kind == WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED;
    asked.formPost = asked.form && qstrcmp(webkit_uri_request_get_http_method(request), "POST") == 0;
    asked.byPlayer = page->byThePlayer(engineSaysGesture(action));
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    asked.referrer = fromUtf8(headers ? soup_message_headers_get_one(headers, "Referer") : nullptr);
    if (page->events->navigationAsked(asked))
        webkit_policy_decision_use(decision);
    else
        webkit_policy_decision_ignore(decision);
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer self)
{
    auto* page = static_cast<WebKitPage*>(self);
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        // A file, not a page: the download asks the player first.
        if (isFile(WEBKIT_RESPONSE_POLICY_DECISION(decision)))
            webkit_policy_decision_download(decision);
        else
            webkit_policy_decision_use(decision);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
        // The engine never makes a window of its own: the windows' rule decides.
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        webkit_policy_decision_ignore(decision);
        page->events->newWindowAsked(addressOf(action), page->spendPlayerGesture(engineSaysGesture(action)));
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        decideNavigation(page, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        return TRUE;
    }
    return FALSE;
}

// A page's window.open comes here, not as a new-window policy decision (a
// link's or a form's target does).
GtkWidget* createWindow(WebKitWebView*, WebKitNavigationAction* action, gpointer self)
{
    auto* page = static_cast<WebKitPage*>(self);
    page->events->newWindowAsked(addressOf(action), page->spendPlayerGesture(engineSaysGesture(action)));
    return nullptr;
}

}  // namespace

void connectNavigation(WebKitPage* page)
{
    connectSignals(page, {{"decide-policy", G_CALLBACK(decidePolicy)}, {"create", G_CALLBACK(createWindow)}});
}

}  // namespace velmora
