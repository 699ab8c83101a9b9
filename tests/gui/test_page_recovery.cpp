// The page recovery's and the page watch's own decisions, driven by the reports the browser would
// give them: no engine, no page process.
#include "browser/PageRecovery.h"
#include "browser/PageWatch.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QWidget>

// A load the engine carries on from one dying page process to the next never
// brings the page back; once the recovery has given up, nothing may still be
// loading under its message, and the player's retry must load the page.
TEST(PageRecovery, GivingUpStopsTheLoadUnderWayAndRetryLoadsThePage)
{
    QWidget area;
    area.resize(320, 200);
    auto* page = new QWidget(&area);
    page->setGeometry(0, 0, 320, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));

    int reloads = 0;
    int stops = 0;
    velmora::PageRecovery recovery(
        page, [&] { ++reloads; }, [&] { ++stops; });
    recovery.loadRequested();
    recovery.loadStarted();
    // The page dies, then each recovery dies before any document came back.
    for (int death = 0; death <= velmora::PageRecovery::kAttempts; ++death)
        recovery.pageDied();

    ASSERT_TRUE(recovery.messageShown());
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(reloads, 0);

    QTest::mouseClick(recovery.retryButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return reloads == 1; }, 5000)) << "the retry waited for the stopped load";
    EXPECT_FALSE(recovery.messageShown());
}

// When a page counts as hung: a load asked of it that neither its answer nor
// the load's start follows in time; never while it waits on the player.
TEST(PageWatch, APageIsHungOnlyWhenItNeitherAnswersNorStartsTheLoad)
{
    enum Reply { Answers, StartsTheLoad, Silent, SilentInADialog };
    const struct {
        const char* what;
        bool engineSaysAnswering;
        Reply reply;
        bool answeringBefore;
        bool hung;
    } cases[] = {
        {"answers the client's script", true, Answers, true, false},
        {"starts the load without answering", true, StartsTheLoad, true, false},
        {"silent", true, Silent, true, true},
        {"silent while its dialog is open", true, SilentInADialog, true, false},
        {"the engine already knows", false, Silent, false, true},
        {"the engine's word while its dialog is open", false, SilentInADialog, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QObject owner;
        bool dialogOpen = c.reply == SilentInADialog;
        std::function<void()> answer;
        int hung = 0;
        velmora::PageWatch::Page page{[&] { return c.engineSaysAnswering; },
                                      [&](std::function<void()> answered) { answer = std::move(answered); },
                                      [&] { return dialogOpen; }};
        velmora::PageWatch watch(&owner, std::move(page), [&] { ++hung; });
        EXPECT_EQ(watch.answering(), c.answeringBefore);
        watch.watchLoad();
        if (c.reply == Answers)
            answer();
        else if (c.reply == StartsTheLoad)
            watch.settle();
        QTest::qWait(velmora::PageWatch::kAnswerLimitMs * 2 + 200);
        EXPECT_EQ(hung, c.hung ? 1 : 0);
        if (c.reply == SilentInADialog) {
            // The player answered; the page is still silent after that.
            dialogOpen = false;
            EXPECT_TRUE(QTest::qWaitFor([&] { return hung == 1; }, velmora::PageWatch::kAnswerLimitMs * 3));
        }
        // A late answer of a watch that gave up changes nothing.
        if (answer && c.reply != Answers)
            answer();
        EXPECT_LE(hung, 1);
    }
}
