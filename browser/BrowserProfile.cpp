#include "browser/BrowserProfile.h"

#include "browser/Downloads.h"
#include "browser/ProfileSlot.h"
#include "browser/ProfileStorage.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <algorithm>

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

// A profile folder this process cannot write is copied here for the run, so
// the saved login is used and the engine writes where it can. Private to the
// player (0700) and removed when the program ends.
std::unique_ptr<QTemporaryDir>& runCopy()
{
    static std::unique_ptr<QTemporaryDir> copy;
    return copy;
}

// Makes the profile's folders usable before the engine opens them.
void prepareStorage(QWebEngineProfile* profile)
{
    profile_storage::PreparedFolder prepared = profile_storage::prepareFolder(profile->persistentStoragePath());
    if (!prepared.run)
        return;
    profile->setPersistentStoragePath(prepared.data);
    if (!profile_storage::writable(profile->cachePath()))
        profile->setCachePath(prepared.run->filePath(QStringLiteral("cache")));
    runCopy() = std::move(prepared.run);
}

// The HTTP cache's entries on disk; its index files stay when it is emptied.
QStringList cacheEntryFiles(const QString& cacheFolder)
{
    QStringList files;
    QDirIterator it(cacheFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString name = it.fileName();
        if (name != QLatin1String("index") && name != QLatin1String("the-real-index"))
            files.append(file);
    }
    return files;
}

QWebEngineProfile* createProfile()
{
    if (!claimedSlot())
        claimedSlot() = ProfileSlot::claim(profilesFolder());
    // A folder nobody can write needs no claim (its lock files cannot even
    // be made): every client runs on a private copy of the usual profile.
    const bool readOnly = !claimedSlot() && !profile_storage::writable(profilesFolder());
    // With every profile in use by other clients this one keeps nothing on
    // disk rather than share a profile with another process.
    if (!claimedSlot() && !readOnly)
        return new QWebEngineProfile();
    auto* profile = new QWebEngineProfile(claimedSlot() ? claimedSlot()->name() : ProfileSlot::nameOf(0));
    prepareStorage(profile);
    return profile;
}
}  // namespace

QString BrowserProfile::profilesFolder()
{
    return velmora::profilesFolder();
}

int BrowserProfile::slot()
{
    if (shared()->isOffTheRecord())
        return -1;
    return claimedSlot() ? claimedSlot()->slot() : 0;
}

bool BrowserProfile::keepsNewLogins()
{
    return !shared()->isOffTheRecord() && !runCopy();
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

QStringList BrowserProfile::httpCacheEntries()
{
    return cacheEntryFiles(shared()->cachePath());
}

bool BrowserProfile::clearHttpCache(int timeoutMs)
{
    QWebEngineProfile* profile = shared();
    const QStringList entries = httpCacheEntries();
    profile->clearHttpCache();
    // The engine says nothing when it is done: the entries it had on disk
    // going away is the sign that it really cleared them.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (std::none_of(entries.begin(), entries.end(), [](const QString& f) { return QFileInfo::exists(f); }))
            return true;
        if (deadline.hasExpired())
            return false;
        QEventLoop wait;
        QTimer::singleShot(100, &wait, &QEventLoop::quit);
        if (wait.exec() != 0)
            return false;  // the program is ending
    }
}

}  // namespace velmora
