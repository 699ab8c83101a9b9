// The cache cleaner as the player meets it: opened from the game window's
// menu, with the real clean steps against the shared engine profile and the
// Flash folders of this run's home.
#include "browser/BrowserProfile.h"
#include "browser/WebBrowser.h"
#include "cachecleaner/CleanCache.h"
#include "game/GameForm.h"
#include "launcher/EnterForm.h"
#include "tests/e2e/ClientHarness.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>

using namespace velmora::test;

namespace {

const QString kBrowserLine = QStringLiteral("浏览器缓存清理成功！");
const QString kFlashLine = QStringLiteral("Flash缓存清理成功！");
const QString kFlashFailedLine = QStringLiteral("Flash缓存未能全部清理，部分文件无法删除。");

QStringList lines(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The engine profile outlives each test: every test uses addresses of its own.
QString uniqueToken()
{
    return QUuid::createUuid().toString(QUuid::Id128);
}

class CacheCleaner : public ::testing::Test {
protected:
    void SetUp() override
    {
        server().clearLog();
        startClient();
        ASSERT_NE(cleaner(), nullptr);
        // The game window as after a hand-off: shown, the dialog's opener.
        game()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(game()));
    }
    void TearDown() override
    {
        if (cleaner())
            cleaner()->close();
        stopClient();
    }

    static velmora::WebBrowser* browser() { return game()->WebBrowser1; }

    // Loads an address in the game browser and waits until that document is complete.
    static bool load(const QString& url, int timeoutMs = 60000)
    {
        browser()->Navigate(url);
        return waitUntil(
            [&] {
            return evaluate(browser(), QStringLiteral("location.href + '|' + document.readyState")).toString() ==
                   url + QStringLiteral("|complete");
            },
            timeoutMs);
    }

    static QString cookieOf(const QJsonObject& request)
    {
        return request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("Cookie")).toString();
    }

    // Opens the dialog through the window menu's command, which shows it
    // modally and returns only once it is closed: the steps run from inside
    // that modal loop, and the dialog is closed with its close box afterwards
    // whatever they met.
    static bool withCleaner(const std::function<void()>& steps)
    {
        bool ran = false;
        QTimer::singleShot(0, game(), [&] {
            ran = true;
            EXPECT_EQ(QApplication::activeModalWidget(), cleaner()) << "the dialog is modal";
            EXPECT_TRUE(cleaner()->isVisible());
            steps();
            cleaner()->close();
        });
        game()->N3Click(game()->N3);
        EXPECT_FALSE(cleaner()->isVisible());
        return ran;
    }

    // Types the confirmation word, ticks the browser box and cleans `clicks` times.
    static void cleanBothCaches(int clicks)
    {
        QTest::keyClicks(cleaner()->Edit1, QStringLiteral("YES"));
        ASSERT_TRUE(cleaner()->Button1->isEnabled());
        if (!cleaner()->CheckBox1->isChecked())
            QTest::mouseClick(cleaner()->CheckBox1, Qt::LeftButton);
        ASSERT_TRUE(cleaner()->CheckBox1->isChecked());
        ASSERT_TRUE(cleaner()->CheckBox2->isChecked()) << "the Flash box starts ticked";
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(cleaner()->Button1, Qt::LeftButton);
    }
};

