#pragma once

// Resource paths of the client's pictures. The files are drawn by generator/draw_pictures.cpp.

#include <QIcon>

namespace velmora::pictures {

// Launcher window
inline constexpr const char* kBackground = ":/launcher/background.png";     // 1115 x 691, palette, binary alpha
// The background and the logo have a drawing at twice the pixels beside them,
// "@2x" before the extension.
inline constexpr const char* kCloseNormal = ":/launcher/close_normal.bmp";  // 36 x 36
inline constexpr const char* kCloseOver = ":/launcher/close_over.bmp";
inline constexpr const char* kCloseDown = ":/launcher/close_down.bmp";
inline constexpr const char* kSiteNormal = ":/launcher/site_normal.bmp";  // link buttons: 130 x 60
inline constexpr const char* kSiteOver = ":/launcher/site_over.bmp";
inline constexpr const char* kSiteDown = ":/launcher/site_down.bmp";
inline constexpr const char* kTopUpNormal = ":/launcher/topup_normal.bmp";
inline constexpr const char* kTopUpOver = ":/launcher/topup_over.bmp";
inline constexpr const char* kTopUpDown = ":/launcher/topup_down.bmp";
inline constexpr const char* kServiceNormal = ":/launcher/service_normal.bmp";
inline constexpr const char* kServiceOver = ":/launcher/service_over.bmp";
inline constexpr const char* kServiceDown = ":/launcher/service_down.bmp";
inline constexpr const char* kForumNormal = ":/launcher/forum_normal.bmp";
inline constexpr const char* kForumOver = ":/launcher/forum_over.bmp";
inline constexpr const char* kForumDown = ":/launcher/forum_down.bmp";

// Game window title bar
inline constexpr const char* kLogo = ":/game/logo.png";               // 148 x 30
inline constexpr const char* kTitleStrip = ":/game/strip.png";        // 9 x 30, stretched behind the page title
inline constexpr const char* kTitleTexture = ":/game/titlebar.bmp";   // 70 x 30, tiled across the title bar
inline constexpr const char* kMenuNormal = ":/game/menu_normal.bmp";  // title-bar buttons: 30 x 30
inline constexpr const char* kMenuOver = ":/game/menu_over.bmp";
inline constexpr const char* kMenuDown = ":/game/menu_down.bmp";
inline constexpr const char* kMinimizeNormal = ":/game/minimize_normal.bmp";
inline constexpr const char* kMinimizeOver = ":/game/minimize_over.bmp";
inline constexpr const char* kMinimizeDown = ":/game/minimize_down.bmp";
inline constexpr const char* kMaximizeNormal = ":/game/maximize_normal.bmp";
inline constexpr const char* kMaximizeOver = ":/game/maximize_over.bmp";
inline constexpr const char* kMaximizeDown = ":/game/maximize_down.bmp";
inline constexpr const char* kRestoreNormal = ":/game/restore_normal.bmp";
inline constexpr const char* kRestoreOver = ":/game/restore_over.bmp";
inline constexpr const char* kRestoreDown = ":/game/restore_down.bmp";
inline constexpr const char* kGameCloseNormal = ":/game/close_normal.bmp";
inline constexpr const char* kGameCloseOver = ":/game/close_over.bmp";
inline constexpr const char* kGameCloseDown = ":/game/close_down.bmp";
inline constexpr const char* kTrayIcon = ":/game/tray.png";  // 16 x 16 with alpha

// Application icon
inline constexpr const char* kAppIcon = ":/app/icon.png";  // 256 x 256
inline constexpr const char* kAppIcon16 = ":/app/icon_16.png";
inline constexpr const char* kAppIcon32 = ":/app/icon_32.png";
inline constexpr const char* kAppIcon48 = ":/app/icon_48.png";

// The picture to show on a screen of this scale: its drawing at twice the
// pixels where the screen is scaled and there is one, else picture itself.
QPixmap forScreen(const QImage& picture, const char* path, qreal scale);

// The application icon with every drawn size, so small sizes use their own sharper drawing.
QIcon appIcon();

}  // namespace velmora::pictures
