// What a server's failed answer means for the player, what the client says of
// each failure and which it retries, and which stored cookies a site's
// clearing takes.
#include "browser/LoadFailure.h"

#include <gtest/gtest.h>

using velmora::FailureKind;

namespace {

TEST(LoadFailure, ServerAnswersMeanWhatThePlayerIsTold)
{
    // The status alone does not settle the kind: 500 with a page of its own is left to the server,
    // and without one it becomes the client's error. 431 gives the same kind either way.
    const struct {
        int status;
        bool hasOwnPage;
        FailureKind kind;
    } answers[] = {
        {200, true, FailureKind::None},
        {304, false, FailureKind::None},
        {404, true, FailureKind::ServerPage},  // the server's own page, shown as sent
        {500, true, FailureKind::ServerPage},
        {500, false, FailureKind::ServerError},  // nothing to show: the client's message
        {503, false, FailureKind::ServerError},
        {431, true, FailureKind::TooMuchStored},  // its page cannot help
        {431, false, FailureKind::TooMuchStored},
    };
    for (const auto& a : answers)
        EXPECT_EQ(velmora::classifyHttpStatus(a.status, a.hasOwnPage), a.kind) << a.status << a.hasOwnPage;
}

TEST(LoadFailure, WhatTheClientShowsItselfHasAReasonAndOnlyTheNetworkIsRetried)
{
    const struct {
        FailureKind kind;
        bool ownMessage;
        bool retried;
    } kinds[] = {
        {FailureKind::None, false, false},
        {FailureKind::Aborted, false, false},
        {FailureKind::ServerPage, false, false},
        {FailureKind::Network, true, true},
        {FailureKind::TimedOut, true, true},
        {FailureKind::Insecure, true, false},
        {FailureKind::ServerError, true, false},
        {FailureKind::TooMuchStored, true, false},
        {FailureKind::TooManyRedirects, true, false},
        {FailureKind::LoginCancelled, true, false},
    };
    for (const auto& k : kinds) {
        // A reason is non-empty exactly for the kinds the client reports itself. The status 500 is
        // passed for all of them, so an empty text comes from the kind and not from a missing
        // status.
        EXPECT_EQ(!velmora::failureReason(k.kind, 500).isEmpty(), k.ownMessage) << int(k.kind);
        EXPECT_EQ(velmora::retriesByItself(k.kind), k.retried) << int(k.kind);
    }
}

// Checks the shape of the delays and not each step: they start at 5 seconds, never shrink and stop
// at 60. A hundred retries go far enough to show overflow, since 5000 doubled 19 times no longer
// fits a 32-bit int.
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
    // Letter case does not matter, and the host may lie several levels below the cookie's domain.
    EXPECT_TRUE(velmora::cookieSentTo("Example.COM", "s1.game.example.com"));
    // A shared ending is not enough: the match must begin at a dot, so "badexample.com" and
    // "example.com" are strangers in both directions.
    EXPECT_FALSE(velmora::cookieSentTo("badexample.com", "example.com"));
    EXPECT_FALSE(velmora::cookieSentTo("example.com", "badexample.com"));
    // Two hosts under one parent do not get each other's cookies.
    EXPECT_FALSE(velmora::cookieSentTo("s2.example.com", "s1.example.com"));
    EXPECT_FALSE(velmora::cookieSentTo("localhost", "127.0.0.1"));
    // An empty domain matches no host, although every name ends with the empty text.
    EXPECT_FALSE(velmora::cookieSentTo("", "example.com"));
}

}  // namespace
