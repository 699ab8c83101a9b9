// The page's process: which one it is (it names itself through the client's
// extension, from inside the engine's sandbox), and its end.
#include "browser/webkitgtk/WebKitPage.h"

#include <webkit2/webkit2.h>

namespace velmora {
namespace {

void processGone(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self)
{
    auto* page = static_cast<WebKitPage*>(self);
    // The ids are cleared before the events hear of the end, so a handler that asks
    // hasPageProcess() from inside pageProcessEnded() already gets false.
    page->innerPid = 0;
    page->processStarted = 0;
    page->processId = 0;
    page->events->pageProcessEnded(reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API,
                                  reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT);
}

gboolean userMessage(WebKitWebView*, WebKitUserMessage* message, gpointer self)
{
    // FALSE leaves a message of another name to other handlers; one of this name is always
    // claimed, even when malformed.
    if (qstrcmp(webkit_user_message_get_name(message), "velmora.page-process") != 0)
        return FALSE;
    GVariant* who = webkit_user_message_get_parameters(message);
    // g_variant_get needs the exact type: anything but two unsigned 64-bit numbers is dropped
    // here, and the ids held so far stay.
    if (!who || !g_variant_is_of_type(who, G_VARIANT_TYPE("(tt)")))
        return TRUE;
    guint64 inner = 0;
    guint64 started = 0;
    g_variant_get(who, "(tt)", &inner, &started);
    auto* page = static_cast<WebKitPage*>(self);
    page->innerPid = qint64(inner);
    page->processStarted = started;
    // An outside id looked up for an earlier process must not be taken for this one's.
    page->processId = 0;
    return TRUE;
}

}  // namespace

void connectPageProcess(WebKitPage* page)
{
    connectSignals(page, {{"web-process-terminated", G_CALLBACK(processGone)},
                          {"user-message-received", G_CALLBACK(userMessage)}});
}

}  // namespace velmora
