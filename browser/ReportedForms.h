#pragma once

#include "browser/NavigationRequest.h"

#include <QList>

#include <optional>

namespace velmora {

// The POST forms the bridge script reported as the page sent them, waiting
// for the engine to ask about their navigation, which names the address but
// not the body; and the start-game links another site's frame followed
// without the player. A report not asked for within its lifetime goes stale;
// the newest report for an address wins, and taking one clears the rest
// (they were for navigations that did not happen).
class ReportedForms {
public:
    static constexpr qint64 kLifetimeMs = 5000;
    static constexpr int kKept = 16;

    struct Reported {
        NavigationRequest request;
        // Sent by a frame of another site than the top page's without the
        // player's click or key in it.
        bool foreignUnasked = false;
    };

    // url: the form's address as the page's script wrote it.
    void add(const QString& url, const NavigationRequest& request, qint64 nowMs, bool foreignUnasked = false);
    std::optional<Reported> take(const QString& url, qint64 nowMs);
    // A POST whose form went unreported still goes out as a POST, with an empty body.
    NavigationRequest takeOrEmptyPost(const QString& url, qint64 nowMs);
    static NavigationRequest emptyPost(const QString& url);

private:
    struct Form {
        QString url;
        Reported reported;
        qint64 at = 0;
    };
    QList<Form> m_forms;
};

}  // namespace velmora
