// Channel 17: the login address carries the adapter address, and "client=pc"
// addresses start the game as plain loads.
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

TEST(Channel17, LoginAddressEndsWithTheAdapterText)
{
    server().clearLog();
    startClient();
    const QJsonObject login = server().waitForRequest("/login.html?ch=17");
    ASSERT_FALSE(login.isEmpty());
    const QString path = login["path"].toString();
    EXPECT_TRUE(QRegularExpression("&mac=([0-9A-F]{12}|0000000000)?$").match(path).hasMatch()) << path.toStdString();

    ASSERT_TRUE(waitUntil([] { return !launcher()->WebBrowser1->Busy() && !launcher()->FirstBlankPending; }));
    evaluate(launcher()->WebBrowser1,
             "location.href = 'http://127.0.0.1:" + QString::number(server().port()) + "/game?client=pc&x=1'; 'ok'");
    const QJsonObject gameRequest = server().waitForRequest("/game?client=pc");
    ASSERT_FALSE(gameRequest.isEmpty());
    EXPECT_EQ(gameRequest["method"].toString(), "GET");
    EXPECT_TRUE(game()->isVisible());
    EXPECT_FALSE(launcher()->isVisible());
    EXPECT_EQ(game()->GameChannel, 17);
    stopClient();
}

// A start-game address this channel lets pass before navigation completes,
// and the completed address is handed on cut, however it arrived.
TEST(Channel17, CompletedStartGameAddressesHandOnTheCutAddress)
{
    const struct {
        const char* how;
        const char* from;
    } cases[] = {{"script", "ch17script"}, {"redirect", "ch17redirect"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(startClientOnLoginPage(17));
        const QString start =
            QStringLiteral("client://loadgame|http://127.0.0.1:%1/game?from=%2").arg(server().port()).arg(c.from);
        const QString target =
            QString(c.how) == "script" ? start : "/redirect?to=" + QString::fromLatin1(QUrl::toPercentEncoding(start));
        evaluate(launcher()->WebBrowser1, "location.href = '" + target + "'; 'ok'");
        const QJsonObject gameRequest = server().waitForRequest(QStringLiteral("/game?from=%1").arg(c.from));
        ASSERT_FALSE(gameRequest.isEmpty());
        EXPECT_EQ(gameRequest["method"].toString(), "GET");
        EXPECT_TRUE(waitUntil([] { return game()->isVisible() && !launcher()->isVisible(); }));
        EXPECT_TRUE(waitUntil([&] { return game()->WebBrowser1->LocationURL().endsWith(QString("from=") + c.from); }));
        EXPECT_EQ(game()->GameChannel, 17);
        EXPECT_TRUE(waitUntil([] { return launcher()->WebBrowser1->LocationURL() == "about:blank"; }));
        stopClient();
    }
}

#ifdef VELMORA_ENGINE_WEBKITGTK
// WebKit's address parser refuses the "|" in a start-game address's host: a
// page's script that sets one gets an error and the engine loads nothing, so
// the client never hears of it. The player keeps a working login page: a
// form sent to the same address starts the game.
TEST(Channel17, OnWebKitGTKAStartGameAddressSetByScriptIsRefusedByTheEnginesAddressParser)
{
    ASSERT_TRUE(startClientOnLoginPage(17));
    const QString start =
        QStringLiteral("client://loadgame|http://127.0.0.1:%1/game?from=webkitscript").arg(server().port());
    const QVariant thrown = evaluate(launcher()->WebBrowser1, "(function () { try { location.href = '" + start +
                                                                  "'; return 'set'; } catch (e) { return e.name; } })()");
    EXPECT_EQ(thrown.toString(), "SyntaxError");
    EXPECT_TRUE(launcher()->isVisible());
    EXPECT_FALSE(launcher()->GameHandedOff);

    evaluate(launcher()->WebBrowser1, "var f = document.createElement('form'); f.method = 'post'; f.action = '" + start +
                                          "'; document.body.appendChild(f); f.submit(); 'ok'");
    const QJsonObject gameRequest = server().waitForRequest(QStringLiteral("/game?from=webkitscript"));
    ASSERT_FALSE(gameRequest.isEmpty());
    EXPECT_TRUE(waitUntil([] { return game()->isVisible() && !launcher()->isVisible(); }));
    EXPECT_EQ(game()->GameChannel, 17);
    stopClient();
}
#endif

}  // namespace
