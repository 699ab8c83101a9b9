#include "app/SignalEnding.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora {

#ifdef Q_OS_UNIX
namespace {

// The self-pipe: the handler may only do async-signal-safe work, so it writes
// one byte and the event loop does the rest.
int g_pipe[2] = {-1, -1};
std::function<void()> g_end;

void onSignal(int signo)
{
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

bool openPipe()
{
    if (g_pipe[0] >= 0)
        return true;
    if (::pipe(g_pipe) != 0)
        return false;
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char bytes[64];
        bool any = false;
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0)
            any = true;
        if (any && g_end)
            g_end();
    });
    return true;
}

}  // namespace

void endOnSystemSignals(std::function<void()> end)
{
    g_end = std::move(end);
    if (!openPipe())
        return;
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signo : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signo, &action, nullptr);
}

#else

// Stub: Windows ends a program through its windows, not by these signals.
void endOnSystemSignals(std::function<void()>) {}

#endif

}  // namespace velmora
