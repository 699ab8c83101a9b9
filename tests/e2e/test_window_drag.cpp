// Moving and resizing the borderless windows. Without a window manager the
// windows do it themselves; under one they hand it over, and a real pointer
// drag (xdotool) must still move and size them as the player expects. Each
// suite runs on a display of the matching kind.
#include "browser/WebBrowser.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace velmora::test;

namespace {

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

QString text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString text(QPoint p)
{
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// The value after `key` on the line that has it, e.g. "Absolute upper-left X:".
QString field(const QString& out, const QString& key)
{
    for (const QString& line : out.split(QLatin1Char('\n')))
        if (const int at = line.indexOf(key); at >= 0)
            return line.mid(at + key.size()).trimmed();
    return {};
}

// A window id as xprop and xwininfo print it (hexadecimal).
WId windowId(const QString& s)
{
    return WId(s.section(QLatin1Char(' '), 0, 0).toULongLong(nullptr, 0));
}

// Where the X server has the window on the screen, and its size there.
QRect screenGeometry(const QWidget* w)
{
    const QString info =
        commandOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w->winId())});
    if (info.isEmpty())
        return {};
    const auto number = [&](const char* key) { return field(info, QLatin1String(key)).toInt(); };
    return {number("Absolute upper-left X:"), number("Absolute upper-left Y:"), number("Width:"), number("Height:")};
}

// Where the X server has the pointer, and which child of the root window is under it.
struct PointerState {
    QPoint pos{-1, -1};
    WId window = 0;
};

PointerState pointerState()
{
    const QString shell =
        commandOutput(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    PointerState s;
    for (const QString& line : shell.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("X=")))
            s.pos.setX(line.mid(2).toInt());
        else if (line.startsWith(QLatin1String("Y=")))
            s.pos.setY(line.mid(2).toInt());
        else if (line.startsWith(QLatin1String("WINDOW=")))
            s.window = WId(line.mid(7).toULongLong());
    }
    return s;
}

// The child of the root window that holds a top-level window: the window
// manager's frame around it, or the window itself when nothing reparented it.
WId outermost(const QWidget* w)
{
    WId id = w->winId();
    for (int depth = 0; depth < 10; ++depth) {
        const QString tree = commandOutput(QStringLiteral("xwininfo"),
                                           {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(id)});
        const WId parent = windowId(field(tree, QStringLiteral("Parent window id:")));
        if (parent == 0 || parent == windowId(field(tree, QStringLiteral("Root window id:"))))
            break;
        id = parent;
    }
    return id;
}

// Counts the pointer presses and releases the application has received, and
// where it last saw the pointer move.
class PointerEvents : public QObject {
public:
    PointerEvents() { qApp->installEventFilter(this); }
    ~PointerEvents() override { qApp->removeEventFilter(this); }
    int presses = 0;
    int releases = 0;
    QPoint lastMove{-1, -1};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWidgetType()) {
            if (event->type() == QEvent::MouseButtonPress)
                ++presses;
            else if (event->type() == QEvent::MouseButtonRelease)
                ++releases;
            else if (event->type() == QEvent::MouseMove)
                lastMove = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        }
        return false;
    }
};

// ---------------------------------------------------------- without a window manager

class WithoutWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(windowManagerRunning()) << "this suite needs a display without a window manager";
        ASSERT_TRUE(startClientOnLoginPage(73));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(launcher()));
        ASSERT_TRUE(waitUntil([] { return screenGeometry(launcher()) == launcher()->geometry(); }));
    }
    void TearDown() override { stopClient(); }

    static void drag(QWidget* w, QPoint from, QPoint to)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QTest::mouseMove(w, to);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }
};

TEST_F(WithoutWindowManager, LauncherMovesByItsSkin)
{
    // The picture leaves the outer columns and rows see-through, so the
    // launcher's sizing borders are never under the pointer: its surface
    // moves it, wherever it is grabbed.
    for (const QPoint& skin : {launcherSurfacePoint(20, 400, 1, 0), launcherSurfacePoint(600, 5, 0, 1)}) {
        ASSERT_GE(skin.x(), 0) << "no bare background point";
        const QRect want = launcher()->geometry().translated(30, -20);
        drag(launcher(), skin, skin + QPoint(30, -20));
        EXPECT_EQ(launcher()->geometry(), want);
        // On the screen too, not only in Qt's books.
        EXPECT_TRUE(waitUntil([&] { return screenGeometry(launcher()) == want; }))
            << text(screenGeometry(launcher())).toStdString();
    }
}

