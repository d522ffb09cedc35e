#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>
#include <limits>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace TestSupport
{
// Processor seconds the calling thread spends on the work: what other processes and threads of a
// busy machine take is not counted.
inline double ThreadSeconds(const std::function<void()>& work)
{
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

// How much dearer an element of input becomes as the input grows, however fast the machine and
// whatever the work costs whatever its size. The work is timed on three inputs, each `step` times
// the one before (told to prepare and work as 0, 1, 2). The differences of their times leave out
// the fixed part of the cost, and each difference divided by the elements it adds is a cost per
// element: the result is that of the upper difference over that of the lower. A linear cost
// gives 1. A cost with a quadratic term q (its part of the smallest input's time) beside a linear
// one l gives (l + step (step + 1) q) / (l + (step + 1) q): with steps of 8 and q a tenth of the
// smallest input's whole time, at least 4.5 (see MostLinearGrowth).
//
// `prepare` readies each run (untimed), `work` is timed. Each input runs in blocks that take a few
// milliseconds (one run of a large input, many of a small one, each prepared anew); a block's time
// over its runs is the input's time, and the least of several rounds counts, so a spell of the
// machine's other load slows none. A work whose time does not grow measurably with its input
// (the lower difference less than a quarter of the smallest input's time) tells nothing: the test
// fails, saying so, and the result is infinite.
//
// Memory freed by one run serves the next: otherwise the allocator hands large blocks back to
// the system and each run of a large input pays for fresh pages that a small one, served from
// memory it keeps, does not, which looks like a growth of the square.
inline double PerElementGrowth(const std::function<void(int size)>& prepare, const std::function<void(int size)>& work,
                               int step = 8, int rounds = 6)
{
    constexpr double kBlockSeconds = 0.008;
    constexpr int kMostRuns = 1 << 16;
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
    auto block = [&](int size, int runs) {
        double seconds = 0;
        for (int run = 0; run < runs; ++run)
        {
            prepare(size);
            seconds += ThreadSeconds([&] { work(size); });
        }
        return seconds;
    };
    // The largest first: the memory of its run is kept from then on. A block long enough to time
    // is the first round's.
    int runs[3] = {1, 1, 1};
    double least[3] = {};
    for (int size = 2; size >= 0; --size)
        while ((least[size] = block(size, runs[size])) < kBlockSeconds && runs[size] < kMostRuns)
            runs[size] *= 2;
    for (int size = 0; size < 3; ++size)
        least[size] /= runs[size];
    for (int round = 1; round < rounds; ++round)
        for (int size = 0; size < 3; ++size)
            least[size] = std::min(least[size], block(size, runs[size]) / runs[size]);
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 << 10);  // the defaults
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
#endif
    const double lower = least[1] - least[0];
    const double upper = least[2] - least[1];
    if (!(lower >= least[0] / 4))
    {
        ADD_FAILURE() << "the work's time hardly grows with its input (" << least[0] * 1e3 << ", " << least[1] * 1e3
                      << ", " << least[2] * 1e3 << " ms a run, over " << runs[0] << ", " << runs[1] << ", " << runs[2]
                      << " runs): its cost per element cannot be measured";
        return std::numeric_limits<double>::infinity();
    }
    return upper / (lower * step);
}

// The most a linear cost's PerElementGrowth may be, for inputs `step` times apart: three fifths of
// the way, on a logarithmic scale, from linear (1) to the least a quadratic term of a tenth of the
// smallest input's time gives ((9 + step (step + 1)) / (10 + step): 4.5 for steps of 8, 10.8 for
// 16). A busy machine was seen to move a linear ratio up by half, and one of work that touches the
// file system (between 0.65 and 2.6 for steps of 16) more than down; a cost of n log n, such as a
// tree's, stays well below it.
inline double MostLinearGrowth(int step)
{
    return std::pow((9.0 + step * (step + 1.0)) / (10.0 + step), 0.6);
}
} // namespace TestSupport
