#pragma once

#include "platform/CRandom.h"

#include <cstdint>
#include <utility>

// The C runtime's small generator (0..32767) as the game reaches it, and the shuffle it drives.
// A demo seeds it with its recorded seed, so whatever draws from it replays.
namespace Lumo
{
int CRand();
void CSeedRand(uint32_t seed);

// A generator of the runtime's kind with a state of its own: what draws from it leaves the shared
// one, and so what a demo replays, alone.
using CRandomSource = Platform::CRandom;

// The standard random shuffle over a generator of the runtime's kind: element i, from 1 to n - 1,
// swaps with element next() % (i + 1).
template <typename RandomIt, typename Next>
void RandomShuffle(RandomIt first, RandomIt last, Next next)
{
    const auto count = last - first;
    for (decltype(last - first) i = 1; i < count; ++i)
    {
        using std::swap;
        swap(first[i], first[next() % (i + 1)]);
    }
}

// The standard random shuffle over CRand.
template <typename RandomIt>
void RandomShuffle(RandomIt first, RandomIt last)
{
    RandomShuffle(first, last, [] { return CRand(); });
}
} // namespace Lumo
