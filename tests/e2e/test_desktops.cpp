// Desktops unlike the usual one: without a tray and without anything that
// minimises windows (F9 must not black out the game), and with two screens
// (the game window opens where the player left the launcher). Each suite runs
// on a display of its own of that kind; the player's keys and drags are real
// X input (xdotool), and what the window shows is read from the screen.
#include "browser/WebBrowser.h"
#include "controls/MyImage.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <iostream>

using namespace velmora::test;

namespace {

const QColor kGamePage(0x11, 0x22, 0x33);  // game.html's background

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Where the X server has the window and its size there (xdotool getwindowgeometry).
QRect xGeometry(const QWidget* w)
{
    const QString shell =
        commandOutput(QStringLiteral("xdotool"),
                      {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(w->winId())});
    QRect r;
    for (const QString& line : shell.split(QLatin1Char('\n'))) {
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("X=")))
            r.moveLeft(value.toInt());
        else if (line.startsWith(QLatin1String("Y=")))
            r.moveTop(value.toInt());
        else if (line.startsWith(QLatin1String("WIDTH=")))
            r.setWidth(value.toInt());
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            r.setHeight(value.toInt());
    }
    return r;
}

bool viewable(const QWidget* w)
{
    return commandOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w->winId())})
        .contains(QLatin1String("Map State: IsViewable"));
}

// The whole X screen as the player sees it.
QImage screenShot()
{
    const QRect all = QGuiApplication::primaryScreen()->virtualGeometry();
    return QGuiApplication::primaryScreen()->grabWindow(0, all.x(), all.y(), all.width(), all.height()).toImage();
}

void save(const QImage& shot, const QString& name)
{
    QDir().mkpath(QStringLiteral("desktop-shots"));
    const QString path = QDir::current().absoluteFilePath(QStringLiteral("desktop-shots/") + name);
    shot.save(path);
    std::cout << "[          ] screenshot: " << path.toStdString() << std::endl;
}

// The game page's own colour at the middle and the top corners of its panel,
// where the game window has it on the screen.
bool showsGamePage(const QImage& shot)
{
    const QRect panel(screenOrigin(game()) + game()->Panel2->mapTo(game(), QPoint(0, 0)), game()->Panel2->size());
    for (QPoint p : {panel.center(), panel.topLeft() + QPoint(2, 2), panel.topRight() + QPoint(-2, 2)})
        if (shot.pixelColor(p) != kGamePage)
            return false;
    return true;
}

QLabel* notice()
{
    return game()->Panel1->findChild<QLabel*>(QStringLiteral("TitleNotice"));
}

// The fixture's login handed off to the game, and the game page drawn.
void handOff(const QString& gamePath)
{
    submitForm(launcher()->WebBrowser1, "client://loadgame|" + server().url(gamePath),
               {{QStringLiteral("user"), QStringLiteral("玩家一号")}});
    ASSERT_FALSE(server().waitForRequest("/" + gamePath.section(QLatin1Char('?'), 0, 0)).isEmpty());
    ASSERT_TRUE(waitUntil([] {
        return game()->isVisible() && game()->WebBrowser1->isVisible() &&
               evaluate(game()->WebBrowser1, QStringLiteral("document.readyState")).toString() == "complete";
    }));
}

// ------------------------------------------ without a tray, nothing minimises

class DesktopWithoutTrayOrMinimising : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nobody answers a window's request to be minimised here.
        ASSERT_FALSE(windowManagerRunning()) << "this suite needs a display without a window manager";
        ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "this suite needs a display without a tray";
        ASSERT_TRUE(startClientOnLoginPage(73));
    }
    void TearDown() override { stopClient(); }
};

