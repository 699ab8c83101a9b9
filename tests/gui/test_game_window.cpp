// The game window with real widgets: start state, window modes, layout, the
// frame and title bar, the hot-key hook, menus, tray and the exit question.
#include "base/MessageHook.h"
#include "browser/BrowserProfile.h"
#include "browser/WebBrowser.h"
#include "controls/MyImage.h"
#include "game/GameForm.h"
#include "game/GameRules.h"
#include "resources/Pictures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QWindow>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::game;

namespace {

// Keeps the engine's profile out of the user's home and drops it after the
// last window is gone.
class ProfileEnvironment : public testing::Environment {
public:
    // GoogleTest runs this before the first test, and each test builds its own window after that,
    // so both paths are set before a form exists. In a run that merely lists the tests it is not
    // called, and no directory is made.
    void SetUp() override
    {
        dir_ = std::make_unique<QTemporaryDir>();
        qputenv("XDG_DATA_HOME", dir_->filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", dir_->filePath(QStringLiteral("cache")).toLocal8Bit());
    }
    void TearDown() override
    {
        // The profile is released while the directory behind its two environment paths still
        // exists. QTemporaryDir deletes that directory, with its contents, when it is reset on the
        // next line.
        BrowserProfile::release();
        dir_.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may free it. The
// variable exists to make the registration run during static initialisation, before main calls
// RUN_ALL_TESTS.
const auto* const kProfileEnvironment = testing::AddGlobalTestEnvironment(new ProfileEnvironment);

// The game window with its refresh counted instead of navigating.
class CountingForm : public TForm2 {
public:
    int refreshes = 0;
    // Overrides the form's virtual refresh, so a hot key that reaches it raises the counter and
    // the loaded page stays as it is. Tests can then check for exactly one refresh per key press.
    void RefreshGame() override { ++refreshes; }
};

QRect workArea()
{
    // Needs the application object, which main creates before the tests run. The available
    // geometry leaves out space that the desktop reserves, such as panels, so it can be smaller
    // than the full screen used for centring in FirstShowCentresOnTheScreen.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Answers the next modal message box (once it is up) and records what it asked.
struct MessageBoxAnswer {
    // Must name a button that the box really offers: QMessageBox::button returns null for a
    // standard button it doesn't have, and the result is clicked without a check.
    QMessageBox::StandardButton answer = QMessageBox::No;
    bool seen = false;
    QString text;
    QString title;
    // Starts as a value that the exit question doesn't use. The check for NoIcon in
    // CloseButtonAsksAndNoKeepsPlaying can therefore pass only if the icon was read from a real
    // box.
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons;
    // Counts polls over the whole life of the object and is not reset, so the tests make a fresh
    // MessageBoxAnswer for each question.
    int attempts = 0;

    // Call this before the action that opens the box. A modal box blocks its caller in an event
    // loop of its own, and the timer fires inside that loop. The timer holds a plain pointer to
    // this object, which must stay alive until the box is answered or the polling has run out.
    void arm()
    {
        // Polls every 10 ms for up to 30 s: the box may take a while on a busy machine.
        QTimer::singleShot(10, [this] {
            // The cast gives null both when no modal widget is up and when the modal widget is of
            // another kind. Both cases count as not ready yet and are polled again.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                // The timer is single-shot, so every failed poll has to arm the next one. With
                // 3000 attempts 10 ms apart this gives up after about 30 s and leaves seen false,
                // which the tests assert on.
                if (++attempts < 3000)
                    arm();
                return;
            }
            // Everything is copied out before the click, because the click ends the modal loop and
            // the box may be gone once its caller continues.
            seen = true;
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            buttons = box->standardButtons();
            box->button(answer)->click();
        });
    }
};

class GameWindow : public testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<CountingForm>();
        // The connection has no context object, so it lasts as long as the form. TearDown destroys
        // the form while the fixture still exists, which keeps the captured this valid. Counting
        // the signal also lets a test confirm an exit without ending the test process.
        QObject::connect(form.get(), &TForm2::endRequested, [this] { ++endings; });
        // The lambda reads trayAvailable at the moment of the call, not its value during SetUp. A
        // test can thus change the answer halfway through, as the minimise test does between its
        // two cases.
        form->SystemTrayAvailable = [this] { return trayAvailable; };
    }
    void TearDown() override
    {
        form.reset();
        // The callback belongs to MessageHook as a whole and not to one form. It is emptied after
        // the form is destroyed, so the next test starts without one.
        MessageHook::setOnMessage({});
    }

    void showForm()
    {
        // Waits until the window system has really exposed the window. Tests that send input,
        // compare screen positions or grab pixels start from this point.
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Loads a page that the engine can show without a network.
    void loadGame(const QString& url = QStringLiteral("data:text/html,<title>Game</title>game"))
    {
        // Channel 73 stands for a channel without window rules of its own: with a plain address it
        // leaves mode and title alone, whereas channel 6 forces both.
        form->LoadGameRequest(73, velmora::NavigationRequest::get(url));
    }

    // Checks the layout for whatever size the form has now. With a form of 1536 x 832, Panel1 is
    // 1532 x 30 at (2, 2), Panel2 is 1532 x 798 at (2, 32), Panel3 starts at x = 1403 and ends 5
    // pixels before the end of Panel1, and the browser measures 1538 x 804. It is 6 pixels larger
    // than its panel because it sticks out by 3 on every side.
    void expectLayout()
    {
        const int w = form->width();
        const int h = form->height();
        EXPECT_EQ(form->Panel1->geometry(), QRect(2, 2, w - 4, 30));
        EXPECT_EQ(form->Panel2->geometry(), QRect(2, 32, w - 4, h - 34));
        EXPECT_EQ(form->Panel3->geometry(), QRect(w - 4 - 5 - 124, 0, 124, 30));
        EXPECT_EQ(form->WebBrowser1->size(), form->Panel2->size() + QSize(6, 6));
    }

    std::unique_ptr<CountingForm> form;
    int endings = 0;
    bool trayAvailable = true;
};

// The window's own move and resize, which the window system leaves to it when
// it has no window manager: this suite runs on a display of its own without one
// (the window manager's path is tested from outside, with real pointer input).
class GameWindowFrame : public GameWindow {};

// This is a macro because ASSERT_TRUE returns from the function that contains it. Expanded in the
// test body it ends the test itself; inside a helper function it would end just the helper, and
// the moves after it would run without a drag.
#define EXPECT_OWN_DRAG()                                                                               \
    ASSERT_TRUE(form->ManualDragActive()) << "a window manager took the drag over; this suite needs a " \
                                             "display without one"

// ---- start state and layout -------------------------------------------------------

TEST_F(GameWindow, StartsHiddenAtEightyPercentOfTheWorkArea)
{
    // The expected size comes from RestoredBounds, the function the program's own rules provide,
    // so the test depends neither on a fixed screen size nor on repeating its rounding.
    const WindowRect restored = RestoredBounds(workArea().width(), workArea().height(), 0.8f);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(restored.width, restored.height));
    EXPECT_EQ(form->WorkAreaWidth, workArea().width());
    EXPECT_EQ(form->WorkAreaHeight, workArea().height());
    EXPECT_FALSE(form->FillsWorkArea);
    EXPECT_FALSE(form->GameLoaded);
    EXPECT_EQ(form->GameChannel, 0);
    // Uses isHidden instead of isVisible because the form has not been shown yet. Children of an
    // unshown window are all invisible, but isHidden still tells which of them would stay away
    // once the window appears.
    EXPECT_TRUE(form->GraphicControl15->isHidden());
    EXPECT_FALSE(form->GraphicControl12->isHidden());
    EXPECT_TRUE(form->WebBrowser1->isHidden());
    EXPECT_FALSE(form->TrayIcon1->isVisible());
    EXPECT_EQ(form->Label1->text(), QStringLiteral("   "));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Velmora"));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form->isWindow());
    expectLayout();
}

TEST_F(GameWindow, TitleBarPiecesSitWhereTheFormPutsThem)
{
    // The buttons are 30 wide and 31 apart, so they start at 0, 31, 62 and 93 and fit the 124
    // pixels of Panel3. GraphicControl12 and GraphicControl15 share the place at 62, since one of
    // them is hidden in either mode. Image2 begins at 136, ten pixels before Image1 ends, and
    // reaches 273, the full width of Panel4.
    struct Case {
        QWidget* widget;
        QRect geometry;
    } cases[] = {
        {form->GraphicControl14, QRect(0, 0, 30, 30)},  {form->GraphicControl13, QRect(31, 0, 30, 30)},
        {form->GraphicControl12, QRect(62, 0, 30, 30)}, {form->GraphicControl15, QRect(62, 0, 30, 30)},
        {form->GraphicControl11, QRect(93, 0, 30, 30)}, {form->Panel4, QRect(0, 0, 273, 30)},
        {form->Image1, QRect(0, 0, 146, 30)},           {form->Image2, QRect(136, 0, 137, 30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.widget->geometry(), c.geometry) << c.widget->objectName().toStdString();
    for (QWidget* button : {form->GraphicControl11, form->GraphicControl12, form->GraphicControl13,
                            form->GraphicControl14, form->GraphicControl15})
        EXPECT_EQ(button->parentWidget(), form->Panel3);
    EXPECT_EQ(form->Label1->pos(), QPoint(152, 8));
    EXPECT_EQ(form->Label1->font().pixelSize(), 11);
    EXPECT_EQ(form->Label1->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0xE1));
    EXPECT_TRUE(form->Image2->hasScaledContents());
    EXPECT_FALSE(form->Image1->hasScaledContents());
}

TEST_F(GameWindow, FirstShowCentresOnTheScreen)
{
    showForm();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centres on the whole screen, not on the work area. A form of 1536 x 832 on a 1920 x 1080
    // screen lands at (192, 124).
    EXPECT_EQ(form->pos(), QPoint((screen.width() - form->width()) / 2, (screen.height() - form->height()) / 2));
}

TEST_F(GameWindow, BrowserFollowsThePanelOnResize)
{
    showForm();
    // The layout is checked straight after the resize, with no wait in between: Qt delivers the
    // resize event of a visible widget at once, so the form has to arrange its children within
    // that event.
    form->resize(form->width() + 37, form->height() + 21);
    expectLayout();
    EXPECT_EQ(form->WebBrowser1->pos(), QPoint(-3, -3));
}

// ---- window modes -------------------------------------------------------------------

TEST_F(GameWindow, WindowModesSwitchBoundsAndButtons)
{
    showForm();
    const WindowRect restored = RestoredBounds(form->WorkAreaWidth, form->WorkAreaHeight, 0.8f);
    const QRect restoredRect(restored.left, restored.top, restored.width, restored.height);
    const QRect filledRect(0, 0, form->WorkAreaWidth, form->WorkAreaHeight);
    // The steps build on one another, so their order matters. Mode 1 fills and may be repeated, 0
    // restores, and 2 toggles: the first 2 finds the window filled and restores it, the second
    // fills it again. The values 7 and -1 leave both state and bounds as they were, once while
    // filled and once while restored.
    struct Step {
        int mode;
        bool fills;
        QRect bounds;  // null: unchanged
    } steps[] = {
        {1, true, filledRect}, {1, true, filledRect},    {7, true, {}},   {2, false, restoredRect},
        {2, true, filledRect}, {0, false, restoredRect}, {-1, false, {}}, {0, false, restoredRect},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "mode " << s.mode);
        const QRect before = form->geometry();
        form->SetWindowMode(s.mode);
        EXPECT_EQ(form->FillsWorkArea, s.fills);
        // An empty QRect in the table is null and means that the geometry taken before the call
        // must still hold.
        EXPECT_EQ(form->geometry(), s.bounds.isNull() ? before : s.bounds);
        EXPECT_EQ(form->GraphicControl12->isHidden(), s.fills);
        EXPECT_EQ(form->GraphicControl15->isHidden(), !s.fills);
        expectLayout();
    }
}

TEST_F(GameWindow, RestoreAfterMovingAndResizingRecentres)
{
    showForm();
    // An arbitrary place and size above the 800 x 600 minimum. Restoring has to return to the
    // computed bounds, not to this rectangle, so the form must not remember the user's last
    // geometry for it.
    form->setGeometry(17, 23, 901, 655);
    form->GraphicControl12Click(form->GraphicControl12);  // maximise
    form->GraphicControl15Click(form->GraphicControl15);  // restore
    const WindowRect r = RestoredBounds(form->WorkAreaWidth, form->WorkAreaHeight, 0.8f);
    EXPECT_EQ(form->geometry(), QRect(r.left, r.top, r.width, r.height));
    form->setGeometry(40, 40, 900, 700);
    form->N4Click(form->N4);  // "重置窗口"
    EXPECT_EQ(form->geometry(), QRect(r.left, r.top, r.width, r.height));
}

TEST_F(GameWindow, OtherModeValueOnlyRefitsTheBrowser)
{
    showForm();
    // Shrinks the browser on purpose. Without this it would already have the right size, and the
    // check could not tell a refit from doing nothing.
    form->WebBrowser1->resize(10, 10);
    const QRect before = form->geometry();
    form->SetWindowMode(5);
    EXPECT_EQ(form->geometry(), before);
    EXPECT_EQ(form->WebBrowser1->size(), form->Panel2->size() + QSize(6, 6));
}

TEST_F(GameWindow, LoadOptionsApplyAndNeverUndo)
{
    showForm();
    // The rows run against one form and add up. The third address carries no option, yet the title
    // stays hidden from the second; the fourth asks for the maximum size alone and still finds the
    // title hidden. An option can therefore switch something on, but its absence does not switch
    // it off.
    struct Step {
        int channel;
        const char* url;
        bool fills;
        bool labelHidden;
    } steps[] = {
        {73, "data:text/html,plain", false, false},
        {73, "data:text/html,x?titlemode=hide", false, true},
        {73, "data:text/html,x", false, true},  // a hidden title stays hidden
        {73, "data:text/html,x?windowsize=max", true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.url);
        form->LoadGameRequest(s.channel, velmora::NavigationRequest::get(QString::fromLatin1(s.url)));
        // Checked without waiting for the page: a game counts as loaded as soon as the request is
        // made, not when the page has finished.
        EXPECT_TRUE(form->GameLoaded);
        EXPECT_EQ(form->GameChannel, s.channel);
        EXPECT_EQ(form->FillsWorkArea, s.fills);
        EXPECT_EQ(form->Label1->isHidden(), s.labelHidden);
    }
}

TEST_F(GameWindow, ChannelSixAlwaysFillsAndHidesTheTitle)
{
    showForm();
    // The address has no options, so the filled window and the hidden title can come from the
    // channel number alone.
    form->LoadGameRequest(6, velmora::NavigationRequest::get(QStringLiteral("data:text/html,six")));
    EXPECT_TRUE(form->FillsWorkArea);
    EXPECT_EQ(form->geometry(), QRect(0, 0, form->WorkAreaWidth, form->WorkAreaHeight));
    EXPECT_TRUE(form->Label1->isHidden());
    EXPECT_EQ(form->GameChannel, 6);
}

// ---- the page ------------------------------------------------------------------------

TEST_F(GameWindow, CompletedGamePageIsShownBorderlessWithItsTitle)
{
    showForm();
    // The # of each colour is written as %23, because a bare # would start the fragment and cut
    // the page short. The title is percent-encoded UTF-8, and its <b> is plain text inside a title
    // element. The 5-pixel border is there to be removed, which the script further down checks.
    loadGame(
        QStringLiteral("data:text/html;charset=utf-8,<!DOCTYPE html><title>%E5%A4%A9%E5%9F%8E <b></title>"
                       "<body style='border:5px solid red;background:%23203040;color:%23ddd'>game</body>"));
    // The title keeps its Unicode text and is never taken for markup.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->Label1->text() == QStringLiteral("天城 <b>"); }, 30000));
    EXPECT_FALSE(form->WebBrowser1->isHidden());
    EXPECT_EQ(form->Label1->size(), form->Label1->sizeHint());
    // The page has the keyboard, not its wrapper.
    QWidget* focus = form->focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == form->WebBrowser1->pageWidget() || form->WebBrowser1->pageWidget()->isAncestorOf(focus))
        << focus->metaObject()->className();

