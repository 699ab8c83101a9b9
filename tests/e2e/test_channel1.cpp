// Channel 1: any navigation whose address names the game ("vlmr") is taken
// from the launcher and handed whole, with its POST body, to the game window.
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

struct HandOffCase {
    const char* name;
    const char* path;    // on the fixture server, as the server logs it
    const char* method;  // what the login page sends
    const char* body;    // urlencoded, as the server receives it
    const char* title;   // of the game page
};

class Channel1 : public ::testing::TestWithParam<HandOffCase> {
protected:
    void SetUp() override { ASSERT_TRUE(startClientOnLoginPage(1)); }
    void TearDown() override { stopClient(); }
};

TEST_P(Channel1, GameNavigationIsHandedOverWhole)
{
    const HandOffCase& c = GetParam();
    const QString address = server().url(QString::fromLatin1(c.path).mid(1));
    // Marks the login document, so that a navigation of the launcher's own
    // browser would show.
    ASSERT_EQ(evaluate(launcher()->WebBrowser1, "window.loginDocument = 'still'; 'marked'").toString(), "marked");
    if (QLatin1String(c.method) == QLatin1String("POST")) {
        submitForm(launcher()->WebBrowser1, address,
                   {{QStringLiteral("user"), QStringLiteral("玩家一号")},
                    {QStringLiteral("token"), QStringLiteral("a b&c=d")}});
    } else {
        evaluate(
            launcher()->WebBrowser1,
            QStringLiteral("(function () { var a = document.createElement('a'); a.href = '%1'; a.textContent = 'play';"
                           "  document.body.appendChild(a); a.click(); return 'ok'; })()")
                .arg(address));
    }

    // The game window loads the page it was handed.
    ASSERT_TRUE(waitUntil([&] {
        return game()->WebBrowser1->LocationURL() == address && game()->Label1->text() == QString::fromUtf8(c.title) &&
               evaluate(game()->WebBrowser1, "document.readyState").toString() == "complete";
    })) << game()->WebBrowser1->LocationURL().toStdString();
    EXPECT_TRUE(launcher()->GameHandedOff);
    EXPECT_TRUE(game()->isVisible());
    EXPECT_FALSE(launcher()->isVisible());
    EXPECT_EQ(game()->GameChannel, 1);

    // Exactly one request reached the server, the game window's, with the body.
    QList<QJsonObject> requests;
    for (const QJsonObject& r : server().requests())
        if (r["path"].toString() == QLatin1String(c.path))
            requests.append(r);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["method"].toString(), QLatin1String(c.method));
    EXPECT_EQ(requests[0]["body"].toString(), QLatin1String(c.body));
    if (*c.body) {
        EXPECT_EQ(requests[0]["headers"].toObject()["Content-Type"].toString(), "application/x-www-form-urlencoded");
    }

    // The launcher's browser kept its login page: stopped, not sent to a blank one.
    EXPECT_TRUE(launcher()->WebBrowser1->LocationURL().contains("login.html?ch=1"));
    EXPECT_EQ(evaluate(launcher()->WebBrowser1, "window.loginDocument").toString(), "still");
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, Channel1,
    ::testing::Values(HandOffCase{"PostFormWithTheNameInTheQuery", "/game?vlmr=1", "POST",
                                  "user=%E7%8E%A9%E5%AE%B6%E4%B8%80%E5%8F%B7&token=a+b%26c%3Dd", "Velmora 游戏"},
                      HandOffCase{"LinkWithTheNameInThePath", "/game_vlmr?via=link", "GET", "", "Velmora vlmr"}),
    [](const ::testing::TestParamInfo<HandOffCase>& info) { return std::string(info.param.name); });

}  // namespace
