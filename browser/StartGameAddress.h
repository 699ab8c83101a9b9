#pragma once

#include <QString>

namespace velmora {

// The scheme of start-game addresses ("client://loadgame|http://..."). No
// engine's URL type holds such an address; the engine serves any load of the
// scheme as an empty document, and the windows decide what it means.
inline constexpr char kStartGameScheme[] = "client";

// Schemes are case-blind: "Client:" is one too.
inline bool isStartGameAddress(const QString& address)
{
    return address.startsWith(QLatin1String(kStartGameScheme) + QLatin1Char(':'), Qt::CaseInsensitive);
}

}  // namespace velmora
