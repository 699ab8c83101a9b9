// Pages that would cost the player the game, with the real engine and the
// player's own keys and clicks: a game page hung in an endless loop, one that
// eats memory until the engine ends it, and a server's redirect loop. The
// game comes back, or the page's place says why with a way to try again.
#include "browser/LoadErrors.h"
#include "browser/PageRecovery.h"
#include "browser/WebBrowser.h"
#include "cachecleaner/CleanCache.h"
#include "controls/MyImage.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace velmora::test;
using velmora::WebBrowser;

namespace {

QString pageScript(WebBrowser* browser, const QString& script)
{
    return evaluate(browser, script).toString();
}

void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(' ').toStdString();
}


// Whether the screen shows the widget as the client draws it (nothing of the
// engine's over it); an opaque one, such as the page's message.
bool onScreen(QWidget* widget)
{
    return waitUntil([&] {
        const QPoint at = screenOrigin(widget->window()) + widget->mapTo(widget->window(), QPoint(0, 0));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
                                .toImage()
                                .convertToFormat(QImage::Format_RGB32);
        return widget->isVisible() && shot == widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    });
}

// What the screen shows of a window, kept beside the test's output for a look.
void keepShot(QWidget* window, const QString& name)
{
    const QRect r = window->frameGeometry();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage();
    const QString file = QStringLiteral("%1/velmora-%2.png").arg(QDir::tempPath(), name);
    shot.save(file);
    std::cout << "[          ] screenshot: " << file.toStdString() << std::endl;
}

// Requests for a path, by method.
int countOf(const QString& path, const QString& method)
{
    int n = 0;
    for (const QJsonObject& r : server().requestsTo(path))
        n += r["method"].toString() == method;
    return n;
}

class BadPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        server().clearLog();
        ASSERT_TRUE(startClientOnLoginPage(73));
    }
    void TearDown() override { stopClient(); }

    // The login page's start-game form sends the player to the game at path.
    static void startGameAt(const QString& path)
    {
        submitForm(launcher()->WebBrowser1, "client://loadgame|" + server().url(path.mid(1)),
                   {{QStringLiteral("user"), QStringLiteral("玩家")}});
    }
};

// ------------------------------------------------------------ a hung game page

TEST_F(BadPages, AHungGamePageComesBackWithF5ByGetInAFreshProcessAndTheCleanerDoesNotWaitOnIt)
{
    const QString path = QStringLiteral("/hang.html?key=") + QUuid::createUuid().toString(QUuid::Id128);
    startGameAt(path);
    ASSERT_FALSE(server().waitForRequest("/echo?title=hanging", 60000).isEmpty());
    WebBrowser* browser = game()->WebBrowser1;
    ASSERT_TRUE(waitUntil([&] { return browser->PageProcessId() > 0; }));
    const qint64 hung = browser->PageProcessId();

    // The cache cleaner's browser step is not held by the hung page.
    TForm3* dialog = cleaner();
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    dialog->CheckBox1->setChecked(true);
    dialog->CheckBox2->setChecked(false);
    dialog->Edit1->setText(QStringLiteral("YES"));
    dialog->Button1->click();
    ASSERT_EQ(dialog->ListBox1->count(), 1);
    EXPECT_EQ(dialog->ListBox1->item(0)->text(), QStringLiteral("浏览器缓存清理成功！"));
    dialog->close();

    // The player's F5, as it comes from the keyboard.
    ASSERT_NO_FATAL_FAILURE(xdotool({"windowactivate", "--sync", QString::number(game()->winId())}));
    ASSERT_NO_FATAL_FAILURE(xdotool({"key", "F5"}));
    ASSERT_TRUE(waitUntil([&] { return server().requestsTo(path).size() == 2; }, 60000));
    ASSERT_TRUE(waitUntil(
        [&] {
        const qint64 pid = browser->PageProcessId();
        return pid > 0 && pid != hung && !browser->Busy();
        },
        60000));
    ASSERT_TRUE(waitUntil([&] { return pageScript(browser, "document.readyState") == "complete"; }, 60000));
    EXPECT_EQ(pageScript(browser, "document.getElementById('state').textContent"), "game");
    EXPECT_FALSE(browser->loadErrors()->messageShown());
    EXPECT_EQ(countOf(path, "POST"), 1);
    EXPECT_EQ(countOf(path, "GET"), 1);
    EXPECT_TRUE(server().requestsTo(path).last()["body"].toString().isEmpty());
    keepShot(game(), "hung-page-after-f5");
}

