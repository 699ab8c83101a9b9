// A partner build (the default channel): login page, document events and the
// hand-off of the start of the game to the game window.
#include "browser/WebBrowser.h"
#include "controls/MyImage.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

// Every test here gets a client of its own, started for channel 73 with the login page in, and
// ended afterwards. A test acts through script in the launcher's page, key events or direct calls
// of the form's methods. The effects are then read from the test server's request log and from the
// public members of the two windows. Page loads and hand-offs run asynchronously, so a test waits
// for the request or the address it expects before it checks the state that goes with it.
class Channel73 : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test's body, so no test runs against
    // a client without its login page; TearDown still runs.
    void SetUp() override { ASSERT_TRUE(startClientOnLoginPage(73)); }
    void TearDown() override { stopClient(); }

    // The scripts passed in end with a plain string such as 'ok', which gives the evaluation a
    // simple value to bring back after a click or a submit.
    static QString launcherScript(const QString& script)
    {
        return evaluate(launcher()->WebBrowser1, script).toString();
    }
};

TEST_F(Channel73, StartsWithTheLauncherAloneAndTheLoginPage)
{
    EXPECT_TRUE(launcher()->isVisible());
    EXPECT_FALSE(game()->isVisible());
    EXPECT_EQ(launcher()->size(), QSize(1134, 691));
    EXPECT_EQ(launcher()->windowTitle(), "Velmora");
    EXPECT_FALSE(launcher()->Edit1->isVisible());
    EXPECT_FALSE(launcher()->Button1->isVisible());
    EXPECT_EQ(launcher()->WebBrowser1->geometry(), QRect(-3, -2, 681, 366));
    // The version text in the face the form was designed in, in its own box.
    EXPECT_EQ(QFontInfo(launcher()->Label1->font()).family(), "Tahoma");
    EXPECT_EQ(launcher()->Label1->geometry(), QRect(971, 582, 80, 13));
    // 80 is the width of the label's box checked above; a wider text would be cut off.
    EXPECT_LE(launcher()->Label1->fontMetrics().horizontalAdvance(launcher()->Label1->text()), 80);
    EXPECT_EQ(launcher()->ChannelNo, 73);
    EXPECT_FALSE(launcher()->GameHandedOff);
    EXPECT_FALSE(launcher()->FirstBlankPending);
    // The window's shape leaves the picture's transparent corner out.
    EXPECT_FALSE(launcher()->mask().contains(QPoint(0, 0)));
    // An empty mask would pass the corner check too, so a point well inside the window has to
    // belong to the shape.
    EXPECT_TRUE(launcher()->mask().contains(QPoint(400, 250)));
}

// The game will load in the launcher's page: at the login page the client
// runs one page process, and the hidden game window none.
TEST_F(Channel73, TheLoginPageIsTheOnlyPageProcess)
{
    ASSERT_TRUE(waitUntil([] {
        return launcher()->WebBrowser1->PageProcessId() != 0 &&
               evaluate(launcher()->WebBrowser1, "document.readyState").toString() == "complete";
    }));
    EXPECT_EQ(game()->WebBrowser1->PageProcessId(), 0);
    EXPECT_TRUE(game()->WebBrowser1->LocationURL().isEmpty());
    EXPECT_FALSE(game()->isVisible());
    EXPECT_FALSE(game()->GameLoaded);
}

TEST_F(Channel73, WritesTheDesktopShortcutAtStart)
{
    const QString link = QDir::homePath() + "/Desktop/e2e_channel73.desktop";
    ASSERT_TRUE(QFileInfo::exists(link));
    QFile file(link);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Exec="));
    // Many Linux desktops start a shortcut lying on the desktop only if the file has execute
    // permission.
    EXPECT_TRUE(QFileInfo(link).isExecutable());
}

