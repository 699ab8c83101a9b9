#include "app/Application.h"
#include "app/Startup.h"
#include "browser/HandlerGuard.h"

int main(int, char** argv)
{
    velmora::prepareEnvironment();
    // The program takes nothing from its command line.
    int argc = 1;
    char* args[] = {argv[0], nullptr};
    velmora::Application app(argc, args);
    try {
        velmora::createWindows();
        app.exec();
    } catch (...) {
        velmora::reportEscapedException(std::current_exception());
    }
    velmora::destroyWindows();
    return 0;
}
