// Channel 6: the game window always fills the work area and hides the page
// title, whatever the game address asks for; non-web game addresses are refused.
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

class Channel6 : public ::testing::Test {
protected:
    void SetUp() override
    {
        server().clearLog();
        startClient();
        ASSERT_TRUE(waitUntil([] { return launcher()->WebBrowser1->LocationURL().contains("login.html?ch=6"); }));
        ASSERT_TRUE(waitUntil([] {
            return evaluate(launcher()->WebBrowser1,
                            "document.readyState + '|' + getComputedStyle(document.body).backgroundColor")
                       .toString() == "complete|rgb(14, 9, 5)";
        }));
    }
    void TearDown() override { stopClient(); }

    // Follows a link of the login page, as a player's click does.
    static void clickLink(const QString& href)
    {
        evaluate(
            launcher()->WebBrowser1,
            QStringLiteral("(function () { var a = document.createElement('a'); a.href = '%1'; a.textContent = 'go';"
                           "  document.body.appendChild(a); a.click(); return 'ok'; })()")
                .arg(href));
    }
};

TEST_F(Channel6, GameWindowFillsTheWorkAreaWithoutTitleWhateverTheAddressSays)
{
    // Options the other channels would read differently, one game load after the other.
    const char* queries[] = {"game?from=ch6", "game?WindowSize=max&TitleMode=hide&from=ch6b",
                             "game?windowsize=min&titlemode=show&from=ch6c"};
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    bool first = true;
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        if (!first) {
            // A later hand-off must not rely on what the first one did.
            game()->SetWindowMode(0);
            game()->Label1->show();
            ASSERT_FALSE(game()->FillsWorkArea);
        }
        first = false;
        const QString address = server().url(QString::fromLatin1(query));
        // The hidden launcher still hands on what its browser is sent to.
        launcher()->WebBrowser1->Navigate("client://loadgame|" + address);
        ASSERT_FALSE(server().waitForRequest("/" + QString::fromLatin1(query)).isEmpty());
        ASSERT_TRUE(waitUntil([&] {
            return game()->WebBrowser1->LocationURL() == address &&
                   evaluate(game()->WebBrowser1, "document.readyState").toString() == "complete";
        }));
        EXPECT_TRUE(game()->isVisible());
        EXPECT_FALSE(launcher()->isVisible());
        EXPECT_EQ(game()->GameChannel, 6);
        EXPECT_TRUE(game()->FillsWorkArea);
        EXPECT_TRUE(game()->Label1->isHidden());
        EXPECT_TRUE(waitUntil([&] { return game()->geometry() == QRect(QPoint(0, 0), workArea.size()); }))
            << game()->geometry().x() << "," << game()->geometry().y() << " " << game()->width() << "x"
            << game()->height();
    }
}

TEST_F(Channel6, PostedLoginIsHandedOnWithItsBody)
{
    evaluate(launcher()->WebBrowser1, "document.getElementById('go').click(); 'ok'");
    const QJsonObject request = server().waitForRequest("/game?from=login");
    ASSERT_FALSE(request.isEmpty());
    EXPECT_EQ(request["method"].toString(), "POST");
    EXPECT_EQ(request["body"].toString(), "user=%E7%8E%A9%E5%AE%B6%E4%B8%80%E5%8F%B7&token=a+b%26c%3Dd");
    EXPECT_TRUE(game()->FillsWorkArea);
    EXPECT_TRUE(game()->Label1->isHidden());
}

TEST_F(Channel6, LocalFileGameAddressIsRefused)
{
    clickLink("client://loadgame|file:///etc/passwd");
    // A later ordinary navigation shows the refusal has been dealt with.
    clickLink(server().url("echo?title=after"));
    ASSERT_TRUE(waitUntil([] {
        return launcher()->WebBrowser1->LocationURL().contains("/echo?title=after") && !launcher()->WebBrowser1->Busy();
    }));
    EXPECT_TRUE(launcher()->isVisible());
    EXPECT_FALSE(game()->isVisible());
    EXPECT_FALSE(launcher()->GameHandedOff);
    EXPECT_FALSE(game()->GameLoaded);
    EXPECT_NE(game()->WebBrowser1->LocationURL(), "file:///etc/passwd");
}

}  // namespace