// ------------------------------------------------------------ under a window manager

class UnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The desktop's window manager may still be starting on a busy machine.
        ASSERT_TRUE(waitUntil(windowManagerRunning, 60000)) << "this suite needs a display with a window manager";
        ASSERT_TRUE(startClientOnLoginPage(73));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(launcher()));
    }
    void TearDown() override
    {
        xdotool({"mouseup", "1"});
        stopClient();
    }

    // The window as a player finds it before grabbing it: mapped, managed by
    // the window manager, active (so nothing covers it) and where Qt has it.
    // A busy machine only makes this take longer.
    static ::testing::AssertionResult settled(QWidget* window)
    {
        const QString id = QString::number(window->winId());
        xdotool({"windowactivate", id});
        QString missing;
        const auto ready = [&] {
            const WId active = windowId(field(commandOutput("xprop", {"-root", "_NET_ACTIVE_WINDOW"}), "window id #"));
            if (!field(commandOutput("xwininfo", {"-id", id}), "Map State:").startsWith("IsViewable"))
                missing = "viewable";
            else if (!commandOutput("xprop", {"-id", id, "WM_STATE"}).contains("window state: Normal"))
                missing = "managed by the window manager";
            else if (active != window->winId())
                missing = "active";
            else if (screenGeometry(window) != window->geometry())
                missing = "where Qt has it";
            else
                return QApplication::activeWindow() == window;
            return false;
        };
        if (waitUntil(ready, 60000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the window never got " << (missing.isEmpty() ? "Qt's focus" : missing).toStdString();
    }

    // Where `local` of `target` is on the screen, as the X server has it: the
    // player points at what is shown, whatever Qt believes.
    static QPoint onScreen(QWidget* target, QPoint local)
    {
        return screenGeometry(target->window()).topLeft() + target->mapTo(target->window(), local);
    }

    // Puts the pointer over `local` of `target` and waits until the X server
    // has it there over the target's window and the application has seen it
    // arrive on the widget under it.
    static ::testing::AssertionResult pointAt(QWidget* target, QPoint local)
    {
        QWidget* window = target->window();
        const QPoint inWindow = target->mapTo(window, local);
        QWidget* under = window->childAt(inWindow) ? window->childAt(inWindow) : window;
        const QPoint global = onScreen(target, local);
        const WId frame = outermost(window);
        if (!xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())}))
            return ::testing::AssertionFailure() << "xdotool failed";
        PointerState seen;
        const auto there = [&] {
            seen = pointerState();
            return seen.pos == global && seen.window == frame && under->underMouse();
        };
        if (waitUntil(there))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "pointer at " << text(seen.pos).toStdString() << " over window " << seen.window << ", wanted "
               << text(global).toStdString() << " over " << frame << " (" << under->metaObject()->className()
               << (under->underMouse() ? " has it" : " has not seen it") << ")";
    }

    enum class Drag { TakenByWindowManager, KeptByWindow };

    // A real drag of `local` of `target` by `offset`, after which the window
    // must have the geometry `want`. Either the window hands the drag to the
    // window manager, which then moves or sizes it on the screen while the
    // button is down (Qt learns the outcome at the end); or the window keeps
    // the drag: the press, every move and the release reach it.
    static void realDrag(QWidget* target, QPoint local, QPoint offset, const QRect& want, Drag drag)
    {
        QWidget* window = target->window();
        ASSERT_TRUE(settled(window));
        // The window hands the drag over from where Qt believes it is; a
        // window that believes itself elsewhere jumps by the difference.
        const auto qtAgrees = [&] { return window->mapToGlobal(QPoint(0, 0)) == screenGeometry(window).topLeft(); };
        EXPECT_TRUE(waitUntil(qtAgrees, 10000))
            << "Qt has the window at " << text(window->mapToGlobal(QPoint(0, 0))).toStdString() << ", the screen at "
            << text(screenGeometry(window).topLeft()).toStdString();
        ASSERT_TRUE(pointAt(target, local));
        const QPoint from = onScreen(target, local);
        const QRect before = window->geometry();
        PointerEvents seen;
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        ASSERT_TRUE(waitUntil([&] { return seen.presses > 0; }, 60000)) << "the press never reached the window";
        // The window manager may take the drag a moment after the window hands
        // it over, and moves before that go past it: the pointer goes on in
        // steps, each waiting until the window manager shows it has the drag
        // (the window changed on the screen), until it has.
        bool taken = false;
        const int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = from + offset * i / steps;
            ASSERT_TRUE(xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}));
            ASSERT_TRUE(waitUntil([&] { return pointerState().pos == p; }));
            if (drag == Drag::KeptByWindow) {
                ASSERT_TRUE(waitUntil([&] { return seen.lastMove == p; }))
                    << "the window never saw the pointer at " << text(p).toStdString()
                    << ": the window manager took the drag";
            } else if (!taken) {
                taken = waitUntil([&] { return screenGeometry(window) != before; }, 5000);
            }
        }
        if (drag == Drag::TakenByWindowManager) {
            EXPECT_TRUE(waitUntil([&] { return screenGeometry(window) == want; }))
                << text(screenGeometry(window)).toStdString() << " on the screen while the button is down";
        }
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        if (drag == Drag::KeptByWindow) {
            ASSERT_TRUE(waitUntil([&] { return seen.releases > 0; })) << "the window manager kept the release";
        }
        EXPECT_TRUE(waitUntil([&] { return window->geometry() == want && screenGeometry(window) == want; }))
            << text(window->geometry()).toStdString() << " in Qt, " << text(screenGeometry(window)).toStdString()
            << " on the screen";
    }
};

