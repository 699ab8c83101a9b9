// The launcher's decisions: which navigations start the game, the cut of the
// start-game prefix, which game addresses load, hit testing and new windows.
#include "launcher/LauncherRules.h"

#include "channels/ChannelTable.h"

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// The address stays a plain C string, so a failing row can stream it as text; the loop turns it
// into a QString only for the call.
struct BeforeCase {
    int channel;
    const char* address;
    BeforeNavigateRule rule;
};

TEST(HandOffRules, BeforeNavigateRulePerChannel)
{
    // On channel 73 the prefix matches in either letter case, "openmode=1" only in lower case, and
    // an address with both counts as the prefix. Channels 1 and 17 answer to nothing but their own
    // marker: the prefix and "openmode=1" both give None there, just as "vlmr" and "client=pc" do
    // on channel 73.
    const BeforeCase cases[] = {
        {73, "client://loadgame|http://g.example/s1", BeforeNavigateRule::LoadGamePrefix},
        {73, "Client://loadgame|http://g.example/s1", BeforeNavigateRule::LoadGamePrefix},
        {73, "http://g.example/play?openmode=1", BeforeNavigateRule::OpenMode},
        {73, "client://loadgame|http://g.example/?openmode=1", BeforeNavigateRule::LoadGamePrefix},
        {73, "http://g.example/play?OPENMODE=1", BeforeNavigateRule::None},
        {73, "http://g.example/vlmr/client=pc", BeforeNavigateRule::None},
        {0, "client://loadgame|x", BeforeNavigateRule::LoadGamePrefix},
        {74, "a?openmode=1", BeforeNavigateRule::OpenMode},
        {1, "http://g.example/vlmr/start", BeforeNavigateRule::Channel1GameName},
        {1, "client://loadgame|http://g.example/", BeforeNavigateRule::None},
        {1, "http://g.example/?openmode=1", BeforeNavigateRule::None},
        {1, "http://g.example/VLMR", BeforeNavigateRule::None},
        {17, "http://g.example/?client=pc", BeforeNavigateRule::Channel17ClientPc},
        {17, "client://loadgame|http://g.example/", BeforeNavigateRule::None},
        {17, "http://g.example/?openmode=1", BeforeNavigateRule::None},
        {73, "about:blank", BeforeNavigateRule::None},
    };
    for (const BeforeCase& c : cases)
        EXPECT_EQ(beforeNavigateRule(c.channel, QString::fromUtf8(c.address)), c.rule) << c.channel << " " << c.address;
}

TEST(HandOffRules, NavigateCompleteRulePerChannel)
{
    // Placeholder needs both the flag and the exact text "about:blank"; a capital letter or a
    // fragment after it is enough to lose it.
    EXPECT_EQ(navigateCompleteRule(73, true, "about:blank"), NavigateCompleteRule::Placeholder);
    EXPECT_EQ(navigateCompleteRule(73, false, "about:blank"), NavigateCompleteRule::None);
    EXPECT_EQ(navigateCompleteRule(73, true, "About:blank"), NavigateCompleteRule::None);
    EXPECT_EQ(navigateCompleteRule(73, true, "about:blank#x"), NavigateCompleteRule::None);
    // Channel 17 swaps its markers between the two stages: the prefix, refused before navigation,
    // counts once the page has loaded, and "client=pc" no longer does.
    EXPECT_EQ(navigateCompleteRule(17, false, "client://loadgame|http://g/"), NavigateCompleteRule::LoadGamePrefix);
    EXPECT_EQ(navigateCompleteRule(17, false, "http://g/?client=pc"), NavigateCompleteRule::None);
    EXPECT_EQ(navigateCompleteRule(1, false, "http://g/vlmr"), NavigateCompleteRule::Channel1GameName);
    EXPECT_EQ(navigateCompleteRule(1, false, "client://loadgame|http://g/"), NavigateCompleteRule::None);
    // "openmode=1" starts the game on channel 73 only before the navigation, so the completed one
    // must not start it again.
    EXPECT_EQ(navigateCompleteRule(73, false, "http://g/?openmode=1"), NavigateCompleteRule::None);
}

TEST(HandOffRules, CutRemovesEighteenCharactersWhereverThePrefixStands)
{
    EXPECT_EQ(cutGameAddress("client://loadgame|http://g.example/s?a=1"), "http://g.example/s?a=1");
    EXPECT_EQ(cutGameAddress("xclient://loadgame|http://g"), "|http://g");
    EXPECT_EQ(cutGameAddress("client://loadgame|"), "");
    // Five characters are fewer than the cut takes; the result is empty and not an error.
    EXPECT_EQ(cutGameAddress("short"), "");
    EXPECT_EQ(cutGameAddress(QStringLiteral("client://loadgame|http://g/玩家")), QStringLiteral("http://g/玩家"));
}

