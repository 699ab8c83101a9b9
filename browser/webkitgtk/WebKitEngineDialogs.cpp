// The windows the engine opens over the pages on its own (the file chooser
// of a file field, the colour chooser, a list's popup; the client's print
// dialog too): they belong to no Qt window, so they go when the client ends,
// with the windows the player sees.
#include "browser/PageEngine.h"

#include <gtk/gtk.h>
#include <gtk/gtkx.h>

namespace velmora {

void closeEngineDialogs()
{
    if (!gdk_display_get_default())
        return;  // GTK was never opened
    GList* windows = gtk_window_list_toplevels();
    for (GList* at = windows; at; at = at->next)
        g_object_ref(at->data);
    for (GList* at = windows; at; at = at->next) {
        GtkWidget* window = GTK_WIDGET(at->data);
        if (GTK_IS_PLUG(window) || !gtk_widget_get_visible(window))
            continue;
        // A dialog's answer goes to whoever opened it (the engine's request
        // is cancelled, as by Esc); anything else is only taken off screen,
        // and goes with its page.
        if (GTK_IS_DIALOG(window))
            gtk_dialog_response(GTK_DIALOG(window), GTK_RESPONSE_DELETE_EVENT);
        if (gtk_widget_get_visible(window))
            gtk_widget_hide(window);
    }
    g_list_free_full(windows, g_object_unref);
    gdk_display_flush(gdk_display_get_default());
}

}  // namespace velmora
