/*
 * Floods a window gate and a console limiter with requests and counts what gets through. The
 * caller passes the time to the gate, so the tests can step across its time limits without
 * waiting. Both keep a total of what they refused and hand out a notice that is used up by reading
 * it.
 */
#include "browser/PageLimits.h"

#include <gtest/gtest.h>

using velmora::ConsoleLimit;
using velmora::NewWindowGate;

TEST(NewWindowGate, WithoutAGestureNothingGoesOutAndTheFirstRefusalIsToldOnce)
{
    NewWindowGate gate;
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(gate.admit(false, i * 100));
    EXPECT_EQ(gate.refused(), 200);
    EXPECT_TRUE(gate.takeFirstRefusal());
    EXPECT_FALSE(gate.takeFirstRefusal());
}

TEST(NewWindowGate, AGestureOpensAFewWindowsAndALaterGestureAFewMore)
{
    NewWindowGate gate;
    int out = 0;
    for (int i = 0; i < 50; ++i)
        out += gate.admit(true, 10 + i);  // one click handler opening 50 windows
    EXPECT_EQ(out, NewWindowGate::kPerGesture);
    // The wait runs from the first request at 10, not from the last one at 59; otherwise this
    // request would still be too early.
    EXPECT_TRUE(gate.admit(true, 10 + NewWindowGate::kGestureMs + 1));
    EXPECT_TRUE(gate.takeFirstRefusal());
}

TEST(NewWindowGate, TheClientsOwnScriptsAreTrustedForAMoment)
{
    NewWindowGate gate;
    gate.trustFor(1000);
    EXPECT_TRUE(gate.admit(false, 1000));
    // The last moment of trust is included, one later is not.
    EXPECT_TRUE(gate.admit(false, 1000 + NewWindowGate::kTrustMs));
    EXPECT_FALSE(gate.admit(false, 1000 + NewWindowGate::kTrustMs + 1));
}

TEST(ConsoleLimit, EachPageWritesItsShareAndTheRestIsCountedOnce)
{
    ConsoleLimit limit;
    int written = 0;
    for (int i = 0; i < 10000; ++i)
        written += limit.admit();
    EXPECT_EQ(written, ConsoleLimit::kPerPage);
    EXPECT_EQ(limit.takeDroppedNotice(), 10000 - ConsoleLimit::kPerPage);
    EXPECT_EQ(limit.takeDroppedNotice(), 0);
    // A new page gets a fresh share and starts with nothing dropped.
    limit.pageChanged();
    EXPECT_TRUE(limit.admit());
    EXPECT_EQ(limit.takeDroppedNotice(), 0);
}

TEST(ConsoleLimit, APageThatKeepsReloadingCannotWriteWithoutEnd)
{
    ConsoleLimit limit;
    int written = 0;
    for (int page = 0; page < 1000; ++page) {
        limit.pageChanged();
        for (int i = 0; i < 50; ++i)
            written += limit.admit();
    }
    // 50000 lines are tried. The total for the run is not reset by pageChanged(), so it stops the
    // output in the end.
    EXPECT_EQ(written, ConsoleLimit::kPerRun);
}
