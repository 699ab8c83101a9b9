#pragma once

// The partner channels with rules of their own. Every other channel behaves
// alike; a rule is looked up here by its meaning, never by a bare number.
namespace velmora::channels {

// No partner: the launcher shows an address box and "GO" instead of a login page.
inline constexpr int kTestMode = 0;
// Any address with the game's short name starts the game, with the whole request.
inline constexpr int kStartsOnGameName = 1;
// The game window always fills the work area and shows no page title.
inline constexpr int kGameFillsWorkArea = 6;
// The login page shows no scroll bars.
inline constexpr int kLoginWithoutScrollBars = 10;
// "client=pc" starts the game, and the login address ends with the adapter address.
inline constexpr int kSendsAdapterAddress = 17;
// The row whose login address the test mode's address box starts with.
inline constexpr int kTestModeAddressRow = 28;
// No desktop shortcut is written.
inline constexpr int kWithoutDesktopShortcut = 40;

}  // namespace velmora::channels
