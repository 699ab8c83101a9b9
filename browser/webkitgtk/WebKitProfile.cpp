#include "browser/BrowserProfile.h"
#include "browser/PageLimits.h"
#include "browser/ProfileSlot.h"
#include "browser/ProfileStorage.h"
#include "browser/StartGameAddress.h"
#include "browser/webkitgtk/WebKitContext.h"
#include "browser/webkitgtk/WebKitDownloads.h"
#include "system/linux/ProcessTable.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <unistd.h>
#include <webkit2/webkit2.h>

namespace velmora {
namespace {

WebKitWebContext* g_context = nullptr;

std::unique_ptr<ProfileSlot>& claimedSlot()
{
    static std::unique_ptr<ProfileSlot> slot;
    return slot;
}

QString folderOfProfiles()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.") + QCoreApplication::applicationName();
    return base + QStringLiteral("/WebKitGTK");
}

// A profile folder this process cannot write is copied here for the run, so
// the saved login is used and the engine writes where it can. Private to the
// player (0700) and removed when the program ends.
std::unique_ptr<QTemporaryDir>& runCopy()
{
    static std::unique_ptr<QTemporaryDir> copy;
    return copy;
}

// Makes the profile's folder usable before the engine opens it; returns the
// folder the engine is to keep its data in.
QString prepareStorage(const QString& folder)
{
    profile_storage::PreparedFolder prepared = profile_storage::prepareFolder(folder);
    runCopy() = std::move(prepared.run);
    return prepared.data;
}

// Where the page processes' extension is: beside the installed program, or
// in a test build the build tree's.
QString extensionsFolder()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/webkit-extensions");
    if (QFileInfo::exists(beside))
        return beside;
#ifdef VELMORA_WEBKIT_EXTENSIONS_BUILT
    return QStringLiteral(VELMORA_WEBKIT_EXTENSIONS_BUILT);
#else
    return QString();
#endif
}

// An empty document for every start-game address: the navigate-complete
// event is what the windows wait for, not a page.
void startGameRequest(WebKitURISchemeRequest* request, gpointer)
{
    static const char kEmpty[] = "<!DOCTYPE html><html><head><title></title></head><body></body></html>";
    GInputStream* stream = g_memory_input_stream_new_from_data(kEmpty, sizeof kEmpty - 1, nullptr);
    webkit_uri_scheme_request_finish(request, stream, sizeof kEmpty - 1, "text/html");
    g_object_unref(stream);
}

qint64 machineMemoryMb()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / (1024 * 1024) : 0;
}

// Without a limit the engine lets a page take all the machine's memory: a
// page that keeps allocating is ended by the engine once it passes its
// share, and comes back as after a crash (and backs off when it keeps at it).
WebKitMemoryPressureSettings* pageMemorySettings()
{
    const qint64 limitMb = pageMemoryLimitMb(machineMemoryMb(), qgetenv("VELMORA_PAGE_MEMORY_LIMIT_MB"));
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, guint(limitMb));
    // The engine first gives back what it can, well before the end.
    // Each threshold is checked against the others as they stand: the highest first.
    webkit_memory_pressure_settings_set_kill_threshold(settings, 1.0);
    webkit_memory_pressure_settings_set_strict_threshold(settings, 0.75);
    webkit_memory_pressure_settings_set_conservative_threshold(settings, 0.5);
    // The engine looks every 30 s by default: a page can take gigabytes in that time.
    webkit_memory_pressure_settings_set_poll_interval(settings, 1.0);
    return settings;
}

WebKitWebContext* createContext()
{
    if (!claimedSlot())
        claimedSlot() = ProfileSlot::claim(folderOfProfiles());
    // A folder nobody can write needs no claim (its lock files cannot even
    // be made): every client runs on a private copy of the usual profile.
    const bool readOnly = !claimedSlot() && !profile_storage::writable(folderOfProfiles());
    WebKitWebsiteDataManager* data = nullptr;
    QString folder;
    if (claimedSlot() || readOnly) {
        folder = QDir(folderOfProfiles()).filePath(claimedSlot() ? claimedSlot()->name() : ProfileSlot::nameOf(0));
        QDir().mkpath(folder);
        folder = prepareStorage(folder);
        const QByteArray base = QFile::encodeName(folder);
        const QByteArray cache = QFile::encodeName(QDir(folder).filePath(QStringLiteral("cache")));
        data = webkit_website_data_manager_new("base-data-directory", base.constData(), "base-cache-directory",
                                               cache.constData(), nullptr);
    } else {
        // Every profile is in use by other clients: keep nothing on disk.
        data = webkit_website_data_manager_new_ephemeral();
    }
    WebKitMemoryPressureSettings* memory = pageMemorySettings();
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", data,
                                                    "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    g_object_unref(data);
    // The engine's own sandbox stays on, for every user.
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_WEB_BROWSER);
    webkit_web_context_set_process_model(context, WEBKIT_PROCESS_MODEL_MULTIPLE_SECONDARY_PROCESSES);
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data);
    if (!folder.isEmpty()) {
        const QByteArray file = QFile::encodeName(QDir(folder).filePath(QLatin1String(profile_storage::kCookies)));
        webkit_cookie_manager_set_persistent_storage(cookies, file.constData(),
                                                     WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    }
    webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
    webkit_website_data_manager_set_tls_errors_policy(data, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    webkit_web_context_register_uri_scheme(context, kStartGameScheme, startGameRequest, nullptr, nullptr);
    installDownloads(context);
    const QString extensions = extensionsFolder();
    if (!extensions.isEmpty())
        webkit_web_context_set_web_extensions_directory(context, QFile::encodeName(extensions).constData());
    return context;
}

}  // namespace

WebKitWebContext* sharedWebContext()
{
    if (!g_context)
        g_context = createContext();
    return g_context;
}

QString BrowserProfile::profilesFolder()
{
    return folderOfProfiles();
}

int BrowserProfile::slot()
{
    sharedWebContext();
    if (claimedSlot())
        return claimedSlot()->slot();
    return runCopy() ? 0 : -1;
}

bool BrowserProfile::keepsNewLogins()
{
    return slot() >= 0 && !runCopy();
}

void BrowserProfile::release()
{
    if (g_context)
        g_object_unref(g_context);
    g_context = nullptr;
    if (!runCopy())
        return;
    // The engine's network process still writes into the copy as it ends,
    // after its last context went: the copy goes once it has.
    const QDeadlineTimer deadline(5000);
    while (sys::childProcessesLeft(QCoreApplication::applicationPid()) && !deadline.hasExpired()) {
        QEventLoop wait;
        QTimer::singleShot(20, &wait, &QEventLoop::quit);
        wait.exec();
    }
    runCopy().reset();
}

}  // namespace velmora
