/*
 * Drives the platform thread, mutex and C-style random-number wrappers through gtest. The Thread
 * tests hold a worker inside its body with an atomic flag, check its state from the main thread,
 * then join it and reuse the same object. The priority test reads the worker's niceness from
 * inside the worker. The Mutex test nests three locks on one thread and probes the mutex from
 * short-lived std::threads. The CRandom test pins the generator to a known sequence and checks
 * that the free CRand functions keep a separate generator per thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

#include <sys/resource.h>

#include "platform/CRandom.h"
#include "platform/Clock.h"
#include "platform/Mutex.h"
#include "platform/Thread.h"

using namespace Platform;

TEST(Thread, RunsBodyOnceAndJoins)
{
    std::atomic<int> runs{0};
    // Keeps the worker spinning, so IsStarted and IsRunning are checked while its body is surely
    // still running.
    std::atomic<bool> release{false};
    // Written by the worker and read only after Join, which orders the two accesses.
    uint64_t workerId = 0;
    Thread thread;
    ASSERT_TRUE(thread.Start([&] {
        workerId = Thread::CurrentId();
        ++runs;
        while (!release)
            SleepMs(1);
    }));
    EXPECT_TRUE(thread.IsStarted());
    EXPECT_TRUE(thread.IsRunning());
    // A Start on a thread that is already running must be refused.
    EXPECT_FALSE(thread.Start([] {}));
    release = true;
    thread.Join();
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(1, runs.load());
    EXPECT_NE(0u, workerId);
    EXPECT_NE(Thread::CurrentId(), workerId);

    // A joined thread may be started again.
    ASSERT_TRUE(thread.Start([&] { ++runs; }));
    thread.Join();
    EXPECT_EQ(2, runs.load());
}

TEST(Thread, LowerPriorityIsHonoured)
{
    // No real niceness is -100, so this value shows that the body never ran.
    int niceness = -100;
    bool taken = false;
    Thread thread;
    ASSERT_TRUE(thread.Start(
        [&] {
            // getpriority can return -1 as a real value, so errno is cleared before the call.
            errno = 0;
            niceness = getpriority(PRIO_PROCESS, static_cast<id_t>(Thread::CurrentId()));
            // Lowest is lower than BelowNormal, so this moves the niceness further in the
            // direction an unprivileged thread may take.
            taken = Thread::SetCurrentPriority(ThreadPriority::Lowest);
        },
        ThreadPriority::BelowNormal));
    thread.Join();
    // BelowNormal is expected to give the worker a niceness of 5.
    EXPECT_EQ(5, niceness);
    EXPECT_TRUE(taken);
}

TEST(Mutex, ReentersOnOwnerThreadAndExcludesOthers)
{
    Mutex mutex;
    MutexLock outer(mutex);
    {
        MutexLock inner(mutex); // would deadlock if not recursive
        // lock_guard works here because Mutex has lock and unlock members; this is a third level
        // on the owner thread.
        std::lock_guard<Mutex> third(mutex);
        bool otherGot = true;
        // TryLock from another thread must fail while this thread holds the mutex three levels
        // deep.
        std::thread other([&] { otherGot = mutex.TryLock(); });
        other.join();
        EXPECT_FALSE(otherGot);
    }
    // At the brace, inner and third gave back their levels; this drops the outer level by hand,
    // which frees the mutex while outer still exists.
    mutex.Unlock();
    bool otherGot = false;
    std::thread other([&] {
        otherGot = mutex.TryLock();
        // The thread unlocks only if it got the mutex, so the main thread can lock again below
        // without blocking.
        if (otherGot)
            mutex.Unlock();
    });
    other.join();
    EXPECT_TRUE(otherGot);
    mutex.Lock(); // for the outer lock to release
}

TEST(CRandom, ClassicSequenceAndRange)
{
    // The sequence the C standard's sample generator gives for seed 1.
    const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    // A default-constructed generator must give the seed-1 sequence.
    CRandom fresh;
    for (int value : expected)
        EXPECT_EQ(value, fresh.Next());

    CRandom seeded(7);
    CRandom reseeded(123);
    // Reseeding must reset the state fully, so the two generators then agree on every draw.
    reseeded.Seed(7);
    int highest = 0;
    for (int i = 0; i < 100000; ++i)
    {
        int value = seeded.Next();
        ASSERT_EQ(value, reseeded.Next());
        ASSERT_GE(value, 0);
        ASSERT_LE(value, CRandom::kMax);
        highest = std::max(highest, value);
    }
    // Over 100000 draws, some value must come close to kMax, which shows the range is really used.
    EXPECT_GT(highest, 32000);

    CSeedRand(1);
    EXPECT_EQ(16838, CRand());
    EXPECT_EQ(5758, CRand());
    int otherThread = 0;
    std::thread other([&] { otherThread = CRand(); }); // its own generator, at the default seed
    other.join();
    EXPECT_EQ(16838, otherThread);
    // The other thread's draw left this thread's generator alone, so it goes on to the third
    // value.
    EXPECT_EQ(10113, CRand());
}
