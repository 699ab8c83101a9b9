// What a failed load means for the player, from a report's domain, number and
// whether the engine shows a page of its own, and which stored cookies a
// site's clearing takes.
#include "browser/LoadFailure.h"

#include <gtest/gtest.h>

using velmora::FailureDomain;
using velmora::FailureKind;

namespace {

struct Report {
    FailureDomain domain;
    int code;
    bool engineErrorPage;
    FailureKind kind;
};

TEST(LoadFailure, EngineReportsMeanWhatThePlayerIsTold)
{
    const Report reports[] = {
        {FailureDomain::Connection, -102, true, FailureKind::Network},     // refused
        {FailureDomain::Http, -324, true, FailureKind::Network},           // empty response
        {FailureDomain::Connection, -106, true, FailureKind::Network},     // offline
        {FailureDomain::Connection, -105, true, FailureKind::Network},     // name not resolved
        {FailureDomain::Internal, -3, false, FailureKind::Aborted},        // stopped or replaced
        {FailureDomain::Certificate, -202, true, FailureKind::Insecure},   // self-signed
        {FailureDomain::Connection, -107, true, FailureKind::Insecure},    // TLS handshake refused
        {FailureDomain::HttpStatus, 500, true, FailureKind::ServerError},  // no body
        {FailureDomain::HttpStatus, 500, false, FailureKind::ServerPage},  // the server's own page
        {FailureDomain::HttpStatus, 431, false, FailureKind::TooMuchStored},
        {FailureDomain::HttpStatus, 431, true, FailureKind::TooMuchStored},
    };
    for (const Report& r : reports) {
        EXPECT_EQ(velmora::classifyLoadFailure(r.domain, r.code, r.engineErrorPage), r.kind) << r.code;
        // Whatever the client shows itself has a reason to show.
        const bool ownMessage = r.kind != FailureKind::Aborted && r.kind != FailureKind::ServerPage;
        EXPECT_EQ(!velmora::failureReason(r.kind, r.code).isEmpty(), ownMessage) << r.code;
    }
    EXPECT_TRUE(velmora::retriesByItself(FailureKind::Network));
    EXPECT_TRUE(velmora::retriesByItself(FailureKind::TimedOut));
    EXPECT_FALSE(velmora::retriesByItself(FailureKind::Insecure));
}

TEST(LoadFailure, RetriesSlowDownToAMinuteAndKeepGoing)
{
    int last = 0;
    for (int retry = 0; retry < 100; ++retry) {
        const int delay = velmora::retryDelayMs(retry);
        EXPECT_GE(delay, last);
        EXPECT_LE(delay, 60000);
        last = delay;
    }
    EXPECT_EQ(velmora::retryDelayMs(0), 5000);
    EXPECT_EQ(last, 60000);
}

TEST(SiteCookies, AHostGetsItsOwnAndItsParentDomainsCookiesOnly)
{
    EXPECT_TRUE(velmora::cookieSentTo("127.0.0.1", "127.0.0.1"));
    EXPECT_TRUE(velmora::cookieSentTo("game.example.com", "game.example.com"));
    EXPECT_TRUE(velmora::cookieSentTo(".example.com", "game.example.com"));
    EXPECT_TRUE(velmora::cookieSentTo("Example.COM", "s1.game.example.com"));
    EXPECT_FALSE(velmora::cookieSentTo("badexample.com", "example.com"));
    EXPECT_FALSE(velmora::cookieSentTo("example.com", "badexample.com"));
    EXPECT_FALSE(velmora::cookieSentTo("s2.example.com", "s1.example.com"));
    EXPECT_FALSE(velmora::cookieSentTo("localhost", "127.0.0.1"));
    EXPECT_FALSE(velmora::cookieSentTo("", "example.com"));
}

}  // namespace