TEST(HandOffRules, OnlyWebGameAddressesLoad)
{
    for (const char* ok : {"http://g.example/", "HTTPS://g.example/x", ""})
        EXPECT_TRUE(isLoadableGameAddress(QString::fromUtf8(ok))) << ok;
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "data:text/html,x", "|http://g",
                            "chatim://talk", "ftp://g.example/"})
        EXPECT_FALSE(isLoadableGameAddress(QString::fromUtf8(bad))) << bad;
}

struct HitCase {
    int x, y;
    FrameHit code;
};

TEST(LauncherHitTest, EdgesSizeAndTheRestMoves)
{
    // A window at negative coordinates answers like one on the primary screen.
    for (const QPoint origin : {QPoint(100, 50), QPoint(-1500, -800)}) {
        // A QRect includes its first pixel, so the last ones inside are l + 1133 and t + 690.
        const QRect window(origin, QSize(1134, 691));
        const int l = origin.x(), t = origin.y();
        // The resize edge is two pixels thick: x offsets 1132 and 1133 are Right, 1131 is Caption,
        // and likewise 689 and 690 against 688 downwards. Where both edges meet the corner wins.
        // The left and top sides have no such edge, so the first pixel already moves the window.
        const HitCase cases[] = {
            {l + 1133, t + 690, FrameHit::BottomRight},
            {l + 1132, t + 689, FrameHit::BottomRight},
            {l + 1132, t + 10, FrameHit::Right},
            {l + 1131, t + 10, FrameHit::Caption},
            {l + 10, t + 689, FrameHit::Bottom},
            {l + 10, t + 688, FrameHit::Caption},
            {l, t, FrameHit::Caption},
            {l - 1, t + 5, FrameHit::Nowhere},
            {l + 5, t - 1, FrameHit::Nowhere},
        };
        // Offsets from the corner are printed, so a failure reads the same for both origins.
        for (const HitCase& c : cases)
            EXPECT_EQ(launcherHitTest(c.x, c.y, window), c.code) << c.x - l << "," << c.y - t;
    }
}

TEST(NewWindows, OnlyWebPagesAndTheChannelsOwnLinksLeaveTheClient)
{
    EXPECT_TRUE(mayOpenExternally("https://anything.example/page", 73));
    EXPECT_TRUE(mayOpenExternally("http://pay.example/x", 0));
    // Row 58's messenger link is the channel's own address.
    const QString messenger = linkCellAddress(linkScript(58, LinkColumn::Service));
    // The checks below mean something only for a real messenger link, so the test stops here if
    // row 58 yields another kind of address.
    ASSERT_TRUE(messenger.startsWith("chatim:"));
    EXPECT_TRUE(mayOpenExternally(messenger, 58));
    // The permission belongs to the channel and the whole address: the same link is refused on row
    // 57, and another link of the same scheme on row 58.
    EXPECT_FALSE(mayOpenExternally(messenger, 57));
    EXPECT_FALSE(mayOpenExternally("chatim://talk?uin=1", 58));
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ssh://host", "", "data:text/html,x"})
        EXPECT_FALSE(mayOpenExternally(QString::fromUtf8(bad), 58)) << bad;
}

TEST(NewWindows, LinkCellAddress)
{
    // Only the first quoted argument is taken; the window name and the feature list are dropped.
    EXPECT_EQ(linkCellAddress("window.open('http://a.example/x','_blank','channelmode=1');"), "http://a.example/x");
    EXPECT_EQ(linkCellAddress("alert(1)"), "");
    EXPECT_EQ(linkCellAddress(nullptr), "");
}

}  // namespace

TEST(ProfileNotice, TheUsualProfileIsQuietAnyOtherIsToldInChinese)
{
    // The slot number counts from 0 and the player is told it from 1, so slot 1 reads as the
    // second copy and slot 7 as the eighth.
    EXPECT_TRUE(profileNotice(0).isEmpty());
    EXPECT_TRUE(profileNotice(1).contains(QStringLiteral("第2份")));
    EXPECT_TRUE(profileNotice(7).contains(QStringLiteral("第8份")));
    // -1 stands for running without a kept profile, so the text must say that nothing is saved.
    EXPECT_TRUE(profileNotice(-1).contains(QStringLiteral("不会保存")));
}

TEST(ProfileNotice, AProfileThatCannotBeWrittenSaysNewLoginsAreNotKept)
{
    EXPECT_TRUE(profileNotice(0, true).isEmpty());
    // An unwritable usual profile is no longer quiet. Its notice has two halves: saved logins
    // still work, new ones are lost on exit.
    const QString usual = profileNotice(0, false);
    EXPECT_TRUE(usual.contains(QStringLiteral("沿用已保存的登录")));
    EXPECT_TRUE(usual.contains(QStringLiteral("新的登录在退出后不会保存")));
    const QString second = profileNotice(1, false);
    EXPECT_TRUE(second.contains(QStringLiteral("第2份")));
    EXPECT_TRUE(second.contains(QStringLiteral("新的登录在退出后不会保存")));
    // Without a kept profile the flag changes nothing, as the notice already says that nothing is
    // saved.
    EXPECT_EQ(profileNotice(-1, false), profileNotice(-1));
}
