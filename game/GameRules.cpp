/*
 * Turns plain numbers and address text into rectangles, frame hits, title bar pieces, load options
 * and popup positions. The functions keep no state, so a result depends on the arguments and the
 * constants alone. WindowModeBounds settles the mode first and takes a restored rectangle from
 * RestoredBounds, which sizes it through ScaledExtent.
 */
#include "game/GameRules.h"

#include "channels/ChannelQuirks.h"


#include <algorithm>

namespace velmora::game {

int ScaledExtent(int extent, float factor)
{
    // Converting to int truncates toward zero, as every pixel count here does.
    return static_cast<int>(static_cast<long double>(extent) * static_cast<long double>(factor));
}

WindowRect RestoredBounds(int workWidth, int workHeight, float factor)
{
    WindowRect r;
    // A 1920 × 1080 work area at 0.8f gives 1536 × 864 at 192, 108. At 700 wide the minimum wins,
    // and left becomes (700 - 800) / 2 = -50.
    r.width = std::max(kMinWidth, ScaledExtent(workWidth, factor));
    r.height = std::max(kMinHeight, ScaledExtent(workHeight, factor));
    // Centred with the size the window really takes (after the minimum).
    r.left = static_cast<int>(static_cast<long double>(workWidth - r.width) * 0.5L);
    r.top = static_cast<int>(static_cast<long double>(workHeight - r.height) * 0.5L);
    return r;
}

ModeResult WindowModeBounds(int mode, bool fillsWorkArea, int workWidth, int workHeight, float factor)
{
    // The toggle becomes mode 0 or 1 here, so it shares their branches. For an unknown mode,
    // bounds stays all zero and must not be applied; changesBounds tells the caller so.
    if (mode == 2)
        mode = fillsWorkArea ? 0 : 1;
    ModeResult result;
    result.fillsWorkArea = fillsWorkArea;
    if (mode == 0) {
        result.changesBounds = true;
        result.fillsWorkArea = false;
        result.bounds = RestoredBounds(workWidth, workHeight, factor);
    } else if (mode == 1) {
        // The work area's origin is deliberately not used: filling starts at 0, 0.
        result.changesBounds = true;
        result.fillsWorkArea = true;
        result.bounds = WindowRect{0, 0, workWidth, workHeight};
    }
    return result;
}

FrameHit FrameHitTest(int x, int y, int left, int top, int width, int height, bool fillsWorkArea)
{
    const int right = left + width - 2;
    const int bottom = top + height - 2;
    // Corners are tested before edges because a corner point also passes an edge test and would
    // then resize in one direction only.
    if (x >= right && y >= bottom)
        return FrameHit::BottomRight;
    if (x <= left + 2 && y >= bottom)
        return FrameHit::BottomLeft;
    if (x <= left + 2 && y <= top + 2)
        return FrameHit::TopLeft;
    if (x >= right && y <= top + 2)
        return FrameHit::TopRight;
    if (x >= right)
        return FrameHit::Right;
    if (y >= bottom)
        return FrameHit::Bottom;
    if (x >= left && x <= left + 2)
        return FrameHit::Left;
    if (y > top && y <= top + 2)
        return FrameHit::Top;
    if (x >= left && x <= left + width && y >= top && y <= top + kTitleBarHeight && !fillsWorkArea)
        return FrameHit::Caption;
    return FrameHit::Nowhere;
}

std::vector<TitleTile> TitleBarTiles(int textureWidth, int clientWidth)
{
    std::vector<TitleTile> tiles;
    // A zero width would never advance x and would fill the list with empty pieces up to the cap.
    if (textureWidth <= 0)
        return tiles;
    // Single-precision steps on purpose: the pieces' edges are the truncated
    // float positions, so a very wide bar accumulates the float's rounding.
    const float w = static_cast<float>(textureWidth);
    const float r = static_cast<float>(clientWidth);
    float x = 0.0f;
    int n = 0;
    // A 300-pixel texture over 1000 pixels gives 0-300, 300-600, 600-900 and 900-1000. A 1-pixel
    // texture covers just the first 401 pixels.
    while (x < r && n < kMaxTitlePieces) {
        const float remaining = r - x;
        const float step = remaining > w ? w : remaining;
        const float end = x + step;
        // The next piece starts from the same float this one ends at, so truncation leaves neither
        // gap nor overlap.
        tiles.push_back(TitleTile{static_cast<int>(x), 0, static_cast<int>(end), kTitleBarHeight});
        x = end;
        ++n;
    }
    return tiles;
}

LoadOptions LoadOptionsFor(int channel, const QString& url)
{
    if (channel == channels::kGameFillsWorkArea)
        return LoadOptions{true, true};
    LoadOptions o;
    // The text counts anywhere in the address, so "windowsize=maximum" matches too.
    o.fillWorkArea = url.contains(QLatin1String("windowsize=max"), Qt::CaseSensitive);
    o.hideTitle = url.contains(QLatin1String("titlemode=hide"), Qt::CaseSensitive);
    return o;
}

QPoint MenuPosition(QPoint minimizeButtonTopLeft)
{
    return minimizeButtonTopLeft + QPoint(-150, 20);
}

QPoint CacheCleanerPosition(int windowLeft, int windowTop, int windowWidth)
{
    return QPoint(windowLeft + windowWidth - 360, windowTop + 50);
}

}  // namespace velmora::game