    QVariant styles;
    bool done = false;
    // RunScript delivers its result later through the callback, so the test has to let events run
    // until done is set before it reads styles.
    form->WebBrowser1->RunScript(
        QStringLiteral("document.documentElement.style.overflow + '|' + document.body.style.borderStyle"),
        [&](const QVariant& v) {
        styles = v;
        done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
    // The page declared a solid border itself and set no overflow, so both values show that the
    // form changed the document's styles after the load.
    EXPECT_EQ(styles.toString(), QStringLiteral("hidden|none"));

    // Saves a picture of the window when the variable holds a path. An ordinary run leaves it
    // unset and skips this step.
    if (const QByteArray path = qgetenv("VELMORA_GAME_SCREENSHOT"); !path.isEmpty())
        form->grab().save(QString::fromLocal8Bit(path));
}

TEST_F(GameWindow, BlankPageOfStartUpChangesNothing)
{
    // Calls the completion handler directly with the blank address. The browser must stay hidden
    // and the title must keep its three spaces, or the start-up page would look like a finished
    // game.
    form->WebBrowser1DocumentComplete(form->WebBrowser1, QStringLiteral("about:blank"));
    EXPECT_TRUE(form->WebBrowser1->isHidden());
    EXPECT_EQ(form->Label1->text(), QStringLiteral("   "));
}

// ---- frame and title bar --------------------------------------------------------------

TEST_F(GameWindowFrame, TitleBarDragMovesOnlyWhileRestored)
{
    showForm();
    const QPoint start = form->pos();
    // The point lies on the bare bar: Panel4 ends at 273, and Panel3 starts at 667 even in a
    // window 800 wide. Moving from (400, 15) to (450, 35) must shift the window by (50, 20).
    QTest::mousePress(form->Panel1, Qt::LeftButton, {}, QPoint(400, 15));
    EXPECT_OWN_DRAG();
    QTest::mouseMove(form->Panel1, QPoint(450, 35));
    QTest::mouseRelease(form->Panel1, Qt::LeftButton, {}, QPoint(450, 35));
    EXPECT_EQ(form->pos(), start + QPoint(50, 20));
    EXPECT_FALSE(form->ManualDragActive());

    form->SetWindowMode(1);
    QTest::mousePress(form->Panel1, Qt::LeftButton, {}, QPoint(400, 15));
    EXPECT_FALSE(form->ManualDragActive());
    QTest::mouseRelease(form->Panel1, Qt::LeftButton, {}, QPoint(400, 15));
    EXPECT_EQ(form->pos(), QPoint(0, 0));
}

TEST_F(GameWindowFrame, LogoAndButtonBlocksDoNotMoveTheWindow)
{
    showForm();
    // The bare title bar does start the window's own move here.
    QTest::mousePress(form->Panel1, Qt::LeftButton, {}, QPoint(400, 15));
    EXPECT_OWN_DRAG();
    QTest::mouseRelease(form->Panel1, Qt::LeftButton, {}, QPoint(400, 15));
    const QPoint start = form->pos();
    // QTest sends the press to the named widget itself, even where a child covers the point. Qt
    // passes an ignored mouse press on to the parent widget, so these blocks have to keep it from
    // reaching the bar, which would start a move. The cast gives the list one element type.
    for (QWidget* w : {static_cast<QWidget*>(form->Image1), form->Panel4, form->Panel3}) {
        QTest::mousePress(w, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_FALSE(form->ManualDragActive()) << w->objectName().toStdString();
        QTest::mouseMove(w, QPoint(40, 20));
        QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(40, 20));
        EXPECT_EQ(form->pos(), start) << w->objectName().toStdString();
    }
}

TEST_F(GameWindowFrame, FrameResizesInBothModesAndKeepsTheMinimum)
{
    showForm();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        form->SetWindowMode(mode);
        const QRect before = form->geometry();
        // The last pixel of the form belongs to the 2-pixel frame outside the panels, so the form
        // itself receives the press. The first step takes off 30 x 40 and needs a window of at
        // least 830 x 640, otherwise the minimum would already cut it. Filling blocks moving by
        // the title bar but not this resize.
        const QPoint corner(form->width() - 1, form->height() - 1);
        QTest::mousePress(form.get(), Qt::LeftButton, {}, corner);
        EXPECT_OWN_DRAG();
        QTest::mouseMove(form.get(), corner - QPoint(30, 40));
        EXPECT_EQ(form->geometry(), QRect(before.topLeft(), before.size() - QSize(30, 40)));
        // Far past the minimum: held at 800 x 600, the top-left corner stays.
        QTest::mouseMove(form.get(), corner - QPoint(3000, 3000));
        QTest::mouseRelease(form.get(), Qt::LeftButton, {}, corner - QPoint(3000, 3000));
        EXPECT_EQ(form->geometry(), QRect(before.topLeft(), QSize(800, 600)));
        expectLayout();
    }
}

TEST_F(GameWindowFrame, LeftEdgeResizeMovesTheLeftEdgeOnly)
{
    showForm();
    const QRect before = form->geometry();
    // Column 0 is frame, left of the panels. Dragging it 25 pixels to the right adds 25 to the
    // left position and takes 25 off the width, so the right edge stays where it was.
    QTest::mousePress(form.get(), Qt::LeftButton, {}, QPoint(0, 300));
    EXPECT_OWN_DRAG();
    QTest::mouseMove(form.get(), QPoint(25, 300));
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, QPoint(25, 300));
    EXPECT_EQ(form->geometry(), QRect(before.left() + 25, before.top(), before.width() - 25, before.height()));
}

TEST_F(GameWindowFrame, TopRowMovesLikeTheCaptionUnlessFilling)
{
    showForm();
    // Row 0 lies above Panel1, which starts at y = 2, so the form gets the press. Unlike the left
    // edge and the corner, this part of the frame moves the window and leaves its size alone.
    const QPoint topRow(form->width() / 2, 0);
    QTest::mousePress(form.get(), Qt::LeftButton, {}, topRow);
    EXPECT_OWN_DRAG();
    const QPoint start = form->pos();
    QTest::mouseMove(form.get(), topRow + QPoint(-10, 12));
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, topRow + QPoint(-10, 12));
    EXPECT_EQ(form->pos(), start + QPoint(-10, 12));

