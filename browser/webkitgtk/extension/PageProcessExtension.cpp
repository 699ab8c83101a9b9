// Loaded by the engine into each page process: tells the page's view which
// process it is, so the client can find it from outside (the process id seen
// inside the engine's sandbox is the sandbox's own, hence the start time too).
#include "system/linux/ProcessTable.h"

#include <unistd.h>

#include <webkit2/webkit-web-extension.h>

namespace {

void pageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    GVariant* who = g_variant_new("(tt)", guint64(getpid()), guint64(velmora::sys::startTime(getpid())));
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("velmora.page-process", who), nullptr, nullptr,
                                         nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
}
