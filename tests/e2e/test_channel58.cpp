// Channel 58: a link button whose address belongs to a messenger program.
#include "browser/WebBrowser.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QDesktopServices>

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

TEST(Channel58, MessengerLinkReachesItsProgramAndNoOtherAddressOfItsKind)
{
    ASSERT_TRUE(startClientOnLoginPage(58));
    OpenedUrls opened;
    const QStringList schemes = {"chatim", "othermsg", "http", "https", "file"};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &opened, "open");

    launcher()->GraphicControl14Click(nullptr);
    ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }));
    EXPECT_EQ(opened.urls.first().toString(), "chatim://talk?uin=800058123&site=velmora&menu=yes");

    // The page's own new windows of messenger addresses hand nothing out; the
    // web address opened last marks the moment the others were decided.
    for (const char* open : {"window.open('chatim://talk?uin=1');", "window.open('othermsg://call?id=2');",
                             "window.open('https://partner.example/after');"})
        ASSERT_TRUE(runOnClick(launcher()->WebBrowser1, QString::fromLatin1(open)));
    ASSERT_TRUE(waitUntil([&] { return opened.urls.size() >= 2; }));
    evaluate(launcher()->WebBrowser1, "'settled'");
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.urls[1].toString(), "https://partner.example/after");
    EXPECT_TRUE(launcher()->WebBrowser1->LocationURL().contains("login.html?ch=58"));

    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
    stopClient();
}

}  // namespace