TEST_F(UnderWindowManager, LauncherFollowsARealDragOfItsSkin)
{
    const QPoint skin = launcherSurfacePoint(20, 400, 1, 0);
    ASSERT_GE(skin.x(), 0);
    ASSERT_TRUE(settled(launcher()));
    const QRect want = launcher()->geometry().translated(-50, 30);
    ASSERT_NO_FATAL_FAILURE(realDrag(launcher(), skin, QPoint(-50, 30), want, Drag::TakenByWindowManager));
}

TEST_F(UnderWindowManager, GameWindowTitleBarMovesOnlyWhileRestoredAndTheFrameAlwaysResizes)
{
    launcher()->hide();
    game()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(game()));
    game()->SetWindowMode(0);
    ASSERT_FALSE(game()->FillsWorkArea);
    // A known place, and the window manager's word that the window is there
    // (it follows a moment after the window asks), before pointing at it.
    const QRect placed(200, 120, 1100, 700);
    game()->setGeometry(placed);
    ASSERT_TRUE(waitUntil([&] { return game()->geometry() == placed && screenGeometry(game()) == placed; }))
        << text(game()->geometry()).toStdString();
    const QPoint bar(game()->Panel4->width() + 150, 15);  // bare title bar, between its blocks
    const auto bottomRight = [] { return QPoint(game()->width() - 1, game()->height() - 1); };

    // Restored: the title bar moves the window.
    ASSERT_NO_FATAL_FAILURE(
        realDrag(game()->Panel1, bar, QPoint(60, 40), placed.translated(60, 40), Drag::TakenByWindowManager));

    // The bottom-right frame corner resizes it, down to the 800 x 600 minimum.
    const QRect moved = game()->geometry();
    ASSERT_NO_FATAL_FAILURE(realDrag(game(), bottomRight(), -QPoint(moved.width() - 700, moved.height() - 500),
                                     QRect(moved.topLeft(), QSize(800, 600)), Drag::TakenByWindowManager));

    // Filling: dragging the title bar does nothing, the frame still resizes.
    game()->SetWindowMode(1);
    const QRect filling(QPoint(0, 0), QSize(game()->WorkAreaWidth, game()->WorkAreaHeight));
    ASSERT_TRUE(waitUntil([&] { return game()->geometry() == filling && screenGeometry(game()) == filling; }))
        << text(game()->geometry()).toStdString();
    ASSERT_NO_FATAL_FAILURE(realDrag(game()->Panel1, bar, QPoint(60, 40), filling, Drag::KeptByWindow));
    EXPECT_TRUE(game()->FillsWorkArea);

    const QRect smaller(filling.topLeft(), filling.size() - QSize(100, 80));
    ASSERT_NO_FATAL_FAILURE(realDrag(game(), bottomRight(), -QPoint(100, 80), smaller, Drag::TakenByWindowManager));
}

}  // namespace
