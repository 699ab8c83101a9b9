// The built client as the system runs it: started as a process of its own
// (its login page is the fixture server's account page, which logs in with
// the account its profile keeps), ended by the system's signals, and started
// twice at once.
#include "tests/e2e/ClientHarness.h"
#include "tests/e2e/ClientProcess.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace velmora::test;

namespace {

class ClientProcess : public ::testing::TestWithParam<int> {};

// A cookie the page set just before the system ends the client is there at
// the next start: the signal ends it through its orderly teardown, code 0.
TEST_P(ClientProcess, EndsInOrderOnTheSignalAndKeepsTheCookieAPageJustSet)
{
    const int signo = GetParam();
    QTemporaryDir home;
    server().clearLog();
    QString account;
    {
        Client client(home.path());
        ASSERT_TRUE(client.start());
        const QList<Report> first = waitForReports(1);
        ASSERT_EQ(first.size(), 1) << "the account page never reported";
        EXPECT_FALSE(first[0].hadAccount);
        account = first[0].account;
        // Signalled the moment a request shows the engine holds the cookie
        // the page has just set (the report itself, or the login after it).
        ASSERT_TRUE(waitForAccountCookie(account)) << "the page's cookie never reached a request";
        client.signal(signo);
        EXPECT_TRUE(client.endsCleanly()) << "signal " << signo;
    }

    server().clearLog();
    Client again(home.path());
    ASSERT_TRUE(again.start());
    const QJsonObject login = server().waitForRequest(QStringLiteral("/account.html"), 90000);
    EXPECT_TRUE(cookieOf(login).contains(accountCookie(account))) << "cookie lost: " << cookieOf(login).toStdString();
    const QList<Report> second = waitForReports(1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_TRUE(second[0].hadAccount);
    EXPECT_EQ(second[0].account, account);
    again.signal(SIGTERM);
    EXPECT_TRUE(again.endsCleanly());
}

INSTANTIATE_TEST_SUITE_P(SystemSignals, ClientProcess, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
    return std::string(info.param == SIGTERM ? "SIGTERM" : info.param == SIGINT ? "SIGINT" : "SIGHUP");
});

TEST(TwoClients, StartedTogetherPlayTwoAccountsAndTheFirstKeepsItsLogin)
{
    QTemporaryDir home;
    const QString first = firstAccount(home.path());
    ASSERT_FALSE(first.isEmpty());
    const QString profiles = profilesFolder(home.path());
    EXPECT_TRUE(QDir(profiles + QStringLiteral("velmora")).exists()) << "not the usual profile";

    server().clearLog();
    QString second;
    {
        Client a(home.path()), b(home.path());
        ASSERT_TRUE(a.start());
        ASSERT_TRUE(b.start());
        const QList<Report> r = waitForReports(2);
        ASSERT_EQ(r.size(), 2);
        // One of them has the usual profile and its login; the other a fresh one.
        const Report& kept = r[0].hadAccount ? r[0] : r[1];
        const Report& fresh = r[0].hadAccount ? r[1] : r[0];
        EXPECT_TRUE(kept.hadAccount);
        EXPECT_EQ(kept.account, first);
        EXPECT_FALSE(fresh.hadAccount) << "both clients share one profile";
        ASSERT_NE(fresh.account, first);
        second = fresh.account;
        EXPECT_TRUE(QDir(profiles + QStringLiteral("velmora-2")).exists());

        // Both game pages keep asking their server, each with its own login.
        ASSERT_TRUE(
            waitUntil([&] { return tickCookiesOf(first).size() >= 4 && tickCookiesOf(second).size() >= 4; }, 90000))
            << "the two games did not both run";
        for (const QString& account : {first, second})
            for (const QString& cookie : tickCookiesOf(account))
                EXPECT_TRUE(cookie.contains(accountCookie(account)))
                    << account.toStdString() << " sent " << cookie.toStdString();

        a.signal(SIGTERM);
        b.signal(SIGTERM);
        EXPECT_TRUE(a.endsCleanly());
        EXPECT_TRUE(b.endsCleanly());
    }

    server().clearLog();
    Client alone(home.path());
    ASSERT_TRUE(alone.start());
    const QList<Report> r = waitForReports(1);
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].hadAccount);
    EXPECT_EQ(r[0].account, first) << "the usual profile lost its login";
    alone.signal(SIGTERM);
    EXPECT_TRUE(alone.endsCleanly());
}

// A client that died (killed, crashed) leaves its lock behind: the next start
// takes its profile over instead of moving to a fresh one.
TEST(TwoClients, AClientThatDiedLeavesItsProfileToTheNextStart)
{
    QTemporaryDir home;
    const QString first = firstAccount(home.path());
    ASSERT_FALSE(first.isEmpty());
    {
        server().clearLog();
        Client killed(home.path());
        ASSERT_TRUE(killed.start());
        ASSERT_EQ(waitForReports(1).size(), 1);
        killed.signal(SIGKILL);
        ASSERT_FALSE(killed.endsCleanly());
    }
    server().clearLog();
    Client next(home.path());
    ASSERT_TRUE(next.start());
    const QList<Report> r = waitForReports(1);
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r[0].hadAccount) << "started on a fresh profile";
    EXPECT_EQ(r[0].account, first);
    next.signal(SIGTERM);
    EXPECT_TRUE(next.endsCleanly());
}

}  // namespace
