// What the engine is asked to load for a navigation request, and how the
// engine's own requests are matched with navigations reported already.
#include "browser/AnnouncedNavigations.h"
#include "browser/NavigationPlan.h"
#include "browser/ReportedForms.h"
#include "browser/StartGameAddress.h"

#include <gtest/gtest.h>

#include <optional>

using namespace velmora;

namespace {

// One row of the table in ByRequest: a request and the plan expected from it. Rows are filled in
// member order, so the two defaulted members at the end can be left out. The expected POST state
// and body have no member here because the loop takes them from the request itself.
struct PlanCase {
    const char* what;
    NavigationRequest request;
    const char* url;  // empty: nothing the engine could load
    // Compared as a whole list, so the order of the headers counts as well as their contents.
    QList<HttpHeader> headers;
    // Stays empty when a target was given but the load cannot go to a frame, as in the row that
    // posts to "main".
    const char* frame = "";
    bool replace = false;
};

// Builds a request from literals. The body is optional because absent and empty differ:
// std::nullopt leaves a request that is no POST, while an empty QByteArray makes a POST that
// carries nothing.
NavigationRequest request(const char* url, int flags = 0, const char* target = "",
                          std::optional<QByteArray> body = std::nullopt, const char* contentType = "",
                          const char* headers = "")
{
    NavigationRequest r;
    r.url = QString::fromUtf8(url);
    r.flags = flags;
    r.targetFrame = QString::fromUtf8(target);
    r.postData = body;
    r.contentType = QString::fromUtf8(contentType);
    r.headers = QString::fromUtf8(headers);
    return r;
}

const HttpHeader kNoCache{"Cache-Control", "no-cache"};
const HttpHeader kPragma{"Pragma", "no-cache"};
const char* const kForm = "application/x-www-form-urlencoded";

}  // namespace

TEST(NavigationPlan, ByRequest)
{
    // Across the rows, 0x2 turns into replace, 0x4 into the two cache headers, and 0x1, 0x8 and
    // 0x10 change nothing. A body or headers win over both frame and replace: flags 0x2 with
    // target "main" and body "a=1" expect an empty frame and replace false.
    const PlanCase cases[] = {
        {"plain address", request("http://h/a?b=1"), "http://h/a?b=1", {}},
        {"typed without a scheme", request("example.com/x"), "http://example.com/x", {}},
        {"start-game address", request("client://loadgame|http://h/game"), "", {}},
        {"empty address", request(""), "", {}},
        {"form post",
         request("http://h/go", 0, "", QByteArray("a=1"), kForm),
         "http://h/go",
         {{"Content-Type", kForm}}},
        {"a given content type wins",
         request("http://h/go", 0, "", QByteArray("a"), kForm, "content-type: text/plain"),
         "http://h/go",
         {{"content-type", "text/plain"}}},
        {"post without a type", request("http://h/go", 0, "", QByteArray()), "http://h/go", {}},
        {"a type is only sent with a POST", request("http://h/go", 0, "", std::nullopt, kForm), "http://h/go", {}},
        {"header lines: trimmed, malformed ones left out",
         request("http://h/", 0, "", std::nullopt, "",
                 "X-A: 1\r\nno colon\r\n: nameless\r\n\r\n X-B :  two words \r\n"),
         "http://h/",
         {{"X-A", "1"}, {"X-B", "two words"}}},
        {"header values in UTF-8",
         request("http://h/", 0, "", std::nullopt, "", "X-Player: 玩家"),
         "http://h/",
         {{"X-Player", "玩家"}}},
        {"not from the cache", request("http://h/", 0x4), "http://h/", {kNoCache, kPragma}},
        {"not from the cache, one given",
         request("http://h/", 0x4, "", std::nullopt, "", "pragma: x"),
         "http://h/",
         {{"pragma", "x"}, kNoCache}},
        {"type first, the cache's last",
         request("http://h/", 0x4, "", QByteArray("a=1"), kForm, "X-A: 1"),
         "http://h/",
         {{"Content-Type", kForm}, {"X-A", "1"}, kNoCache, kPragma}},
        {"flags the engine has no equivalent for", request("http://h/", 0x1 | 0x8 | 0x10), "http://h/", {}},
        {"named frame", request("http://h/f", 0, "main"), "http://h/f", {}, "main"},
        {"named frame, no history", request("http://h/f", 0x2, "game"), "http://h/f", {}, "game", true},
        {"no history", request("http://h/", 0x2), "http://h/", {}, "", true},
        // Neither a frame's load nor a replacing one can carry a body or headers.
        {"post to a frame",
         request("http://h/f", 0x2, "main", QByteArray("a=1"), kForm),
         "http://h/f",
         {{"Content-Type", kForm}}},
        {"headers to a frame",
         request("http://h/f", 0, "main", std::nullopt, "", "X-A: 1"),
         "http://h/f",
         {{"X-A", "1"}}},
        {"not from the cache to a frame", request("http://h/f", 0x4, "main"), "http://h/f", {kNoCache, kPragma}},
    };
    for (const PlanCase& c : cases) {
        const NavigationPlan plan = planNavigation(c.request);
        const QString url = QString::fromUtf8(c.url);
        EXPECT_EQ(plan.loadable(), !url.isEmpty()) << c.what;
        // A plan that is not loadable promises nothing about its url, so only loadable ones are
        // compared; the checks below still hold for both kinds.
        if (!url.isEmpty()) {
            EXPECT_EQ(plan.url, QUrl(url)) << c.what;
        }
        EXPECT_EQ(plan.post, c.request.isPost()) << c.what;
        // A request without a body must give an empty one in the plan, not leftover bytes.
        EXPECT_EQ(plan.body, c.request.postData.value_or(QByteArray())) << c.what;
        EXPECT_EQ(plan.headers, c.headers) << c.what;
        EXPECT_EQ(plan.frame, QString::fromUtf8(c.frame)) << c.what;
        EXPECT_EQ(plan.replace, c.replace) << c.what;
    }
}

