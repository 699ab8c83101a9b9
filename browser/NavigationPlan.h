#pragma once

#include "browser/NavigationRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace velmora {

using HttpHeader = std::pair<QByteArray, QByteArray>;

// What the engine is asked to load for one navigation request.
struct NavigationPlan {
    // Invalid or empty when the engine could not load the address at all.
    QUrl url;
    bool post = false;
    QByteArray body;
    QList<HttpHeader> headers;
    // A frame of the current page that gets the address; empty: the page itself.
    QString frame;
    // The load takes the place of the current history entry.
    bool replace = false;

    bool loadable() const { return url.isValid() && !url.isEmpty(); }
    // Neither a body nor headers: the engine can load it without a request of its own.
    bool plain() const { return !post && headers.isEmpty(); }
};

// The engine's URL for an address as the windows give it: host names and
// paths without a scheme are taken as a person would type them.
QUrl toEngineUrl(const QString& text);

// Whether the engine shows a page for an address of this scheme: the web's,
// its own (about:, data:, blob:), files, and start-game addresses. Any other
// (mailto:, a messenger's) is another program's, never a page.
bool isPageAddress(const QString& address);

// Whether a navigation's target names a frame rather than a keyword such as "_self".
bool isFrameName(const QString& target);

NavigationPlan planNavigation(const NavigationRequest& request);

}  // namespace velmora