TEST_F(Channel73, FormPostStartsTheGameWithTheLoginsBodyAndHeaders)
{
    launcherScript("document.getElementById('go').click(); 'ok'");
    const QJsonObject request = server().waitForRequest("/game?from=login");
    ASSERT_FALSE(request.isEmpty());
    EXPECT_EQ(request["method"].toString(), "POST");
    // The values must arrive form-encoded exactly once. The user name is percent-encoded UTF-8,
    // three bytes to a character, and the token "a b&c=d" becomes a+b%26c%3Dd: the space turns
    // into a plus, & into %26 and = into %3D. Encoding it again on the way would turn each % into
    // %25.
    EXPECT_EQ(request["body"].toString(), "user=%E7%8E%A9%E5%AE%B6%E4%B8%80%E5%8F%B7&token=a+b%26c%3Dd");
    EXPECT_EQ(request["headers"].toObject()["Content-Type"].toString(), "application/x-www-form-urlencoded");
    // No wait is needed for the windows: the hand-off comes before the game window's request,
    // which the server has already seen.
    EXPECT_TRUE(launcher()->GameHandedOff);
    EXPECT_FALSE(launcher()->isVisible());
    EXPECT_TRUE(game()->isVisible());
    EXPECT_TRUE(waitUntil([] { return launcher()->WebBrowser1->LocationURL() == "about:blank"; }));
    // The launcher's own page never went to the start-game address.
    for (const QJsonObject& r : server().requests())
        EXPECT_FALSE(r["path"].toString().contains("loadgame"));
}

TEST_F(Channel73, OpenModeAddressIsHandedOnWholeAsAPlainLoad)
{
    launcherScript("document.getElementById('openmode').click(); 'ok'");
    const QJsonObject request = server().waitForRequest("/game?openmode=1");
    ASSERT_FALSE(request.isEmpty());
    EXPECT_EQ(request["method"].toString(), "GET");
    EXPECT_TRUE(game()->isVisible());
    // The address carries no windowsize option, yet the game window has to fill the work area.
    EXPECT_TRUE(game()->FillsWorkArea);
}

TEST_F(Channel73, FrameNavigationsAreTestedLikeThePages)
{
    // The form is submitted inside the frame's own document, so the start-game address comes up as
    // a navigation of the frame and not of the page around it. Its method and body must survive
    // the hand-off all the same.
    launcherScript("document.getElementById('frame').contentDocument.getElementById('f').submit(); 'ok'");
    const QJsonObject request = server().waitForRequest("/game?from=frame");
    ASSERT_FALSE(request.isEmpty());
    EXPECT_EQ(request["method"].toString(), "POST");
    EXPECT_EQ(request["body"].toString(), "who=frame");
    EXPECT_TRUE(game()->isVisible());
}

TEST_F(Channel73, NonWebGameAddressIsRefusedAndNothingLoads)
{
    launcherScript("document.getElementById('file').click(); 'ok'");
    // The launcher stays on its login page, nothing is handed on.
    ASSERT_TRUE(waitUntil([] { return !launcher()->WebBrowser1->Busy(); }));
    // A refusal gives no signal to wait for. This script's answer has to come back from the page,
    // which gives anything the click started time to show before the checks below.
    launcherScript("'settled'");
    EXPECT_TRUE(launcher()->isVisible());
    EXPECT_FALSE(game()->isVisible());
    EXPECT_FALSE(launcher()->GameHandedOff);
    EXPECT_TRUE(launcher()->WebBrowser1->LocationURL().contains("login.html"));
}

TEST_F(Channel73, OrdinaryNavigationsGoOnInTheLauncher)
{
    launcherScript("document.getElementById('plain').submit(); 'ok'");
    const QJsonObject request = server().waitForRequest("/echo?title=posted");
    ASSERT_FALSE(request.isEmpty());
    // The launcher looks at this navigation too, but must let it through with its posted body
    // intact.
    EXPECT_EQ(request["body"].toString(), "user=plain");
    EXPECT_TRUE(waitUntil([] { return launcher()->WebBrowser1->LocationURL().contains("/echo"); }));
    EXPECT_TRUE(launcher()->isVisible());
    EXPECT_FALSE(launcher()->GameHandedOff);
}

