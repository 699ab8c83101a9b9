// The skinned buttons under real widget events: which picture each mouse
// event leaves on screen, the click area, and what repaints show.
#include "controls/MyImage.h"
#include "controls/WindowPicture.h"
#include "controls/XMultiImageBtn.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWindow>

#include <optional>
#include <vector>

// GoogleTest finds PrintTo by argument-dependent lookup, so it must sit in the namespace of
// QColor, which this macro opens when Qt is built inside one. With it a failed comparison names
// both colours as #AARRGGBB.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QColor& colour, std::ostream* os)
{
    *os << colour.name(QColor::HexArgb).toStdString();
}
QT_END_NAMESPACE

namespace {

// The four colours differ from each other, so one pixel tells which picture, or the bare parent,
// is on screen.
const QColor kParent(0x80, 0x80, 0x80);
const QColor kNormal(0xff, 0x00, 0x00);
const QColor kOver(0x00, 0xff, 0x00);
const QColor kDown(0x00, 0x00, 0xff);

// RGB32 has no transparency, so a drawn pixel comes back exactly as given and can be compared with
// ==. The fill is needed because a new QImage holds undefined pixels.
QImage solid(QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What the window's buffer holds at point p of w: the last thing drawn
// there. Unlike QWidget::grab() this does not paint anew, so it shows what a
// mouse handler drew.
QColor shownAt(QWidget* w, QPoint p)
{
    // Child widgets draw into the buffer of their top-level window, so the store is taken from
    // there and not from w.
    QWidget* top = w->window();
    QBackingStore* store = top->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    // Only a raster buffer is a QImage, and this check is what makes the cast below valid. On
    // failure the returned colour is invalid and equals none of the expected ones, so the caller's
    // comparison fails as well.
    if (!device || device->devType() != QInternal::Image) {
        ADD_FAILURE() << "the window's buffer is not readable";
        return {};
    }
    const auto* buffer = static_cast<const QImage*>(device);
    // The buffer is counted in device pixels. For the button at (40, 30) the point (15, 15)
    // becomes (55, 45), and (110, 90) at a pixel ratio of 2.
    const QPoint at = w->mapTo(top, p) * top->devicePixelRatio();
    return buffer->pixelColor(at);
}

QColor grabbedAt(QWidget* w, QPoint p)
{
    // grab() runs the paint event into a fresh pixmap, so this shows what a repaint would draw,
    // whatever a mouse handler left in the window's buffer.
    return w->grab().toImage().pixelColor(p * w->devicePixelRatio());
}

::testing::AssertionResult waitForColour(QWidget* w, QPoint p, const QColor& expected)
{
    // qWaitFor runs the event loop between polls, so pending paints can arrive; it returns at the
    // first match or after 5 seconds. The window must be exposed first, because shownAt records a
    // failure on each poll while there is no buffer.
    if (QTest::qWaitFor([&] { return shownAt(w, p) == expected; }, 5000))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << shownAt(w, p).name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

// Stands in for the window under a button; counts the presses it receives.
class Host : public QWidget {
public:
    // A filled background in a known colour lets the tests recognise a button that draws nothing:
    // kParent stays visible there.
    Host()
    {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, kParent);
        setPalette(pal);
        setAutoFillBackground(true);
        // Away from the pointer's start in the middle of the screen.
        setGeometry(20, 20, 180, 110);
    }
    int presses = 0;

protected:
    // Qt passes a press on to the parent when the child ignores it, so a count of 0 after pressing
    // the button means that the button kept the event.
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

// Events as the application delivers them to the widget, sent straight to it
// so nothing else (no event loop pass) runs in between.
void sendEnter(QWidget* w, QPoint p)
{
    // QEnterEvent takes the point in widget, window and screen coordinates, in this order.
    // sendEvent calls the handler directly, so its drawing is done when this returns.
    QEnterEvent event(QPointF(p), QPointF(w->mapTo(w->window(), p)), QPointF(w->mapToGlobal(p)));
    QApplication::sendEvent(w, &event);
}

void sendLeave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

void sendButton(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint p)
{
    // Qt reports the buttons held after the event: a press includes its own button, a release no
    // longer does. Just this one button is counted, even if an earlier press of another is still
    // down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button)
                                                                   : Qt::MouseButtons(Qt::NoButton);
    QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Each test gets a new window with one button whose three pictures are solid colours. The window
// is the button's parent and deletes it, so the tests must not.
class SkinnedButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new TGraphicControl1(&host);
        button->setGeometry(40, 30, 30, 30);
        button->SetSkinNormal(solid({30, 30}, kNormal));
        button->SetSkinOver(solid({30, 30}, kOver));
        button->SetSkinDown(solid({30, 30}, kDown));
        // The sender is kept, and not just a count, so a test can check both how often a click was
        // raised and by whom.
        button->OnClick = [this](QObject* sender) { senders.push_back(sender); };
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // The tests read the buffer right after sending an event, so the first paint has to be
        // finished here. A later one would put the normal picture over what a handler drew.
        ASSERT_TRUE(waitForColour(button, centre, kNormal));
    }

    QColor shown() { return shownAt(button, centre); }

    Host host;
    TGraphicControl1* button = nullptr;
    std::vector<QObject*> senders;
    const QPoint centre{15, 15};
};

// The rows are one sequence: each starts from the picture the row before it left, so they can't be
// reordered. A row that draws nothing repeats the previous colour. The right release in the second
// row draws the over picture although no enter came before it.
TEST_F(SkinnedButtonTest, EachMouseEventDrawsItsPictureAtOnce)
{
    struct Step {
        const char* what;
        std::function<void()> act;
        QColor expected;
    };
    QWidget* b = button;
    const QPoint c = centre;
    const std::vector<Step> steps = {
        {"right press at rest draws nothing", [&] { sendButton(b, QEvent::MouseButtonPress, Qt::RightButton, c); },
         kNormal},
        {"right release draws over", [&] { sendButton(b, QEvent::MouseButtonRelease, Qt::RightButton, c); }, kOver},
        {"leave draws normal", [&] { sendLeave(b); }, kNormal},
        {"enter draws over", [&] { sendEnter(b, c); }, kOver},
        {"left press draws down", [&] { sendButton(b, QEvent::MouseButtonPress, Qt::LeftButton, c); }, kDown},
        {"right press while down draws nothing", [&] { sendButton(b, QEvent::MouseButtonPress, Qt::RightButton, c); },
         kDown},
        {"left release draws over", [&] { sendButton(b, QEvent::MouseButtonRelease, Qt::LeftButton, c); }, kOver},
        {"middle press draws nothing", [&] { sendButton(b, QEvent::MouseButtonPress, Qt::MiddleButton, c); }, kOver},
        {"leave draws normal again", [&] { sendLeave(b); }, kNormal},
    };
    // Each step is judged before the next runs, with no waiting, so a handler that merely
    // scheduled an update would fail here.
    for (const Step& step : steps) {
        step.act();
        // No event loop pass in between: the handler itself must have drawn.
        EXPECT_EQ(shown(), step.expected) << step.what;
    }
    // Only the left release raised a click, with the button as sender.
    ASSERT_EQ(senders.size(), 1u);
    // The ASSERT above stops the test on an empty list, so this index is valid.
    EXPECT_EQ(senders[0], button);
}

// The hover and pressed pictures exist just as pixels drawn by the mouse handlers. The paint event
// draws the normal picture whatever the pointer does, so each repaint replaces them until the next
// mouse event.
TEST_F(SkinnedButtonTest, RepaintShowsNormalPictureWhileHoveredOrPressed)
{
    sendEnter(button, centre);
    ASSERT_EQ(shown(), kOver);
    // repaint() paints at once, children included, so the result can be read without waiting.
    host.repaint();
    EXPECT_EQ(shown(), kNormal) << "parent repainted while hovered";

    sendButton(button, QEvent::MouseButtonPress, Qt::LeftButton, centre);
    ASSERT_EQ(shown(), kDown);
    // update() just queues a paint, so the normal picture appears after an event loop pass; hence
    // the wait in the next line.
    button->update();
    EXPECT_TRUE(waitForColour(button, centre, kNormal)) << "invalidated while pressed";

    sendButton(button, QEvent::MouseButtonRelease, Qt::LeftButton, centre);
    ASSERT_EQ(shown(), kOver);
    // The buffer still holds the over picture at this moment; the grab differs because it goes
    // through the paint event.
    EXPECT_EQ(grabbedAt(button, centre), kNormal) << "a grab paints like any repaint";
}

TEST_F(SkinnedButtonTest, NewPicturesShowWhenTheirTurnComes)
{
    // A new normal picture repaints the button.
    button->SetSkinNormal(solid({30, 30}, Qt::yellow));
    // The setter queues the repaint instead of drawing, so the new picture has to be waited for.
    EXPECT_TRUE(waitForColour(button, centre, Qt::yellow));

    // A new over picture waits for the next mouse event.
    sendEnter(button, centre);
    button->SetSkinOver(solid({30, 30}, Qt::cyan));
    // This gives a queued repaint its chance to run. Had the setter asked for one, the yellow
    // normal picture would now be shown in place of kOver.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), kOver);
    // The press draws the down picture, so the cyan seen after the release was drawn by the
    // release and not left over.
    sendButton(button, QEvent::MouseButtonPress, Qt::LeftButton, centre);
    sendButton(button, QEvent::MouseButtonRelease, Qt::LeftButton, centre);
    EXPECT_EQ(shown(), QColor(Qt::cyan));
}

TEST_F(SkinnedButtonTest, NullPictureLeavesThePreviousOne)
{
    // A null image is ignored by each setter; it doesn't clear the picture. The getters show that
    // the stored pictures survived, and the events below that they are still the ones drawn.
    button->SetSkinNormal(QImage());
    button->SetSkinOver(QImage());
    button->SetSkinDown(QImage());
    EXPECT_EQ(button->SkinNormal().pixelColor(0, 0), kNormal);
    EXPECT_EQ(button->SkinOver().pixelColor(0, 0), kOver);
    EXPECT_EQ(button->SkinDown().pixelColor(0, 0), kDown);

    sendEnter(button, centre);
    EXPECT_EQ(shown(), kOver);
    sendButton(button, QEvent::MouseButtonPress, Qt::LeftButton, centre);
    EXPECT_EQ(shown(), kDown);
    sendButton(button, QEvent::MouseButtonRelease, Qt::LeftButton, centre);
    sendLeave(button);
    EXPECT_EQ(shown(), kNormal);
}

TEST_F(SkinnedButtonTest, WithoutHandlerAClickOnlyChangesPictures)
{
    // The handler is optional: the release must finish and draw the over picture with OnClick
    // empty.
    button->OnClick = nullptr;
    sendEnter(button, centre);
    sendButton(button, QEvent::MouseButtonPress, Qt::LeftButton, centre);
    EXPECT_EQ(shown(), kDown);
    sendButton(button, QEvent::MouseButtonRelease, Qt::LeftButton, centre);
    EXPECT_EQ(shown(), kOver);
}

// The release point is tested against 0..width and 0..height of the normal picture, both ends
// included. A 30 x 30 picture thus takes x = 30 but not x = 31, and an empty picture takes the
// single point (0, 0).
TEST_F(SkinnedButtonTest, ClickAreaIsTheNormalPictureWithInclusiveEdges)
{
    struct Case {
        QSize buttonSize;
        QSize normalSize;  // empty: the button's initial, empty picture
        QPoint release;
        bool clicks;
    };
    const Case cases[] = {
        {{30, 30}, {30, 30}, {0, 0}, true},
        {{30, 30}, {30, 30}, {29, 29}, true},
        {{30, 30}, {30, 30}, {30, 12}, true},  // column just right of the picture
        {{30, 30}, {30, 30}, {12, 30}, true},  // row just below it
        {{30, 30}, {30, 30}, {30, 30}, true},
        {{30, 30}, {30, 30}, {31, 12}, false},
        {{30, 30}, {30, 30}, {12, 31}, false},
        {{30, 30}, {30, 30}, {-1, 12}, false},
        {{30, 30}, {30, 30}, {12, -1}, false},
        // The picture, not the button's bounds, decides.
        {{50, 40}, {30, 20}, {31, 10}, false},
        {{50, 40}, {30, 20}, {10, 21}, false},
        {{20, 20}, {30, 30}, {25, 25}, true},
        {{30, 30}, {}, {0, 0}, true},
        {{30, 30}, {}, {1, 0}, false},
        {{30, 30}, {}, {0, 1}, false},
    };
    for (const Case& c : cases) {
        // A local button takes itself out of the host's child list when it is destroyed, so the
        // host won't delete it again. Each case starts with a fresh button and no earlier press.
        TGraphicControl1 b(&host);
        b.setGeometry(10, 10, c.buttonSize.width(), c.buttonSize.height());
        // A default QSize is (-1, -1), which counts as empty; the setter is then skipped and the
        // button keeps its initial null picture.
        if (!c.normalSize.isEmpty())
            b.SetSkinNormal(solid(c.normalSize, kNormal));
        int clicks = 0;
        b.OnClick = [&](QObject*) { ++clicks; };
        b.show();
        // The press is at (1, 1) in each case, also for the empty picture whose click area is just
        // (0, 0), so it is the release point that decides. Events sent directly can carry points
        // outside the widget, such as (25, 25) on a 20 x 20 button.
        sendButton(&b, QEvent::MouseButtonPress, Qt::LeftButton, {1, 1});
        sendButton(&b, QEvent::MouseButtonRelease, Qt::LeftButton, c.release);
        EXPECT_EQ(clicks, c.clicks ? 1 : 0)
            << "button " << c.buttonSize.width() << "x" << c.buttonSize.height() << ", picture " << c.normalSize.width()
            << "x" << c.normalSize.height() << ", release at " << c.release.x() << "," << c.release.y();
    }
}

TEST_F(SkinnedButtonTest, EmptyNormalPictureDrawsNothingAtRest)
{
    // This one covers x from 100 to 129, clear of the fixture's button at 40 to 69, so the pixel
    // read below belongs to it alone.
    auto* bare = new TGraphicControl1(&host);
    bare->setGeometry(100, 30, 30, 30);
    bare->show();
    // An empty picture must not shrink the button to its size.
    EXPECT_EQ(bare->geometry(), QRect(100, 30, 30, 30));
    EXPECT_TRUE(waitForColour(bare, {15, 15}, kParent));
}

// No window is needed here: the values are those of the constructor, before any parent, geometry
// or picture is set.
TEST(SkinnedButtonDefaults, StartsEmptyAt50x50WithoutHandler)
{
    TGraphicControl1 b;
    EXPECT_EQ(b.geometry(), QRect(0, 0, 50, 50));
    EXPECT_TRUE(b.SkinNormal().isNull());
    EXPECT_TRUE(b.SkinOver().isNull());
    EXPECT_TRUE(b.SkinDown().isNull());
    EXPECT_FALSE(b.OnClick);
    // A native child would get a window of its own in the window system; these buttons are meant
    // to share their parent's.
    EXPECT_FALSE(b.testAttribute(Qt::WA_NativeWindow));
}

// The whole path from the window system: enter/leave come from the
// application's own tracking and the release goes to the button that took
// the press, wherever the pointer is.
TEST_F(SkinnedButtonTest, PointerPressDragOutAndReleaseThroughTheWindow)
{
    // The QWindow exists once the widget has been shown, which SetUp has done. Events given to it
    // pass through Qt's own dispatch, which picks the target widget and creates enter and leave.
    QWindow* window = host.windowHandle();
    ASSERT_NE(window, nullptr);
    const auto at = [&](QPoint p) { return button->mapTo(&host, p); };

    // The pointer arrives over the window beside the button, then moves in.
    QTest::mouseMove(window, QPoint(5, 5));
    EXPECT_EQ(shown(), kNormal);
    QTest::mouseMove(window, at(centre));
    EXPECT_EQ(shown(), kOver) << "pointer entered";
    QTest::mousePress(window, Qt::LeftButton, {}, at(centre));
    EXPECT_EQ(shown(), kDown) << "left pressed";
    EXPECT_EQ(host.presses, 0) << "the press reached the window under the button";

    // Qt keeps sending the mouse to the widget that took the press until the release, and holds
    // back the leave. The point is (130, 45) in the host, still inside its 180 x 110.
    QTest::mouseMove(window, at({90, 15}));
    EXPECT_EQ(shown(), kDown) << "dragged out with the button held";
    QTest::mouseRelease(window, Qt::LeftButton, {}, at({90, 15}));
    EXPECT_TRUE(senders.empty()) << "released outside";
    // The normal picture comes from the leave Qt delivers after the release; the release alone
    // draws the over picture.
    EXPECT_EQ(shown(), kNormal) << "the pointer has left once the button is up";

    // Released just right of the picture, and one pixel further.
    for (const auto& [x, clicks] : {std::pair{30, 1u}, std::pair{31, 1u}}) {
        // The list of senders keeps growing over both rounds. The release at x = 30 raises it to
        // 1, and the one at x = 31 adds nothing, so 1 is expected again.
        QTest::mouseMove(window, at(centre));
        QTest::mousePress(window, Qt::LeftButton, {}, at(centre));
        QTest::mouseMove(window, at({x, 15}));
        QTest::mouseRelease(window, Qt::LeftButton, {}, at({x, 15}));
        EXPECT_EQ(senders.size(), clicks) << "released at x = " << x;
    }

    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(host.presses, 1) << "a press beside the button is the window's";
}

// --- XMultiImageBtn ---

const QColor kFace(0xd4, 0xd0, 0xc8);
const QColor kKey(0xff, 0x00, 0xff);

// A 20 x 20 picture of the key colour with a 10 x 10 square of colour in the
// middle; the bottom-left pixel is the key.
QImage keyed(const QColor& colour, const QColor& key = kKey)
{
    // The square covers 5 to 14 in both directions, so (10, 10) reads the picture, (1, 1) the key,
    // and (25, 25) on a 30 x 30 button lies past the picture.
    QImage image = solid({20, 20}, key);
    QPainter painter(&image);
    painter.fillRect(5, 5, 10, 10, colour);
    return image;
}

// A Qt message handler is a plain function without context, so the list it fills has to be reached
// through a global. Null means that nothing is being captured.
QStringList* g_debugLines = nullptr;
void captureDebug(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (g_debugLines && type == QtDebugMsg)
        g_debugLines->append(text);
}

TEST(MultiImageButtonCompose, KeysOutTheBottomLeftColourOnButtonFace)
{
    struct Case {
        const char* what;
        QImage picture;
        QPoint at;
        QColor expected;
    };
    // Its bottom-left pixel is white and its top-left one magenta. Magenta surviving while white
    // goes shows that the key is read from the bottom-left pixel and is not a fixed colour.
    QImage whiteKey = keyed(Qt::red, Qt::white);
    whiteKey.setPixelColor(0, 0, kKey);  // not the key here: stays visible
    const Case cases[] = {
        {"key colour", keyed(Qt::red), {1, 1}, kFace},
        {"picture", keyed(Qt::red), {10, 10}, kNormal},
        {"beyond the picture", keyed(Qt::red), {25, 25}, kFace},
        {"other key: its colour goes", whiteKey, {1, 1}, kFace},
        {"other key: magenta stays", whiteKey, {0, 0}, kKey},
        {"empty picture", QImage(), {0, 0}, kFace},
    };
    for (const Case& c : cases) {
        const QImage composed = XMultiImageBtn::Compose(c.picture, {30, 30}, kFace);
        // The size is checked first, because (25, 25) is readable only if the result has the
        // requested size and not the picture's 20 x 20.
        ASSERT_EQ(composed.size(), QSize(30, 30));
        EXPECT_EQ(composed.pixelColor(c.at), c.expected) << c.what;
    }
}

// The button's face colour is set through its palette, so the keyed-out pixels have a known colour
// whatever the desktop theme is.
class MultiImageButtonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        button = new XMultiImageBtn(&host);
        EXPECT_EQ(button->size(), QSize(105, 105)) << "a picture control's default size";
        QPalette pal = button->palette();
        pal.setColor(QPalette::Button, kFace);
        button->setPalette(pal);
        button->setGeometry(40, 30, 30, 30);
        // The order matters to the tests: each assignment changes what is shown, so the button
        // starts out with the down picture.
        button->SetNormalPic(keyed(kNormal));
        button->SetOverPic(keyed(kOver));
        button->SetDownPic(keyed(kDown));
        button->OnClick = [this](QObject*) { ++clicks; };
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        // Capturing begins after the window is up, so messages from its start aren't counted. The
        // list is set before the handler that writes to it is installed.
        g_debugLines = &debugLines;
        previousHandler = qInstallMessageHandler(captureDebug);
    }
    void TearDown() override
    {
        // The handler goes first and the pointer second, and both before the list dies with the
        // fixture. If SetUp stopped early, previousHandler is null and Qt's default handler is put
        // back.
        qInstallMessageHandler(previousHandler);
        g_debugLines = nullptr;
    }

