// The windows on a scaled desktop (tests/e2e/scaled-desktop sets one up):
// drawn at the desktop's scale, each page filling exactly its place at the
// same scale, and a player's click landing where the player sees it.
#include "browser/WebBrowser.h"
#include "cachecleaner/CleanCache.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using velmora::WebBrowser;
using namespace velmora::test;

namespace {

const QColor kBorder(0x10, 0x20, 0xe0);
const QColor kFill(0x20, 0xc0, 0x40);
const QColor kButton(0xe0, 0xe0, 0x20);

double expectedScale()
{
    return qEnvironmentVariable("VELMORA_EXPECTED_SCALE").toDouble();
}

QString shotPath(const QString& name)
{
    return QDir::current().filePath(
        QStringLiteral("scaled-%1-%2.png").arg(qEnvironmentVariable("VELMORA_SCALE_SOURCE"), name));
}

bool near(QColor a, QColor b)
{
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24 && qAbs(a.blue() - b.blue()) <= 24;
}

bool pageColour(QColor c)
{
    return near(c, kBorder) || near(c, kFill);
}

// The whole screen as the X server shows it.
QImage screenshot(const QString& path)
{
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QImage(path);
}

// A window's size as the X server has it.
QSize screenSize(QWidget* window)
{
    QProcess where;
    where.start(QStringLiteral("xdotool"),
                {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window->winId())});
    where.waitForFinished(30000);
    QSize size;
    for (const QByteArray& line : where.readAllStandardOutput().split('\n')) {
        if (line.startsWith("WIDTH="))
            size.setWidth(line.mid(6).toInt());
        else if (line.startsWith("HEIGHT="))
            size.setHeight(line.mid(7).toInt());
    }
    return size;
}

// Where the page shows on the screen, in the X server's pixels: the part of
// the browser its panel shows.
QRect shownOnScreen(WebBrowser* browser)
{
    QWidget* window = browser->window();
    const QRect inPanel = browser->geometry() & browser->parentWidget()->rect();
    const QPoint topLeft = browser->parentWidget()->mapTo(window, inPanel.topLeft());
    const QPoint origin = screenOrigin(window);
    return {origin + inScreenPixels(window, topLeft), origin + inScreenPixels(window, topLeft + QPoint(inPanel.width(), inPanel.height())) - QPoint(1, 1)};
}

// What is wrong with the screenshot: the page's colours must reach each edge
// of its place and stop there, and its button must be drawn at the scale.
QString wrongInShot(const QImage& shot, const QRect& place, QPoint buttonCentre, double scale)
{
    if (shot.isNull())
        return QStringLiteral("no screenshot");
    QStringList wrong;
    const auto at = [&](QPoint p) { return shot.valid(p) ? shot.pixelColor(p) : QColor(); };
    for (const double along : {0.25, 0.5, 0.75}) {
        const int x = place.left() + int(place.width() * along);
        const int y = place.top() + int(place.height() * along);
        const struct {
            QPoint inside, outside;
            const char* side;
        } edges[] = {{{place.left(), y}, {place.left() - 2, y}, "left"},
                     {{place.right(), y}, {place.right() + 2, y}, "right"},
                     {{x, place.top()}, {x, place.top() - 2}, "top"},
                     {{x, place.bottom()}, {x, place.bottom() + 2}, "bottom"}};
        for (const auto& edge : edges) {
            if (!pageColour(at(edge.inside)))
                wrong << QStringLiteral("%1 edge not the page's at %2,%3 (%4)")
                             .arg(edge.side).arg(edge.inside.x()).arg(edge.inside.y()).arg(at(edge.inside).name());
            if (pageColour(at(edge.outside)))
                wrong << QStringLiteral("the page spills past its %1 edge at %2,%3")
                             .arg(edge.side).arg(edge.outside.x()).arg(edge.outside.y());
        }
    }
    // The button is 80 of the page's pixels wide.
    const int within = qRound(34 * scale), beyond = qRound(46 * scale);
    for (const int dx : {-within, 0, within})
        if (!near(at(buttonCentre + QPoint(dx, 0)), kButton))
            wrong << QStringLiteral("no button at %1 from its centre").arg(dx);
    for (const int dx : {-beyond, beyond})
        if (near(at(buttonCentre + QPoint(dx, 0)), kButton))
            wrong << QStringLiteral("the button reaches %1 from its centre: drawn too large").arg(dx);
    return wrong.join(QStringLiteral("; "));
}