// F5 and Ctrl+R load the login page again, from the page itself or from a
// dead end away from the login site.
TEST_F(Channel73, F5AndControlRLoadTheLoginPageAgain)
{
    QWidget* page = pageInput(launcher()->WebBrowser1);
    const QString login = QStringLiteral("/login.html?ch=73");
    auto loginLoads = [&] { return server().requestsTo(login).size(); };
    // Setting up has already loaded the login page, so loads are counted from here: F5 must bring
    // before + 1 and Ctrl+R before + 2.
    const qsizetype before = loginLoads();
    QTest::keyClick(page, Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return loginLoads() == before + 1; }));
    ASSERT_TRUE(waitUntil([] { return !launcher()->WebBrowser1->Busy(); }));

    // The same test server also answers under the name localhost, which gives the test a page away
    // from the login site without a second server.
    const QString elsewhere = QStringLiteral("http://localhost:%1/echo?title=elsewhere").arg(server().port());
    launcherScript(QStringLiteral("location.href = '%1'; 'gone'").arg(elsewhere));
    ASSERT_TRUE(waitUntil(
        [&] { return launcher()->WebBrowser1->LocationURL() == elsewhere && !launcher()->WebBrowser1->Busy(); }));
    // The hook reads the Ctrl key's state from the display, as a player's press sets it.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"keydown", "Control_L"}), 0);
    QTest::keyClick(page, Qt::Key_R, Qt::ControlModifier);
    // The key is released before the next assertion, since a failed one leaves the test at once
    // and would keep Ctrl held on the display for the tests that follow.
    QProcess::execute(QStringLiteral("xdotool"), {"keyup", "Control_L"});
    ASSERT_TRUE(waitUntil([&] { return loginLoads() == before + 2; }));
    EXPECT_TRUE(waitUntil([&] { return launcher()->WebBrowser1->LocationURL().endsWith(login); }));
    EXPECT_EQ(server().requestsTo(login).last()["method"].toString(), "GET");
}

TEST_F(Channel73, SecondStartReplacesTheGamePage)
{
    launcherScript("document.getElementById('go').click(); 'ok'");
    ASSERT_FALSE(server().waitForRequest("/game?from=login").isEmpty());
    // The first game's address must stand before the second start; otherwise the test could not
    // tell a replaced page from a first load that never finished.
    ASSERT_TRUE(waitUntil([] { return game()->WebBrowser1->LocationURL().contains("from=login"); }));
    // The hidden launcher still hands off what its page starts.
    launcher()->WebBrowser1->Navigate(server().url("game?openmode=1&second=1"));
    ASSERT_FALSE(server().waitForRequest("/game?openmode=1&second=1").isEmpty());
    EXPECT_TRUE(waitUntil([] { return game()->WebBrowser1->LocationURL().contains("second=1"); }));
}

