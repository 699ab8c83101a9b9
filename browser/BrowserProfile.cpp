#include "browser/BrowserProfile.h"

#include "browser/Downloads.h"
#include "browser/ProfileSlot.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace velmora {
namespace {
QWebEngineProfile* g_profile = nullptr;

// The claim lasts as long as the process: the engine may still be writing
// the profile after it is released, until it shuts down with the program.
std::unique_ptr<ProfileSlot>& claimedSlot()
{
    static std::unique_ptr<ProfileSlot> slot;
    return slot;
}

// Where the engine keeps its named profiles' folders.
QString profilesFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.") + QCoreApplication::applicationName();
    return base + QStringLiteral("/QtWebEngine");
}

QWebEngineProfile* createProfile()
{
    if (!claimedSlot())
        claimedSlot() = ProfileSlot::claim(profilesFolder());
    // With every profile in use by other clients this one keeps nothing on
    // disk rather than share a profile with another process.
    if (!claimedSlot())
        return new QWebEngineProfile();
    return new QWebEngineProfile(claimedSlot()->name());
}
}  // namespace

QString BrowserProfile::profilesFolder()
{
    return velmora::profilesFolder();
}

int BrowserProfile::slot()
{
    shared();
    return claimedSlot() ? claimedSlot()->slot() : -1;
}

QWebEngineProfile* BrowserProfile::shared()
{
    if (!g_profile) {
        g_profile = createProfile();
        g_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
        g_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
        QWebEngineSettings* settings = g_profile->settings();
        // Nothing a page does may reach the desktop's URL opener on its own.
        settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, true);
        Downloads::install(g_profile);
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
