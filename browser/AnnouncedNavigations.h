#pragma once

#include <QList>
#include <QUrl>

namespace velmora {

// Navigations whose before-navigate event has been raised already (loads of
// our own, those the bridge reported), waiting for the engine's request for
// them, which then needs no second event. Each announcement lets one request
// through, for a while only: one the engine never asked for goes stale.
class AnnouncedNavigations {
public:
    static constexpr qint64 kLifetimeMs = 5000;

    void announce(const QUrl& url, qint64 nowMs);
    // Whether a navigation to url was announced; its announcement is used up.
    bool take(const QUrl& url, qint64 nowMs);
    void clear() { m_announced.clear(); }

private:
    struct Announced {
        QUrl url;
        qint64 at;
    };
    bool stale(const Announced& a, qint64 nowMs) const { return nowMs - a.at > kLifetimeMs; }

    QList<Announced> m_announced;
};

}  // namespace velmora
