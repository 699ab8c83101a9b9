// Memory of the client after many successive hand-offs against after the
// first: the proportional set size (PSS, shared pages split) of the client's
// process and its page processes. Run by bench/handoffs, not by the tests;
// VELMORA_HANDOFFS sets the count, VELMORA_HANDOFFS_TRACE prints the figures
// per process every 25 hand-offs.
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>

using namespace velmora::test;

namespace {

// PSS in KiB of one process, 0 when it is gone.
long pssKiB(const QString& pid)
{
    QFile file(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLong();
    return 0;
}

// This process and every engine process below it (the fixture server is not the client's).
long treePssKiB()
{
    const QString self = QString::number(QCoreApplication::applicationPid());
    QMap<QString, QString> parent;
    QMap<QString, QString> name;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!pid.front().isDigit() || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const qsizetype open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < 0)
            continue;
        name[pid] = QString::fromUtf8(text.mid(open + 1, close - open - 1));
        parent[pid] = QString::fromLatin1(text.mid(close + 2).split(' ').value(1));
    }
    long total = pssKiB(self);
    if (qEnvironmentVariableIsSet("VELMORA_HANDOFFS_TRACE"))
        std::printf("  self %ld\n", total);
    // The engine's page and network processes, and the sandbox's launchers and
    // bus proxy they run under.
    const auto isEngine = [](const QString& n) {
        return n.startsWith(QLatin1String("WebKit")) || n == QLatin1String("bwrap") ||
               n == QLatin1String("xdg-dbus-proxy");
    };
    for (auto it = name.cbegin(); it != name.cend(); ++it) {
        if (!isEngine(it.value()))
            continue;
        for (QString p = parent.value(it.key()); !p.isEmpty() && p != QLatin1String("1"); p = parent.value(p)) {
            if (p == self) {
                if (qEnvironmentVariableIsSet("VELMORA_HANDOFFS_TRACE"))
                    std::printf("  %s %s %ld\n", qPrintable(it.key()), qPrintable(it.value()), pssKiB(it.key()));
                total += pssKiB(it.key());
                break;
            }
        }
    }
    return total;
}

// One hand-off from the (hidden) launcher's login page, by the login form's POST.
bool handOff(int n)
{
    if (n > 1) {
        // An address of its own for each round: the login page that sent the
        // last form may still be there until the launcher's blank page is in.
        const QString login = QStringLiteral("login.html?ch=73&round=%1").arg(n);
        launcher()->WebBrowser1->Navigate(server().url(login));
        if (!waitUntil([&] {
                return !launcher()->WebBrowser1->Busy() &&
                       evaluate(launcher()->WebBrowser1, QStringLiteral("location.href.endsWith('%1') && "
                                                                        "document.readyState == 'complete' && "
                                                                        "!!document.getElementById('login')")
                                                             .arg(login))
                           .toBool();
            })) {
            std::printf("hand-off %d: the login page never came\n", n);
            return false;
        }
    }
    const QString gameAddress = server().url(QStringLiteral("game?n=%1").arg(n));
    // Sent only by a login page that is really there.
    const QString submit =
        QStringLiteral(
            "(function () { var f = document.getElementById('login'); if (!f || document.readyState != 'complete') "
            "return 'wait'; f.action = 'client://loadgame|%1'; f.submit(); return 'sent'; })()")
            .arg(gameAddress);
    if (!waitUntil([&] { return evaluate(launcher()->WebBrowser1, submit).toString() == QLatin1String("sent"); })) {
        std::printf("hand-off %d: the login page never took the form\n", n);
        return false;
    }
    const bool arrived = waitUntil([&] {
        return game()->WebBrowser1->LocationURL() == gameAddress && !game()->WebBrowser1->Busy() &&
               evaluate(game()->WebBrowser1, "document.readyState").toString() == "complete";
    });
    if (!arrived)
        std::printf("hand-off %d: the game window shows %s (busy %d, state %s)\n", n,
                    qPrintable(game()->WebBrowser1->LocationURL()), int(game()->WebBrowser1->Busy()),
                    qPrintable(evaluate(game()->WebBrowser1, "document.readyState").toString()));
    return arrived;
}

long settledPss()
{
    // Let the engine finish what the last load started (timers, collection).
    waitUntil([] { return false; }, 3000);
    return treePssKiB();
}

}  // namespace

TEST(HandOffMemory, After200AgainstAfterTheFirst)
{
    const int count =
        qEnvironmentVariableIntValue("VELMORA_HANDOFFS") > 0 ? qEnvironmentVariableIntValue("VELMORA_HANDOFFS") : 200;
    ASSERT_TRUE(startClientOnLoginPage(73));
    ASSERT_TRUE(handOff(1));
    const long first = settledPss();
    for (int n = 2; n <= count; ++n) {
        ASSERT_TRUE(handOff(n)) << "hand-off " << n;
        if (qEnvironmentVariableIsSet("VELMORA_HANDOFFS_TRACE") && n % 25 == 0)
            std::printf("after %d: %.1f MiB\n", n, settledPss() / 1024.0);
    }
    const long last = settledPss();
    const double change = 100.0 * double(last - first) / double(first);
    std::printf("PSS after hand-off 1: %.1f MiB; after hand-off %d: %.1f MiB; change %+.1f %%\n", first / 1024.0, count,
                last / 1024.0, change);
    EXPECT_LE(change, 10.0);
    stopClient();
}
