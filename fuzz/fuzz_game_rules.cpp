// The game window's rules: the options a game address carries, and the
// window geometry for every size a window system can report.
#include "fuzz/FuzzInput.h"
#include "base/RefreshTarget.h"
#include "game/GameRules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velmora;
    using namespace velmora::game;
    velmora::fuzz::Input in(data, size);
    static const int kChannels[] = {0, 1, 6, 17, 73};
    const int channel = kChannels[in.byte() % 5];
    // The cast lets negative modes through: byte 255 becomes -1.
    const int mode = static_cast<int8_t>(in.byte());
    const bool fills = in.byte() & 1;
    // The read order is the input's layout: three single bytes, ten 16-bit values, then the
    // address from offset 23. A read added in between changes what inputs kept from earlier runs
    // mean.
    const int workWidth = in.uint15(), workHeight = in.uint15();
    const int left = in.int16(), top = in.int16(), width = in.uint15(), height = in.uint15();
    const int x = in.int16(), y = in.int16();
    const int textureWidth = in.int16(), clientWidth = in.int16();
    const QString url = QString::fromUtf8(in.rest());

    const LoadOptions options = LoadOptionsFor(channel, url);
    // Channel 6 must fill the work area and hide the title for any address; for the others the
    // address alone decides the filling, by a case-sensitive match.
    if (channel == 6)
        FUZZ_CHECK(options.fillWorkArea && options.hideTitle);
    else
        FUZZ_CHECK(options.fillWorkArea == url.contains(QLatin1String("windowsize=max")));
    // F5 never loads anything but the page shown or the home address.
    const QString home = QStringLiteral("http://g.example/game");
    // With no home address to fall back on, the result is empty exactly when the page shown cannot
    // be loaded again.
    FUZZ_CHECK(RefreshTarget(url, QString()).isEmpty() ==
               (url.isEmpty() || url.contains(QLatin1String("about:blank"))));
    const QString target = RefreshTarget(url, home);
    FUZZ_CHECK(target == home || target == url);

    const ModeResult r = WindowModeBounds(mode, fills, workWidth, workHeight, 0.8f);
    if (r.changesBounds && !r.fillsWorkArea) {
        // In a work area narrower than kMinWidth the two checks together pin the width to
        // kMinWidth; the height works alike.
        FUZZ_CHECK(r.bounds.width >= kMinWidth && r.bounds.height >= kMinHeight);
        FUZZ_CHECK(r.bounds.width <= qMax(kMinWidth, workWidth) && r.bounds.height <= qMax(kMinHeight, workHeight));
    }
    if (r.changesBounds && r.fillsWorkArea)
        FUZZ_CHECK(r.bounds == (WindowRect{0, 0, workWidth, workHeight}));
    if (!r.changesBounds)
        FUZZ_CHECK(r.fillsWorkArea == fills);

    const FrameHit hit = FrameHitTest(x, y, left, top, width, height, fills);
    // The eight resize codes run from 10 to 17 without a gap, so a range test covers them.
    FUZZ_CHECK(hit == FrameHit::Nowhere || hit == FrameHit::Caption ||
               (int(hit) >= int(FrameHit::Left) && int(hit) <= int(FrameHit::BottomRight)));
    FUZZ_CHECK((edgesOf(hit) == Qt::Edges()) == (hit == FrameHit::Nowhere || hit == FrameHit::Caption));

    // The pieces lie side by side from 0, none wider than the texture.
    const std::vector<TitleTile> tiles = TitleBarTiles(textureWidth, clientWidth);
    FUZZ_CHECK(tiles.size() <= size_t(kMaxTitlePieces));
    int edge = 0;
    for (const TitleTile& t : tiles) {
        // For a texture 300 wide and a client width of 700, pieces 0-300, 300-600 and 600-700
        // pass. A texture width of 0 or less permits no piece.
        FUZZ_CHECK(t.left == edge && t.right > t.left && t.right - t.left <= textureWidth);
        FUZZ_CHECK(t.top == 0 && t.bottom == kTitleBarHeight);
        edge = t.right;
    }
    // A negative client width counts as 0, which leaves room for no piece.
    FUZZ_CHECK(edge <= qMax(0, clientWidth));
    return 0;
}
