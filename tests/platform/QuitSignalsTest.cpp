#include "platform/QuitSignals.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Platform::QuitSignals;

extern "C" void EarlierHandler(int) {}

// Each quit signal reaches the watcher's function once, on the watcher's thread; the handler
// that was there before comes back afterwards.
TEST(QuitSignals, TheFirstSignalCallsBackOnTheWatchersThread)
{
    struct sigaction earlier{};
    earlier.sa_handler = EarlierHandler;
    sigaction(SIGHUP, &earlier, nullptr);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    {
        SCOPED_TRACE(signal);
        std::mutex lock;
        std::condition_variable called;
        std::vector<int> seen;
        bool onOtherThread = false;
        const auto self = std::this_thread::get_id();
        {
            QuitSignals signals([&](int number) {
                std::lock_guard<std::mutex> guard(lock);
                seen.push_back(number);
                onOtherThread = std::this_thread::get_id() != self;
                called.notify_all();
            });
            raise(signal);
            std::unique_lock<std::mutex> wait(lock);
            called.wait(wait, [&]() { return !seen.empty(); });
        }
        EXPECT_EQ(seen, std::vector<int>{signal});
        EXPECT_TRUE(onOtherThread);
    }
    struct sigaction now{};
    sigaction(SIGHUP, nullptr, &now);
    EXPECT_EQ(now.sa_handler, &EarlierHandler);
    signal(SIGHUP, SIG_DFL);
}

// A program that did not end at the first signal ends at the second.
TEST(QuitSignals, ASecondSignalEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QuitSignals signals([](int) {});
            raise(SIGTERM);
            raise(SIGTERM);
            for (;;)
                pause();
        },
        testing::ExitedWithCode(128 + SIGTERM), "");
}

// A program stuck where it cannot answer (here a read that never returns) still ends at the first
// signal, once the grace period is over; before it, nothing happens.
TEST(QuitSignals, AProgramThatDoesNotEndWithinTheGracePeriodIsEnded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QuitSignals signals([](int) {}, std::chrono::milliseconds(200));
            alarm(5);  // still stuck by then: the grace period was never kept
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0)
                _exit(1);
            raise(SIGINT);
            char byte;
            (void)!read(pipeEnds[0], &byte, 1);
            _exit(2);
        },
        testing::ExitedWithCode(128 + SIGINT), "");
}
} // namespace