TEST_F(BadPages, ClosingTheClientNeverWaitsOnAHungPage)
{
    for (const bool inGame : {false, true}) {
        SCOPED_TRACE(inGame ? "the game window's exit question" : "the launcher's close button");
        if (!launcher()) {
            ASSERT_TRUE(startClientOnLoginPage(73));
        }
        server().clearLog();
        const QString path = QStringLiteral("/hang.html?key=") + QUuid::createUuid().toString(QUuid::Id128);
        if (inGame)
            startGameAt(path);
        else
            launcher()->WebBrowser1->Navigate(server().url(path.mid(1)));
        ASSERT_FALSE(server().waitForRequest("/echo?title=hanging", 60000).isEmpty());
        QObject context;
        const int code = runApplication([&] {
            if (!inGame) {
                QTest::mouseClick(launcher()->GraphicControl11, Qt::LeftButton, {}, QPoint(18, 18));
                return;
            }
            poll(&context, [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                        box->button(QMessageBox::Yes)->click();
                        return true;
                    }
                return false;
            });
            QTest::mouseClick(game()->GraphicControl11, Qt::LeftButton, {}, QPoint(15, 15));
        });
        EXPECT_EQ(code, 0);
        stopClient();
    }
}

// ------------------------------------------------------------ memory

TEST_F(BadPages, AGamePageEatingMemoryIsEndedBacksOffAndStopsOnAMessageWithARetry)
{
    const QString path = QStringLiteral("/eat.html");
    startGameAt(path);
    velmora::PageRecovery* recovery = game()->WebBrowser1->recovery();
    ASSERT_TRUE(waitUntil([&] { return recovery->messageShown(); }, 180000));
    const int loads = server().requestsTo(path).size();
    std::cout << "[          ] loads before the message: " << loads << std::endl;
    EXPECT_EQ(countOf(path, "POST"), 1);
    EXPECT_LE(loads, 1 + velmora::PageRecovery::kAttempts);
    EXPECT_GE(loads, 2);
    EXPECT_TRUE(game()->WebBrowser1->loadErrors()->messageText().isEmpty());
    QPushButton* retry = recovery->retryButton();
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->text(), QStringLiteral("重新载入"));
    EXPECT_TRUE(onScreen(retry->parentWidget()));
    keepShot(game(), "memory-message");
    // Settled: nothing loads under the message.
    EXPECT_FALSE(waitUntil([&] { return server().requestsTo(path).size() > loads; }, 8000));

    // The player's retry loads the page once more, by GET; eating again, it is
    // ended again and the message comes straight back.
    ASSERT_NO_FATAL_FAILURE(xdotool({"windowactivate", "--sync", QString::number(game()->winId())}));
    clickWidget(retry);
    ASSERT_TRUE(waitUntil([&] { return server().requestsTo(path).size() == loads + 1; }, 60000));
    EXPECT_EQ(server().requestsTo(path).last()["method"].toString(), "GET");
    ASSERT_TRUE(waitUntil([&] { return recovery->messageShown(); }, 120000));
    EXPECT_FALSE(waitUntil([&] { return server().requestsTo(path).size() > loads + 1; }, 5000));
}

// ------------------------------------------------------------ redirect loops

TEST_F(BadPages, ARedirectLoopEndsInTheClientsMessageWithARetry)
{
    const struct {
        const char* where;
        bool game;
    } cases[] = {{"the login page", false}, {"the game's hand-off", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        server().clearLog();
        const QString start = QStringLiteral("/loop?hop=0");
        if (c.game)
            startGameAt(start);
        else
            launcher()->WebBrowser1->Navigate(server().url(start.mid(1)));
        WebBrowser* browser = c.game ? game()->WebBrowser1 : launcher()->WebBrowser1;
        velmora::LoadErrors* errors = browser->loadErrors();
        // (The game window says that its page loads until then.)
        ASSERT_TRUE(
            waitUntil([&] { return errors->messageText().contains(QStringLiteral("该页面重定向次数过多")); }, 60000))
            << errors->messageText().toStdString();
        ASSERT_NE(browser->parentWidget()->findChild<QPushButton*>("PageMessageRetry"), nullptr);
        EXPECT_TRUE(onScreen(browser->parentWidget()->findChild<QPushButton*>("PageMessageRetry")->parentWidget()));
        const auto hops = [] {
            int n = 0;
            for (const QJsonObject& r : server().requests())
                n += r["path"].toString().startsWith("/loop");
            return n;
        };
        const int sent = hops();
        std::cout << "[          ] hops: " << sent << std::endl;
        keepShot(browser->window(), c.game ? "redirect-loop-game" : "redirect-loop-login");
        // Not tried again by itself: a loop does not mend in a few seconds.
        EXPECT_FALSE(waitUntil([&] { return hops() > sent; }, 8000));
        EXPECT_TRUE(errors->messageShown());
    }
}

}  // namespace
