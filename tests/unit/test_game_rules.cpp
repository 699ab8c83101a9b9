/*
 * The rules of the game window are checked as plain functions of numbers and strings, without
 * creating a window. Many of them build on one another: the scaled extents reappear in the
 * restored bounds, those in the window modes, and a hit code from the frame test is turned into
 * the edges a resize grabs. The tables sit on the boundaries, where a change of rounding, of a
 * comparison or of the order of the rules shows as a difference of one pixel or another code.
 */
#include "base/RefreshTarget.h"
#include "game/GameRules.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace velmora;
using namespace velmora::game;

namespace velmora::game {
// Has to live in the namespace of WindowRect, where googletest finds it by argument-dependent
// lookup; without it a failure would print the raw bytes of the rectangle.
void PrintTo(const WindowRect& r, std::ostream* os)
{
    *os << "{" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << "}";
}
}  // namespace velmora::game

// ---- restored size and window modes ---------------------------------------------

TEST(GameRulesScaledExtent, FloatFactorIsMultipliedInExtendedPrecision)
{
    // 0.8f is a hair above 0.8: exact products must not drop a pixel.
    struct Case {
        // The fraction is cut off, not rounded: 728 gives 582.4 and so 582, and 1 gives 0.
        int extent;
        int expected;
    } cases[] = {
        {1920, 1536}, {1080, 864}, {1040, 832}, {1000, 800}, {1024, 819}, {728, 582}, {1, 0}, {0, 0}, {5, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaledExtent(c.extent, 0.8f), c.expected) << c.extent;
}

TEST(GameRulesRestoredBounds, ScaledHeldAtMinimumAndCentred)
{
    // The minimum of 800 x 600 is applied before centring, so the offsets come from the held size.
    // For 1024 x 728 the width is 819 and left is 205 / 2 = 102; the height is raised from 582 to
    // 600 and top is 128 / 2 = 64. For 701 x 599 the differences are -99 and -1, which halve to
    // -49 and 0.
    struct Case {
        int workWidth, workHeight;
        WindowRect expected;
    } cases[] = {
        {1920, 1040, {192, 104, 1536, 832}}, {1024, 728, {102, 64, 819, 600}},  // height held at 600, not 582
        {1280, 720, {128, 60, 1024, 600}},   {999, 1000, {99, 100, 800, 800}},  // width held at 800
        {700, 500, {-50, -50, 800, 600}},  // narrower than the minimum: negative left
        {701, 599, {-49, 0, 800, 600}},    // halves truncate toward zero, not down
    };
    for (const Case& c : cases)
        EXPECT_EQ(RestoredBounds(c.workWidth, c.workHeight, 0.8f), c.expected) << c.workWidth << " x " << c.workHeight;
}

TEST(GameRulesWindowMode, EachModeFromEachState)
{
    // The bounds that a work area of 1920 x 1040 gives at a factor of 0.8, as in the table above.
    const WindowRect restored{192, 104, 1536, 832};
    const WindowRect filled{0, 0, 1920, 1040};
    // Mode 0 restores and mode 1 fills, whatever the state before; mode 2 switches between the
    // two. Modes 3 and -1 move nothing and hand back the state they were given, so their bounds
    // are left empty and not compared.
    struct Case {
        int mode;
        bool fillsBefore;
        bool changes;
        bool fillsAfter;
        WindowRect bounds;
    } cases[] = {
        {0, false, true, false, restored}, {0, true, true, false, restored}, {1, false, true, true, filled},
        {1, true, true, true, filled},     {2, false, true, true, filled},   {2, true, true, false, restored},
        {3, true, false, true, {}},        {-1, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", filling before " << c.fillsBefore);
        const ModeResult r = WindowModeBounds(c.mode, c.fillsBefore, 1920, 1040, 0.8f);
        EXPECT_EQ(r.changesBounds, c.changes);
        EXPECT_EQ(r.fillsWorkArea, c.fillsAfter);
        if (c.changes) {
            EXPECT_EQ(r.bounds, c.bounds);
        }
    }
}

// ---- hit testing ------------------------------------------------------------------

TEST(GameRulesHitTest, FrameRulesInOrder)
{
    // Window at 100, 50, 1000 x 700: right frame from x 1098, bottom from y 748.
    struct Case {
        // The left frame covers x 100 to 102 and the top one y 50 to 52, while right and bottom
        // are two pixels wide. Corners are tried before sides. On a restored window the caption
        // reaches down to y 80, but rows 51 and 52 still resize at the top.
        int x, y;
        // Filling the work area takes away only the caption; the sides and corners keep giving
        // their codes.
        bool fills;
        FrameHit expected;
    } cases[] = {
        {1099, 749, false, FrameHit::BottomRight},
        {1098, 748, true, FrameHit::BottomRight},
        {100, 749, false, FrameHit::BottomLeft},
        {102, 748, false, FrameHit::BottomLeft},
        {100, 50, false, FrameHit::TopLeft},  // the corner wins over the caption row
        {102, 52, true, FrameHit::TopLeft},
        {1099, 50, false, FrameHit::TopRight},
        {1098, 52, false, FrameHit::TopRight},
        {1099, 400, true, FrameHit::Right},
        {600, 749, true, FrameHit::Bottom},
        {101, 400, true, FrameHit::Left},
        {103, 400, false, FrameHit::Nowhere},  // just inside the left frame
        {600, 51, true, FrameHit::Top},
        {600, 52, false, FrameHit::Top},
        {600, 50, false, FrameHit::Caption},  // top row between the corners moves the window
        {600, 50, true, FrameHit::Nowhere},   // ... unless it fills the work area
        {600, 80, false, FrameHit::Caption},
        {600, 81, false, FrameHit::Nowhere},
        {600, 80, true, FrameHit::Nowhere},
        {600, 400, false, FrameHit::Nowhere},
        {99, 400, false, FrameHit::Nowhere},  // left of the window, outside the left rule
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameHitTest(c.x, c.y, 100, 50, 1000, 700, c.fills), c.expected)
            << c.x << ", " << c.y << (c.fills ? " filling" : " restored");
}

TEST(GameRulesHitTest, NegativeCoordinatesGiveTheSameResults)
{
    // A monitor left of and above the primary: shift window and points alike.
    const int dx = -1920;
    // The window's corner moves to -1820, -1150, so nearly every point has a negative coordinate.
    // The unshifted call supplies the expected value, which means this test checks only that the
    // two agree; the table above says what is right.
    const int dy = -1200;
    for (int x : {100, 101, 102, 103, 600, 1097, 1098, 1099}) {
        for (int y : {50, 51, 52, 53, 80, 81, 400, 747, 748, 749}) {
            for (bool fills : {false, true}) {
                EXPECT_EQ(FrameHitTest(x + dx, y + dy, 100 + dx, 50 + dy, 1000, 700, fills),
                          FrameHitTest(x, y, 100, 50, 1000, 700, fills))
                    << x << ", " << y;
            }
        }
    }
}

TEST(GameRulesHitTest, ResizeCodesGrabTheirEdges)
{
    EXPECT_EQ(edgesOf(FrameHit::BottomRight), Qt::BottomEdge | Qt::RightEdge);
    EXPECT_EQ(edgesOf(FrameHit::TopLeft), Qt::TopEdge | Qt::LeftEdge);
    EXPECT_EQ(edgesOf(FrameHit::TopRight), Qt::TopEdge | Qt::RightEdge);
    EXPECT_EQ(edgesOf(FrameHit::BottomLeft), Qt::BottomEdge | Qt::LeftEdge);
    // A single edge is wrapped so that both sides of the comparison are flag sets; the combined
    // ones above already are.
    EXPECT_EQ(edgesOf(FrameHit::Left), Qt::Edges(Qt::LeftEdge));
    EXPECT_EQ(edgesOf(FrameHit::Right), Qt::Edges(Qt::RightEdge));
    EXPECT_EQ(edgesOf(FrameHit::Top), Qt::Edges(Qt::TopEdge));
    EXPECT_EQ(edgesOf(FrameHit::Bottom), Qt::Edges(Qt::BottomEdge));
    // The caption moves the window rather than resizing it, so like Nowhere it gives no edge.
    EXPECT_EQ(edgesOf(FrameHit::Caption), Qt::Edges());
    EXPECT_EQ(edgesOf(FrameHit::Nowhere), Qt::Edges());
}

// ---- title-bar tiling ---------------------------------------------------------------

TEST(GameRulesTitleTiles, FullPiecesThenACutOne)
{
    // 1532 is 21 pieces of 70, up to 1470, and 62 left over. A tile holds left, top, right and
    // bottom, not a width and height, so the cut one ends at 1532.
    const std::vector<TitleTile> tiles = TitleBarTiles(70, 1532);
    ASSERT_EQ(tiles.size(), 22u);
    for (size_t i = 0; i < 21; ++i)
        EXPECT_EQ(tiles[i], (TitleTile{int(i) * 70, 0, int(i) * 70 + 70, 30})) << i;
    EXPECT_EQ(tiles.back(), (TitleTile{1470, 0, 1532, 30}));
}

TEST(GameRulesTitleTiles, WidthsAroundTheTexture)
{
    // An exact multiple such as 140 gets no empty piece at the end, while a single pixel more, as
    // with 71, gets one of its own.
    struct Case {
        int client;
        size_t pieces;
        int lastLeft, lastRight;
    } cases[] = {
        {70, 1, 0, 70},
        {71, 2, 70, 71},
        {140, 2, 70, 140},
        {1, 1, 0, 1},
    };
    for (const Case& c : cases) {
        const auto tiles = TitleBarTiles(70, c.client);
        ASSERT_EQ(tiles.size(), c.pieces) << c.client;
        EXPECT_EQ(tiles.back().left, c.lastLeft) << c.client;
        EXPECT_EQ(tiles.back().right, c.lastRight) << c.client;
    }
    EXPECT_TRUE(TitleBarTiles(70, 0).empty());
    EXPECT_TRUE(TitleBarTiles(70, -5).empty());
    // A texture without width must give no pieces, since steps of zero would never reach the end
    // of the bar.
    EXPECT_TRUE(TitleBarTiles(0, 500).empty());
}

TEST(GameRulesTitleTiles, WideBarStopsAfter401Pieces)
{
    // 401 pieces of 70 reach exactly 28070. From one pixel more the count stays the same and the
    // rest of the bar is left uncovered.
    EXPECT_EQ(TitleBarTiles(70, 28070).size(), 401u);
    for (int client : {28071, 40000}) {
        const auto tiles = TitleBarTiles(70, client);
        ASSERT_EQ(tiles.size(), 401u) << client;
        EXPECT_EQ(tiles.back().right, 28070) << client;
    }
}

// ---- address options, refresh, placement ------------------------------------------------

TEST(GameRulesLoadOptions, CaseSensitiveSubstringsAndChannelSix)
{
    // The options are looked for anywhere in the address, even inside longer words or after the #,
    // but only in lower case. Channel 6 gets both without looking, also for an empty address.
    struct Case {
        int channel;
        const char* url;
        bool fill, hide;
    } cases[] = {
        {73, "http://g.example/play?windowsize=max&titlemode=hide", true, true},
        {73, "http://g.example/play?windowsize=max", true, false},
        {73, "http://g.example/play?titlemode=hide", false, true},
        {73, "http://g.example/play?WindowSize=max&titlemode=Hide", false, false},
        {73, "http://g.example/play?xwindowsize=maxx#titlemode=hidex", true, true},
        {73, "http://g.example/play", false, false},
        {6, "http://g.example/play", true, true},
        {6, "", true, true},
        {0, "", false, false},
    };
    for (const Case& c : cases) {
        const LoadOptions o = LoadOptionsFor(c.channel, QString::fromUtf8(c.url));
        EXPECT_EQ(o.fillWorkArea, c.fill) << c.channel << " " << c.url;
        EXPECT_EQ(o.hideTitle, c.hide) << c.channel << " " << c.url;
    }
}

TEST(RefreshTarget, F5LoadsAPageOfTheHomeSiteOrElseTheHomeAddress)
{
    // An empty expected value means there is nothing to load. The blank page is recognised by the
    // text about:blank anywhere in the location, in lower case only, so a page of the game's own
    // site with it in its query also leads back to the game address. Otherwise the page shown is
    // kept if scheme, host and port match the game's; path, query and fragment may differ.
    struct Case {
        const char* location;
        const char* gameAddress;
        const char* expected;
    } cases[] = {
        // Before any game: the page shown, nothing on the blank page.
        {"http://login.example/", "", "http://login.example/"},
        {"about:blank", "", ""},
        {"http://g.example/?back=about:blank", "", ""},
        {"About:Blank", "", "About:Blank"},
        {"http://g.example/play", "", "http://g.example/play"},
        {"", "", ""},
        // The game's site: the page shown, as it is now.
        {"http://g.example:8080/game?s=1", "http://g.example:8080/game?s=1", "http://g.example:8080/game?s=1"},
        {"http://g.example:8080/play#map", "http://g.example:8080/game?s=1", "http://g.example:8080/play#map"},
        // Dead ends lead back to the game address.
        {"about:blank", "http://g.example:8080/game?s=1", "http://g.example:8080/game?s=1"},
        {"", "http://g.example:8080/game?s=1", "http://g.example:8080/game?s=1"},
        {"http://g.example:8080/x?back=about:blank", "http://g.example:8080/game?s=1",
         "http://g.example:8080/game?s=1"},
        {"chrome-error://chromewebdata/", "http://g.example:8080/game?s=1", "http://g.example:8080/game?s=1"},
        {"data:text/html,x", "http://g.example:8080/game?s=1", "http://g.example:8080/game?s=1"},
        // Another site, another port or scheme is not the game.
        {"http://ads.example/", "http://g.example:8080/game?s=1", "http://g.example:8080/game?s=1"},
        {"http://g.example:9090/game?s=1", "http://g.example:8080/game?s=1", "http://g.example:8080/game?s=1"},
        {"https://g.example:8080/game?s=1", "http://g.example:8080/game?s=1", "http://g.example:8080/game?s=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RefreshTarget(QString::fromUtf8(c.location), QString::fromUtf8(c.gameAddress)),
                  QString::fromUtf8(c.expected))
            << c.location << " / " << c.gameAddress;
}

TEST(GameRulesPlacement, MenuAndCacheCleaner)
{
    // The menu opens 150 to the left of the given point and 20 below it, and a negative result is
    // not pulled back to zero.
    EXPECT_EQ(MenuPosition(QPoint(1000, 40)), QPoint(850, 60));
    EXPECT_EQ(MenuPosition(QPoint(-300, -20)), QPoint(-450, 0));
    // The left is the window's right edge less 360, here 100 + 1000 - 360 = 740, and the top is 50
    // below the window's.
    EXPECT_EQ(CacheCleanerPosition(100, 50, 1000), QPoint(740, 100));
    // Partly off the screen is kept as it is.
    EXPECT_EQ(CacheCleanerPosition(-900, -40, 800), QPoint(-460, 10));
}