    QColor shown() { return shownAt(button, {10, 10}); }

    Host host;
    XMultiImageBtn* button = nullptr;
    QStringList debugLines;
    QtMessageHandler previousHandler = nullptr;
    int clicks = 0;
};

TEST_F(MultiImageButtonTest, AssigningAPictureShowsIt)
{
    // The last assignment (down) is what shows.
    EXPECT_TRUE(waitForColour(button, {10, 10}, kDown));
    EXPECT_EQ(shownAt(button, {1, 1}), kFace) << "key colour";
    EXPECT_EQ(shownAt(button, {25, 25}), kFace) << "beyond the picture";

    button->SetNormalPic(keyed(Qt::yellow));
    EXPECT_TRUE(waitForColour(button, {10, 10}, Qt::yellow));

    // A null picture neither replaces the stored one nor changes what is shown: the yellow of the
    // last real assignment stays.
    button->SetOverPic(QImage());
    EXPECT_EQ(button->SkinOver().pixelColor(10, 10), kOver) << "null picture ignored";
    EXPECT_EQ(button->Picture().pixelColor(10, 10), QColor(Qt::yellow));
}

// Unlike the plain skinned button, this one keeps its state's picture through a repaint and reacts
// to the right button as well. The lines column is a running total that grows by one with each
// enter.
TEST_F(MultiImageButtonTest, StateTableAndDebuggerLine)
{
    struct Step {
        const char* what;
        std::function<void()> act;
        QColor expected;
        int lines;
    };
    QWidget* b = button;
    const QPoint c{10, 10};
    const std::vector<Step> steps = {
        {"enter", [&] { sendEnter(b, c); }, kOver, 1},
        {"right press", [&] { sendButton(b, QEvent::MouseButtonPress, Qt::RightButton, c); }, kDown, 1},
        {"repaint keeps the state's picture", [&] { host.repaint(); }, kDown, 1},
        {"right release", [&] { sendButton(b, QEvent::MouseButtonRelease, Qt::RightButton, c); }, kOver, 1},
        {"leave", [&] { sendLeave(b); }, kNormal, 1},
        {"enter again", [&] { sendEnter(b, c); }, kOver, 2},
        {"left press", [&] { sendButton(b, QEvent::MouseButtonPress, Qt::LeftButton, c); }, kDown, 2},
        {"left release", [&] { sendButton(b, QEvent::MouseButtonRelease, Qt::LeftButton, c); }, kOver, 2},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(shown(), step.expected) << step.what;
        EXPECT_EQ(debugLines.size(), step.lines) << step.what;
    }
    // value() gives an empty string for a missing entry, so an empty list fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(debugLines.value(0), QStringLiteral("dodoodododod"));
    EXPECT_EQ(clicks, 1) << "only the left press and release inside";
}

