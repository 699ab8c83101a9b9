/*
 * Holds one process-wide reporter and hands it escaped exceptions; while none is set, the text
 * goes to stderr.
 */
#include "base/HandlerGuard.h"

#include <cstdio>

namespace velmora {
namespace {
std::function<void(std::exception_ptr)>& reporter()
{
    // Built on first use, so it exists even for a call made during static initialisation.
    static std::function<void(std::exception_ptr)> instance;
    return instance;
}
}  // namespace

void setExceptionReporter(std::function<void(std::exception_ptr)> r)
{
    reporter() = std::move(r);
}

void reportEscapedException(std::exception_ptr error)
{
    // An empty function tests false, so installing {} brings the stderr output back.
    if (reporter()) {
        reporter()(error);
        return;
    }
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "unknown exception\n");
    }
}

}  // namespace velmora