    form->SetWindowMode(1);
    QTest::mousePress(form.get(), Qt::LeftButton, {}, topRow);
    EXPECT_FALSE(form->ManualDragActive());
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, topRow);
}

// Nothing minimises a window on this display: the minimise button leaves
// the window and its page as they are and says so in the title bar, with the
// way out the desktop does offer.
TEST_F(GameWindowFrame, MinimiseWhereNothingMinimisesSaysSoInTheTitleBar)
{
    const struct {
        bool tray;
        QString said;
    } cases[] = {
        {true, QStringLiteral("这个桌面不能最小化窗口，可按 F9 把游戏窗口隐藏到托盘。")},
        {false, QStringLiteral("这个桌面既没有系统托盘，也不能最小化窗口：游戏窗口保持原样。")},
    };
    showForm();
    loadGame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tray ? "tray" : "no tray");
        trayAvailable = c.tray;
        // The notice of the first case may still be showing. Unless it is hidden first, the wait
        // below could succeed at once and read the old text.
        if (QLabel* old = form->Panel1->findChild<QLabel*>(QStringLiteral("TitleNotice")))
            old->hide();
        QTest::mouseClick(form->GraphicControl13, Qt::LeftButton, {}, QPoint(15, 15));
        QLabel* notice = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
            // Looked up again on every poll, because the label may not exist until some time after
            // the click.
            notice = form->Panel1->findChild<QLabel*>(QStringLiteral("TitleNotice"));
            return notice && notice->isVisible();
            },
            10000));
        EXPECT_EQ(notice->text(), c.said);
        EXPECT_FALSE(form->isMinimized());
        // Asks the native window as well as the widget, so a minimised state recorded on either
        // side makes the test fail.
        EXPECT_FALSE(form->windowHandle()->windowStates() & Qt::WindowMinimized);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->WebBrowser1->isVisible());
        EXPECT_FALSE(form->TrayIcon1->isVisible());
        // Between the logo block and the buttons, all of it readable.
        EXPECT_GT(notice->x(), form->Panel4->geometry().right());
        EXPECT_LT(notice->geometry().right(), form->Panel3->x());
        EXPECT_GE(notice->width(), notice->sizeHint().width());
    }
}

