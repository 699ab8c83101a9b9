// The floor of the benchmark: one engine view showing the page named on the
// command line, and nothing else. No client can start faster or smaller on
// the same engine.
//
//     velmora-floor <address> [<width>x<height>]
//
// With a size, the view takes it once a page after the first has loaded, as
// the game window, with a page of that size, takes over from the login view
// at the hand-off: the login page keeps the login view's size and memory.
//
// A bare GTK window holding one WebKitWebView, with the engine's sandbox on,
// drawn as the client draws its pages: no Qt around it.
#include "system/DisplayProbe.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

struct Floor {
    GtkWindow* window = nullptr;
    WebKitWebView* view = nullptr;
    int gameWidth = 0;
    int gameHeight = 0;
    int loads = 0;
};

bool parseSize(const char* text, int* width, int* height)
{
    char end = 0;
    return std::sscanf(text, "%dx%d%c", width, height, &end) == 2 && *width > 0 && *height > 0;
}

void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
{
    auto* floor = static_cast<Floor*>(data);
    if (event != WEBKIT_LOAD_FINISHED || floor->gameWidth <= 0)
        return;
    // After the game page's load, not at its start: the hand-off stays the
    // engine's own, and the memory with the game page is that at the game's size.
    GtkWidget* view = GTK_WIDGET(floor->view);
    if (++floor->loads > 1 && (gtk_widget_get_allocated_width(view) != floor->gameWidth ||
                               gtk_widget_get_allocated_height(view) != floor->gameHeight))
        gtk_window_resize(floor->window, floor->gameWidth, floor->gameHeight);
}

}  // namespace

int main(int argc, char** argv)
{
    // The client's pages are GTK on X11, embedded in its Qt windows.
    gdk_set_allowed_backends("x11");
    // Asked before GTK opens the display, as the client asks it.
    // As the client draws: engines past 2.50 composite always (a page drawn
    // without compositing can stay blank there).
    const bool drawInSoftware = !velmora::sys::displayRendersDirectly() &&
                                webkit_get_major_version() == 2 && webkit_get_minor_version() <= 50;
    gtk_init(&argc, &argv);

    Floor floor;
    if (argc > 2 && !parseSize(argv[2], &floor.gameWidth, &floor.gameHeight))
        floor.gameWidth = floor.gameHeight = 0;

    // Nothing kept on disk: every run starts as fresh as the bench's home.
    WebKitWebContext* context = webkit_web_context_new_ephemeral();
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    floor.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
    g_object_unref(context);
    if (drawInSoftware) {
        // Without direct rendering OpenGL would run in software in the page
        // process only to be read back; plain images cost less.
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(floor.view),
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    g_signal_connect(floor.view, "load-changed", G_CALLBACK(loadChanged), &floor);

    floor.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // The size of the client's login view.
    gtk_window_set_default_size(floor.window, 681, 366);
    gtk_container_add(GTK_CONTAINER(floor.window), GTK_WIDGET(floor.view));
    g_signal_connect(floor.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    webkit_web_view_load_uri(floor.view, argc > 1 ? argv[1] : "about:blank");
    gtk_widget_show_all(GTK_WIDGET(floor.window));
    gtk_main();
    return 0;
}
