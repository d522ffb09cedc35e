#pragma once

#include <cstdint>
#include <utility>

// The C runtime's small generator (0..32767) as the game reaches it, and the shuffle it drives.
// A demo seeds it with its recorded seed, so whatever draws from it replays.
namespace Lumo
{
int CRand();
void CSeedRand(uint32_t seed);

// The standard random shuffle over CRand: element i, from 1 to n - 1, swaps with element
// CRand() % (i + 1).
template <typename RandomIt>
void RandomShuffle(RandomIt first, RandomIt last)
{
    const auto count = last - first;
    for (decltype(last - first) i = 1; i < count; ++i)
    {
        using std::swap;
        swap(first[i], first[CRand() % (i + 1)]);
    }
}
} // namespace Lumo
