#pragma once

#include <exception>
#include <functional>

namespace velmora {

// Exceptions must not travel through the toolkit's or the engine's frames:
// handlers run inside guard(), and what escapes is shown by the reporter the
// application installs (a message box), after which the program goes on.
void setExceptionReporter(std::function<void(std::exception_ptr)> reporter);
void reportEscapedException(std::exception_ptr error);

template <typename F>
void guard(F&& f)
{
    try {
        f();
    } catch (...) {
        reportEscapedException(std::current_exception());
    }
}

}  // namespace velmora