TEST_F(MultiImageButtonTest, ClickNeedsLeftPressAndReleaseInside)
{
    sendButton(button, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    // x = 35 is past the 30 pixel width. This release also ends the press, which is why the next
    // one at (5, 5) raises no click.
    sendButton(button, QEvent::MouseButtonRelease, Qt::LeftButton, {35, 5});
    EXPECT_EQ(clicks, 0) << "released outside";
    sendButton(button, QEvent::MouseButtonRelease, Qt::LeftButton, {5, 5});
    EXPECT_EQ(clicks, 0) << "release without a press";
    sendButton(button, QEvent::MouseButtonPress, Qt::LeftButton, {5, 5});
    // (29, 29) is the last pixel of the 30 x 30 button and still counts as inside.
    sendButton(button, QEvent::MouseButtonRelease, Qt::LeftButton, {29, 29});
    EXPECT_EQ(clicks, 1);
}

}  // namespace

// A window whose picture memory was touched before it was shown (bytes
// written into its buffer) shows what it paints once on screen, also when it
// was resized between the touch and the first paint.
TEST(WindowPicture, TouchedWindowShowsWhatItPaints)
{
    // The invalid first size means no resize. The second grows the window from 200 x 120, so what
    // was touched no longer matches what is painted.
    for (const QSize later : {QSize(), QSize(260, 140)}) {
        QWidget window;
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, kParent);
        window.setPalette(pal);
        window.setAutoFillBackground(true);
        window.setGeometry(30, 30, 200, 120);
        // get() waits until the touch is finished, so the resize and the show below come after it.
        velmora::touchWindowPicture(&window).get();
        if (later.isValid())
            window.resize(later);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The size is read after the window is exposed. The far corner, (259, 139) after the
        // resize, lies outside the area the window had when it was touched.
        const QSize size = window.size();
        for (const QPoint p :
             {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1), QPoint(size.width() / 2, size.height() / 2)})
            EXPECT_TRUE(waitForColour(&window, p, kParent)) << "at " << p.x() << "," << p.y();
    }
}

TEST(WindowPicture, OnlyTopLevelWindowsAreTouched)
{
    QWidget window;
    window.resize(100, 60);
    auto* child = new QWidget(&window);
    child->resize(40, 20);
    velmora::touchWindowPicture(child).get();
    // The attribute is set once a widget has its window-system window. Touching a child must
    // create neither its own nor that of the window above it.
    EXPECT_FALSE(window.testAttribute(Qt::WA_WState_Created));
    EXPECT_FALSE(child->testAttribute(Qt::WA_WState_Created));
}
