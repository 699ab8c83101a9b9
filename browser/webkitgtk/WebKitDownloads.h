#pragma once

typedef struct _WebKitWebContext WebKitWebContext;

namespace velmora {

// Takes over the context's downloads: each waits, held back by the engine
// before it writes anything, until the player has answered (Downloads).
void installDownloads(WebKitWebContext* context);

}  // namespace velmora
