// Whether the engine's page sandbox can start here, found out before the
// first page: where bubblewrap cannot make its namespaces, the engine aborts
// the whole program as its first page process fails to come up.
#include "browser/PageEngine.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <glib.h>

namespace velmora {
namespace {

// The engine's own bubblewrap: the engine has its path built in.
constexpr char kBubblewrap[] = "/usr/bin/bwrap";

// What bubblewrap said, in its own words: the first line it wrote, else how it ended.
QString reasonOf(const gchar* errors, gint status)
{
    const QStringList lines = QString::fromUtf8(errors ? errors : "").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (!line.trimmed().isEmpty())
            return line.trimmed();
    }
    GError* error = nullptr;
    g_spawn_check_wait_status(status, &error);
    const QString ended = error ? QString::fromUtf8(error->message) : QStringLiteral("bwrap failed");
    g_clear_error(&error);
    return ended;
}

// Starts bubblewrap as the engine starts it for a page process: the same
// namespaces and the mounts it does not allow to fail, around a program
// that does nothing. Empty when it ran.
QString tryBubblewrap()
{
    if (!QFileInfo(QString::fromLatin1(kBubblewrap)).isExecutable())
        return QStringLiteral("%1 is missing (bubblewrap is not installed)").arg(QString::fromLatin1(kBubblewrap));
    const char* const argv[] = {kBubblewrap,
                                "--die-with-parent",
                                "--unshare-uts",
                                "--unshare-pid",
                                "--unshare-net",
                                "--ro-bind", "/etc", "/etc",
                                "--dev", "/dev",
                                "--proc", "/proc",
                                "--tmpfs", "/tmp",
                                "--ro-bind", "/sys/block", "/sys/block",
                                "--ro-bind", "/sys/bus", "/sys/bus",
                                "--ro-bind", "/sys/class", "/sys/class",
                                "--ro-bind", "/sys/dev", "/sys/dev",
                                "--ro-bind", "/sys/devices", "/sys/devices",
                                "--ro-bind-try", "/usr", "/usr",
                                "--ro-bind-try", "/lib", "/lib",
                                "--ro-bind-try", "/lib64", "/lib64",
                                "--ro-bind-try", "/bin", "/bin",
                                "/usr/bin/true",
                                nullptr};
    gchar* errors = nullptr;
    gint status = 0;
    GError* error = nullptr;
    const gboolean ran =
        g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                     GSpawnFlags(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDIN_FROM_DEV_NULL), nullptr, nullptr,
                     nullptr, &errors, &status, &error);
    QString reason;
    if (!ran)
        reason = QString::fromUtf8(error->message);
    else if (!g_spawn_check_wait_status(status, nullptr))
        reason = reasonOf(errors, status);
    g_clear_error(&error);
    g_free(errors);
    return reason;
}

}  // namespace

QString pageSandboxFailure()
{
    static const QString failure = [] {
        QElapsedTimer clock;
        clock.start();
        const QString reason = tryBubblewrap();
        if (!reason.isEmpty())
            qWarning("velmora: the page sandbox cannot start (checked in %lld ms): %s", qint64(clock.elapsed()),
                     qPrintable(reason));
        return reason;
    }();
    return failure;
}

}  // namespace velmora