void expectPageFillsItsPlace(WebBrowser* browser, const QString& name)
{
    browser->Navigate(server().url(QStringLiteral("scale.html")));
    ASSERT_TRUE(waitUntil([browser] {
        return browser->LocationURL().endsWith(QLatin1String("/scale.html")) && !browser->Busy() &&
               evaluate(browser, QStringLiteral("document.readyState + typeof window.presses")).toString() ==
                   QLatin1String("completeobject");
    }));
    const double scale = expectedScale();
    QWidget* window = browser->window();
    EXPECT_DOUBLE_EQ(window->devicePixelRatioF(), scale);
    // A page's pixel is one of its panel's.
    EXPECT_EQ(evaluate(browser, QStringLiteral("window.innerWidth + 'x' + window.innerHeight")).toString(),
              QStringLiteral("%1x%2").arg(browser->width()).arg(browser->height()));
    EXPECT_DOUBLE_EQ(evaluate(browser, QStringLiteral("window.devicePixelRatio")).toDouble(), scale);

    const QRect place = shownOnScreen(browser);
    const QPoint centre = browser->rect().center();
    const QPoint buttonOnScreen = screenOrigin(window) + inScreenPixels(window, browser->mapTo(window, centre));
    QString wrong;
    // Until the page is drawn, then what the player sees.
    waitUntil([&] { return (wrong = wrongInShot(screenshot(shotPath(name)), place, buttonOnScreen, scale)).isEmpty(); });
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(name) << ": " << qPrintable(wrong) << " (page at " << place.x() << ","
                                 << place.y() << " " << place.width() << "x" << place.height() << ", see "
                                 << qPrintable(shotPath(name)) << ")";

    // The player's click on the button lands on it, where the page has it.
    clickInPage(browser, centre);
    ASSERT_TRUE(waitUntil([browser] { return evaluate(browser, QStringLiteral("window.presses.length")).toInt() > 0; }));
    const QJsonObject press =
        QJsonDocument::fromJson(evaluate(browser, QStringLiteral("JSON.stringify(window.presses[0])")).toString().toUtf8())
            .object();
    EXPECT_EQ(press.value(QStringLiteral("on")).toString(), QStringLiteral("hit"));
    EXPECT_NEAR(press.value(QStringLiteral("x")).toDouble(), centre.x(), 1.5);
    EXPECT_NEAR(press.value(QStringLiteral("y")).toDouble(), centre.y(), 1.5);
}

class ScaledDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(expectedScale(), 0) << "run through tests/e2e/scaled-desktop";
        ASSERT_TRUE(startClientOnLoginPage(73));
    }
    void TearDown() override { stopClient(); }
};

TEST_F(ScaledDesktop, LauncherAndItsPageAtTheDesktopsScale)
{
    const double scale = expectedScale();
    // The form keeps its own size; the screen shows it at the scale.
    EXPECT_EQ(launcher()->size(), QSize(1134, 691));
    EXPECT_TRUE(waitUntil([&] { return screenSize(launcher()) == (QSizeF(1134, 691) * scale).toSize(); }))
        << screenSize(launcher()).width() << "x" << screenSize(launcher()).height();
    expectPageFillsItsPlace(launcher()->WebBrowser1, QStringLiteral("launcher"));
}

TEST_F(ScaledDesktop, GameWindowAndItsPageAtTheDesktopsScale)
{
    const QString gamePath = QStringLiteral("/game?titlemode=show");
    submitForm(launcher()->WebBrowser1, "client://loadgame|" + server().url(gamePath.mid(1)),
               {{QStringLiteral("user"), QStringLiteral("玩家一号")}});
    ASSERT_FALSE(server().waitForRequest(gamePath).isEmpty());
    ASSERT_TRUE(waitUntil([] { return game()->WebBrowser1->isVisible() && !game()->WebBrowser1->Busy(); }));
    TForm2* form = game();
    // Placed in the work area as the desktop counts it, and on the screen whole.
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(waitUntil([&] { return workArea.contains(form->geometry()); }))
        << form->x() << "," << form->y() << " " << form->width() << "x" << form->height() << " in " << workArea.x()
        << "," << workArea.y() << " " << workArea.width() << "x" << workArea.height();
    const QPoint origin = screenOrigin(form);
    const QRect onScreen(origin, screenSize(form));
    EXPECT_TRUE(QRect(0, 0, 2560, 1600).contains(onScreen))
        << onScreen.x() << "," << onScreen.y() << " " << onScreen.width() << "x" << onScreen.height();
    EXPECT_EQ(onScreen.size(), (QSizeF(form->size()) * expectedScale()).toSize());
    expectPageFillsItsPlace(form->WebBrowser1, QStringLiteral("game"));
}

TEST_F(ScaledDesktop, CacheCleanerAndTextAtTheDesktopsScale)
{
    // Text set in points is at the forms' 96 dots per inch: the scale alone
    // magnifies it, not the desktop's DPI on top of it.
    EXPECT_DOUBLE_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96);
    game()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(game()));
    const double scale = expectedScale();
    QSize onScreen;
    bool ran = false;
    // The window menu's command shows the dialog modally and returns once it is closed.
    QTimer::singleShot(0, game(), [&] {
        ran = true;
        const QSize expected = (QSizeF(cleaner()->size()) * scale).toSize();
        waitUntil([&] { return cleaner()->isVisible() && (onScreen = screenSize(cleaner())) == expected; });
        // For the eye: once the dialog is drawn (its face is light, the screen behind it dark).
        waitUntil([&] {
            const QImage shot = screenshot(shotPath(QStringLiteral("cleaner")));
            const QPoint middle = screenOrigin(cleaner()) + QPoint(onScreen.width() / 2, onScreen.height() / 4);
            return shot.valid(middle) && qGray(shot.pixel(middle)) > 128;
        });
        cleaner()->close();
    });
    game()->N3Click(game()->N3);
    EXPECT_TRUE(ran);
    EXPECT_EQ(onScreen, (QSizeF(cleaner()->size()) * scale).toSize())
        << onScreen.width() << "x" << onScreen.height() << " for " << cleaner()->width() << "x" << cleaner()->height();
}

}  // namespace
