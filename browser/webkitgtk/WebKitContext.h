#pragma once

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
class QWidget;

namespace velmora {

// The one engine context both windows' pages share: its profile folder (with
// the cookies kept across starts), its cache, and the start-game scheme.
WebKitWebContext* sharedWebContext();

// The client's browser widget that shows this view, if any.
QWidget* browserOfView(WebKitWebView* view);

// Starts finding out whether the engine's page sandbox can start here, so
// that the answer is ready when the first page is made (pageSandboxFailure).
void startSandboxCheck();

// The script world the client's own scripts run in, apart from the page's.
inline constexpr const char* kClientWorld = "velmora";

}  // namespace velmora
