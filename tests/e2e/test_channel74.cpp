// A channel number without a row: the launcher stays on its blank page with
// the loading placeholder and the link buttons do nothing.
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"


#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

TEST(Channel74, StaysOnThePlaceholderPage)
{
    server().clearLog();
    startClient();
    ASSERT_TRUE(waitUntil([] { return !launcher()->FirstBlankPending; }));
    ASSERT_TRUE(waitUntil([] {
        return evaluate(launcher()->WebBrowser1, "document.body.innerText + '|' + document.body.style.backgroundColor")
                   .toString() == QStringLiteral("loading\u2026\u2026|rgb(14, 9, 5)");
    }));
    EXPECT_EQ(evaluate(launcher()->WebBrowser1, "document.body.scroll").toString(), "no");
    EXPECT_EQ(launcher()->WebBrowser1->LocationURL(), "about:blank");
    launcher()->GraphicControl1Click(nullptr);
    launcher()->GraphicControl15Click(nullptr);
    EXPECT_EQ(evaluate(launcher()->WebBrowser1, "document.body.innerText").toString(),
              QStringLiteral("loading\u2026\u2026"));
    EXPECT_TRUE(server().requests().isEmpty());
    // Without a login page the game window starts no page process of its own.
    EXPECT_EQ(game()->WebBrowser1->PageProcessId(), 0);
    stopClient();
}

}  // namespace
