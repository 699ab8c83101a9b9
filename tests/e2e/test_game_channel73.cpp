// The game window of a partner build, started from the login page with the
// real engine: the window options of the game address, the hot keys, the
// tray, the exit question, and the end of the launcher's hook.
#include "base/MessageHook.h"
#include "browser/PageRecovery.h"
#include "browser/WebBrowser.h"
#include "controls/MyImage.h"
#include "game/GameForm.h"
#include "game/GameRules.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>

#include <signal.h>

using namespace velmora::test;

namespace {

velmora::NavigationRequest frameRequest(const QString& url, int flags, const QString& frame)
{
    velmora::NavigationRequest request = velmora::NavigationRequest::get(url);
    request.flags = flags;
    request.targetFrame = frame;
    return request;
}

const QString kGamePath = QStringLiteral("/game?windowsize=max&titlemode=hide");
const QString kGameTitle = QStringLiteral("Velmora 游戏");
const QString kLoginBody = QStringLiteral("user=%E7%8E%A9%E5%AE%B6%E4%B8%80%E5%8F%B7&token=a+b%26c%3Dd");

QWidget* pageWidget(velmora::WebBrowser* browser)
{
    return pageInput(browser);
}


QString gameScript(const QString& script)
{
    return evaluate(game()->WebBrowser1, script).toString();
}

QRect workArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Counts the events of one kind that got past the application's hook to a
// widget, and keeps them from the widget itself.
class Arrivals : public QObject {
public:
    Arrivals(QWidget* target, QEvent::Type type) : m_target(target), m_type(type) { target->installEventFilter(this); }
    ~Arrivals() override { m_target->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != m_type)
            return false;
        ++count;
        return true;
    }

private:
    QWidget* m_target;
    QEvent::Type m_type;
};

// Holds the Ctrl key down on the display, where the hooks read the key state.
class ControlKeyHeld {
public:
    ControlKeyHeld() { ok = QProcess::execute(QStringLiteral("xdotool"), {"keydown", "Control_L"}) == 0; }
    ~ControlKeyHeld() { QProcess::execute(QStringLiteral("xdotool"), {"keyup", "Control_L"}); }
    bool ok = false;
};

// Answers the exit question once it is up and remembers what it asked.
struct ExitAnswer {
    QMessageBox::StandardButton answer;
    bool seen = false;
    QString text;
    QString title;
    QStringList buttons;
    QObject alive;  // stops the polling with the answer

    void arm()
    {
        QTimer::singleShot(10, &alive, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                arm();
                return;
            }
            seen = true;
            text = box->text();
            title = box->windowTitle();
            for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No})
                buttons.append(box->button(b) ? box->button(b)->text() : QString());
            box->button(answer)->click();
        });
    }
};

class GameChannel73 : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startClientOnLoginPage(73)); }
    void TearDown() override { stopClient(); }

    // The login page posts its form to the start-game address, as a player's
    // click on its button does.
    static void submitLogin()
    {
        submitForm(launcher()->WebBrowser1, "client://loadgame|" + server().url(kGamePath.mid(1)),
                   {{QStringLiteral("user"), QStringLiteral("玩家一号")},
                    {QStringLiteral("token"), QStringLiteral("a b&c=d")}});
    }

    // Starts the game and waits until its page is shown in the game window.
    static void startGame()
    {
        submitLogin();
        ASSERT_FALSE(server().waitForRequest(kGamePath).isEmpty());
        ASSERT_TRUE(waitUntil([] {
            return game()->WebBrowser1->isVisible() && game()->Label1->text() == kGameTitle &&
                   gameScript("document.readyState") == "complete";
        }));
    }

    static bool fillsWorkArea() { return game()->geometry() == QRect(QPoint(0, 0), workArea().size()); }
};