TEST(NavigationPlan, KeywordTargetsNameNoFrame)
{
    // Keywords match in any case, hence "_SELF" and "_Top".
    for (const char* target : {"", "_self", "_top", "_parent", "_blank", "_main", "_search", "_media", "_SELF", "_Top"})
        EXPECT_FALSE(isFrameName(QString::fromUtf8(target))) << target;
    // A leading underscore alone makes no keyword: "_game" is a frame. The underscore must also
    // stand in front, so "self" and "top_" are frames too.
    for (const char* target : {"main", "_game", "self", "top_", "框架"})
        EXPECT_TRUE(isFrameName(QString::fromUtf8(target))) << target;
}

TEST(AnnouncedNavigations, EachAnnouncementLetsOneRequestThrough)
{
    // Times are passed in as plain milliseconds, so no test here waits on a clock. Two
    // announcements of one address count as two: the miss on /b uses up neither, two requests for
    // /a pass and the third is refused.
    AnnouncedNavigations announced;
    announced.announce(QUrl("http://h/a"), 0);
    announced.announce(QUrl("http://h/a"), 10);
    EXPECT_FALSE(announced.take(QUrl("http://h/b"), 20));
    EXPECT_TRUE(announced.take(QUrl("http://h/a"), 20));
    EXPECT_TRUE(announced.take(QUrl("http://h/a"), 20));
    EXPECT_FALSE(announced.take(QUrl("http://h/a"), 20));

    announced.announce(QUrl("http://h/c"), 30);
    announced.clear();
    EXPECT_FALSE(announced.take(QUrl("http://h/c"), 30));
}

TEST(AnnouncedNavigations, MatchesTheResolvedPath)
{
    // The dot segments are resolved on both sides: first in the announced address, then in the
    // requested one. The first take uses up its announcement, so the second half needs its own.
    AnnouncedNavigations announced;
    announced.announce(QUrl("http://h/a/../b/./c"), 0);
    EXPECT_TRUE(announced.take(QUrl("http://h/b/c"), 0));
    announced.announce(QUrl("http://h/b/c"), 0);
    EXPECT_TRUE(announced.take(QUrl("http://h/x/../b/c"), 0));
}

TEST(AnnouncedNavigations, GoStale)
{
    const qint64 life = AnnouncedNavigations::kLifetimeMs;
    AnnouncedNavigations announced;
    announced.announce(QUrl("http://h/a"), 1000);
    // The limit is inclusive: an age of exactly the lifetime still matches, one millisecond more
    // does not.
    EXPECT_TRUE(announced.take(QUrl("http://h/a"), 1000 + life));
    announced.announce(QUrl("http://h/a"), 1000);
    EXPECT_FALSE(announced.take(QUrl("http://h/a"), 1000 + life + 1));

    // A stale announcement neither hides a fresh one of the same address nor
    // lets a request through after it.
    announced.clear();
    announced.announce(QUrl("http://h/a"), 0);
    // At life + 500 the first announcement is life + 500 old and stale, while this one is 1500 ms
    // old and fresh. One request passes on the fresh one, and the next finds nothing it may use.
    announced.announce(QUrl("http://h/a"), life - 1000);
    EXPECT_TRUE(announced.take(QUrl("http://h/a"), life + 500));
    EXPECT_FALSE(announced.take(QUrl("http://h/a"), life + 500));
}

