// Loads that fail or never finish, with the real engine: a server that is
// down and comes back, one that never answers, a certificate nobody vouches
// for, error pages of the server's own and a site refusing its own cookies.
// The player sees why in the client's own words and gets the page back
// without posting a login twice.
#include "browser/LoadErrors.h"
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

using namespace velmora::test;
using velmora::LoadErrors;
using velmora::WebBrowser;

namespace {

QString pageScript(WebBrowser* browser, const QString& script)
{
    return evaluate(browser, script).toString();
}

// The launcher shows its login page, finished and in its background colour.
bool loginPageShown()
{
    WebBrowser* browser = launcher()->WebBrowser1;
    return browser->LocationURL().contains(QStringLiteral("login.html?ch=73")) && !browser->Busy() &&
           !browser->loadErrors()->messageShown() &&
           pageScript(browser, "document.readyState + '|' + getComputedStyle(document.body).backgroundColor") ==
               "complete|rgb(14, 9, 5)";
}

// The login page starts the game at the fixture server's path, as the
// partner's form does.
void startGameAt(const QString& path, WebBrowser* from = launcher()->WebBrowser1)
{
    submitForm(from, "client://loadgame|" + server().url(path), {{QStringLiteral("user"), QStringLiteral("玩家")}});
}

bool gameWindowShown()
{
    return game() && game()->isVisible();
}


int countOf(const QList<QJsonObject>& requests, const QString& method, bool dropped)
{
    int n = 0;
    for (const QJsonObject& r : requests)
        n += r.value("method").toString() == method && r.value("dropped").toBool() == dropped;
    return n;
}

QMessageBox* openMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

QPushButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// A port nothing listens on: connections to it are refused.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

class LoadFailures : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadErrors::setTimeLimitMs(30000);
        server().setDown({});
    }
    void TearDown() override
    {
        server().setDown({});
        stopClient();
    }
};

TEST_F(LoadFailures, LoginServerDownAtStartComesBackByItselfByGet)
{
    server().clearLog();
    server().setDown({"/login.html"});
    startClient();
    LoadErrors* errors = launcher()->WebBrowser1->loadErrors();
    ASSERT_TRUE(waitUntil([&] { return errors->messageShown(); }, 60000));
    EXPECT_TRUE(errors->messageText().contains(QStringLiteral("无法连接"))) << errors->messageText().toStdString();
    server().setDown({});
    // No click: the client tries again by itself.
    ASSERT_TRUE(waitUntil(loginPageShown, 90000));
    const QList<QJsonObject> logins = server().requestsUnder("/login.html");
    EXPECT_GE(countOf(logins, "GET", true), 1);
    EXPECT_GE(countOf(logins, "GET", false), 1);
    EXPECT_EQ(countOf(logins, "GET", true) + countOf(logins, "GET", false), logins.size());
}

TEST_F(LoadFailures, GameServerDownAtTheHandOffComesBackByGetNeverASecondPost)
{
    ASSERT_TRUE(startClientOnLoginPage(73));
    server().setDown({"/game"});
    startGameAt("game?windowsize=max");
    ASSERT_TRUE(waitUntil([] { return game() && game()->WebBrowser1->loadErrors()->messageShown(); }, 60000));
    LoadErrors* errors = game()->WebBrowser1->loadErrors();
    ASSERT_TRUE(waitUntil([&] { return errors->messageText().contains(QStringLiteral("无法连接")); }, 60000));
    // F5 during the outage fails too; the client keeps trying after it.
    const int droppedBefore = server().requestsUnder("/game").size();
    game()->RefreshGame();
    ASSERT_TRUE(waitUntil([&] { return server().requestsUnder("/game").size() > droppedBefore; }, 30000));
    server().setDown({});
    ASSERT_TRUE(waitUntil(
        [&] {
        return countOf(server().requestsUnder("/game"), "GET", false) >= 1 && !game()->WebBrowser1->Busy() &&
               !errors->messageShown();
        },
        90000));
    EXPECT_TRUE(game()->WebBrowser1->LocationURL().contains("/game?windowsize=max"));
    // The engine's network layer may send the hand-off's POST once more on a
    // fresh connection when the first one closes unanswered; once the client
    // itself tries again, it is a GET.
    const QList<QJsonObject> games = server().requestsUnder("/game");
    ASSERT_FALSE(games.isEmpty());
    EXPECT_EQ(games.first().value("method").toString(), "POST");
    EXPECT_EQ(countOf(games, "POST", false), 0);
    bool getSeen = false;
    for (const QJsonObject& r : games) {
        getSeen = getSeen || r.value("method").toString() == "GET";
        EXPECT_FALSE(getSeen && r.value("method").toString() == "POST");
    }
}