TEST_F(GameChannel73, PostedLoginFillsTheWorkAreaWithoutTheTitle)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    const QList<QJsonObject> requests = server().requestsTo(kGamePath);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["method"].toString(), "POST");
    EXPECT_EQ(requests[0]["body"].toString(), kLoginBody);
    EXPECT_EQ(requests[0]["headers"].toObject()["Content-Type"].toString(), "application/x-www-form-urlencoded");

    EXPECT_FALSE(launcher()->isVisible());
    EXPECT_TRUE(game()->isVisible());
    EXPECT_EQ(game()->GameChannel, 73);
    EXPECT_TRUE(game()->FillsWorkArea);
    EXPECT_EQ(QSize(game()->WorkAreaWidth, game()->WorkAreaHeight), workArea().size());
    EXPECT_TRUE(waitUntil(fillsWorkArea)) << "geometry " << game()->geometry().x() << "," << game()->geometry().y()
                                          << " " << game()->width() << "x" << game()->height();
    EXPECT_TRUE(game()->Label1->isHidden());
    EXPECT_TRUE(game()->GraphicControl15->isVisible());
    EXPECT_FALSE(game()->GraphicControl12->isVisible());
    // The page is shown without its scroll bars and its border.
    EXPECT_EQ(gameScript("document.compatMode + '|' + getComputedStyle(document.documentElement).overflow + '|' + "
                         "getComputedStyle(document.body).borderLeftStyle"),
              "CSS1Compat|hidden|none");
    EXPECT_EQ(game()->WebBrowser1->geometry(),
              QRect(-3, -3, game()->Panel2->width() + 6, game()->Panel2->height() + 6));
}

TEST_F(GameChannel73, F5LoadsTheAddressAgainWithoutTheBodyOncePerPress)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(testing::Message() << "press " << press);
        ASSERT_EQ(gameScript("window.beforeRefresh = 1; 'marked'"), "marked");
        QTest::keyClick(pageWidget(game()->WebBrowser1), Qt::Key_F5);
        ASSERT_TRUE(waitUntil([&] { return server().requestsTo(kGamePath).size() >= 1 + press; }));
        // The new document stands, and a request it sends comes after
        // anything the press could have started.
        ASSERT_TRUE(waitUntil(
            [] { return gameScript("typeof window.beforeRefresh + document.readyState") == "undefinedcomplete"; }));
        const QString sentinel = QStringLiteral("/game_sentinel?press=%1").arg(press);
        gameScript(QStringLiteral("fetch('%1'); 'sent'").arg(sentinel));
        ASSERT_FALSE(server().waitForRequest(sentinel).isEmpty());

        const QList<QJsonObject> requests = server().requestsTo(kGamePath);
        ASSERT_EQ(requests.size(), 1 + press);
        EXPECT_EQ(requests.last()["method"].toString(), "GET");
        EXPECT_TRUE(requests.last()["body"].toString().isEmpty());
        EXPECT_FALSE(requests.last()["headers"].toObject().contains("Content-Type"));
    }
    EXPECT_EQ(game()->WebBrowser1->LocationURL(), server().url(kGamePath.mid(1)));
}

// Pages that leave the player without the game: F5 loads the game address
// again, by GET, whatever the window shows.
TEST_F(GameChannel73, F5LeavesADeadEndForTheGameAddress)
{
    ASSERT_NO_FATAL_FAILURE(startGame());

    // A page of another site that the game sent the player to.
    const QString elsewhere = QStringLiteral("http://localhost:%1/echo?title=elsewhere").arg(server().port());
    gameScript(QStringLiteral("location.href = '%1'; 'gone'").arg(elsewhere));
    ASSERT_TRUE(
        waitUntil([&] { return game()->WebBrowser1->LocationURL() == elsewhere && !game()->WebBrowser1->Busy(); }));
    QTest::keyClick(pageWidget(game()->WebBrowser1), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return server().requestsTo(kGamePath).size() == 2; }));
    EXPECT_EQ(server().requestsTo(kGamePath).last()["method"].toString(), "GET");
}

TEST_F(GameChannel73, F5AfterAHandOffAnsweredWithNoContentAsksTheServerAgain)
{
    const QString path = QStringLiteral("/status?code=204&from=handoff");
    submitForm(launcher()->WebBrowser1, "client://loadgame|" + server().url(path.mid(1)),
               {{QStringLiteral("user"), QStringLiteral("x")}});
    ASSERT_FALSE(server().waitForRequest(path).isEmpty());
    ASSERT_TRUE(waitUntil([] { return game()->isVisible() && !game()->WebBrowser1->Busy(); }));
    QTest::keyClick(pageWidget(game()->WebBrowser1), Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return server().requestsTo(path).size() == 2; }));
    EXPECT_EQ(server().requestsTo(path).first()["method"].toString(), "POST");
    EXPECT_EQ(server().requestsTo(path).last()["method"].toString(), "GET");
}

