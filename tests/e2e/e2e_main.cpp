/*
 * Runs all the end-to-end tests in one process with a temporary home folder and one fixture
 * server. The environment is set before the application object exists, and the channel table is
 * built once the server has reported its port.
 */
#include "app/Application.h"
#include "app/Startup.h"
#include "browser/BrowserProfile.h"
#include "tests/e2e/ClientHarness.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A home of its own: the engine profile, the desktop shortcut and the
    // caches of the run stay inside it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/.cache").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("Desktop"));
    velmora::prepareEnvironment();
    velmora::Application app(argc, argv);
    if (!velmora::test::server().start(QStringLiteral(VELMORA_FIXTURE_PAGES))) {
        fprintf(stderr, "fixture server did not start\n");
        return 1;
    }
    velmora::test::buildChannelTable(velmora::test::server().port());
    const int result = RUN_ALL_TESTS();
    velmora::test::server().stop();
    // Released while the application object still exists; that one is destroyed only when main
    // returns.
    velmora::BrowserProfile::release();
    return result;
}
