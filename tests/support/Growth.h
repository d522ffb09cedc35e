#pragma once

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

// How many times longer the work takes on a large input than on a small one, within one run of
// the test: a cost that grows linearly gives about the ratio of the sizes, a quadratic one its
// square, however fast the machine. Each size runs a few times, in turn, and its least time
// counts, so a spell of the machine's other load slows neither. `prepare` readies each run
// (untimed), `work` is timed; each is told whether the input is the large one. The large input
// runs last.
//
// A small input that takes a fraction of a millisecond runs `smallRuns` times in a row (each
// prepared anew) for each run of the large one and counts as their mean: with as many runs as the
// sizes are times apart, a linear cost spends about as long on both, so neither is too short to
// time well. Times below a millisecond count as one: too short to tell a growth by.
//
// Memory freed by one run serves the next: otherwise the allocator hands large blocks back to
// the system and each run of the large input pays for fresh pages that the small one, served
// from memory it keeps, does not, which looks like a growth of the square.
inline double GrowthRatio(const std::function<void(bool large)>& prepare, const std::function<void(bool large)>& work,
                          int smallRuns = 1, int runs = 3)
{
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
    prepare(true);
    work(true);  // the memory of the largest run, kept from here on
    double least[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    for (int run = 0; run < runs; ++run)
    {
        double small = 0;
        for (int i = 0; i < smallRuns; ++i)
        {
            prepare(false);
            small += ThreadSeconds([&] { work(false); });
        }
        least[false] = std::min(least[false], std::max(small, 1e-3) / smallRuns);
        prepare(true);
        least[true] = std::min(least[true], ThreadSeconds([&] { work(true); }));
    }
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 << 10);  // the defaults
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    malloc_trim(0);
#endif
    return least[true] / least[false];
}

// The most a linear cost may grow between inputs `sizeRatio` times apart: halfway, on a
// logarithmic scale, between linear growth (the ratio itself) and quadratic (its square). Sizes
// sixteen times apart leave a factor of four either way, twice what a loaded machine was seen to
// move a ratio.
inline double LinearGrowthLimit(int sizeRatio)
{
    return sizeRatio * std::sqrt(static_cast<double>(sizeRatio));
}
} // namespace TestSupport