TEST_F(GameChannel73, F9HidesTheWindowToTheTrayAndBringsItBack)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(game()));
    const QRect placed = game()->geometry();
    // The desktop's tray host may still be starting; without one, hiding minimises.
    const bool tray = waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000);
    std::cout << "[          ] system tray available: " << (tray ? "yes" : "no") << std::endl;

    QTest::keyClick(pageWidget(game()->WebBrowser1), Qt::Key_F9);
    if (tray) {
        EXPECT_FALSE(game()->isVisible());
        EXPECT_TRUE(game()->TrayIcon1->isVisible());
    } else {
        EXPECT_TRUE(waitUntil([] { return game()->isMinimized(); }));
        EXPECT_FALSE(game()->TrayIcon1->isVisible());
    }
    EXPECT_FALSE(launcher()->isVisible());

    QTest::keyClick(pageWidget(game()->WebBrowser1), Qt::Key_F9);
    EXPECT_TRUE(game()->isVisible());
    EXPECT_FALSE(game()->TrayIcon1->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(game()));
    EXPECT_FALSE(game()->isMinimized());
    EXPECT_TRUE(waitUntil([&] { return game()->geometry() == placed; }));
    EXPECT_FALSE(launcher()->isVisible());
    // Hiding and showing left the game page alone.
    EXPECT_EQ(server().requestsTo(kGamePath).size(), 1);
}

TEST_F(GameChannel73, ExitFromTheWindowMenuAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(game()));
    int endings = 0;
    bool visibleAtEnd = true;
    // The ending is counted here instead of ending the test program.
    QObject scope;
    QObject::disconnect(game(), &TForm2::endRequested, nullptr, nullptr);
    QObject::connect(game(), &TForm2::endRequested, &scope, [&] {
        ++endings;
        visibleAtEnd = game()->isVisible();
    });
    // Through the title bar's menu button and the menu, as a player does.
    auto chooseExit = [] {
        QTest::mouseClick(game()->GraphicControl14, Qt::LeftButton, {}, QPoint(15, 15));
        if (!waitUntil([] { return game()->PopupMenu1->isVisible(); }))
            return false;
        QTest::mouseClick(game()->PopupMenu1, Qt::LeftButton, {},
                          game()->PopupMenu1->actionGeometry(game()->N5).center());
        return true;
    };

    ExitAnswer no;
    no.answer = QMessageBox::No;
    no.arm();
    ASSERT_TRUE(chooseExit());
    ASSERT_TRUE(waitUntil([&] { return no.seen && !QApplication::activeModalWidget(); }));
    EXPECT_EQ(no.text, QStringLiteral("正在游戏中，确定退出？"));
    EXPECT_EQ(no.title, QStringLiteral("提示"));
    // This program runs with a Chinese system locale: the system's own
    // buttons speak it too.
    ASSERT_EQ(no.buttons.size(), 2);
    EXPECT_TRUE(no.buttons[0].startsWith(QStringLiteral("是"))) << no.buttons[0].toStdString();
    EXPECT_TRUE(no.buttons[1].startsWith(QStringLiteral("否"))) << no.buttons[1].toStdString();
    EXPECT_EQ(endings, 0);
    EXPECT_TRUE(game()->isVisible());
    EXPECT_FALSE(game()->TrayIcon1->isVisible());
    EXPECT_EQ(gameScript("document.getElementById('state').textContent"), "game");

    ExitAnswer yes;
    yes.answer = QMessageBox::Yes;
    yes.arm();
    ASSERT_TRUE(chooseExit());
    ASSERT_TRUE(waitUntil([&] { return endings == 1; }));
    EXPECT_TRUE(yes.seen);
    EXPECT_FALSE(visibleAtEnd);
    EXPECT_FALSE(game()->isVisible());
    EXPECT_FALSE(game()->TrayIcon1->isVisible());
}

