/*
 * Matches engine requests against announced addresses, comparing both in the same normalized form.
 */
#include "browser/AnnouncedNavigations.h"

namespace velmora {
namespace {

// The engine asks with the path it resolved ("a/../b" as "b").
QUrl key(const QUrl& url)
{
    return url.adjusted(QUrl::NormalizePathSegments);
}

}  // namespace

void AnnouncedNavigations::announce(const QUrl& url, qint64 nowMs)
{
    // Dropping stale entries here keeps unclaimed ones from piling up. One announced at 1000 still
    // counts at 6000, not at 6001.
    m_announced.removeIf([&](const Announced& a) { return stale(a, nowMs); });
    m_announced.append({key(url), nowMs});
}

bool AnnouncedNavigations::take(const QUrl& url, qint64 nowMs)
{
    const QUrl wanted = key(url);
    for (qsizetype i = 0; i < m_announced.size(); ++i) {
        const Announced& a = m_announced.at(i);
        if (!stale(a, nowMs) && a.url == wanted) {
            // Removes one entry only: an address announced twice lets two requests through.
            m_announced.removeAt(i);
            return true;
        }
    }
    return false;
}

}  // namespace velmora