TEST_F(Channel73, LinkButtonsOpenTheChannelsPagesOutsideTheClient)
{
    // Collects the addresses the client sends out, in place of the desktop's own programs. The
    // file and chatim schemes are caught as well, so an address that should have been held back
    // shows up in the count.
    OpenedUrls opened;
    for (const char* scheme : {"http", "https", "file", "chatim"})
        QDesktopServices::setUrlHandler(scheme, &opened, "open");
    // One at a time, so each address is known to come from its own button.
    const std::pair<void (TForm1::*)(QObject*), const char*> buttons[] = {
        {&TForm1::GraphicControl1Click, "site.html?ch=73"},
        {&TForm1::GraphicControl13Click, "topup.html?ch=73"},
        {&TForm1::GraphicControl14Click, "service.html?ch=73"},
        {&TForm1::GraphicControl15Click, "forum.html?ch=73"},
    };
    for (const auto& [click, page] : buttons) {
        const qsizetype before = opened.urls.size();
        (launcher()->*click)(nullptr);
        ASSERT_TRUE(waitUntil([&] { return opened.urls.size() == before + 1; })) << page;
        EXPECT_EQ(opened.urls.last().toString(), server().url(page));
    }
    // The page itself may not send local files or other programs' addresses out.
    for (const char* open : {"window.open('file:///etc/passwd');", "window.open('chatim://talk?uin=1');",
                             "window.open('https://partner.example/news');"})
        ASSERT_TRUE(runOnClick(launcher()->WebBrowser1, QString::fromLatin1(open)));
    // Four addresses came from the buttons and one more may come from the page. The permitted
    // https address is opened last, after the two that must be held back.
    EXPECT_TRUE(waitUntil([&] { return opened.urls.size() == 5; }));
    launcherScript("'settled'");
    // The wait above ends as soon as the count is 5, so it is checked again after a round trip to
    // the page, in case a further address came late.
    ASSERT_EQ(opened.urls.size(), 5);
    EXPECT_EQ(opened.urls[4].toString(), "https://partner.example/news");
    // Nothing was opened inside the client.
    EXPECT_TRUE(launcher()->WebBrowser1->LocationURL().contains("login.html"));
    for (const char* scheme : {"http", "https", "file", "chatim"})
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(Channel73, EveryFinishedPageGetsTheDarkBackgroundAndTheBrowserItsPlace)
{
    // Eight pixels to the right of its place, so the last check can pass only if the finished page
    // moves the browser back to -3.
    launcher()->WebBrowser1->move(5, -2);
    launcher()->WebBrowser1->Navigate(server().url("standards.html"));
    // The page sets a red background of its own; the finished page is dark anyway.
    EXPECT_TRUE(waitUntil([] {
        // The address is tested first because the login page is dark already; the colour alone
        // would match before the new page had come.
        return launcher()->WebBrowser1->LocationURL().endsWith("standards.html") &&
               evaluate(launcher()->WebBrowser1, "getComputedStyle(document.body).backgroundColor").toString() ==
                   "rgb(14, 9, 5)";
    }));
    EXPECT_TRUE(waitUntil([] { return launcher()->WebBrowser1->pos() == QPoint(-3, -2); }));
}

TEST_F(Channel73, RightClicksInThePageAreBlockedButNotOnTheSkin)
{
    // The message is built by hand and given straight to the handler, so the result depends on the
    // target widget and not on how the display delivers a click.
    velmora::MSG inPage;
    inPage.hwnd = pageInput(launcher()->WebBrowser1);
    inPage.message = velmora::WM_RBUTTONDOWN;
    bool handled = false;
    launcher()->AEMessage(inPage, handled);
    EXPECT_TRUE(handled);
    // A copy with only the target changed: the different answer can then come from nothing but the
    // widget that was hit.
    velmora::MSG onSkin = inPage;
    onSkin.hwnd = launcher()->Image1;
    // The first call left this true, so it has to be reset or the second check would read the old
    // answer.
    handled = false;
    launcher()->AEMessage(onSkin, handled);
    EXPECT_FALSE(handled);
}

// The player's own right clicks: X hands them to the page's window, not to
// Qt's, and they still pass the launcher's hook. So do the context-menu
// keys, which reach the page through Qt.
TEST_F(Channel73, RightClicksAndTheMenuKeyOfThePlayerNeverReachThePage)
{
    velmora::WebBrowser* page = launcher()->WebBrowser1;
    ASSERT_TRUE(showButtonsPage(page));
    const QPoint at(200, 150);
    clickInPage(page, at, Qt::RightButton);
    clickInPage(page, at, Qt::RightButton, 2);
    // The left button's click gives the page the keyboard, and shows that clicks arrive.
    clickInPage(page, at);
    ASSERT_TRUE(waitUntil([&] { return buttonCounts(page)["mouseup0"].toInt() == 1; }))
        << QJsonDocument(buttonCounts(page)).toJson().toStdString();
    for (const char* keys : {"Menu", "shift+F10", "x"})
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", keys}), 0) << keys;
    ASSERT_TRUE(waitUntil([&] { return buttonCounts(page)["keydownx"].toInt() == 1; }))
        << QJsonDocument(buttonCounts(page)).toJson().toStdString();
    const QJsonObject counts = buttonCounts(page);
    for (const QString& name : counts.keys())
        EXPECT_FALSE(name.endsWith('2') || name.startsWith("contextmenu")) << name.toStdString();
    EXPECT_EQ(counts["mousedown0"].toInt(), 1);
}

}  // namespace