TEST_F(LoadFailures, HungGameServerShowsLoadingThenTheErrorAfterTheLimit)
{
    // Long enough that a busy machine's late game window still finds the load under way.
    LoadErrors::setTimeLimitMs(15000);
    ASSERT_TRUE(startClientOnLoginPage(73));
    startGameAt("slow?s=600");
    ASSERT_TRUE(waitUntil(gameWindowShown, 60000));
    LoadErrors* errors = game()->WebBrowser1->loadErrors();
    // Not a black window: the client says the game is loading.
    ASSERT_TRUE(waitUntil([&] { return errors->messageText() == QStringLiteral("正在载入……"); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return errors->messageText().contains(QStringLiteral("没有响应")); }, 60000));
    EXPECT_EQ(errors->failure(), velmora::FailureKind::TimedOut);
}

// A game page that came is no hang, however long its pictures take: the
// limit is on the answer, not on the whole load.
TEST_F(LoadFailures, AHandedOnGamePageThatCameIsNoHangWhileItsPartsStillLoad)
{
    LoadErrors::setTimeLimitMs(3000);
    ASSERT_TRUE(startClientOnLoginPage(73));
    startGameAt("slow_part.html");
    ASSERT_TRUE(waitUntil(gameWindowShown, 60000));
    WebBrowser* page = game()->WebBrowser1;
    // The page's own timer, well past the limit.
    ASSERT_TRUE(waitUntil(
        [&] { return pageScript(page, "(document.getElementById('state') || {}).textContent") == "waited"; }, 60000));
    EXPECT_TRUE(page->Busy()) << "the part that never comes is still awaited";
    EXPECT_FALSE(page->loadErrors()->messageShown()) << page->loadErrors()->messageText().toStdString();
    EXPECT_EQ(page->loadErrors()->failure(), velmora::FailureKind::None);
}

// The address the windows read is the shown page's until the next page comes
// (their refresh and their checks go by it), not the one asked for.
TEST_F(LoadFailures, TheAddressIsTheShownPagesUntilTheNextOneComes)
{
    ASSERT_TRUE(startClientOnLoginPage(73));
    WebBrowser* browser = launcher()->WebBrowser1;
    const QString login = browser->LocationURL();
    browser->Navigate(server().url("slow?s=600"));
    EXPECT_EQ(browser->LocationURL(), login);
    ASSERT_FALSE(server().waitForRequest("/slow", 60000).isEmpty());
    EXPECT_TRUE(browser->Busy());
    EXPECT_EQ(browser->LocationURL(), login);
    browser->Navigate(server().url("echo?after=slow"));
    EXPECT_TRUE(waitUntil([&] { return browser->LocationURL() == server().url("echo?after=slow"); }, 60000))
        << browser->LocationURL().toStdString();
}

struct Unreachable {
    const char* name;
    std::function<QString()> address;
    const char* reason;
};

void PrintTo(const Unreachable& u, std::ostream* os)
{
    *os << u.name;
}

class UnreachablePage : public LoadFailures, public ::testing::WithParamInterface<Unreachable> {};

TEST_P(UnreachablePage, LauncherSaysWhyInItsOwnMessage)
{
    ASSERT_TRUE(startClientOnLoginPage(73));
    WebBrowser* browser = launcher()->WebBrowser1;
    browser->Navigate(GetParam().address());
    ASSERT_TRUE(waitUntil([&] { return browser->loadErrors()->messageText().contains(GetParam().reason); }, 60000))
        << browser->loadErrors()->messageText().toStdString();
    EXPECT_TRUE(browser->loadErrors()->messageShown());
}

INSTANTIATE_TEST_SUITE_P(Reasons, UnreachablePage,
                         ::testing::Values(Unreachable{"Refused",
                                                       [] {
    return QStringLiteral("http://127.0.0.1:%1/login.html").arg(closedPort());
                                                       },
                                                       "无法连接"},
                                           Unreachable{"EmptyResponse",
                                                       [] {
    server().setDown({"/dropped"});
    return server().url("dropped");
                                                       },
                                                       "无法连接"},
                         Unreachable{"ServerErrorWithoutBody", [] { return server().url("status?code=500"); },
                                     "HTTP 500"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadFailures, SelfSignedCertificateIsRejectedAndTheMessageSaysNotSecure)
{
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem");
    const QString key = dir.filePath("key.pem");
    ASSERT_EQ(QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                                            "/CN=127.0.0.1", "-keyout", key, "-out", cert}),
              0);
    FixtureServer tls;
    ASSERT_TRUE(tls.start(VELMORA_FIXTURE_PAGES, {"--tls-cert", cert, "--tls-key", key}));
    ASSERT_TRUE(startClientOnLoginPage(73));
    WebBrowser* browser = launcher()->WebBrowser1;
    browser->Navigate(tls.url("login.html?ch=73"));
    ASSERT_TRUE(waitUntil([&] { return browser->loadErrors()->messageText().contains("不安全"); }, 60000))
        << browser->loadErrors()->messageText().toStdString();
    EXPECT_EQ(browser->loadErrors()->failure(), velmora::FailureKind::Insecure);
    // Rejected: no request went over the connection.
    EXPECT_TRUE(tls.requests().isEmpty());
    tls.stop();
}

