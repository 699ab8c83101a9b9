#pragma once

#include <QString>
#include <QUrl>

namespace velmora {

// What F5 loads, always by GET (a login's POST is never sent again): the page
// shown while it belongs to the home address's site (a web page of the same
// scheme, host and port), otherwise the home address itself, so a blank page,
// an error, an earlier history entry or a page elsewhere never strands the
// player. Without a home address: the page shown, but nothing on a blank page.
inline QString RefreshTarget(const QString& locationUrl, const QString& homeAddress)
{
    const bool showsSomething = !locationUrl.isEmpty() &&
                                !locationUrl.contains(QLatin1String("about:blank"), Qt::CaseSensitive);
    if (homeAddress.isEmpty())
        return showsSomething ? locationUrl : QString();
    const QUrl shown(locationUrl);
    const QUrl home(homeAddress);
    const bool web = shown.scheme() == QLatin1String("http") || shown.scheme() == QLatin1String("https");
    const bool homeSite = web && shown.scheme() == home.scheme() && shown.host() == home.host() &&
                          shown.port() == home.port();
    return showsSomething && homeSite ? locationUrl : homeAddress;
}

}  // namespace velmora
