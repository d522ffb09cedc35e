/*
 * Produces pseudo-random numbers from a 624-word state. Seed fills the state from one word,
 * Regenerate twists the whole state in one pass, and Next tempers one word per call, regenerating
 * once all 624 are used. Seed sets mIndex to kStateSize, so the first Next after any seeding
 * twists first. GlobalGenerator holds the single instance that GlobalRandom and SeedGlobalRandom
 * share.
 */
#include "framework/base/util/MersenneTwister.h"

namespace Lumo
{
namespace
{
constexpr uint32_t kDefaultSeed = 4357;
constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

// Built on first use, so callers in other static initialisers find it ready.
MersenneTwister& GlobalGenerator()
{
    static MersenneTwister generator;
    return generator;
}
} // namespace

MersenneTwister::MersenneTwister()
{
    Seed(kDefaultSeed);
}

void MersenneTwister::Seed(uint32_t seed)
{
    mState[0] = seed != 0 ? seed : kDefaultSeed;
    for (int i = 1; i < kStateSize; ++i)
    {
        const uint32_t prev = mState[i - 1];
        mState[i] = 1812433253u * (prev ^ (prev >> 30)) + static_cast<uint32_t>(i);
    }
    mIndex = kStateSize;
}

void MersenneTwister::Regenerate()
{
    for (int i = 0; i < kStateSize; ++i)
    {
        const uint32_t y = (mState[i] & kUpperMask) | (mState[(i + 1) % kStateSize] & kLowerMask);
        // The (i + 1) and (i + kShift) indices wrap modulo the state size, so the last words mix
        // with words already replaced earlier in this same pass.
        mState[i] = mState[(i + kShift) % kStateSize] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    mIndex = 0;
}

int MersenneTwister::Next()
{
    if (mIndex >= kStateSize)
        Regenerate();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    // Masking the top bit keeps the value non-negative when read as int.
    return static_cast<int>(y & 0x7FFFFFFFu);
}

int GlobalRandom()
{
    return GlobalGenerator().Next();
}

void SeedGlobalRandom(uint32_t seed)
{
    GlobalGenerator().Seed(seed);
}
} // namespace Lumo
