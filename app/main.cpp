#include "app/Startup.h"
#include "browser/HandlerGuard.h"

#include <QApplication>

namespace {

// Exceptions never unwind through the toolkit: whatever escapes a handler is
// shown and the program goes on.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            velmora::reportEscapedException(std::current_exception());
            return false;
        }
    }
};

}  // namespace

int main(int, char** argv)
{
    velmora::prepareEnvironment();
    // The program takes nothing from its command line.
    int argc = 1;
    char* args[] = {argv[0], nullptr};
    Application app(argc, args);
    try {
        velmora::createWindows();
        app.exec();
    } catch (...) {
        velmora::reportEscapedException(std::current_exception());
    }
    velmora::destroyWindows();
    return 0;
}
