// The cache cleaner as the player meets it: opened from the game window's
// menu, with the real clean steps against the shared engine profile and the
// Flash folders of this run's home.
#include "app/Forms.h"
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
        ASSERT_NE(Form3, nullptr);
        // The game window as after a hand-off: shown, the dialog's opener.
        Form2->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form2));
    }
    void TearDown() override
    {
        if (Form3)
            Form3->close();
        stopClient();
    }

    static velmora::WebBrowser* browser() { return Form2->WebBrowser1; }

    // Loads an address in the game browser and waits until that document is complete.
    static bool load(const QString& url, int timeoutMs = 60000)
    {
        browser()->Navigate(url);
        return waitUntil([&] {
            return evaluate(browser(), QStringLiteral("location.href + '|' + document.readyState")).toString()
                   == url + QStringLiteral("|complete");
        }, timeoutMs);
    }

    // Whether the shown document can still fetch from its own server.
    static bool pageReachesServer(const QString& path)
    {
        evaluate(browser(), QStringLiteral("window.probe = ''; fetch('%1').then(r => r.text())"
                                           ".then(() => probe = 'ok', e => probe = 'error: ' + e); 'started'")
                                .arg(path));
        QString outcome;
        waitUntil([&] {
            outcome = evaluate(browser(), QStringLiteral("window.probe")).toString();
            return !outcome.isEmpty();
        }, 10000);
        return outcome == QLatin1String("ok");
    }

    // Requests the server received for exactly this path and query.
    static QList<QJsonObject> requestsFor(const QString& path)
    {
        QList<QJsonObject> found;
        for (const QJsonObject& r : server().requests())
            if (r.value(QStringLiteral("path")).toString() == path)
                found.append(r);
        return found;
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
        QTimer::singleShot(0, Form2, [&] {
            ran = true;
            EXPECT_EQ(QApplication::activeModalWidget(), Form3) << "the dialog is modal";
            EXPECT_TRUE(Form3->isVisible());
            steps();
            Form3->close();
        });
        Form2->N3Click(Form2->N3);
        EXPECT_FALSE(Form3->isVisible());
        return ran;
    }

    // Types the confirmation word, ticks the browser box and cleans `clicks` times.
    static void cleanBothCaches(int clicks)
    {
        QTest::keyClicks(Form3->Edit1, QStringLiteral("YES"));
        ASSERT_TRUE(Form3->Button1->isEnabled());
        if (!Form3->CheckBox1->isChecked())
            QTest::mouseClick(Form3->CheckBox1, Qt::LeftButton);
        ASSERT_TRUE(Form3->CheckBox1->isChecked());
        ASSERT_TRUE(Form3->CheckBox2->isChecked()) << "the Flash box starts ticked";
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(Form3->Button1, Qt::LeftButton);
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
    ASSERT_EQ(requestsFor(page).size(), 1);
    EXPECT_TRUE(cookieOf(requestsFor(page)[0]).contains(expectedCookie));

    // Loaded again from elsewhere, the page comes out of the cache: a load
    // completes only once its response is in, and the server logs a request
    // before it answers, so a fetch would be in the log by now.
    ASSERT_TRUE(load(away));
    ASSERT_TRUE(load(server().url(page.mid(1))));
    ASSERT_EQ(requestsFor(page).size(), 1) << "the page was not cached before the clean";

    // What the Flash player keeps for a site.
    const QString sharedObjects = QDir::homePath() + QStringLiteral("/.macromedia/Flash_Player/#SharedObjects");
    ASSERT_TRUE(QDir().mkpath(sharedObjects + QStringLiteral("/x/localhost")));
    {
        QFile sol(sharedObjects + QStringLiteral("/x/localhost/velmora.sol"));
        ASSERT_TRUE(sol.open(QIODevice::WriteOnly));
        sol.write("saved game state");
    }

    ASSERT_TRUE(withCleaner([] { cleanBothCaches(1); }));
    EXPECT_EQ(lines(Form3->ListBox1), QStringList({kBrowserLine, kFlashLine}));

    EXPECT_FALSE(QFileInfo::exists(sharedObjects + QStringLiteral("/x"))) << "Flash data left behind";
    EXPECT_TRUE(QFileInfo(sharedObjects).isDir()) << "only the folder's contents go";

    // The engine clears its cache in the background and says nothing when it
    // is done: load the page until it has to be fetched again.
    // A load in flight when the engine finishes may never complete: retry it.
    const bool refetched = waitUntil([&] {
        return load(away, 10000) && load(server().url(page.mid(1)), 10000) && requestsFor(page).size() >= 2;
    }, 120000);
    ASSERT_TRUE(refetched) << "the page still came from the cache after the clean";
    const QList<QJsonObject> fetches = requestsFor(page);
    ASSERT_EQ(fetches.size(), 2);
    EXPECT_TRUE(cookieOf(fetches[1]).contains(expectedCookie)) << "cookie lost: " << cookieOf(fetches[1]).toStdString();
    EXPECT_TRUE(evaluate(browser(), QStringLiteral("document.cookie")).toString().contains(expectedCookie));
}

// Fails with this engine version: once it has cleared its cache it swaps
// its network stack, and a document loaded before that fails every request
// ("Failed to fetch") until it is loaded anew, so a running game page loses
// its server. Enable once the clean brings the shown pages back.
TEST_F(CacheCleaner, DISABLED_TheShownPageStillReachesItsServerAfterAClean)
{
    const QString token = uniqueToken();
    ASSERT_TRUE(load(server().url(QStringLiteral("cache_away.html?run=") + token)));
    ASSERT_TRUE(pageReachesServer(QStringLiteral("/echo?before=") + token));

    ASSERT_TRUE(withCleaner([] { cleanBothCaches(1); }));

    int attempt = 0;
    EXPECT_TRUE(waitUntil([&] {
        return pageReachesServer(QStringLiteral("/echo?after=%1&attempt=%2").arg(token).arg(++attempt));
    }, 60000)) << "the page lost its server after the clean";
}

TEST_F(CacheCleaner, TwoCleansLeaveFourLinesAndReopeningShowsTheDialogAsLeft)
{
    ASSERT_TRUE(withCleaner([] { cleanBothCaches(2); }));
    const QStringList fourLines{kBrowserLine, kFlashLine, kBrowserLine, kFlashLine};
    EXPECT_EQ(lines(Form3->ListBox1), fourLines);

    ASSERT_TRUE(withCleaner([&] {
        EXPECT_EQ(Form3->Edit1->text(), QStringLiteral("YES"));
        EXPECT_TRUE(Form3->Button1->isEnabled());
        EXPECT_TRUE(Form3->CheckBox1->isChecked());
        EXPECT_TRUE(Form3->CheckBox2->isChecked());
        EXPECT_EQ(lines(Form3->ListBox1), fourLines);
    }));
}

}  // namespace
