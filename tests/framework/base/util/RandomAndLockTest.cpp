/*
 * Checks the Mersenne Twister generator against known outputs and its seeding rules, shows that
 * the global generator replays after reseeding, and tests the font drawing lock for recursion and
 * mutual exclusion. Draw pulls a fixed count of values from one generator so that two streams can
 * be compared as vectors. The lock test runs two threads; each takes the lock twice per round and
 * raises a flag if both threads are ever inside at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "framework/base/util/CriticalSection.h"
#include "framework/base/util/MersenneTwister.h"

using namespace Lumo;

namespace
{
// Returns the next count values in draw order. The generator advances by count, so a second call
// gives the following stretch, not a repeat.
std::vector<int> Draw(MersenneTwister& mt, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i)
        values.push_back(mt.Next());
    return values;
}
} // namespace

TEST(MersenneTwister, MatchesTheReferenceOutputWithTopBitCleared)
{
    MersenneTwister mt;
    mt.Seed(5489);
    const uint32_t reference[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
    // Next clears the top bit of each 32-bit output, so 3499211612 (above 2^31) comes back as
    // 3499211612 - 2147483648 = 1351727964.
    for (uint32_t expected : reference)
        EXPECT_EQ(static_cast<int>(expected & 0x7FFFFFFFu), mt.Next());

    // Many regenerations later: the published 10000th output for seed 5489.
    for (int i = 5; i < 9999; ++i)
        mt.Next();
    // Five values were drawn above and the loop draws 9994 more (i from 5 to 9998), so this is
    // draw number 10000.
    EXPECT_EQ(static_cast<int>(4123659995u & 0x7FFFFFFFu), mt.Next());
}

TEST(MersenneTwister, DefaultAndZeroSeedsAgree)
{
    MersenneTwister fresh;
    MersenneTwister zero;
    zero.Seed(0);
    MersenneTwister explicitDefault;
    explicitDefault.Seed(4357);
    const std::vector<int> a = Draw(fresh, 700);
    EXPECT_EQ(a, Draw(zero, 700));
    EXPECT_EQ(a, Draw(explicitDefault, 700));
}

TEST(MersenneTwister, ReseedingReplaysTheSequence)
{
    SeedGlobalRandom(123456);
    std::vector<int> first;
    for (int i = 0; i < 1300; ++i)
        first.push_back(GlobalRandom());
    SeedGlobalRandom(123456);
    for (int i = 0; i < 1300; ++i)
        ASSERT_EQ(first[static_cast<size_t>(i)], GlobalRandom()) << i;
    for (int v : first)
        EXPECT_GE(v, 0);
    // A seed one apart must change the very first output, which shows that the seed reaches the
    // state.
    SeedGlobalRandom(123457);
    EXPECT_NE(first[0], GlobalRandom());
}

TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads)
{
    CriticalSection& section = FontDrawLock();
    EXPECT_EQ(&section, &FontDrawLock());

    int counter = 0;
    std::atomic<bool> inside{false};
    std::atomic<bool> overlap{false};
    auto work = [&] {
        for (int i = 0; i < 2000; ++i)
        {
            CriticalSectionLock outer(section);
            CriticalSectionLock inner(section);  // the owner may enter again
            // exchange returns the previous flag, so true means the other thread was between its
            // lock and its release, which the lock must rule out.
            if (inside.exchange(true))
                overlap = true;
            ++counter;
            inside = false;
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_FALSE(overlap.load());
    // counter is a plain int, so 2 threads of 2000 rounds reach 4000 only if every increment ran
    // under the lock.
    EXPECT_EQ(4000, counter);
}
