#include "browser/BrowserProfile.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace velmora {
namespace {
QWebEngineProfile* g_profile = nullptr;
}

QWebEngineProfile* BrowserProfile::shared()
{
    if (!g_profile) {
        g_profile = new QWebEngineProfile(QStringLiteral("velmora"));
        g_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        g_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        QWebEngineSettings* settings = g_profile->settings();
        // Nothing a page does may reach the desktop's URL opener on its own.
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
    }
    return g_profile;
}

void BrowserProfile::release()
{
    delete g_profile;
    g_profile = nullptr;
}

void BrowserProfile::clearHttpCache()
{
    shared()->clearHttpCache();
}

}  // namespace velmora
