// What a page asks of the player and the desktop: its dialogs, the whole
// screen, the pointer, the clipboard, a context menu.
#include "browser/webkitgtk/WebKitPage.h"

#include "browser/webkitgtk/WebKitValues.h"

#include <webkit2/webkit2.h>

namespace velmora {
namespace {

PageDialogKind kindOf(WebKitScriptDialogType type)
{
    switch (type) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        return PageDialogKind::Confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
        return PageDialogKind::Prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        return PageDialogKind::Unload;
    default:
        return PageDialogKind::Alert;
    }
}

gboolean scriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self)
{
    const PageDialogKind kind = kindOf(webkit_script_dialog_get_dialog_type(dialog));
    const QString text = fromUtf8(webkit_script_dialog_get_message(dialog));
    const QString preset =
        kind == PageDialogKind::Prompt ? fromUtf8(webkit_script_dialog_prompt_get_default_text(dialog)) : QString();
    QString answer;
    const bool yes = static_cast<WebKitPage*>(self)->events->dialogAsked(kind, text, preset, &answer);
    if (kind == PageDialogKind::Prompt)
        webkit_script_dialog_prompt_set_text(dialog, yes ? answer.toUtf8().constData() : nullptr);
    else if (kind != PageDialogKind::Alert)
        webkit_script_dialog_confirm_set_confirmed(dialog, yes);
    return TRUE;
}

gboolean contextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    return TRUE;  // the windows have menus of their own
}

gboolean permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer self)
{
    // The game page may hold the pointer (Esc lets it go); nothing else is
    // granted, reading the clipboard least of all.
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request) && static_cast<WebKitPage*>(self)->powers)
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    return TRUE;
}

gboolean enterFullScreen(WebKitWebView*, gpointer self)
{
    return !static_cast<WebKitPage*>(self)->events->fullScreenAsked(true);  // true refuses
}

gboolean leaveFullScreen(WebKitWebView*, gpointer self)
{
    static_cast<WebKitPage*>(self)->events->fullScreenAsked(false);
    return FALSE;
}

}  // namespace

void applyPowers(WebKitWebView* view, bool on)
{
    // The whole screen, and writing the clipboard (the asynchronous API, and
    // the copy command from a script).
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_fullscreen(settings, on);
    webkit_settings_set_javascript_can_access_clipboard(settings, on);
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (qstrcmp(webkit_feature_get_identifier(feature), "AsyncClipboardAPI") == 0)
            webkit_settings_set_feature_enabled(settings, feature, on);
        // Never a page's reading of the clipboard without the player's paste.
        if (qstrcmp(webkit_feature_get_identifier(feature), "DOMPasteAllowed") == 0)
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
    webkit_feature_list_unref(features);
}

void connectPageRequests(WebKitPage* page)
{
    connectSignals(page, {{"script-dialog", G_CALLBACK(scriptDialog)},
                          {"context-menu", G_CALLBACK(contextMenu)},
                          {"permission-request", G_CALLBACK(permission)},
                          {"enter-fullscreen", G_CALLBACK(enterFullScreen)},
                          {"leave-fullscreen", G_CALLBACK(leaveFullScreen)}});
}

}  // namespace velmora