TEST_F(GameWindow, DoubleClickOnTheTitleBarToggles)
{
    showForm();
    QTest::mouseDClick(form->Panel1, Qt::LeftButton, {}, QPoint(400, 15));
    EXPECT_TRUE(form->FillsWorkArea);
    QTest::mouseDClick(form->Panel1, Qt::LeftButton, {}, QPoint(400, 15));
    EXPECT_FALSE(form->FillsWorkArea);
}

TEST_F(GameWindow, TitleBarShowsTheTextureBetweenItsBlocks)
{
    showForm();
    form->SetWindowMode(0);
    const QImage shot = form->grab().toImage();
    // Read from the same resource constant as the program's texture, so the expected pixel follows
    // the picture if that is replaced.
    const QImage texture(QString::fromLatin1(pictures::kTitleTexture));
    // Between the logo block and the buttons the bar is textured, not plain.
    const int x = 2 + 273 + 40;
    const QColor bare = shot.pixelColor(x, 2 + 15);
    // Must come before the comparison below: a null image has width 0, and the modulo would divide
    // by it.
    ASSERT_FALSE(texture.isNull());
    // The texture repeats from the left edge of the bar, which starts 2 pixels inside the window.
    // Column 315 of the window is column 313 of the bar, and the modulo turns that into a column
    // of the picture. Window and image coordinates agree because main switches high-DPI scaling
    // off unless the environment sets it.
    EXPECT_EQ(bare.rgb(), texture.pixelColor((x - 2) % texture.width(), 15).rgb());
    // The 2-pixel frame is black.
    EXPECT_EQ(shot.pixelColor(0, 100), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(form->width() - 1, 100), QColor(Qt::black));
}

