/*
 * Prepares the environment, builds the application and its windows, runs the event loop and tears
 * down in a fixed order. The environment comes first because Qt reads it while the application
 * object is built. Without a display the run ends there with its own exit code.
 */
#include "app/Application.h"
#include "app/BuildChannel.h"
#include "app/ClientWindows.h"
#include "app/SignalEnding.h"
#include "app/Startup.h"
#include "app/WindowSystem.h"
#include "base/HandlerGuard.h"
#include "browser/BrowserProfile.h"

#include <memory>

int main(int, char** argv)
{
    if (!velmora::prepareEnvironment())
        return velmora::explainMissingDisplay(argv[0]);
    // The program takes nothing from its command line.
    int argc = 1;
    char* args[] = {argv[0], nullptr};
    velmora::Application app(argc, args);
    std::unique_ptr<velmora::ClientWindows> windows;
    const auto endBySystem = [&windows] {
        if (windows)
            windows->endBySystem();
        else
            QCoreApplication::exit(0);
    };
    velmora::endOnSystemSignals(endBySystem);
    try {
        velmora::prepareApplication();
        windows = std::make_unique<velmora::ClientWindows>(velmora::kBuildChannel);
        // The engine may have set the signals back to their defaults as it started.
        velmora::endOnSystemSignals(endBySystem);
        app.exec();
    } catch (...) {
        velmora::reportEscapedException(std::current_exception());
    }
    // The windows go explicitly here, so their pages are gone before the shared profile is
    // released, while app still lives.
    windows.reset();
    velmora::BrowserProfile::release();
    return 0;
}
