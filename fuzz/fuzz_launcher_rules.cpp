// The launcher's rules on addresses a remote page chooses: the start-game
// tests and the cut, which addresses may reach the desktop, and the address
// inside a channel's link cell.
#include "channels/ChannelTable.h"
#include "fuzz/FuzzInput.h"
#include "launcher/LauncherRules.h"

#include <QRect>
#include <QUrl>

namespace velmora {

// A small table: channel 1's forum cell uses a program's own scheme, as some
// partners' service links do.
const ChannelTableData& channelTableData()
{
    static const ChannelRow rows[] = {
        {"http://127.0.0.1/login?ch=1", "window.open('http://a.example/site','_blank','x');",
         "window.open('https://a.example/pay','_blank','x');", "window.open('tencent://message/?uin=1','_blank','x');",
         "window.open('http://a.example/forum?a=1&amp;b=2 ','_blank','x');"},
    };
    static const ChannelTableData table{rows, 1};
    return table;
}

}  // namespace velmora

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velmora;
    fuzz::Input in(data, size);
    static const int kChannels[] = {0, 1, 6, 10, 17, 40, 73, 74, -5};
    const int channel = kChannels[in.byte() % 9];
    const bool firstBlank = in.byte() & 1;
    const int x = in.int16(), y = in.int16();
    const QRect window(in.int16(), in.int16(), in.uint15(), in.uint15());
    const QByteArray raw = in.rest();
    const QString address = QString::fromUtf8(raw);

    const BeforeNavigateRule before = beforeNavigateRule(channel, address);
    const NavigateCompleteRule complete = navigateCompleteRule(channel, firstBlank, address);
    if (before == BeforeNavigateRule::LoadGamePrefix || complete == NavigateCompleteRule::LoadGamePrefix)
        FUZZ_CHECK(address.contains(QLatin1String(kLoadGameTest)));

    const QString game = cutGameAddress(address);
    FUZZ_CHECK(game.size() == qMax<qsizetype>(0, address.size() - kLoadGamePrefixLength));
    FUZZ_CHECK(address.endsWith(game));
    if (isLoadableGameAddress(game) && !game.isEmpty()) {
        const QString scheme = QUrl(game).scheme().toLower();
        FUZZ_CHECK(scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    }

    // Only web pages and the channel's own link addresses reach the desktop.
    if (mayOpenExternally(address, channel)) {
        const QUrl url(address);
        const QString scheme = url.scheme().toLower();
        const bool web = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
        FUZZ_CHECK(web || (channel == 1 && scheme == QLatin1String("tencent")) ||
                   address == QLatin1String("http://a.example/forum?a=1&amp;b=2 "));
    }

    const QByteArray cell = raw + '\0';
    const QString inside = linkCellAddress(cell.constData());
    FUZZ_CHECK(!inside.contains(QLatin1Char('\'')));
    if (!inside.isEmpty())
        FUZZ_CHECK(raw.startsWith(kLinkScriptPrefix));

    const FrameHit hit = launcherHitTest(x, y, window);
    FUZZ_CHECK(hit == FrameHit::Nowhere || hit == FrameHit::Caption || hit == FrameHit::Right ||
               hit == FrameHit::Bottom || hit == FrameHit::BottomRight);
    return 0;
}
