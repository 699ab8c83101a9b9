#pragma once

#include <QString>

#include <functional>

namespace velmora {

// Deletes the cookies the engine sends to host and calls done when the
// engine is through (or after a few seconds).
void clearSiteCookies(const QString& host, std::function<void()> done);

}  // namespace velmora