// ---- the hook -------------------------------------------------------------------------

TEST_F(GameWindow, F5RefreshesOncePerPressFromAnyWindow)
{
    showForm();
    loadGame();
    QDialog other;  // another window of the application, like the cache cleaner
    auto* field = new QLineEdit(&other);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    // The web engine can hand keyboard input to an inner widget, its focus proxy. The key goes
    // there when one exists, as real typing would, and to the page widget otherwise.
    QWidget* pageInput = form->WebBrowser1->pageWidget()->focusProxy() ? form->WebBrowser1->pageWidget()->focusProxy()
                                                                       : form->WebBrowser1->pageWidget();
    int expected = 0;
    // Covers the title bar, the page, a field in another window and the form itself. The count
    // must rise by exactly one per press, although Qt may offer an unhandled key to several
    // parents in turn.
    for (QWidget* target : {static_cast<QWidget*>(form->Panel1), pageInput, static_cast<QWidget*>(field),
                            static_cast<QWidget*>(form.get())}) {
        QTest::keyClick(target, Qt::Key_F5);
        EXPECT_EQ(form->refreshes, ++expected) << target->metaObject()->className();
    }
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(GameWindow, EnterAndOrdinaryKeysStillArrive)
{
    showForm();
    loadGame();
    QDialog other;
    auto* field = new QLineEdit(&other);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    // One returnPressed together with the text "ok" shows that the hook neither swallows these
    // keys nor delivers them twice.
    QSignalSpy returns(field, &QLineEdit::returnPressed);
    QTest::keyClicks(field, QStringLiteral("ok"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), QStringLiteral("ok"));
    EXPECT_EQ(returns.count(), 1);
    EXPECT_EQ(form->refreshes, 0);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(GameWindow, HookActsOnKeyDownsOnly)
{
    // Set by hand, without a page, so that a message left unhandled is due to its type or key and
    // not to a missing game.
    form->GameLoaded = true;
    struct Case {
        unsigned message;
        unsigned key;
        bool handled;
        int refreshes;
    } cases[] = {
        {WM_KEYDOWN, VK_F5, true, 1},      {WM_KEYDOWN, VK_RETURN, false, 0}, {WM_KEYDOWN, 'N', false, 0},
        {WM_RBUTTONDOWN, VK_F5, false, 0}, {WM_CONTEXTMENU, 0, false, 0},     {WM_KEYDOWN, VK_BACK, false, 0},
    };
    for (const Case& c : cases) {
        // Cleared for every row, so the expected number is the effect of that row alone. The pair
        // of F5 rows shows that the key value means nothing unless the message is a key-down.
        form->refreshes = 0;
        MSG msg;
        msg.hwnd = form.get();
        msg.message = c.message;
        msg.wParam = c.key;
        bool handled = false;
        form->AEMessage(msg, handled);
        EXPECT_EQ(handled, c.handled) << std::hex << c.message << " " << c.key;
        EXPECT_EQ(form->refreshes, c.refreshes) << std::hex << c.message << " " << c.key;
    }
    // Enter is let through even when something before it decided otherwise.
    MSG enter;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    bool handled = true;
    form->AEMessage(enter, handled);
    EXPECT_FALSE(handled);
}

TEST_F(GameWindow, F9NeedsALoadedGame)
{
    showForm();
    MSG msg;
    msg.hwnd = form.get();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F9;
    bool handled = false;
    form->AEMessage(msg, handled);
    // Still false, so the key press would go on to the widget it was meant for.
    EXPECT_FALSE(handled);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->TrayIcon1->isVisible());
}

TEST_F(GameWindow, F9HidesToTheTrayAndBack)
{
    showForm();
    loadGame();
    QDialog other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    QTest::keyClick(form->Panel1, Qt::Key_F9);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->TrayIcon1->isVisible());
    // The next F9 reaches the application through another of its windows.
    QTest::keyClick(&other, Qt::Key_F9);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->TrayIcon1->isVisible());
}