TEST_F(GameChannel73, LauncherRulesEndWithTheFirstGameLoad)
{
    QWidget* loginPage = pageWidget(launcher()->WebBrowser1);
    auto rightPress = [loginPage] {
        Arrivals arrivals(loginPage, QEvent::MouseButtonPress);
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), loginPage->mapToGlobal(QPointF(20, 20)),
                          Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(loginPage, &press);
        return arrivals.count;
    };
    auto ctrlN = [loginPage] {
        Arrivals arrivals(loginPage, QEvent::KeyPress);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, QStringLiteral("\x0e"));
        QApplication::sendEvent(loginPage, &key);
        return arrivals.count;
    };
    ControlKeyHeld control;
    ASSERT_TRUE(control.ok) << "xdotool could not hold the Ctrl key";
    ASSERT_TRUE(waitUntil([] { return velmora::MessageHook::controlDown(); }));
    // Before the game: the launcher's hook keeps both from its page.
    EXPECT_EQ(rightPress(), 0);
    EXPECT_EQ(ctrlN(), 0);

    ASSERT_NO_FATAL_FAILURE(startGame());
    EXPECT_EQ(rightPress(), 1);
    EXPECT_EQ(ctrlN(), 1);
}

// The game's hook leaves the player's right clicks to the game page.
TEST_F(GameChannel73, RightClicksReachTheGamePage)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    velmora::WebBrowser* page = game()->WebBrowser1;
    ASSERT_TRUE(showButtonsPage(page));
    clickInPage(page, QPoint(200, 150), Qt::RightButton);
    // The engine sends no mouseup after the context menu it was asked for.
    EXPECT_TRUE(waitUntil([&] {
        const QJsonObject counts = buttonCounts(page);
        return counts["mousedown2"].toInt() == 1 && counts["contextmenu2"].toInt() == 1;
    })) << QJsonDocument(buttonCounts(page)).toJson().toStdString();
}

// The pointer stays on the page through the player's clicks: the page hears
// no leaving and coming back with each press (the engine would hand the press
// to a busy page only after both, frames later).
TEST_F(GameChannel73, ClicksInTheGamePageComeWithoutThePointerLeavingIt)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    velmora::WebBrowser* page = game()->WebBrowser1;
    ASSERT_TRUE(showButtonsPage(page));
    clickInPage(page, QPoint(200, 150), Qt::LeftButton, 3);
    ASSERT_TRUE(waitUntil([&] { return buttonCounts(page)["mouseup0"].toInt() == 3; }))
        << QJsonDocument(buttonCounts(page)).toJson().toStdString();
    const QJsonObject counts = buttonCounts(page);
    EXPECT_EQ(counts["mousedown0"].toInt(), 3);
    // Where the pointer came in from is the last test's business: only what
    // follows the first press counts.
    EXPECT_EQ(counts["movesAfterPress"].toInt(), 0) << QJsonDocument(counts).toJson().toStdString();
}

TEST_F(GameChannel73, EnterTypedIntoTheGamePageReachesIt)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    game()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(game()));
    // As the player types: a click on the field, then keys through the X server.
    const QStringList at = gameScript(
                               "(function () { var r = document.getElementById('chat').getBoundingClientRect();"
                               " return Math.round(r.left + 10) + ',' + Math.round(r.top + r.height / 2); })()")
                               .split(',');
    ASSERT_EQ(at.size(), 2);
    clickInPage(game()->WebBrowser1, QPoint(at[0].toInt(), at[1].toInt()));
    ASSERT_TRUE(waitUntil([] { return gameScript("document.activeElement.id") == "chat"; }));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"type", "--delay", "40", "hi"}), 0);
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {"key", "Return"}), 0);
    EXPECT_TRUE(waitUntil([] { return gameScript("document.getElementById('typed').textContent") == "enter:hi"; }))
        << gameScript("document.getElementById('chat').value").toStdString();
    EXPECT_EQ(server().requestsTo(kGamePath).size(), 1);
    EXPECT_TRUE(game()->isVisible());
}

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
}

