#pragma once

#include "browser/LoadFailure.h"

#include <QString>

#include <functional>

class QWebEngineProfile;

namespace velmora {

// Keeps a copy of the profile's cookie list, so those of one site can be
// found and deleted later (the engine lists cookies only by signals). Call
// once the profile exists, before pages set cookies.
void watchSiteCookies(QWebEngineProfile* profile);

// Deletes the cookies the profile sends to host, and calls done with their
// number once the engine has removed them (or after a few seconds).
void clearSiteCookies(QWebEngineProfile* profile, const QString& host, std::function<void(int removed)> done);

}  // namespace velmora