TEST_F(GameWindow, WithoutATrayHidingMinimisesInstead)
{
    trayAvailable = false;
    showForm();
    loadGame();
    // The window manager minimises it a moment after it asks.
    QTest::keyClick(form->Panel1, Qt::Key_F9);
    // Relies on a desktop that can minimise windows, unlike the display of the GameWindowFrame
    // tests, where such a request ends in a title bar notice.
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->isMinimized(); }, 10000));
    // Qt counts a minimised window as visible. This tells minimising apart from the hiding that
    // happens when a tray is available.
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->TrayIcon1->isVisible());
    QTest::keyClick(form->Panel1, Qt::Key_F9);
    EXPECT_FALSE(form->isMinimized());
    EXPECT_FALSE(form->TrayIcon1->isVisible());

    form->N2Click(form->N2);
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->isMinimized(); }, 10000));
    EXPECT_FALSE(form->TrayIcon1->isVisible());
}

// ---- menus and tray ---------------------------------------------------------------------

TEST_F(GameWindow, MenusShowTheirCaptionsAndNoLiveShortcuts)
{
    const QList<QAction*> items = form->PopupMenu1->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0], form->N1);
    EXPECT_EQ(form->N1->text(), QStringLiteral("刷新\tF5"));
    EXPECT_EQ(form->N2->text(), QStringLiteral("隐藏/显示\tF9"));
    EXPECT_EQ(form->N3->text(), QStringLiteral("清理缓存"));
    EXPECT_EQ(form->N4->text(), QStringLiteral("重置窗口"));
    EXPECT_EQ(form->N5->text(), QStringLiteral("退出"));
    // The part of a caption after the tab is just text in the menu's shortcut column. F5 and F9
    // are handled by the hook, and a live shortcut on the action would be a second route for the
    // same press.
    for (QAction* a : items)
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
    EXPECT_EQ(form->PopupMenu2->actions(), (QList<QAction*>{form->N6, form->N7}));
    EXPECT_EQ(form->N6->text(), QStringLiteral("退出"));
    EXPECT_EQ(form->N7->text(), QStringLiteral("打开"));
    EXPECT_EQ(form->TrayIcon1->contextMenu(), form->PopupMenu2);
}