// A game page that completes again (F5, a retry, a page brought back) while
// the player is in another program leaves that program's window active; back
// in the game window, the player types into the page.
TEST_F(GameChannel73, APageCompletingAgainTakesNoKeyboardFromOtherWindows)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    // Windows of another program: the one in use, and one whose minimising
    // shows the window manager has handled whatever was asked of it before.
    QWidget marker;
    QWidget other;
    for (QWidget* window : {&marker, &other}) {
        window->resize(300, 200);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    ASSERT_NO_FATAL_FAILURE(xdotool({"windowactivate", "--sync", QString::number(other.winId())}));
    ASSERT_TRUE(waitUntil([&] { return other.isActiveWindow(); }));

    int completed = 0;
    QObject::connect(game()->WebBrowser1, &velmora::WebBrowser::OnDocumentComplete, &other, [&] { ++completed; });
    game()->RefreshGame();
    ASSERT_TRUE(waitUntil([&] { return completed == 1; }));
    QCoreApplication::processEvents();  // what the completion asked of the window system goes out
    ASSERT_NO_FATAL_FAILURE(xdotool({"windowminimize", "--sync", QString::number(marker.winId())}));
    ASSERT_TRUE(waitUntil([&] { return marker.isMinimized(); }));
    EXPECT_TRUE(other.isActiveWindow());
    EXPECT_FALSE(game()->isActiveWindow());

    ASSERT_NO_FATAL_FAILURE(xdotool({"windowactivate", "--sync", QString::number(game()->winId())}));
    ASSERT_TRUE(waitUntil([] { return game()->isActiveWindow(); }));
    EXPECT_TRUE(waitUntil([] { return gameScript("String(document.hasFocus())") == "true"; }));
    gameScript("document.getElementById('chat').focus(); 'ok'");
    ASSERT_NO_FATAL_FAILURE(xdotool({"type", "--delay", "40", "hi"}));
    ASSERT_NO_FATAL_FAILURE(xdotool({"key", "Return"}));
    EXPECT_TRUE(waitUntil([] { return gameScript("document.getElementById('typed').textContent") == "enter:hi"; }))
        << gameScript("document.getElementById('chat').value").toStdString();
}

// What the screen shows of the game window.
QImage shotOfGameWindow()
{
    const QRect r = game()->frameGeometry();
    return QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
}

// Whether a shot shows the game page settled in the window: the page's colour
// in the middle of its panel and at its edges (no border of the page's own).
bool showsGamePage(const QImage& shot)
{
    if (shot.size() != game()->frameGeometry().size())
        return false;
    const QColor page(0x11, 0x22, 0x33);
    const QRect panel(game()->Panel2->mapTo(game(), QPoint(0, 0)), game()->Panel2->size());
    const QPoint inside[] = {panel.center(), panel.topLeft() + QPoint(1, 1), panel.bottomRight() - QPoint(1, 1),
                             QPoint(panel.left() + 1, panel.center().y())};
    for (QPoint p : inside)
        if (shot.pixelColor(p) != page)
            return false;
    // Drawn for the window's present size: the frame all round, the close
    // button at the right end of the title bar.
    const QPoint frame[] = {{0, 0},
                            {shot.width() - 1, shot.height() - 1},
                            {shot.width() - 1, shot.height() / 2},
                            {shot.width() / 2, shot.height() - 1}};
    for (QPoint p : frame)
        if (shot.pixelColor(p) != QColor(Qt::black))
            return false;
    const QRect close(game()->GraphicControl11->mapTo(game(), QPoint(0, 0)), game()->GraphicControl11->size());
    return shot.copy(close).convertToFormat(QImage::Format_RGB32) ==
           game()->GraphicControl11->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(GameChannel73, NewWindowsOfTheGamePageGoOutOnlyForWebAddresses)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    OpenedUrls opened;
    const QStringList schemes = {"http", "https", "file", "chatim"};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &opened, "open");
    // Each from a click of its own, as a player's clicks on the page's links.
    for (const QString& open : {QStringLiteral("window.open('file:///etc/passwd');"),
                                "window.open(\"javascript:fetch('" + server().url("ran?by=game") + "')\");",
                                QStringLiteral("window.open('chatim://talk?uin=1');"),
                                QStringLiteral("window.open('https://partner.example/topup?from=game');")})
        ASSERT_TRUE(runOnClick(game()->WebBrowser1, open));
    ASSERT_TRUE(waitUntil([&] { return !opened.urls.isEmpty(); }));
    gameScript("'settled'");
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0].toString(), "https://partner.example/topup?from=game");
    // Nothing was hosted in the client: the game page is still there.
    EXPECT_TRUE(game()->WebBrowser1->LocationURL().contains(kGamePath));
    EXPECT_TRUE(server().requestsTo("/ran?by=game").isEmpty());
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

