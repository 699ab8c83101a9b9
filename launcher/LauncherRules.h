#pragma once

#include "controls/FrameHit.h"

#include <QRect>
#include <QString>

namespace velmora {

// The start-game prefix and the texts the hand-off looks for. The prefix test
// leaves out the first letter, so "Client://loadgame|" counts as well.
inline constexpr const char* kGameShortName = "vlmr";
inline constexpr const char* kClientPc = "client=pc";
inline constexpr const char* kLoadGameTest = "lient://loadgame|";
inline constexpr const char* kOpenMode = "openmode=1";
inline constexpr int kLoadGamePrefixLength = 18;  // "client://loadgame|"

enum class BeforeNavigateRule {
    None,
    Channel1GameName,   // channel 1: "vlmr", full request, address unchanged
    Channel17ClientPc,  // channel 17: "client=pc", plain address
    LoadGamePrefix,     // other channels: start-game prefix, full request, address cut
    OpenMode,           // other channels: "openmode=1", plain address
};

enum class NavigateCompleteRule {
    None,
    Placeholder,  // the first completed blank page gets the loading text
    Channel1GameName,
    LoadGamePrefix,
};

// Which hand-off rule a navigation about to start falls under (case-sensitive).
BeforeNavigateRule beforeNavigateRule(int channel, const QString& address);

// Which rule a completed navigation falls under.
NavigateCompleteRule navigateCompleteRule(int channel, bool firstBlankPending, const QString& address);

// The game address of a start-game address: everything after its first 18
// characters, wherever the prefix stood; empty for shorter addresses.
QString cutGameAddress(const QString& address);

// Game addresses come from remote pages: only web addresses are loaded. An
// empty address is passed on as it is.
bool isLoadableGameAddress(const QString& address);

// Hit test of the launcher's own surface in screen coordinates: the two right
// columns and two bottom rows size the window, the rest moves it.
FrameHit launcherHitTest(int x, int y, const QRect& window);

// The address a new window asked for by a page may be handed to the system:
// web addresses, and the channel's own link addresses exactly.
bool mayOpenExternally(const QString& address, int channel);

// What the player is told when this client could not have the usual profile
// (slot as BrowserProfile::slot()), or when its profile's folder cannot be
// written (keepsNewLogins false); empty for the usual, writable one.
QString profileNotice(int slot, bool keepsNewLogins = true);

// The address inside a channel's window.open link cell, empty when it has none.
QString linkCellAddress(const char* cell);

}  // namespace velmora