TEST_F(GameWindow, MenuOpensBelowAndLeftOfTheMinimiseButton)
{
    showForm();
    for (int mode : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        form->SetWindowMode(mode);
        QTest::mouseClick(form->GraphicControl14, Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->PopupMenu1->isVisible(); }, 10000));
        // The menu is opened from GraphicControl14 but placed from the corner of GraphicControl13,
        // 150 pixels to the left and 20 down. In a window 1536 wide that button starts at x = 2 +
        // 1403 + 31 = 1436, so the menu opens at 1286 from the window's left edge.
        EXPECT_EQ(form->PopupMenu1->pos(), form->GraphicControl13->mapToGlobal(QPoint(0, 0)) + QPoint(-150, 20));
        // Closed before the next mode, so that the next wait sees a newly opened menu and not this
        // one.
        form->PopupMenu1->close();
    }
}

TEST_F(GameWindow, MenuHidesToTheTrayAndTheTrayBringsItBack)
{
    showForm();
    form->N2->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(form->TrayIcon1->isVisible());
    // The signal is emitted directly, so no real tray has to deliver a click. Context stands for a
    // request for the icon's menu and must leave the window hidden; Trigger is the plain click
    // that brings it back.
    emit form->TrayIcon1->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(form->isVisible());
    emit form->TrayIcon1->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->TrayIcon1->isVisible());

    form->N2->trigger();
    form->N7->trigger();  // "打开" does what a click on the icon does
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->TrayIcon1->isVisible());
}