TEST_F(GameChannel73, NavigateTakesTheTargetFrameAndTheFlagsTheEngineHas)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    velmora::WebBrowser* browser = game()->WebBrowser1;
    const QString framesPage = server().url("game_frames.html");
    auto openFrames = [&] {
        browser->Navigate(framesPage);
        return waitUntil(
            [&] { return browser->LocationURL() == framesPage && gameScript("document.readyState") == "complete"; });
    };
    auto header = [](const QJsonObject& request, const char* name) {
        return request["headers"].toObject()[QLatin1String(name)].toString();
    };
    ASSERT_TRUE(openFrames());

    // A named frame of the page takes the address; the page stays.
    browser->Navigate(frameRequest(server().url("echo?title=inframe"), 0, QStringLiteral("main")));
    QJsonObject request = server().waitForRequest("/echo?title=inframe");
    ASSERT_FALSE(request.isEmpty());
    EXPECT_EQ(header(request, "Sec-Fetch-Dest"), "iframe");
    EXPECT_TRUE(waitUntil([] { return gameScript("frames['main'].document.title") == "inframe"; }));
    EXPECT_EQ(browser->LocationURL(), framesPage);

    // No frame of that name: the page itself goes there.
    browser->Navigate(frameRequest(server().url("echo?title=noframe"), 0, QStringLiteral("nosuch")));
    request = server().waitForRequest("/echo?title=noframe");
    ASSERT_FALSE(request.isEmpty());
    EXPECT_EQ(header(request, "Sec-Fetch-Dest"), "document");
    EXPECT_TRUE(waitUntil([&] { return browser->LocationURL().endsWith("title=noframe"); }));

    // No cache read: every cache on the way is asked to check with the server.
    browser->Navigate(frameRequest(server().url("echo?title=nocache"), 4, QString()));
    request = server().waitForRequest("/echo?title=nocache");
    ASSERT_FALSE(request.isEmpty());
    EXPECT_EQ(header(request, "Cache-Control"), "no-cache");

    // No history entry: the page's history grows by a plain load only.
    ASSERT_TRUE(openFrames());
    auto loadAndCount = [&](const char* title, int flags) {
        browser->Navigate(frameRequest(server().url(QStringLiteral("echo?title=%1").arg(title)), flags, QString()));
        EXPECT_TRUE(waitUntil([&] {
            return browser->LocationURL().endsWith(QStringLiteral("title=%1").arg(title)) &&
                   gameScript("document.readyState") == "complete";
        })) << title;
        return gameScript("String(history.length)").toInt();
    };
    const int first = loadAndCount("withhistory", 0);
    const int replaced = loadAndCount("nohistory", 2);
    const int second = loadAndCount("withhistoryagain", 0);
    EXPECT_EQ(replaced, first);
    EXPECT_EQ(second, first + 1);
}

TEST_F(GameChannel73, ScreenshotsInBothModes)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(game()));
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    QImage filling;
    ASSERT_TRUE(waitUntil([&] {
        filling = shotOfGameWindow();
        return fillsWorkArea() && showsGamePage(filling);
    }));
    EXPECT_TRUE(filling.save(QStringLiteral("/tmp/shots/game_filling.png")));

    QTest::mouseClick(game()->GraphicControl15, Qt::LeftButton, {}, QPoint(15, 15));
    EXPECT_FALSE(game()->FillsWorkArea);
    const velmora::game::WindowRect b =
        velmora::game::RestoredBounds(workArea().width(), workArea().height(), game()->RestoreFactor);
    QImage restored;
    ASSERT_TRUE(waitUntil([&] {
        restored = shotOfGameWindow();
        return game()->geometry() == QRect(b.left, b.top, b.width, b.height) && showsGamePage(restored);
    }));
    EXPECT_TRUE(restored.save(QStringLiteral("/tmp/shots/game_restored.png")));
    EXPECT_TRUE(game()->GraphicControl12->isVisible());
    EXPECT_FALSE(game()->GraphicControl15->isVisible());

    // The textured title bar between its blocks.
    for (const QImage* shot : {&filling, &restored}) {
        const int between = game()->Panel4->width() + (game()->Panel3->x() - game()->Panel4->width()) / 2;
        const QColor top = shot->pixelColor(2 + between, 2);
        const QColor low = shot->pixelColor(2 + between, 2 + 25);
        EXPECT_NE(top, QColor(0x80, 0, 0)) << "plain maroon: no texture";
        EXPECT_NE(top, low) << "no gradient in the title bar";
    }
}

}  // namespace

