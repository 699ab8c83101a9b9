/*
 * Checks three limits on what a web page may cause: opening windows, writing console lines and
 * using memory. The window gate is fed times in milliseconds by the caller, so the tests replay
 * sequences without waiting. Its state carries over from call to call, and a request passes either
 * on the player's gesture or on trust given beforehand by the client's script. The console limit
 * counts lines per page and per run, while the memory limit is a plain calculation from the
 * machine's size and an optional setting.
 */
#include "browser/PageLimits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using velmora::ConsoleLimit;
using velmora::NewWindowGate;

TEST(NewWindowGate, WithoutAGestureNothingGoesOutAndTheFirstRefusalIsToldOnce)
{
    NewWindowGate gate;
    // Two hundred requests spread over 20 seconds: time passing does not earn a page a window.
    for (int i = 0; i < 200; ++i)
        EXPECT_FALSE(gate.admit(false, i * 100));
    EXPECT_EQ(gate.refused(), 200);
    EXPECT_TRUE(gate.takeFirstRefusal());
    EXPECT_FALSE(gate.takeFirstRefusal());
}

// What the gate lets out of a sequence of the client's trust and the page's
// requests: one letter per request, Y out, N refused.
TEST(NewWindowGate, TheClientsScriptsAndThePlayersGesturesOpenOnlyTheirOwnWindows)
{
    enum Kind { Trust, ByPlayer, ByPage };
    struct Step {
        Kind kind;
        qint64 at;
    };
    // The cases are written relative to the gate's own constant, so they still test both sides of
    // the boundary if the trust time changes.
    constexpr qint64 trust = NewWindowGate::kTrustMs;
    // The last case traced: trust is given once, then five player requests arrive within 5 ms.
    // Three pass on the gesture's share, the fourth uses up the trust and the fifth is refused,
    // hence YYYYN. In the lapsing case the first trust has run out when the second is given, so
    // one window opens and not two.
    const struct {
        const char* name;
        std::vector<Step> steps;
        const char* out;
    } cases[] = {
        {"a partner button opens the one window of its script", {{Trust, 1000}, {ByPage, 1000}, {ByPage, 1001}}, "YN"},
        {"its window may come late within the trust", {{Trust, 1000}, {ByPage, 1000 + trust}}, "Y"},
        {"but not after it", {{Trust, 1000}, {ByPage, 1000 + trust + 1}}, "N"},
        {"two buttons, two windows", {{Trust, 0}, {Trust, 10}, {ByPage, 20}, {ByPage, 30}, {ByPage, 40}}, "YYN"},
        {"a window a button left unopened lapses",
         {{Trust, 0}, {Trust, trust + 1}, {ByPage, trust + 2}, {ByPage, trust + 3}},
         "YN"},
        {"each gesture opens its window", {{ByPlayer, 0}, {ByPlayer, 400}, {ByPlayer, 800}}, "YYY"},
        {"however fast the player goes, a few a second",
         {{ByPlayer, 0}, {ByPlayer, 10}, {ByPlayer, 20}, {ByPlayer, 30}, {ByPlayer, 40}, {ByPlayer, 1000}},
         "YYYNNY"},
        {"the page's own requests go nowhere in the player's second", {{ByPlayer, 0}, {ByPage, 1}}, "YN"},
        {"a gesture leaves the button's window to its script",
         {{Trust, 0}, {ByPlayer, 0}, {ByPage, 1}, {ByPage, 2}},
         "YYN"},
        {"a player's request beyond the second's share may still be the button's",
         {{Trust, 0}, {ByPlayer, 0}, {ByPlayer, 1}, {ByPlayer, 2}, {ByPlayer, 3}, {ByPlayer, 4}},
         "YYYYN"},
    };
    for (const auto& c : cases) {
        NewWindowGate gate;
        std::string out;
        for (const Step& step : c.steps) {
            // Giving trust is no request and adds no letter, so the result can be shorter than the
            // list of steps.
            if (step.kind == Trust)
                gate.trustFor(step.at);
            else
                out += gate.admit(step.kind == ByPlayer, step.at) ? 'Y' : 'N';
        }
        EXPECT_EQ(out, c.out) << c.name;
        // The gate's counter includes refused player requests as well as the page's.
        EXPECT_EQ(gate.refused(), std::count(out.begin(), out.end(), 'N')) << c.name;
    }
}

TEST(ConsoleLimit, EachPageWritesItsShareAndTheRestIsCountedOnce)
{
    ConsoleLimit limit;
    int written = 0;
    // admit() answers true for a line that may be written, and the sum counts those.
    for (int i = 0; i < 10000; ++i)
        written += limit.admit();
    EXPECT_EQ(written, ConsoleLimit::kPerPage);
    EXPECT_EQ(limit.takeDroppedNotice(), 10000 - ConsoleLimit::kPerPage);
    // Taking the notice resets the number, so the same dropped lines are not reported twice.
    EXPECT_EQ(limit.takeDroppedNotice(), 0);
    limit.pageChanged();
    EXPECT_TRUE(limit.admit());
    EXPECT_EQ(limit.takeDroppedNotice(), 0);
}

// A page change renews the page's share but not the run's. 1000 pages of 50 lines offer 50,000
// lines, and the total still stops at the run's limit.
TEST(ConsoleLimit, APageThatKeepsReloadingCannotWriteWithoutEnd)
{
    ConsoleLimit limit;
    int written = 0;
    for (int page = 0; page < 1000; ++page) {
        limit.pageChanged();
        for (int i = 0; i < 50; ++i)
            written += limit.admit();
    }
    EXPECT_EQ(written, ConsoleLimit::kPerRun);
}

TEST(PageMemoryLimit, AShareOfTheMachineWithinBoundsOrTheSetting)
{
    // Without a usable setting the limit is a third of the machine, held between 1536 and 8192:
    // 24000 gives 8000, 4096 would give 1365 and is raised to 1536, 128000 would give 42666 and is
    // lowered to 8192. A setting must be a positive number with nothing but blanks around it, and
    // it is then taken without those bounds.
    const struct {
        qint64 machineMb;
        const char* setting;
        qint64 limitMb;
    } cases[] = {
        {24000, "", 8000},                               // a third
        {4096, "", 1536},                                // a small machine: the floor a game needs
        {0, "", 1536},                                   // unknown
        {128000, "", 8192},                              // a large one: the ceiling
        {24000, "300", 300},                             // the setting wins
        {24000, " 300\n", 300}, {4096, "20000", 20000},  // also above the share
        {24000, "0", 8000},                              // not a limit
        {24000, "-5", 8000},    {24000, "lots", 8000},  {24000, "300MB", 8000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velmora::pageMemoryLimitMb(c.machineMb, c.setting), c.limitMb)
            << c.machineMb << " '" << c.setting << "'";
}
