// When a page that keeps opening dialogs is silenced.
#include "browser/DialogThrottle.h"

#include <gtest/gtest.h>

#include <vector>

using velmora::DialogThrottle;

namespace {

// Both times are milliseconds on a clock the test makes up, so nothing here has to wait.
struct Ask {
    qint64 at;
    qint64 openFor;  // how long it stays open when shown
};

// "Y" for each dialog shown, "N" for each refused.
std::string run(DialogThrottle& throttle, const std::vector<Ask>& asks)
{
    std::string shown;
    for (const Ask& ask : asks) {
        const bool allowed = throttle.allow(ask.at);
        // Only a dialog that was shown is reported closed, and at the moment it went away, because
        // the gap to the next one is measured from there.
        if (allowed)
            throttle.closed(ask.at + ask.openFor);
        shown += allowed ? 'Y' : 'N';
    }
    return shown;
}

}  // namespace

TEST(DialogThrottle, RunsOfDialogs)
{
    constexpr qint64 gap = DialogThrottle::kSuccessiveMs;
    // A run allows three dialogs and refuses the fourth. A pause of exactly gap still belongs to
    // the run, while gap + 1 begins a new one: in the third case the dialog opened at 60000 + gap
    // closes at 120000 + gap, and the next is asked for at 120000 + gap * 2.
    struct Case {
        const char* what;
        std::vector<Ask> asks;
        const char* shown;
    } cases[] = {
        {"one after another", {{0, 100}, {200, 100}, {400, 100}, {600, 100}}, "YYYN"},
        {"silenced until another page loads", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {100000, 0}, {200000, 0}}, "YYYNNN"},
        {"the gap counts from the close",
         {{0, 60000}, {60000 + gap, 60000}, {120000 + gap * 2, 10}, {120010 + gap * 3, 10}},
         "YYYN"},
        {"a longer gap starts a new run",
         {{0, 0}, {gap + 1, 0}, {2 * gap + 2, 0}, {3 * gap + 3, 0}, {4 * gap + 4, 0}},
         "YYYYY"},
        {"a pause inside a run starts it again",
         {{0, 0}, {1, 0}, {2, 0}, {gap + 3, 0}, {gap + 4, 0}, {gap + 5, 0}, {gap + 6, 0}},
         "YYYYYYN"},
    };
    for (const Case& c : cases) {
        DialogThrottle throttle;
        EXPECT_EQ(run(throttle, c.asks), c.shown) << c.what;
        // After the last ask, silenced() has to agree with the last answer given.
        EXPECT_EQ(throttle.silenced(), std::string(c.shown).back() == 'N') << c.what;
    }
}

TEST(DialogThrottle, AnotherPageStartsAfresh)
{
    DialogThrottle throttle;
    ASSERT_EQ(run(throttle, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}), "YYYN");
    throttle.pageChanged();
    EXPECT_FALSE(throttle.silenced());
    // Its first dialog, right away, starts a run of its own.
    EXPECT_EQ(run(throttle, {{4, 0}, {5, 0}, {6, 0}, {7, 0}}), "YYYN");
}
