// Login pages that flood the launcher with start-game navigations: by form and
// by links in hundreds of frames, after which the game window ends on the last
// hand-off; and by a script's address, which the engine refuses every time, so
// the launcher keeps its page. The client stays up either way.
#include "browser/PageRecovery.h"
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QDesktopServices>

#include <gtest/gtest.h>

#include <iostream>

using namespace velmora::test;
using velmora::WebBrowser;

namespace {

// A case's name of a storm's: letters and digits only.
std::string stormName(const char* name)
{
    QString text = QString::fromLatin1(name);
    text.remove(QLatin1Char('.')).remove(QLatin1Char(' '));
    return text.toStdString();
}

struct Storm {
    const char* name;
    QString page;
    QString method;  // of the game requests
};

class LauncherUnderStorm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startClientOnLoginPage(73));
        // Every hand-off the launcher makes, in order, as the game address it passes on.
        QObject::connect(launcher(), &TForm1::gameRequested, &context,
                         [this](int, const velmora::NavigationRequest& request) { handOffs.append(request.url); });
    }
    void TearDown() override { stopClient(); }

    QObject context;
    QStringList handOffs;
};

class NavigationStorm : public LauncherUnderStorm, public ::testing::WithParamInterface<Storm> {};

TEST_P(NavigationStorm, GameWindowEndsOnTheLastHandOff)
{
    const Storm& storm = GetParam();
    launcher()->WebBrowser1->Navigate(server().url(storm.page));
    ASSERT_TRUE(waitUntil([&] { return !handOffs.isEmpty(); }, 60000));
    // Settled: the storm's page has given way to the blank page each hand-off
    // asks the launcher for, and the game window shows the last hand-off's page.
    ASSERT_TRUE(waitUntil(
        [&] {
        WebBrowser* login = launcher()->WebBrowser1;
        if (login->Busy() || login->LocationURL() != QLatin1String("about:blank"))
            return false;
        WebBrowser* page = game()->WebBrowser1;
        return !page->Busy() && page->LocationURL() == handOffs.last() &&
               evaluate(page, "document.readyState + '|' + document.getElementById('state').textContent").toString() ==
                   "complete|game";
        },
        120000))
        << "hand-offs " << handOffs.size() << ", game window on " << game()->WebBrowser1->LocationURL().toStdString();
    std::cout << "[          ] " << storm.name << ": " << handOffs.size() << " hand-offs, the last to "
              << handOffs.last().toStdString() << std::endl;

    // The game server saw the last one, with the method of its kind.
    const QString last = QUrl(handOffs.last()).toString(QUrl::RemoveScheme | QUrl::RemoveAuthority);
    QJsonObject request;
    for (const QJsonObject& r : server().requests())
        if (r["path"].toString() == last)
            request = r;
    ASSERT_FALSE(request.isEmpty()) << last.toStdString();
    EXPECT_EQ(request["method"].toString(), storm.method);

    // Nothing died: both pages run and no recovery is pending.
    EXPECT_GT(game()->WebBrowser1->PageProcessId(), 0);
    EXPECT_FALSE(game()->WebBrowser1->recovery()->pageDead());
    EXPECT_FALSE(launcher()->WebBrowser1->recovery()->pageDead());
    EXPECT_TRUE(game()->isVisible());
    EXPECT_FALSE(launcher()->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Storms, NavigationStorm,
                         ::testing::Values(Storm{"form submission", QStringLiteral("storm_href.html?n=1000&by=form"),
                                                 QStringLiteral("POST")},
                                           Storm{"200 frames by link",
                                                 QStringLiteral("storm_frames.html?n=200&by=link"),
                                                 QStringLiteral("GET")}),
                         [](const ::testing::TestParamInfo<Storm>& info) { return stormName(info.param.name); });

// A storm of start-game addresses set by script: the engine's address parser
// refuses each one (the "|" in its host), so the page's script gets an error
// every time and nothing is handed on. The page counts what it was refused and
// reports it once the storm is over.
struct RefusedStorm {
    const char* name;
    QString page;
    int count;  // the addresses the page sets
};

class ScriptAddressStorm : public LauncherUnderStorm, public ::testing::WithParamInterface<RefusedStorm> {};

TEST_P(ScriptAddressStorm, EveryAddressIsRefusedAndTheLauncherKeepsItsPage)
{
    const RefusedStorm& storm = GetParam();
    WebBrowser* login = launcher()->WebBrowser1;
    login->Navigate(server().url(storm.page));
    const QJsonObject done = server().waitForRequest("/storm-done", 120000);
    ASSERT_FALSE(done.isEmpty());
    EXPECT_EQ(done["path"].toString(), QStringLiteral("/storm-done?refused=%1&set=0").arg(storm.count));

    EXPECT_TRUE(handOffs.isEmpty()) << handOffs.join(' ').toStdString();
    for (const QJsonObject& r : server().requests())
        EXPECT_FALSE(r["path"].toString().startsWith("/game")) << r["path"].toString().toStdString();
    EXPECT_TRUE(launcher()->isVisible());
    EXPECT_FALSE(game()->isVisible());
    EXPECT_EQ(login->LocationURL(), server().url(storm.page));
    EXPECT_GT(login->PageProcessId(), 0);
    EXPECT_FALSE(login->recovery()->pageDead());
    EXPECT_FALSE(game()->WebBrowser1->recovery()->pageDead());

    // The page goes on working: its form starts the game.
    submitForm(login, "client://loadgame|" + server().url("game?after=storm"), {{"user", "x"}});
    ASSERT_FALSE(server().waitForRequest("/game?after=storm").isEmpty());
    EXPECT_TRUE(waitUntil([] { return game()->isVisible() && !launcher()->isVisible(); }));
    EXPECT_EQ(handOffs, QStringList{server().url("game?after=storm")});
}

INSTANTIATE_TEST_SUITE_P(Storms, ScriptAddressStorm,
                         ::testing::Values(RefusedStorm{"location.href", QStringLiteral("storm_href.html?n=1000"),
                                                        1000},
                                           RefusedStorm{"200 frames", QStringLiteral("storm_frames.html?n=200"), 200}),
                         [](const ::testing::TestParamInfo<RefusedStorm>& info) { return stormName(info.param.name); });

// Pages that flood the desktop with new windows or the log with console
// messages: the desktop sees only what a player's click asked for, and the
// log none of them.
class PageFlood : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startClientOnLoginPage(73)); }
    void TearDown() override { stopClient(); }
};