TEST_F(GameWindow, CacheCleanerOpensModallyNearTheTopRightCorner)
{
    showForm();
    QDialog cleaner;
    form->CacheCleaner = &cleaner;
    // The second place is partly off the screen and shows that the dialog's position is not
    // corrected. For a window 1536 wide the dialog is expected at (1276, 110) first and at (676,
    // 20) next.
    for (QPoint place : {QPoint(100, 60), QPoint(-500, -30)}) {
        form->move(place);
        QPoint shownAt;
        bool modal = false;
        // Queued before the action is triggered, because the call blocks while the dialog is open.
        // The timer fires inside the dialog's own loop, reads position and modality there, and
        // rejects the dialog so that the call can return.
        QTimer::singleShot(0, &cleaner, [&] {
            shownAt = cleaner.pos();
            modal = cleaner.isModal() || QApplication::activeModalWidget() == &cleaner;
            cleaner.reject();
        });
        form->N3->trigger();
        EXPECT_EQ(shownAt, QPoint(form->x() + form->width() - 360, form->y() + 50));
        EXPECT_TRUE(modal);
    }
}

// ---- exit ------------------------------------------------------------------------------

TEST_F(GameWindow, CloseButtonAsksAndNoKeepsPlaying)
{
    showForm();
    MessageBoxAnswer box;
    box.answer = QMessageBox::No;
    box.arm();
    QTest::mouseClick(form->GraphicControl11, Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(box.text, QStringLiteral("正在游戏中，确定退出？"));
    EXPECT_EQ(box.title, QStringLiteral("提示"));
    EXPECT_EQ(box.icon, QMessageBox::NoIcon);
    EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(endings, 0);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(GameWindow, YesEndsTheProcessAfterClosingTheWindow)
{
    showForm();
    // Starts as true, so the check at the end passes only if the signal arrived and found the
    // window already hidden.
    bool visibleAtEnd = true;
    // Context for the connection below. It is declared after visibleAtEnd and so destroyed before
    // it, which cuts the connection while the captured variable still exists. The form itself
    // lives on until TearDown.
    QObject scope;
    QObject::connect(form.get(), &TForm2::endRequested, &scope, [&] { visibleAtEnd = form->isVisible(); });
    MessageBoxAnswer box;
    box.answer = QMessageBox::Yes;
    box.arm();
    form->N5->trigger();
    ASSERT_TRUE(box.seen);
    EXPECT_EQ(endings, 1);
    EXPECT_FALSE(visibleAtEnd);
}

TEST_F(GameWindow, TrayExitEndsWithoutAsking)
{
    showForm();
    // Hides the window first, since the tray's exit is reached in that state. No MessageBoxAnswer
    // is armed, because this way out must not ask: a box here would wait with nobody to answer it.
    form->N2->trigger();
    form->N6->trigger();
    EXPECT_EQ(endings, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(form->TrayIcon1->isVisible());
}

TEST_F(GameWindow, CloseRequestFromTheSystemAsksToo)
{
    showForm();
    // No has to come first, as it keeps the window open for the second round. The counter runs
    // across both rounds, so it is 0 after No and 1 after Yes.
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        MessageBoxAnswer box;
        box.answer = answer;
        box.arm();
        form->close();
        ASSERT_TRUE(box.seen);
        EXPECT_EQ(form->isVisible(), answer == QMessageBox::No);
        EXPECT_EQ(endings, answer == QMessageBox::Yes ? 1 : 0);
    }
}

}  // namespace
