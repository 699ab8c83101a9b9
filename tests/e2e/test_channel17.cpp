// Channel 17: the login address carries the adapter address, and "client=pc"
// addresses start the game as plain loads.
#include "browser/LoadErrors.h"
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

// A start-game address set by a page's script or sent as a server's redirect
// never gets past the engine's address parser, which refuses the "|" in its
// host: the script gets an error, the redirect ends the load, and the client
// hears of neither. The player keeps a working login page, on which a form
// sent to such an address starts the game.
TEST(Channel17, AStartGameAddressSetByScriptOrRedirectLeavesTheLoginPageAndAFormStillStartsTheGame)
{
    const struct {
        const char* how;
        const char* set;    // %1: the start-game address
        const char* error;  // what the page's script gets
    } cases[] = {
        {"href", "location.href = '%1'", "SyntaxError"},
        {"assign", "location.assign('%1')", "SyntaxError"},
        {"redirect", "location.href = '/redirect?to=' + encodeURIComponent('%1')", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(startClientOnLoginPage(17));
        velmora::WebBrowser* login = launcher()->WebBrowser1;
        const QString loginPage = login->LocationURL();
        const QString refusedPath = QStringLiteral("/game?from=refused-%1").arg(c.how);
        const QString refused = "client://loadgame|" + server().url(refusedPath.mid(1));
        const QString set = QString::fromLatin1(c.set).arg(refused);
        EXPECT_EQ(evaluate(login, "(function () { try { " + set + "; return ''; } catch (e) { return e.name; } })()")
                      .toString(),
                  c.error);
        if (QString(c.how) == "redirect") {
            ASSERT_FALSE(server().waitForRequest("/redirect?to=").isEmpty());
            ASSERT_TRUE(waitUntil([&] { return !login->Busy(); }));
        }
        EXPECT_TRUE(launcher()->isVisible());
        EXPECT_FALSE(launcher()->GameHandedOff);
        EXPECT_EQ(login->LocationURL().toStdString(), loginPage.toStdString());
        EXPECT_FALSE(login->loadErrors()->messageShown()) << login->loadErrors()->messageText().toStdString();
        EXPECT_EQ(evaluate(login, "document.readyState + '|' + location.href").toString().toStdString(),
                  "complete|" + loginPage.toStdString());

        const QString formPath = QStringLiteral("/game?from=form-%1").arg(c.how);
        submitForm(login, "client://loadgame|" + server().url(formPath.mid(1)), {{"user", "x"}});
        ASSERT_FALSE(server().waitForRequest(formPath).isEmpty());
        EXPECT_TRUE(waitUntil([] { return game()->isVisible() && !launcher()->isVisible(); }));
        EXPECT_EQ(game()->GameChannel, 17);
        // The refused address never reached the game's server, not even late.
        EXPECT_TRUE(server().requestsTo(refusedPath).isEmpty());
        stopClient();
    }
}

}  // namespace