TEST_F(CacheCleaner, CleaningRefetchesACachedPageWithTheCookieStillSentAndEmptiesTheFlashFolders)
{
    const QString token = uniqueToken();
    const QString page = QStringLiteral("/cache_page.html?cache=1&run=") + token;
    const QString away = server().url(QStringLiteral("cache_away.html?run=") + token);
    const QString expectedCookie = QStringLiteral("velmora_test=") + token;

    // A logged-in session: the server's cookie is in the profile.
    ASSERT_TRUE(load(server().url(QStringLiteral("cookie?value=") + token)));
    ASSERT_TRUE(evaluate(browser(), QStringLiteral("document.cookie")).toString().contains(expectedCookie));

    ASSERT_TRUE(load(server().url(page.mid(1))));
    ASSERT_EQ(server().requestsTo(page).size(), 1);
    EXPECT_TRUE(cookieOf(server().requestsTo(page)[0]).contains(expectedCookie));

    // Loaded again from elsewhere, the page comes out of the cache: a load
    // completes only once its response is in, and the server logs a request
    // before it answers, so a fetch would be in the log by now.
    ASSERT_TRUE(load(away));
    ASSERT_TRUE(load(server().url(page.mid(1))));
    ASSERT_EQ(server().requestsTo(page).size(), 1) << "the page was not cached before the clean";

    // What the Flash player keeps for a site.
    const QString sharedObjects = QDir::homePath() + QStringLiteral("/.macromedia/Flash_Player/#SharedObjects");
    ASSERT_TRUE(QDir().mkpath(sharedObjects + QStringLiteral("/x/localhost")));
    {
        QFile sol(sharedObjects + QStringLiteral("/x/localhost/velmora.sol"));
        ASSERT_TRUE(sol.open(QIODevice::WriteOnly));
        sol.write("saved game state");
    }

    ASSERT_TRUE(withCleaner([] { cleanBothCaches(1); }));
    EXPECT_EQ(lines(cleaner()->ListBox1), QStringList({kBrowserLine, kFlashLine}));

    EXPECT_FALSE(QFileInfo::exists(sharedObjects + QStringLiteral("/x"))) << "Flash data left behind";
    EXPECT_TRUE(QFileInfo(sharedObjects).isDir()) << "only the folder's contents go";

    // The engine clears its cache in the background and says nothing when it
    // is done: load the page until it has to be fetched again.
    // A load in flight when the engine finishes may never complete: retry it.
    const bool refetched = waitUntil(
        [&] {
        return load(away, 10000) && load(server().url(page.mid(1)), 10000) && server().requestsTo(page).size() >= 2;
        },
        120000);
    ASSERT_TRUE(refetched) << "the page still came from the cache after the clean";
    const QList<QJsonObject> fetches = server().requestsTo(page);
    ASSERT_EQ(fetches.size(), 2);
    EXPECT_TRUE(cookieOf(fetches[1]).contains(expectedCookie)) << "cookie lost: " << cookieOf(fetches[1]).toStdString();
    EXPECT_TRUE(evaluate(browser(), QStringLiteral("document.cookie")).toString().contains(expectedCookie));
}

// The engine swaps its network stack once it has cleared its cache; a page
// loaded before that must not lose its server: a game page asking its server
// every half second keeps being answered, with its login cookie.
TEST_F(CacheCleaner, AGamePageKeepsReachingItsServerWithItsCookieAfterAClean)
{
    const QString token = uniqueToken();
    const QString tick = QStringLiteral("/tick?run=") + token;
    const QString cached = QStringLiteral("cache_page.html?cache=1&probe=") + token;
    const QString expectedCookie = QStringLiteral("velmora_test=") + token;
    auto ticks = [&] {
        QList<QJsonObject> found;
        for (const QJsonObject& r : server().requests())
            if (r.value(QStringLiteral("path")).toString().startsWith(tick + QLatin1Char('&')))
                found.append(r);
        return found;
    };

    ASSERT_TRUE(load(server().url(QStringLiteral("cookie?value=") + token)));
    ASSERT_TRUE(load(server().url(QStringLiteral("ticker.html?run=") + token)));
    ASSERT_TRUE(waitUntil([&] { return ticks().size() >= 2; }, 30000)) << "the page never asked its server";
    evaluate(browser(), QStringLiteral("window.sameDocument = '%1'").arg(token));

    // A page of the launcher's browser tells when the engine has really
    // cleared its cache: a page it keeps is fetched again.
    velmora::WebBrowser* other = launcher()->WebBrowser1;
    auto loadOther = [&](const QString& url, int timeoutMs) {
        other->Navigate(url);
        return waitUntil(
            [&] {
            return evaluate(other, QStringLiteral("location.href + '|' + document.readyState")).toString() ==
                   url + QStringLiteral("|complete");
            },
            timeoutMs);
    };
    ASSERT_TRUE(loadOther(server().url(cached), 60000));
    ASSERT_TRUE(loadOther(server().url(QStringLiteral("cache_away.html?run=") + token), 60000));
    ASSERT_TRUE(loadOther(server().url(cached), 60000));
    ASSERT_EQ(server().requestsTo(QLatin1Char('/') + cached).size(), 1) << "the probe page was not cached";

    ASSERT_TRUE(withCleaner([] { cleanBothCaches(1); }));

    ASSERT_TRUE(waitUntil(
        [&] {
        return loadOther(server().url(QStringLiteral("cache_away.html?run=") + token), 10000) &&
               loadOther(server().url(cached), 10000) && server().requestsTo(QLatin1Char('/') + cached).size() >= 2;
        },
        120000))
        << "the engine never cleared its cache";

    // From here on the page must go on being answered: ten more of its
    // half-second questions reach the server within a generous limit.
    const qsizetype seen = ticks().size();
    EXPECT_TRUE(waitUntil([&] { return ticks().size() >= seen + 10; }, 30000))
        << "the page lost its server after the clean: "
        << evaluate(browser(), QStringLiteral("failed + ' failed, last: ' + lastError")).toString().toStdString();
    const QList<QJsonObject> all = ticks();
    for (qsizetype i = seen; i < all.size(); ++i)
        EXPECT_TRUE(cookieOf(all[i]).contains(expectedCookie)) << "cookie lost: " << cookieOf(all[i]).toStdString();
    EXPECT_EQ(evaluate(browser(), QStringLiteral("window.sameDocument")).toString(), token)
        << "the page was loaded anew: the game would have lost its state";
}

