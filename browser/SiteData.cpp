/*
 * Mirrors the cookie store's signals in a hash, so that clearSiteCookies can pick out the cookies
 * that go to a host. It asks the store to delete them, then polls the hash until the removal
 * signals have taken them out or the time limit passes, and calls back.
 */
#include "browser/SiteData.h"

#include "base/HandlerGuard.h"

#include <QHash>
#include <QList>
#include <QNetworkCookie>
#include <QPointer>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <memory>

namespace velmora {
namespace {

// A cookie's identity in the store: a newer cookie of the same identity replaces it.
QByteArray cookieKey(const QNetworkCookie& cookie)
{
    return cookie.domain().toUtf8() + '\n' + cookie.path().toUtf8() + '\n' + cookie.name();
}

class CookieList : public QObject {
public:
    explicit CookieList(QWebEngineCookieStore* store) : QObject(store)
    {
        // Both signals are connected before loadAllCookies, which reports the stored cookies
        // through cookieAdded; connected later, some could be missed.
        connect(store, &QWebEngineCookieStore::cookieAdded, this,
                [this](const QNetworkCookie& cookie) { cookies.insert(cookieKey(cookie), cookie); });
        connect(store, &QWebEngineCookieStore::cookieRemoved, this,
                [this](const QNetworkCookie& cookie) { cookies.remove(cookieKey(cookie)); });
        store->loadAllCookies();
    }
    QHash<QByteArray, QNetworkCookie> cookies;
};

CookieList* cookieList(QWebEngineProfile* profile)
{
    QWebEngineCookieStore* store = profile->cookieStore();
    if (auto* list = store->findChild<CookieList*>(QString(), Qt::FindDirectChildrenOnly))
        return list;
    return new CookieList(store);
}

constexpr int kRemovalLimitMs = 5000;

}  // namespace

void watchSiteCookies(QWebEngineProfile* profile)
{
    cookieList(profile);
}

void clearSiteCookies(QWebEngineProfile* profile, const QString& host, std::function<void(int removed)> done)
{
    CookieList* list = cookieList(profile);
    QList<QByteArray> doomed;
    for (auto it = list->cookies.cbegin(); it != list->cookies.cend(); ++it) {
        if (cookieSentTo(it.value().domain(), host)) {
            doomed.append(it.key());
            profile->cookieStore()->deleteCookie(it.value());
        }
    }
    // The store deletes in the background and reports each removal.
    auto finished = std::make_shared<bool>(false);
    // Both timers hold a copy of finish; the shared flag lets only the first of them call done.
    // count is the number of deletions asked for, even when the limit ends the wait.
    auto finish = [finished, done, count = int(doomed.size())] {
        if (*finished)
            return;
        *finished = true;
        if (done)
            guard([&] { done(count); });
    };
    auto* poll = new QTimer(list);
    // Being a child of poll, limit goes with it, so one deleteLater ends both timers.
    auto* limit = new QTimer(poll);
    limit->setSingleShot(true);
    // One key still present means waiting for the next tick. With nothing doomed, done is called
    // at the first tick, about 50 ms later, not from within clearSiteCookies.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, list = QPointer<CookieList>(list), doomed, finish] {
        for (const QByteArray& key : doomed)
            if (list && list->cookies.contains(key))
                return;
        finish();
        poll->deleteLater();
    });
    QObject::connect(limit, &QTimer::timeout, poll, [poll, finish] {
        finish();
        poll->deleteLater();
    });
    poll->start(50);
    limit->start(kRemovalLimitMs);
}

}  // namespace velmora
