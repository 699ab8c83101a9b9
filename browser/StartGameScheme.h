#pragma once

class QUrl;
class QWebEngineProfile;

namespace velmora {

// Start-game addresses use the "client" scheme, which the engine's URL type
// cannot hold ("client://loadgame|http://..."). The engine loads them as an
// empty document, so such a navigation completes and the page reports its
// address exactly as given.

// Call before the application object exists, or such addresses never load.
void registerStartGameScheme();

// Serves the empty documents in this profile (once the scheme is registered).
void installStartGameScheme(QWebEngineProfile* profile);

bool isStartGameSchemeUrl(const QUrl& url);

}  // namespace velmora
