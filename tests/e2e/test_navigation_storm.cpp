// Login pages that flood the launcher with start-game navigations: by address,
// by form and from hundreds of frames. The client stays up and the game window
// ends on the last hand-off the engine let through.
#include "browser/PageLimits.h"
#include "browser/PageRecovery.h"
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "launcher/LauncherRules.h"
#include "tests/e2e/ClientHarness.h"

#include <QDesktopServices>

#include <gtest/gtest.h>

#include <iostream>

using namespace velmora::test;
using velmora::WebBrowser;

namespace {

struct Storm {
    const char* name;
    QString page;
    QString method;  // of the game requests
};

class NavigationStorm : public ::testing::TestWithParam<Storm> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startClientOnLoginPage(73));
        // Every hand-off the launcher makes, in order, as the game address it passes on.
        auto original = launcher()->WebBrowser1->OnBeforeNavigate2;
        launcher()->WebBrowser1->OnBeforeNavigate2 =
            [this, original](WebBrowser* s, velmora::NavigationRequest& request, bool& cancel) {
            const QString address = request.url;
            original(s, request, cancel);
            if (cancel && address.contains(QLatin1String("lient://loadgame|")))
                handOffs.append(velmora::cutGameAddress(address));
        };
    }
    void TearDown() override { stopClient(); }

    QStringList handOffs;
};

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

INSTANTIATE_TEST_SUITE_P(
    Storms, NavigationStorm,
    ::testing::Values(Storm{"location.href", QStringLiteral("storm_href.html?n=1000"), QStringLiteral("GET")},
                      Storm{"form submission", QStringLiteral("storm_href.html?n=1000&by=form"),
                            QStringLiteral("POST")},
                      Storm{"200 frames", QStringLiteral("storm_frames.html?n=200"), QStringLiteral("GET")},
                      Storm{"200 frames by link", QStringLiteral("storm_frames.html?n=200&by=link"),
                            QStringLiteral("GET")}),
    [](const ::testing::TestParamInfo<Storm>& info) {
    QString name = QString::fromLatin1(info.param.name);
    name.replace(QLatin1Char('.'), QString()).replace(QLatin1Char(' '), QString());
    return name.toStdString();
    });

// Pages that flood the desktop with new windows or the log with console
// messages: the desktop sees only what a player's click asked for, and the
// log only a page's first few messages.
class PageFlood : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startClientOnLoginPage(73)); }
    void TearDown() override { stopClient(); }
};

TEST_F(PageFlood, NewWindowsWithoutAClickNeverReachTheDesktopAndAClickOpensOnlyAFew)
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
    // One click whose handler asks for 200 windows.
    ASSERT_TRUE(runOnClick(
        page, "for (var i = 0; i < 50; ++i) { try { window.open('" + base + "click' + i); } catch (e) {} }"));
    ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }, 90000));
    EXPECT_FALSE(waitUntil([&] { return opened.urls.size() > velmora::NewWindowGate::kPerGesture; }, 3000));
    EXPECT_LE(opened.urls.size(), velmora::NewWindowGate::kPerGesture);
    for (const QUrl& url : opened.urls)
        EXPECT_TRUE(url.toString().contains("click")) << url.toString().toStdString();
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

TEST_F(PageFlood, ConsoleMessagesOfAPageInALoopStopAfterTheFirstFew)
{
    const int logged = floodMessagesLogged();
    EXPECT_GT(logged, 0) << "the first few are kept";
    EXPECT_LE(logged, velmora::ConsoleLimit::kPerPage);
}

#ifdef VELMORA_ENGINE_WEBKITGTK
// WebKitGTK hands the client none of a page's console messages: a page that
// floods its console reaches no log, and the client goes on.
TEST_F(PageFlood, OnWebKitGTKConsoleMessagesNeverReachTheLogTheEngineHandsOverNone)
{
    EXPECT_EQ(floodMessagesLogged(), 0);
}
#endif

}  // namespace
