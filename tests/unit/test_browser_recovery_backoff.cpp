// How long a dead page waits before it is brought back, and when the
// recoveries stop.
#include "browser/RecoveryBackoff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using velmora::RecoveryBackoff;

namespace {

constexpr int kGaveUp = -1;

struct Event {
    enum { Died, Recovered, Retry } what;
    qint64 at = 0;
};

Event died(qint64 at)
{
    return {Event::Died, at};
}
Event recovered(qint64 at = 0)
{
    return {Event::Recovered, at};
}
const Event retry{Event::Retry};

// The wait after each death, or kGaveUp.
// settleMs: how long a page must live after coming back for its recovery to count.
std::vector<int> run(const std::vector<Event>& events, qint64 settleMs = 0)
{
    RecoveryBackoff::setSettleMs(settleMs);
    RecoveryBackoff backoff;
    std::vector<int> waits;
    for (const Event& e : events) {
        if (e.what == Event::Died) {
            backoff.died(e.at);
            waits.push_back(backoff.givenUp() ? kGaveUp : backoff.delayMs());
        } else if (e.what == Event::Recovered) {
            backoff.recovered(e.at);
        } else {
            backoff.retryOnce();
        }
    }
    return waits;
}

// A page that dies count times, every step ms, and comes back each time.
std::vector<Event> diesAndRecovers(int count, qint64 step)
{
    std::vector<Event> events;
    for (int i = 0; i < count; ++i) {
        events.push_back(died(i * step));
        events.push_back(recovered(i * step));
    }
    return events;
}

}  // namespace

TEST(RecoveryBackoff, Schedules)
{
    static_assert(RecoveryBackoff::kAttempts == 3);
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::vector<int> waits;
    } cases[] = {
        {"each failure waits longer, then it gives up",
         {died(0), died(10), died(2000), died(6000), died(7000)},
         {0, 1000, 3000, kGaveUp, kGaveUp}},
        {"a recovery that works starts afresh",
         {died(0), died(10), recovered(), died(2000), died(2010)},
         {0, 1000, 0, 1000}},
        {"a retry after giving up gets one try",
         {died(0), died(1), died(2), died(3), retry, died(4)},
         {0, 1000, 3000, kGaveUp, kGaveUp}},
        {"a retry that works starts afresh",
         {died(0), died(1), died(2), died(3), retry, recovered(), died(4)},
         {0, 1000, 3000, kGaveUp, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.events), c.waits) << c.what;
}

TEST(RecoveryBackoff, APageThatDiesOftenWaitsLonger)
{
    // Ten deaths within a minute are still let through at once; the
    // eleventh and later wait, also when each recovery works.
    std::vector<int> waits = run(diesAndRecovers(12, 1000));
    EXPECT_EQ(waits, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2000, 2000}));

    // Deaths more than a minute before the last one no longer count.
    EXPECT_EQ(run(diesAndRecovers(12, 6001)), std::vector<int>(12, 0));
    EXPECT_EQ(run(diesAndRecovers(12, 6000)).back(), 2000);

    // Failing too, the longer of the two waits.
    std::vector<Event> events = diesAndRecovers(11, 100);
    for (qint64 at : {1200, 1300, 1400})
        events.push_back(died(at));
    EXPECT_EQ(run(events), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2000, 2000, 2000, 3000}));
}

TEST(RecoveryBackoff, APageThatDiesSoonAfterComingBackCountsAsAFailure)
{
    // A page that eats memory until it is killed comes back each time and
    // dies again a few seconds later: without the settling time it would
    // be brought back for ever.
    constexpr qint64 settle = 30000;
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::vector<int> waits;
    } cases[] = {
        {"dies 13 s after each recovery: backs off, then gives up",
         {died(0), recovered(500), died(13500), recovered(14000), died(27000), recovered(31000), died(44000)},
         {0, 1000, 3000, kGaveUp}},
        {"lives longer than the settling time: each death starts afresh",
         {died(0), recovered(500), died(31000), recovered(31500), died(62000)},
         {0, 0, 0}},
        {"the first death of a page that ran a long time is no failure", {died(100000)}, {0}},
        {"a retry after giving up that dies soon again gives up at once",
         {died(0), died(1), died(2), died(3), retry, recovered(10), died(5000)},
         {0, 1000, 3000, kGaveUp, kGaveUp}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.events, settle), c.waits) << c.what;
    RecoveryBackoff::setSettleMs(RecoveryBackoff::kSettleMs);
}
