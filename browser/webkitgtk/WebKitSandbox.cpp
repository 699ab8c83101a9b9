// Whether the engine's page sandbox can start here, found out before the
// first page: where bubblewrap cannot make its namespaces, the engine aborts
// the whole program as its first page process fails to come up.
#include "browser/PageEngine.h"
#include "browser/webkitgtk/WebKitContext.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>

#include <glib.h>

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace velmora {
namespace {

// The engine's own bubblewrap: the engine has its path built in.
constexpr char kBubblewrap[] = "/usr/bin/bwrap";

// What bubblewrap said, in its own words: the first line it wrote, else how it ended.
QString reasonOf(const QByteArray& errors, gint status)
{
    const QStringList lines = QString::fromUtf8(errors).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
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

// Bubblewrap started as the engine starts it for a page process: the same
// namespaces and the mounts it does not allow to fail, around a program that
// does nothing. It runs while the client starts, and is waited for when the
// first page is to be made.
struct Check {
    bool started = false;
    bool done = false;
    GPid pid = 0;
    int errors = -1;
    QString reason;
    qint64 costNs = 0;  // what the check held the start-up up: starting it, and waiting for it

    void start()
    {
        if (started)
            return;
        started = true;
        QElapsedTimer clock;
        clock.start();
        if (!QFileInfo(QString::fromLatin1(kBubblewrap)).isExecutable()) {
            reason =
                QStringLiteral("%1 is missing (bubblewrap is not installed)").arg(QString::fromLatin1(kBubblewrap));
            done = true;
            return;
        }
        // clang-format off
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
        // clang-format on
        // Started as the system starts a program (no copy of this process,
        // which would cost milliseconds), with what it has open.
        GError* error = nullptr;
        if (!g_spawn_async_with_pipes(
                nullptr, const_cast<gchar**>(argv), nullptr,
                GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDIN_FROM_DEV_NULL |
                            G_SPAWN_CLOEXEC_PIPES | G_SPAWN_LEAVE_DESCRIPTORS_OPEN),
                nullptr, nullptr, &pid, nullptr, nullptr, &errors, &error)) {
            reason = QString::fromUtf8(error->message);
            g_clear_error(&error);
            done = true;
        }
        costNs += clock.nsecsElapsed();
    }

    void finish()
    {
        start();
        if (done)
            return;
        done = true;
        QElapsedTimer clock;
        clock.start();
        QByteArray said;
        char buffer[512];
        for (;;) {
            const ssize_t got = read(errors, buffer, sizeof buffer);
            if (got > 0)
                said.append(buffer, got);
            else if (got == 0 || errno != EINTR)
                break;
        }
        close(errors);
        int status = 0;
        pid_t waited = 0;
        while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        g_spawn_close_pid(pid);
        // Reaped by someone else: what it said is all there is to go by.
        if (waited < 0 ? !said.trimmed().isEmpty() : !g_spawn_check_wait_status(status, nullptr))
            reason = reasonOf(said, status);
        costNs += clock.nsecsElapsed();
    }
};

Check& check()
{
    static Check c;
    return c;
}

}  // namespace

void startSandboxCheck()
{
    check().start();
}

QString pageSandboxFailure()
{
    Check& c = check();
    if (!c.done) {
        c.finish();
        if (!c.reason.isEmpty())
            qWarning("velmora: the page sandbox cannot start (checked in %.1f ms): %s", double(c.costNs) / 1e6,
                     qPrintable(c.reason));
    }
    return c.reason;
}

}  // namespace velmora