TEST_F(DesktopWithoutTrayOrMinimising, F9LeavesTheWindowAndItsPageAsTheyAreAndSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(handOff(QStringLiteral("game")));
    QImage before;
    ASSERT_TRUE(waitUntil([&] {
        before = screenShot();
        return showsGamePage(before);
    })) << "the game page was never drawn";
    const QRect placed = xGeometry(game());
    // The player's key, with the pointer over the title bar of the window that has the focus.
    game()->activateWindow();
    ASSERT_TRUE(waitUntil([] { return game()->isActiveWindow(); }));
    const QPoint bar = screenOrigin(game()) + game()->Panel1->mapTo(game(), QPoint(game()->Panel4->width() + 100, 15));
    ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(bar.x()), QString::number(bar.y())}));

    // The second F9 meets the same desktop: no harm either.
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        if (QLabel* shown = notice())
            shown->hide();
        ASSERT_TRUE(xdotool({"key", "F9"}));
        ASSERT_TRUE(waitUntil([] { return notice() && notice()->isVisible(); }, 20000)) << "no notice";
        EXPECT_EQ(notice()->text(), QStringLiteral("这个桌面既没有系统托盘，也不能最小化窗口：游戏窗口保持原样。"));
        EXPECT_TRUE(game()->isVisible());
        EXPECT_FALSE(game()->isMinimized());
        EXPECT_FALSE(game()->windowHandle()->windowStates() & Qt::WindowMinimized);
        EXPECT_FALSE(game()->TrayIcon1->isVisible());
        EXPECT_TRUE(viewable(game()));
        EXPECT_EQ(xGeometry(game()), placed) << text(xGeometry(game())).toStdString();
        // The page goes on drawing; the notice shows in the title bar.
        const QRect words(screenOrigin(game()) + notice()->mapTo(game(), QPoint(0, 0)), notice()->size());
        EXPECT_GT(words.width(), 200);
        QImage shot;
        EXPECT_TRUE(waitUntil([&] {
            shot = screenShot();
            return showsGamePage(shot) && shot.copy(words) != before.copy(words);
        })) << "the game page is not drawn after F9, or the notice is not on the screen";
        save(shot, QStringLiteral("f9-without-tray-or-minimising-%1.png").arg(press));
    }
}

// --------------------------------------------------------------- two screens

// As tests/launch --two-screens makes them.
const QRect kLeft{0, 0, 1600, 1000};
const QRect kRight{1600, 50, 1600, 900};
// The restored game window there: 80 % of the right screen, centred on it.
const QRect kRestoredRight(kRight.x() + 160, kRight.y() + 90, 1280, 720);

class TwoScreens : public ::testing::Test {
protected:
    const QRect left = kLeft;
    const QRect right = kRight;

    virtual bool underWindowManager() const { return false; }

    void SetUp() override
    {
        if (underWindowManager())
            ASSERT_TRUE(waitUntil(windowManagerRunning, 60000)) << "this suite needs a window manager";
        else
            ASSERT_FALSE(windowManagerRunning()) << "this suite needs a display without a window manager";
        QList<QRect> screens;
        for (const QScreen* s : QGuiApplication::screens())
            screens.append(s->geometry());
        ASSERT_EQ(screens, (QList<QRect>{left, right})) << "Qt does not see the two screens";
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), left);
        ASSERT_TRUE(startClientOnLoginPage(73));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(launcher()));
        ASSERT_TRUE(waitUntil([] {
            return xGeometry(launcher()) == launcher()->geometry() && viewable(launcher()) &&
                   launcher()->mapToGlobal(QPoint(0, 0)) == xGeometry(launcher()).topLeft();
        }));
    }
    void TearDown() override
    {
        xdotool({"mouseup", "1"});
        stopClient();
    }

    // A real drag of the launcher by its skin, as a player makes it: press,
    // the pointer on in steps, release. Without a window manager the launcher
    // moves itself; under one, the window manager moves it.
    void dragLauncher(QPoint offset) const
    {
        const QPoint skin = launcherSurfacePoint(20, 400, 1, 0);
        ASSERT_GE(skin.x(), 0) << "no bare background point";
        const QPoint from = screenOrigin(launcher()) + skin;
        const QRect before = xGeometry(launcher());
        const QRect want = before.translated(offset);
        ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())}));
        ASSERT_TRUE(waitUntil([] { return launcher()->Image1->underMouse(); }));
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        const int steps = 10;
        bool taken = !underWindowManager();
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = from + offset * i / steps;
            ASSERT_TRUE(xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())}));
            if (!underWindowManager()) {
                const QRect step = want.translated(offset * i / steps - offset);
                ASSERT_TRUE(waitUntil([&] { return xGeometry(launcher()) == step; }))
                    << text(xGeometry(launcher())).toStdString() << ", wanted " << text(step).toStdString();
            } else if (!taken) {
                // The window manager takes the drag a moment after the press.
                taken = waitUntil([&] { return xGeometry(launcher()) != before; }, 5000);
            }
        }
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        // The window manager moves the window from where it took the drag
        // over, a step or so after the press.
        const QRect near = underWindowManager() ? want.adjusted(-2 * offset.x() / steps, -2 * offset.y() / steps,
                                                                2 * offset.x() / steps, 2 * offset.y() / steps)
                                                : want;
        ASSERT_TRUE(waitUntil([&] {
            const QRect now = xGeometry(launcher());
            return now.size() == want.size() && (now == want || (underWindowManager() && near.contains(now)));
        })) << text(xGeometry(launcher())).toStdString()
            << ", wanted " << text(want).toStdString();
    }

    void opensOnTheScreenTheLauncherWasDraggedTo() const;
};