// A form's POST as it would be reported: it starts as a GET, and setting the body is what turns it
// into a POST.
NavigationRequest posted(const char* url, const char* body)
{
    NavigationRequest r = NavigationRequest::get(QString::fromUtf8(url));
    r.postData = QByteArray(body);
    r.contentType = QStringLiteral("application/x-www-form-urlencoded");
    return r;
}

TEST(ReportedForms, TheNewestFreshReportOfTheAddressIsTakenAndTheRestGoes)
{
    const qint64 life = ReportedForms::kLifetimeMs;
    ReportedForms forms;
    forms.add("http://h/login", posted("http://h/login", "old"), 0);
    forms.add("http://h/login", posted("http://h/login", "new"), 10);
    forms.add("http://h/other", posted("http://h/other", "x"), 10);
    // A miss must leave the reports alone, or the take of /login right after it would find
    // nothing.
    EXPECT_FALSE(forms.take("http://h/none", 20));
    const auto taken = forms.take("http://h/login", 20);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->request.postData, QByteArray("new"));
    // The others were for navigations that did not happen.
    EXPECT_FALSE(forms.take("http://h/other", 20));
    EXPECT_FALSE(forms.take("http://h/login", 20));

    // The successful take above emptied the list, so this report is the only one and its age alone
    // can make the take fail.
    forms.add("http://h/login", posted("http://h/login", "late"), 0);
    EXPECT_FALSE(forms.take("http://h/login", life + 1)) << "stale";
}

TEST(ReportedForms, AnUnreportedFormStillGoesOutAsAnEmptyPost)
{
    ReportedForms forms;
    const NavigationRequest request = forms.takeOrEmptyPost("http://h/login", 0);
    EXPECT_EQ(request.url, "http://h/login");
    // Asserted, not just expected, because the next line dereferences the optional body.
    ASSERT_TRUE(request.isPost());
    EXPECT_TRUE(request.postData->isEmpty());
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");

    // Adds kKept + 1 reports, one more than fits, so the report under "0" is pushed out and the
    // one under kKept stays. Reports are found by the address given to add, not by the url inside
    // the request, which is the same for all of these.
    for (int i = 0; i <= ReportedForms::kKept; ++i)
        forms.add(QString::number(i), posted("http://h/a", "x"), 0);
    EXPECT_FALSE(forms.take("0", 0)) << "only the newest are kept";
    EXPECT_TRUE(forms.take(QString::number(ReportedForms::kKept), 0));
}

TEST(StartGameAddress, OnlyTheClientSchemeStartsTheGame)
{
    // The scheme alone decides, in any case: "client:x" has neither slashes nor "loadgame" and
    // still counts.
    for (const char* address : {"client://loadgame|http://h/g", "client:x", "Client://loadgame|x"})
        EXPECT_TRUE(isStartGameAddress(QString::fromUtf8(address))) << address;
    // The scheme must match whole and end in a colon, so "clients:", "clientx:" and a bare
    // "client" fail, as does "client" as a host name.
    for (const char* address : {"clients://loadgame|http://h/g", "http://client/", "client", "clientx:"})
        EXPECT_FALSE(isStartGameAddress(QString::fromUtf8(address))) << address;
}

TEST(PageAddress, OnlyTheEnginesOwnSchemesArePages)
{
    // The start-game address counts as a page address here, although planNavigation gives the
    // engine nothing to load for it.
    for (const char* address : {"http://h/", "HTTPS://h/x", "about:blank", "data:text/html,x", "blob:http://h/1",
                                "file:///tmp/x", "client://loadgame|http://h/g"})
        EXPECT_TRUE(isPageAddress(QString::fromUtf8(address))) << address;
    for (const char* address : {"mailto:a@b.c", "im://message/?uin=1", "chatim://talk?uin=8", "tel:123", "ftp://h/"})
        EXPECT_FALSE(isPageAddress(QString::fromUtf8(address))) << address;
}