TEST_F(LoadFailures, ServerErrorPageWithItsOwnBodyKeepsItsColours)
{
    ASSERT_TRUE(startClientOnLoginPage(73));
    WebBrowser* browser = launcher()->WebBrowser1;
    browser->Navigate(server().url("status?code=500&body=1"));
    ASSERT_TRUE(
        waitUntil([&] { return browser->LocationURL().contains("status?code=500") && !browser->Busy(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return pageScript(browser, "document.body.innerText") == "error 500"; }));
    // The launcher's script ran before this one, if at all.
    EXPECT_NE(pageScript(browser, "getComputedStyle(document.body).backgroundColor"), "rgb(14, 9, 5)");
    EXPECT_FALSE(browser->loadErrors()->messageShown());
    // A normal page afterwards gets the launcher's colour again.
    browser->Navigate(server().url("login.html?ch=73"));
    EXPECT_TRUE(waitUntil(loginPageShown, 60000));
}

// A page set more cookies on its host than the host accepts back: its pages
// answer 431, with a page of their own or without.
struct CookieBomb {
    const char* name;
    bool inGame;  // the game page (431 without a body), or the login page (with one)
};

void PrintTo(const CookieBomb& c, std::ostream* os)
{
    *os << c.name;
}

class CookieBombed : public LoadFailures, public ::testing::WithParamInterface<CookieBomb> {};

TEST_P(CookieBombed, ClearsThatHostOnlyAfterAskingAndThePageComesBack)
{
    ASSERT_TRUE(startClientOnLoginPage(73));
    WebBrowser* browser = launcher()->WebBrowser1;
    const QString otherHost = QStringLiteral("http://localhost:%1/").arg(server().port());
    // Loaded when the server has been asked and the load is over (an engine
    // may name the address asked for before its load even starts).
    const auto load = [&](const QString& address, const QString& path) {
        server().clearLog();
        browser->Navigate(address);
        return !server().waitForRequest(path, 60000).isEmpty() &&
               waitUntil([&] { return browser->LocationURL().contains(path) && !browser->Busy(); }, 60000);
    };
    ASSERT_TRUE(load(otherHost + "cookie?value=keep", "/cookie"));
    ASSERT_TRUE(load(server().url("bomb?n=10"), "/bomb"));

    server().clearLog();
    QString path = QStringLiteral("/login.html");
    if (GetParam().inGame) {
        browser->Navigate(server().url("login.html?ch=73"));
        ASSERT_TRUE(waitUntil([&] { return !server().requestsUnder(path).isEmpty() && !browser->Busy(); }, 60000));
        startGameAt("game?windowsize=max&bare431=1", browser);
        ASSERT_TRUE(waitUntil(gameWindowShown, 60000));
        browser = game()->WebBrowser1;
        path = QStringLiteral("/game");
    } else {
        browser->Navigate(server().url("login.html?ch=73"));
    }
    LoadErrors* errors = browser->loadErrors();
    ASSERT_TRUE(waitUntil([&] { return errors->messageText().contains("431"); }, 60000))
        << errors->messageText().toStdString();
    EXPECT_EQ(errors->failure(), velmora::FailureKind::TooMuchStored);
    QTest::mouseClick(browser->window()->findChild<QPushButton*>("PageMessageAction"), Qt::LeftButton);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = openMessageBox()) != nullptr; }));
    EXPECT_TRUE(box->text().contains("127.0.0.1")) << box->text().toStdString();
    QPushButton* yes = buttonNamed(box, QStringLiteral("是"));
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(buttonNamed(box, QStringLiteral("否")), nullptr);
    QTest::mouseClick(yes, Qt::LeftButton);

    // Back by GET, without the cookies of that host.
    const auto lastRequest = [&] {
        const QList<QJsonObject> requests = server().requestsUnder(path);
        return requests.isEmpty() ? QJsonObject() : requests.last();
    };
    ASSERT_TRUE(waitUntil(
        [&] {
        return lastRequest().value("method").toString() == "GET" &&
               !lastRequest().value("headers").toObject().value("Cookie").toString().contains("bomb") &&
               !browser->Busy() && !errors->messageShown() && browser->LocationURL().contains(path);
        },
        60000));
    if (!GetParam().inGame) {
        EXPECT_TRUE(waitUntil(loginPageShown, 60000));
    }

    // The other host's login is still there.
    browser->Navigate(otherHost + "echo?after=1");
    const QJsonObject echo = server().waitForRequest("/echo?after=1", 60000);
    EXPECT_TRUE(echo.value("headers").toObject().value("Cookie").toString().contains("velmora_test=keep"));
}

INSTANTIATE_TEST_SUITE_P(Pages, CookieBombed,
                         ::testing::Values(CookieBomb{"LoginPage", false}, CookieBomb{"GamePage", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