void TwoScreens::opensOnTheScreenTheLauncherWasDraggedTo() const
{
    // From the middle of the left screen to the middle of the right one.
    const QPoint offset = right.center() - xGeometry(launcher()).center();
    ASSERT_NO_FATAL_FAILURE(dragLauncher(offset));
    ASSERT_TRUE(right.contains(xGeometry(launcher()).center()));

    ASSERT_NO_FATAL_FAILURE(handOff(QStringLiteral("game")));
    // Restored: 80 % of the right screen's work area, centred on it.
    EXPECT_TRUE(waitUntil([&] { return xGeometry(game()) == kRestoredRight; }))
        << text(xGeometry(game())).toStdString() << ", wanted " << text(kRestoredRight).toStdString();
    // Qt knows where it is (under a window manager Qt's screen of the window
    // can lag: the window manager's frame stands at 0, 0 for a moment).
    EXPECT_TRUE(waitUntil([&] { return game()->geometry() == kRestoredRight; }))
        << text(game()->geometry()).toStdString();
    EXPECT_EQ(QSize(game()->WorkAreaWidth, game()->WorkAreaHeight), right.size());
    ASSERT_TRUE(waitUntil([] { return showsGamePage(screenShot()); })) << "the game page was never drawn";
    save(screenShot(), QStringLiteral("two-screens-restored%1.png")
                           .arg(underWindowManager() ? QStringLiteral("-openbox") : QString()));

    // Filling (the maximise button, as the player clicks it) covers the right
    // screen's whole work area; restoring centres it there again.
    clickWidget(game()->GraphicControl12);
    EXPECT_TRUE(waitUntil([&] { return xGeometry(game()) == right; })) << text(xGeometry(game())).toStdString();
    EXPECT_TRUE(game()->FillsWorkArea);
    clickWidget(game()->GraphicControl15);
    EXPECT_TRUE(waitUntil([&] { return xGeometry(game()) == kRestoredRight; }))
        << text(xGeometry(game())).toStdString();
}

TEST_F(TwoScreens, TheGameWindowOpensOnTheScreenTheLauncherWasDraggedTo)
{
    opensOnTheScreenTheLauncherWasDraggedTo();
}

TEST_F(TwoScreens, TheGameWindowStaysOnThePrimaryScreenWhenTheLauncherIsThere)
{
    // A drag that leaves the launcher's centre on the left screen.
    ASSERT_NO_FATAL_FAILURE(dragLauncher(QPoint(300, 0)));
    ASSERT_TRUE(left.contains(xGeometry(launcher()).center()));
    // The game address asks for the whole work area.
    ASSERT_NO_FATAL_FAILURE(handOff(QStringLiteral("game?windowsize=max")));
    EXPECT_TRUE(waitUntil([&] { return xGeometry(game()) == left; })) << text(xGeometry(game())).toStdString();
    EXPECT_EQ(game()->geometry(), left);
}

// The same under the test desktop's window manager, which takes the drag and
// places the windows it manages.
class TwoScreensUnderWindowManager : public TwoScreens {
protected:
    bool underWindowManager() const override { return true; }
};

TEST_F(TwoScreensUnderWindowManager, TheGameWindowOpensOnTheScreenTheLauncherWasDraggedTo)
{
    opensOnTheScreenTheLauncherWasDraggedTo();
}

}  // namespace
