#include "app/Application.h"
#include "app/SignalEnding.h"
#include "app/Startup.h"
#include "browser/HandlerGuard.h"

int main(int, char** argv)
{
    velmora::prepareEnvironment();
    // The program takes nothing from its command line.
    int argc = 1;
    char* args[] = {argv[0], nullptr};
    velmora::Application app(argc, args);
    velmora::endOnSystemSignals(velmora::endBySystem);
    try {
        velmora::createWindows();
        // The engine may have set the signals back to their defaults as it started.
        velmora::endOnSystemSignals(velmora::endBySystem);
        app.exec();
    } catch (...) {
        velmora::reportEscapedException(std::current_exception());
    }
    velmora::destroyWindows();
    return 0;
}
