// A page's print(): the print dialog only right after the player's own click
// or key in the page, one at a time, and never one that runs a loop of its
// own (the engine's does, and the client's exit could not end it).
#include "browser/webkitgtk/WebKitPage.h"

#include "browser/webkitgtk/GtkEmbed.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <webkit2/webkit2.h>
#include <gtk/gtkunixprint.h>

namespace velmora {
namespace {

constexpr const char kPrintKey[] = "velmora-print";

struct PagePrint;
void closeDialog(PagePrint* print);

// A window that hides (to the tray) takes the dialog along; minimising keeps
// it, the window manager hiding it with its window.
class WindowHides final : public QObject {
public:
    WindowHides(QWidget* window, PagePrint* print) : QObject(window), m_print(print)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_print && event->type() == QEvent::Hide && !event->spontaneous())
            closeDialog(m_print);
        return QObject::eventFilter(watched, event);
    }
    // Its deletion waits for the event loop; the dialog's end does not.
    void forget() { m_print = nullptr; }

private:
    PagePrint* m_print;
};

// The page's print dialog while it is open, with the operation it answers.
struct PagePrint {
    GtkWidget* dialog = nullptr;
    WebKitPrintOperation* operation = nullptr;
    QPointer<WindowHides> watch;  // its window's hiding
};

PagePrint* printOf(WebKitWebView* view)
{
    return static_cast<PagePrint*>(g_object_get_data(G_OBJECT(view), kPrintKey));
}

void closeDialog(PagePrint* print)
{
    GtkWidget* dialog = print->dialog;
    WebKitPrintOperation* operation = print->operation;
    print->dialog = nullptr;
    print->operation = nullptr;
    if (print->watch) {
        print->watch->forget();
        print->watch->deleteLater();
    }
    if (dialog) {
        g_signal_handlers_disconnect_by_data(dialog, print);
        gtk_widget_destroy(dialog);
        g_object_unref(dialog);
    }
    if (operation)
        g_object_unref(operation);
}

void forgetPrint(gpointer data)
{
    auto* print = static_cast<PagePrint*>(data);
    closeDialog(print);
    delete print;
}

void printFinished(WebKitPrintOperation* operation, gpointer)
{
    g_object_unref(operation);  // the ref taken when it was sent
}

void answered(GtkDialog* dialog, gint response, gpointer data)
{
    auto* print = static_cast<PagePrint*>(data);
    if (response == GTK_RESPONSE_OK && print->operation) {
        GtkPrintUnixDialog* chooser = GTK_PRINT_UNIX_DIALOG(dialog);
        GtkPrintSettings* settings = gtk_print_unix_dialog_get_settings(chooser);
        if (GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(chooser))
            gtk_print_settings_set_printer(settings, gtk_printer_get_name(printer));
        webkit_print_operation_set_print_settings(print->operation, settings);
        webkit_print_operation_set_page_setup(print->operation, gtk_print_unix_dialog_get_page_setup(chooser));
        g_object_unref(settings);
        // It prints after the dialog has gone: it lives until it has finished.
        WebKitPrintOperation* operation = WEBKIT_PRINT_OPERATION(g_object_ref(print->operation));
        g_signal_connect(operation, "finished", G_CALLBACK(printFinished), nullptr);
        webkit_print_operation_print(operation);
    }
    closeDialog(print);
}

gboolean printAsked(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self)
{
    auto* page = static_cast<WebKitPage*>(self);
    PagePrint* print = printOf(view);
    if (print->dialog)
        return TRUE;  // one at a time
    // The engine names no gesture for print(): the player's own press or key
    // alone counts, once.
    if (!page->spendPlayerGesture(true)) {
        page->events->printRefused();
        return TRUE;
    }
    QWidget* window = page->widget()->window();
    GtkWidget* dialog = gtk_print_unix_dialog_new("打印", nullptr);
    g_object_ref(dialog);
    GtkPrintUnixDialog* chooser = GTK_PRINT_UNIX_DIALOG(dialog);
    if (GtkPrintSettings* settings = webkit_print_operation_get_print_settings(operation))
        gtk_print_unix_dialog_set_settings(chooser, settings);
    if (GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation))
        gtk_print_unix_dialog_set_page_setup(chooser, setup);
    gtk_print_unix_dialog_set_embed_page_setup(chooser, TRUE);
    gtk_print_unix_dialog_set_manual_capabilities(
        chooser,
        GtkPrintCapabilities(GTK_PRINT_CAPABILITY_NUMBER_UP | GTK_PRINT_CAPABILITY_NUMBER_UP_LAYOUT |
                             GTK_PRINT_CAPABILITY_PAGE_SET | GTK_PRINT_CAPABILITY_REVERSE |
                             GTK_PRINT_CAPABILITY_COPIES | GTK_PRINT_CAPABILITY_COLLATE | GTK_PRINT_CAPABILITY_SCALE));
    gtk_window_set_modal(GTK_WINDOW(dialog), FALSE);
    print->dialog = dialog;
    print->operation = WEBKIT_PRINT_OPERATION(g_object_ref(operation));
    g_signal_connect(dialog, "response", G_CALLBACK(answered), print);
    print->watch = new WindowHides(window, print);
    keepAboveWindow(dialog, window);
    gtk_window_present(GTK_WINDOW(dialog));
    return TRUE;  // not the engine's dialog, which runs a loop of its own
}

// A page whose process died has nothing left to print; one that goes away
// takes its dialog along.
void processGone(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer)
{
    closeDialog(printOf(view));
}

void viewGone(GtkWidget* view, gpointer)
{
    closeDialog(printOf(WEBKIT_WEB_VIEW(view)));
}

}  // namespace

void connectPrint(WebKitPage* page)
{
    g_object_set_data_full(G_OBJECT(page->view), kPrintKey, new PagePrint, forgetPrint);
    connectSignals(page, {{"print", G_CALLBACK(printAsked)}, {"web-process-terminated", G_CALLBACK(processGone)}});
    g_signal_connect(page->view, "destroy", G_CALLBACK(viewGone), nullptr);
}

}  // namespace velmora
