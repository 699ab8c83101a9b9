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

bool windowManagerRunning()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id");
}

bool xdotool(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Where the X server has the window's top-left corner on the screen.
QPoint screenPosition(const QWidget* w)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w->winId())});
    if (!info.waitForFinished(10000))
        return {-1, -1};
    QPoint p(-1, -1);
    for (const QByteArray& line : info.readAllStandardOutput().split('\n')) {
        if (line.contains("Absolute upper-left X:"))
            p.setX(line.split(':').last().trimmed().toInt());
        else if (line.contains("Absolute upper-left Y:"))
            p.setY(line.split(':').last().trimmed().toInt());
    }
    return p;
}

// Counts the pointer presses and releases the application has received.
class PointerEvents : public QObject {
public:
    PointerEvents() { qApp->installEventFilter(this); }
    ~PointerEvents() override { qApp->removeEventFilter(this); }
    int presses = 0;
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched->isWidgetType()) {
            if (event->type() == QEvent::MouseButtonPress)
                ++presses;
            else if (event->type() == QEvent::MouseButtonRelease)
                ++releases;
        }
        return false;
    }
};

// A point of the launcher's own surface (the background, inside its shape,
// over no panel), searched along a row or a column.
QPoint launcherSurfacePoint(int x0, int y0, int dx, int dy)
{
    for (int x = x0, y = y0; x >= 0 && y >= 0 && x < launcher()->width() && y < launcher()->height(); x += dx, y += dy) {
        const QPoint p(x, y);
        if (launcher()->mask().contains(p) && launcher()->childAt(p) == launcher()->Image1)
            return p;
    }
    return {-1, -1};
}

// ---------------------------------------------------------- without a window manager

class WithoutWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(windowManagerRunning()) << "this suite needs a display without a window manager";
        ASSERT_TRUE(startClientOnLoginPage(73));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(launcher()));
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
        const QRect before = launcher()->geometry();
        drag(launcher(), skin, skin + QPoint(30, -20));
        EXPECT_EQ(launcher()->geometry(), before.translated(30, -20));
    }
}

// ------------------------------------------------------------ under a window manager

class UnderWindowManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(windowManagerRunning()) << "this suite needs a display with a window manager";
        ASSERT_TRUE(startClientOnLoginPage(73));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(launcher()));
        ASSERT_TRUE(waitUntil([] { return screenPosition(launcher()) == launcher()->pos(); }));
    }
    void TearDown() override
    {
        xdotool({"mouseup", "1"});
        stopClient();
    }

    // Presses at a screen point, moves the pointer in steps and, once
    // `arrived` holds, releases it. Without `arrived` the drag must leave the
    // window alone: the release then reaches the window, which it does not
    // while the window manager drives a move.
    static void realDrag(QPoint from, QPoint to, const std::function<bool()>& arrived)
    {
        PointerEvents seen;
        ASSERT_TRUE(xdotool({"mousemove", QString::number(from.x()), QString::number(from.y())}));
        ASSERT_TRUE(xdotool({"mousedown", "1"}));
        ASSERT_TRUE(waitUntil([&] { return seen.presses > 0; }));
        // The window hands the drag over while the pointer moves on; each step
        // gives the window manager a moment to follow.
        const int steps = 10;
        for (int i = 1; i <= steps; ++i) {
            const QPoint p = from + (to - from) * i / steps;
            ASSERT_TRUE(xdotool({"mousemove", QString::number(p.x()), QString::number(p.y())}));
            waitUntil(arrived ? arrived : [] { return false; }, 300);
        }
        ASSERT_TRUE(xdotool({"mouseup", "1"}));
        if (arrived)
            EXPECT_TRUE(waitUntil(arrived, 10000));
        else
            ASSERT_TRUE(waitUntil([&] { return seen.releases > 0; })) << "the window manager kept the release";
    }

    static QString text(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
};

TEST_F(UnderWindowManager, LauncherFollowsARealDragOfItsSkin)
{
    const QPoint skin = launcherSurfacePoint(20, 400, 1, 0);
    ASSERT_GE(skin.x(), 0);
    const QRect want = launcher()->geometry().translated(-50, 30);
    ASSERT_NO_FATAL_FAILURE(realDrag(launcher()->mapToGlobal(skin), launcher()->mapToGlobal(skin) + QPoint(-50, 30),
                                     [&] { return launcher()->geometry() == want; }));
    EXPECT_EQ(launcher()->geometry(), want) << text(launcher()->geometry()).toStdString();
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
    ASSERT_TRUE(waitUntil([&] { return game()->geometry() == placed && screenPosition(game()) == placed.topLeft(); }))
        << text(game()->geometry()).toStdString();
    const QPoint bar(game()->Panel4->width() + 150, 15);  // bare title bar, between its blocks

    // Restored: the title bar moves the window.
    QRect before = game()->geometry();
    QRect want = before.translated(60, 40);
    const QPoint from = game()->Panel1->mapToGlobal(bar);
    ASSERT_NO_FATAL_FAILURE(realDrag(from, from + QPoint(60, 40), [&] { return game()->geometry() == want; }));
    EXPECT_TRUE(waitUntil([&] { return game()->geometry() == want; })) << text(game()->geometry()).toStdString();

    // The bottom-right frame corner resizes it, down to the 800 x 600 minimum.
    before = game()->geometry();
    want = QRect(before.topLeft(), QSize(800, 600));
    const QPoint corner = game()->mapToGlobal(QPoint(game()->width() - 1, game()->height() - 1));
    ASSERT_NO_FATAL_FAILURE(realDrag(corner, corner - QPoint(before.width() - 700, before.height() - 500),
                                     [&] { return game()->geometry() == want; }));
    EXPECT_TRUE(waitUntil([&] { return game()->geometry() == want; })) << text(game()->geometry()).toStdString();

    // Filling: dragging the title bar does nothing, the frame still resizes.
    game()->SetWindowMode(1);
    const QRect filling(QPoint(0, 0), QSize(game()->WorkAreaWidth, game()->WorkAreaHeight));
    ASSERT_TRUE(waitUntil([&] { return game()->geometry() == filling; })) << text(game()->geometry()).toStdString();
    const QPoint fillingBar = game()->Panel1->mapToGlobal(bar);
    ASSERT_NO_FATAL_FAILURE(realDrag(fillingBar, fillingBar + QPoint(60, 40), nullptr));
    EXPECT_EQ(game()->geometry(), filling) << text(game()->geometry()).toStdString();
    EXPECT_TRUE(game()->FillsWorkArea);

    const QPoint fillingCorner = game()->mapToGlobal(QPoint(game()->width() - 1, game()->height() - 1));
    want = QRect(filling.topLeft(), filling.size() - QSize(100, 80));
    ASSERT_NO_FATAL_FAILURE(realDrag(fillingCorner, fillingCorner - QPoint(100, 80),
                                     [&] { return game()->geometry() == want; }));
    EXPECT_TRUE(waitUntil([&] { return game()->geometry() == want; })) << text(game()->geometry()).toStdString();
}

}  // namespace
