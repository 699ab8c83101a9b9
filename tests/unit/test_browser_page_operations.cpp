// The order in which operations asked of a page run, and what holds them:
// driving a page from inside its own blocked script or from inside an event
// handler is the re-entrancy trap the queue exists for.
#include "browser/PageOperations.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using velmora::PageOperations;

namespace {

class PageOperationsTest : public ::testing::Test {
protected:
    // Appends name to the log when it runs.
    std::function<void()> op(char name)
    {
        return [this, name] { log += name; };
    }

    // Lets the queue's deferred runs happen.
    void settle(int ms = 0)
    {
        QElapsedTimer clock;
        clock.start();
        do
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        while (clock.elapsed() < ms);
        QCoreApplication::sendPostedEvents();
    }

    PageOperations ops{nullptr};
    std::string log;
};

}  // namespace

TEST_F(PageOperationsTest, RunAtOnceWhenNothingHoldsThem)
{
    ops.perform(op('a'));
    ops.perform(op('b'));
    EXPECT_EQ(log, "ab");
}

TEST_F(PageOperationsTest, AskedByAHandlerTheyRunAfterIt)
{
    ops.raise([&] {
        ops.perform(op('a'));
        ops.raise([&] { ops.perform(op('b')); });  // a handler within a handler
        log += 'h';
    });
    EXPECT_EQ(log, "h");
    settle();
    EXPECT_EQ(log, "hab");
}

TEST_F(PageOperationsTest, WhileAScriptWaitsNoPageIsDriven)
{
    PageOperations other{nullptr};
    ops.whileScriptWaits([&] {
        ops.perform(op('a'));
        other.perform(op('b'));
        log += 's';
    });
    EXPECT_EQ(log, "s");
    settle();
    EXPECT_EQ(log, "sab");
}

TEST_F(PageOperationsTest, WhatHandlersAskForGoesBeforeWhatWasQueuedEarlier)
{
    ops.holdForBlank(60000);
    ops.perform(op('x'));
    ops.perform(op('y'));
    ops.raise([&] {
        ops.perform(op('a'));
        ops.perform(op('b'));
    });
    settle();
    EXPECT_EQ(log, "");
    ops.releaseBlankHold();
    settle();
    EXPECT_EQ(log, "abxy");
}

TEST_F(PageOperationsTest, AnOperationsOwnHandlersGoBeforeTheRest)
{
    ops.holdForBlank(60000);
    ops.perform([&] {
        log += 'a';
        // As a load raises its before-navigate event, whose handler asks for more.
        ops.raise([&] { ops.perform(op('b')); });
    });
    ops.perform(op('c'));
    ops.releaseBlankHold();
    settle();
    EXPECT_EQ(log, "abc");
}

TEST_F(PageOperationsTest, ABlankPageThatNeverCommitsHoldsThemOnlySoLong)
{
    ops.holdForBlank(50);
    ops.perform(op('a'));
    settle();
    EXPECT_EQ(log, "");
    settle(200);
    EXPECT_EQ(log, "a");
}

TEST_F(PageOperationsTest, WhatWaitedForABlankPageOfAReplacedPageStillRuns)
{
    ops.holdForBlank(60000);
    ops.perform(op('a'));
    settle();
    ops.pageReplaced();
    ops.perform(op('b'));
    settle();
    EXPECT_EQ(log, "ab");
}

TEST_F(PageOperationsTest, ClearedTheyNeverRun)
{
    ops.holdForBlank(60000);
    ops.perform(op('a'));
    ops.raise([&] { ops.perform(op('b')); });
    ops.clear();
    ops.releaseBlankHold();
    settle();
    EXPECT_EQ(log, "");
}

TEST_F(PageOperationsTest, OneThatThrowsDoesNotStopTheRest)
{
    int reported = 0;
    velmora::setExceptionReporter([&](std::exception_ptr) { ++reported; });
    ops.holdForBlank(60000);
    ops.perform([] { throw std::runtime_error("page gone"); });
    ops.perform(op('b'));
    ops.raise([] { throw std::runtime_error("handler failed"); });
    ops.releaseBlankHold();
    settle();
    velmora::setExceptionReporter({});
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(log, "b");
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