// The game window opens its blank page once the login page is in; an address
// it was given before that must not be cancelled by it.
TEST_F(GameChannel73, BlankPageOfTheGameWindowNeverCancelsAnEarlierLoad)
{
    TForm2 fresh;
    const QString url = server().url(QStringLiteral("echo.html?early=1"));
    fresh.WebBrowser1->Navigate(url);
    fresh.PreparePage(true);
    EXPECT_TRUE(waitUntil(
        [&] {
        return evaluate(fresh.WebBrowser1, QStringLiteral("location.href + '|' + document.readyState")).toString() ==
               url + QStringLiteral("|complete");
        },
        30000))
        << "the early load was cancelled";
}

// The game loads in the page that showed the login, process and all: the
// hidden launcher is left with an empty page and no process, and counts no
// dead page.
TEST_F(GameChannel73, TheGameRunsInTheLoginPagesProcessAndTheLauncherKeepsNone)
{
    ASSERT_TRUE(waitUntil([] { return launcher()->WebBrowser1->PageProcessId() > 0; }));
    const qint64 login = launcher()->WebBrowser1->PageProcessId();
    ASSERT_NO_FATAL_FAILURE(startGame());
    EXPECT_EQ(game()->WebBrowser1->PageProcessId(), login);
    EXPECT_EQ(launcher()->WebBrowser1->PageProcessId(), 0);
    EXPECT_EQ(launcher()->WebBrowser1->LocationURL(), QStringLiteral("about:blank"));
    EXPECT_FALSE(launcher()->WebBrowser1->recovery()->pageDead());
    EXPECT_FALSE(game()->WebBrowser1->recovery()->pageDead());
    EXPECT_EQ(gameScript("document.readyState"), "complete");
    // The game window's powers came with the page.
    EXPECT_EQ(gameScript("String(document.fullscreenEnabled)"), "true");
}

// A later hand-off gets a page process of its own, with its POST, and the
// process of the game before it ends: game after game in one process grew.
TEST_F(GameChannel73, ALaterGameStartsInAPageProcessOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(startGame());
    const qint64 first = game()->WebBrowser1->PageProcessId();
    ASSERT_GT(first, 0);

    launcher()->WebBrowser1->Navigate(server().url(QStringLiteral("login.html?ch=73&again=1")));
    ASSERT_TRUE(waitUntil([] {
        return evaluate(launcher()->WebBrowser1, QStringLiteral("document.readyState == 'complete' && "
                                                                "location.href.indexOf('again=1') > 0"))
            .toBool();
    }));
    server().clearLog();
    submitLogin();
    const QJsonObject again = server().waitForRequest(kGamePath);
    ASSERT_FALSE(again.isEmpty());
    EXPECT_EQ(again[QStringLiteral("method")].toString(), QStringLiteral("POST"));
    EXPECT_EQ(again[QStringLiteral("body")].toString(), kLoginBody);
    ASSERT_TRUE(waitUntil([] {
        return !game()->WebBrowser1->Busy() && gameScript("document.readyState") == "complete" &&
               game()->Label1->text() == kGameTitle;
    }));
    const qint64 second = game()->WebBrowser1->PageProcessId();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    EXPECT_TRUE(waitUntil([first] { return ::kill(pid_t(first), 0) != 0; }, 30000))
        << "the first game's page process is still there";
}