TEST_F(PageFlood, NewWindowsWithoutAClickNeverReachTheDesktopAndAClickOpensOne)
{
    OpenedUrls opened;
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &opened, "open");
    const QString base = server().url("popup?n=");
    WebBrowser* page = launcher()->WebBrowser1;
    // A refused window.open may throw: the loops go on regardless.
    evaluate(page, "for (var i = 0; i < 50; ++i) { try { window.open('" + base + "loop' + i); } catch (e) {} } 'ok'",
             90000);
    evaluate(page,
             "var k = 0, t = setInterval(function () { if (++k > 20) { clearInterval(t); fetch('/timer-done');"
             " return; } try { window.open('" +
                 base + "timer' + k); } catch (e) {} }, 20); 'ok'");
    // Every refused request still makes the engine work: generous limits.
    ASSERT_FALSE(server().waitForRequest("/timer-done", 90000).isEmpty());
    // One click whose handler asks for 50 windows opens the first. The engine
    // asks about each window.open while the handler runs: all are judged once
    // the page has run on.
    ASSERT_TRUE(runOnClick(
        page, "for (var i = 0; i < 50; ++i) { try { window.open('" + base + "click' + i); } catch (e) {} }"));
    ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }, 90000));
    evaluate(page, "'settled'");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toString(), base + "click0");
    for (const char* scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

int g_pageMessages = 0;

// How many messages of a page that floods its console reach the log, once the
// page has gone on past its loop.
int floodMessagesLogged()
{
    g_pageMessages = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if ((context.category && QByteArray(context.category) == "js") || text.contains(QLatin1String("flood ")))
                ++g_pageMessages;
        });
    evaluate(launcher()->WebBrowser1,
             "for (var i = 0; i < 5000; ++i) console.error('flood ' + i); fetch('/console-done'); 'ok'");
    const bool done = !server().waitForRequest("/console-done").isEmpty();
    const bool alive = evaluate(launcher()->WebBrowser1, "'settled'").toString() == QLatin1String("settled");
    qInstallMessageHandler(previous);
    return done && alive ? g_pageMessages : -1;
}

// The engine hands the client none of a page's console messages: a page that
// floods its console reaches no log, and the client goes on.
TEST_F(PageFlood, ConsoleMessagesOfAPageInALoopNeverReachTheLog)
{
    EXPECT_EQ(floodMessagesLogged(), 0);
}

}  // namespace
