// The page recovery's own decisions, driven by the reports the browser would
// give it: no engine, no page process.
#include "browser/PageRecovery.h"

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
