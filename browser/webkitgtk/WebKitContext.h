#pragma once

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitUserContentManager WebKitUserContentManager;


namespace velmora {

// The one engine context both windows' pages share: its profile folder (with
// the cookies kept across starts), its cache, and the start-game scheme.
WebKitWebContext* sharedWebContext();

// The script world the client's own scripts run in, apart from the page's.
inline constexpr const char* kClientWorld = "velmora";

}  // namespace velmora
