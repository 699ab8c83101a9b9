#pragma once

#include <QString>

#ifndef VELMORA_ENGINE_WEBKITGTK
class QWebEngineScript;
#endif

namespace velmora {

// The random per-process token that opens every message of the navigation
// bridge: the page cannot forge or hijack the channel without it.
const QString& bridgeToken();

// The bridge's source. late: for a document already under way, which the
// client has reported itself.
const QString& bridgeSource(bool late);

// The page-world guards' sources (see below).
QString newWindowGuardSource();
QString closeGuardSource();

#ifndef VELMORA_ENGINE_WEBKITGTK
// Injected into every frame at document creation, in the isolated script world.
QWebEngineScript bridgeScript();

// Keeps window.open of a javascript: or data: address from running it in a
// window the engine would make before the client can refuse that window.
// (A frame a script has just made can be reached before its document has it.)
QWebEngineScript newWindowGuardScript();

// Hands the top page's window.close() to the bridge, which reports it.
QWebEngineScript closeGuardScript();
#endif

// Scripts for the bridge's world that drive loads of the client's own
// through the page. The first sends the frame of that name to address and
// evaluates to whether the page has such a frame; replace: without a
// history entry.
QString frameLoadScript(const QString& frame, const QString& address, bool replace);
QString replaceScript(const QString& address);

}  // namespace velmora
