#pragma once

#include <QString>

namespace velmora {

// The random per-process token that opens every message of the navigation
// bridge: the page cannot forge or hijack the channel without it.
const QString& bridgeToken();

// The bridge's source, with its token.
const QString& bridgeSource();

// The page-world guards' sources (see below).
QString newWindowGuardSource();
QString closeGuardSource();

// Scripts for the bridge's world that drive loads of the client's own
// through the page. The first sends the frame of that name to address and
// evaluates to whether the page has such a frame; replace: without a
// history entry.
QString frameLoadScript(const QString& frame, const QString& address, bool replace);
QString replaceScript(const QString& address);
// Sends form (a form's markup) from the document shown, as that document's
// own form would: the POST goes out in one load, from the sending page
// itself. The form stays out of the page's reach (a closed shadow tree) and
// is gone once sent.
QString formSendScript(const QString& form);

}  // namespace velmora
