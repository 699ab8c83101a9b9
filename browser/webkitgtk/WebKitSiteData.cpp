// The profile's site data: one site's cookies, and the HTTP cache.
#include "base/HandlerGuard.h"
#include "browser/BrowserProfile.h"
#include "browser/LoadFailure.h"
#include "browser/SiteCookies.h"
#include "browser/webkitgtk/WebKitContext.h"
#include "browser/webkitgtk/WebKitValues.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <memory>

#include <webkit2/webkit2.h>

namespace velmora {
namespace {

// The cached answers themselves: the engine keeps its records and their
// bodies under "WebKitCache/Version <n>/"; its salt and the HSTS list beside
// them are no cached pages.
QStringList cacheFiles(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (file.contains(QLatin1String("/Records/")) || file.contains(QLatin1String("/Blobs/")))
            files.append(file);
    }
    return files;
}

}  // namespace

void clearSiteCookies(const QString& host, std::function<void()> done)
{
    struct Clearing {
        QString host;
        std::function<void()> done;
        int pending = 1;  // the listing itself
        bool finished = false;
        void finish()
        {
            if (finished || !done)
                return;
            finished = true;
            guard(done);
        }
        void settle(const std::shared_ptr<Clearing>& self)
        {
            if (--pending == 0)
                self->finish();
        }
    };
    auto clearing = std::make_shared<Clearing>(Clearing{host, std::move(done)});
    QTimer::singleShot(5000, [clearing] { clearing->finish(); });
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(sharedWebContext());
    WebKitCookieManager* manager = webkit_website_data_manager_get_cookie_manager(data);
    using Holder = std::shared_ptr<Clearing>;
    webkit_cookie_manager_get_all_cookies(
        manager, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer user) {
        std::unique_ptr<Holder> holder(static_cast<Holder*>(user));
        auto* cookies = WEBKIT_COOKIE_MANAGER(source);
        GList* all = webkit_cookie_manager_get_all_cookies_finish(cookies, result, nullptr);
        for (GList* item = all; item; item = item->next) {
            auto* cookie = static_cast<SoupCookie*>(item->data);
            if (!cookieSentTo(fromUtf8(soup_cookie_get_domain(cookie)), (*holder)->host))
                continue;
            ++(*holder)->pending;
            webkit_cookie_manager_delete_cookie(
                cookies, cookie, nullptr,
                [](GObject* source, GAsyncResult* result, gpointer user) {
                std::unique_ptr<Holder> one(static_cast<Holder*>(user));
                webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
                (*one)->settle(*one);
                },
                new Holder(*holder));
        }
        g_list_free_full(all, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        (*holder)->settle(*holder);
        },
        new Holder(clearing));
}

QStringList BrowserProfile::httpCacheEntries()
{
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(sharedWebContext());
    const char* cache = webkit_website_data_manager_get_disk_cache_directory(data);
    return cache ? cacheFiles(QFile::decodeName(cache)) : QStringList();
}

bool BrowserProfile::clearHttpCache(int timeoutMs)
{
    WebKitWebsiteDataManager* data = webkit_web_context_get_website_data_manager(sharedWebContext());
    struct Outcome {
        bool done = false;
        bool ok = false;
    };
    auto* outcome = new Outcome;
    // The pages' memory caches are cleared by their page processes, which
    // answer only when they all have: a page hung in a loop never does. They
    // are asked without waiting; the cache on disk is the network process's.
    webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_MEMORY_CACHE, 0, nullptr, nullptr, nullptr);
    webkit_website_data_manager_clear(
        data, WEBKIT_WEBSITE_DATA_DISK_CACHE, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer user) {
        auto* o = static_cast<Outcome*>(user);
        o->ok = webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
        o->done = true;
        },
        outcome);
    // The engine answers when it is done; the dialog waits for that answer.
    const QDeadlineTimer deadline(timeoutMs);
    while (!outcome->done && !deadline.hasExpired()) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        if (wait.exec() != 0)
            break;
    }
    const bool ok = outcome->done && outcome->ok;
    if (outcome->done)
        delete outcome;  // else the late answer still writes into it
    return ok;
}

}  // namespace velmora
