// Loaded by the engine into each page process: tells the page's view which
// process it is, so the client can find it from outside (the process id seen
// inside the engine's sandbox is the sandbox's own, hence the start time too).
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include <webkit2/webkit-web-extension.h>

namespace {

// Field 22 of /proc/self/stat: clock ticks since boot when the process started.
guint64 startTicks()
{
    char text[1024];
    std::FILE* stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return 0;
    const size_t n = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[n] = '\0';
    const char* p = std::strrchr(text, ')');
    if (!p)
        return 0;
    int field = 2;  // the field that ends at p + 1
    for (++p; *p && field < 22; ++p)
        if (*p == ' ')
            ++field;
    unsigned long long ticks = 0;
    return std::sscanf(p, "%llu", &ticks) == 1 ? guint64(ticks) : 0;
}

void pageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    GVariant* who = g_variant_new("(tt)", guint64(getpid()), startTicks());
    webkit_web_page_send_message_to_view(page, webkit_user_message_new("velmora.page-process", who), nullptr, nullptr,
                                         nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    g_signal_connect(extension, "page-created", G_CALLBACK(pageCreated), nullptr);
}
