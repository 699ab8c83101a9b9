/*
 * Passes each event on inside a try block; a handler that throws is reported and its event counts
 * as not handled.
 */
#include "app/Application.h"

#include "base/HandlerGuard.h"

namespace velmora {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportEscapedException(std::current_exception());
        return false;
    }
}

}  // namespace velmora
