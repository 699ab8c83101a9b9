#pragma once

#include "controls/FrameHit.h"

#include <QPoint>
#include <QString>
#include <Qt>

#include <vector>

// Geometry and address rules of the game window, free of widgets so they can
// be checked on their own.
namespace velmora::game {

// The window never gets smaller than this, whatever code asks for.
inline constexpr int kMinWidth = 800;
inline constexpr int kMinHeight = 600;
inline constexpr int kTitleBarHeight = 30;
// Tiling stops after this many texture pieces.
inline constexpr int kMaxTitlePieces = 401;

struct WindowRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// trunc(extent × factor), the product taken in extended precision so that
// exact products such as 1920 × 0.8f land on 1536 (the float is a hair above 0.8).
int ScaledExtent(int extent, float factor);

// Restored bounds: the scaled work area, held at the minimum size, centred in
// the rectangle from 0, 0 of the work area's size (negative when the work area
// is smaller than the minimum).
WindowRect RestoredBounds(int workWidth, int workHeight, float factor);

// What SetWindowMode does to the bounds. Mode 0 restores, 1 fills the work
// area, 2 toggles on fillsWorkArea, anything else changes nothing.
struct ModeResult {
    bool changesBounds = false;
    bool fillsWorkArea = false;
    WindowRect bounds;
};
ModeResult WindowModeBounds(int mode, bool fillsWorkArea, int workWidth, int workHeight, float factor);

// Which frame part a screen point is on, for a window at left, top of
// width × height. The title band moves the window only while it does not fill
// the work area; the 2-pixel edges resize it in both modes.
FrameHit FrameHitTest(int x, int y, int left, int top, int width, int height, bool fillsWorkArea);

// One texture piece of the title bar: [left, right) × [top, bottom).
struct TitleTile {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const TitleTile&, const TitleTile&) = default;
};
// Pieces that tile a band clientWidth wide with a texture textureWidth wide,
// stepping in single precision; the last piece is cut to what remains, and
// at most kMaxTitlePieces are produced.
std::vector<TitleTile> TitleBarTiles(int textureWidth, int clientWidth);

// Address options of a game load, as case-sensitive substrings. Channel 6
// always fills the work area and hides the title, whatever the address says.
struct LoadOptions {
    bool fillWorkArea = false;
    bool hideTitle = false;
};
LoadOptions LoadOptionsFor(int channel, const QString& url);


// Top-left of the window menu from the minimise button's top-left (screen).
QPoint MenuPosition(QPoint minimizeButtonTopLeft);
// Top-left of the cache-cleaner dialog from the game window's bounds.
QPoint CacheCleanerPosition(int windowLeft, int windowTop, int windowWidth);

}  // namespace velmora::game