// A line says a step succeeded only when it did, at the moment it is shown:
// the engine's cached pages are gone from disk by then, and Flash data the
// clean leaves where it is (a folder reached through a link) is reported as
// left.
TEST_F(CacheCleaner, ReportsOnlyWhatItDid)
{
    const QString token = uniqueToken();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(load(server().url(QStringLiteral("cache_page.html?cache=1&n=%1&run=%2").arg(i).arg(token))));
    QStringList cached;
    ASSERT_TRUE(waitUntil([&] { return !(cached = velmora::BrowserProfile::httpCacheEntries()).isEmpty(); }, 30000))
        << "nothing was cached on disk";

    // The player keeps the Flash player's files on another disk, linked in.
    const QString elsewhere = QDir::homePath() + QStringLiteral("/other-disk/#SharedObjects");
    ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/x/localhost")));
    {
        QFile sol(elsewhere + QStringLiteral("/x/localhost/velmora.sol"));
        ASSERT_TRUE(sol.open(QIODevice::WriteOnly));
        sol.write("saved game state");
    }
    const QString player = QDir::homePath() + QStringLiteral("/.macromedia/Flash_Player");
    ASSERT_TRUE(QDir().mkpath(player));
    ASSERT_TRUE(QFile::link(elsewhere, player + QStringLiteral("/#SharedObjects")));

    QStringList leftWhenShown;
    ASSERT_TRUE(withCleaner([&] {
        cleanBothCaches(1);
        for (const QString& file : cached)
            if (QFileInfo::exists(file))
                leftWhenShown << file;
    }));
    EXPECT_EQ(lines(cleaner()->ListBox1), QStringList({kBrowserLine, kFlashFailedLine}));
    EXPECT_TRUE(leftWhenShown.isEmpty()) << "said cleared while still cached: "
                                         << leftWhenShown.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/x/localhost/velmora.sol")))
        << "the clean followed the link";
}

TEST_F(CacheCleaner, TwoCleansLeaveFourLinesAndReopeningShowsTheDialogAsLeft)
{
    ASSERT_TRUE(withCleaner([] { cleanBothCaches(2); }));
    const QStringList fourLines{kBrowserLine, kFlashLine, kBrowserLine, kFlashLine};
    EXPECT_EQ(lines(cleaner()->ListBox1), fourLines);

    ASSERT_TRUE(withCleaner([&] {
        EXPECT_EQ(cleaner()->Edit1->text(), QStringLiteral("YES"));
        EXPECT_TRUE(cleaner()->Button1->isEnabled());
        EXPECT_TRUE(cleaner()->CheckBox1->isChecked());
        EXPECT_TRUE(cleaner()->CheckBox2->isChecked());
        EXPECT_EQ(lines(cleaner()->ListBox1), fourLines);
    }));
}

}  // namespace
