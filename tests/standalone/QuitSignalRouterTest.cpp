// SIGINT and SIGTERM reach the program's quit path on the message thread instead of
// ending the process.
#include "standalone/QuitSignalRouter.h"
#include "support/MessagePump.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <csignal>

class StandaloneQuitSignals : public ::testing::TestWithParam<int>
{
};

TEST_P(StandaloneQuitSignals, RunTheQuitRequestOnTheMessageThread)
{
    int requests = 0;
    bool onMessageThread = false;
    {
        vortel::QuitSignalRouter router(
            [&]
            {
                ++requests;
                onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            });

        // std::raise hands the signal to this thread and its handler has run by the time raise
        // returns, so the count is still zero only if the handler defers the request.
        ASSERT_EQ(std::raise(GetParam()), 0);
        EXPECT_EQ(requests, 0) << "nothing runs inside the signal handler";
        EXPECT_TRUE(
            ravo::test::dispatchMessagesUntil([&] { return requests > 0; }, ravo::test::hungTestLimitMs));
    }
    // The router is gone at the end of the block, so exactly one request proves the signal queued
    // a single call and nothing ran twice.
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(onMessageThread);

    struct sigaction current
    {
    };
    // A null new action only reads the current one.
    sigaction(GetParam(), nullptr, &current);
    EXPECT_EQ(current.sa_handler, SIG_DFL) << "the default action is back once the router is gone";
}

INSTANTIATE_TEST_SUITE_P(Signals, StandaloneQuitSignals, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return info.param == SIGINT ? "Sigint" : "Sigterm"; });
