#pragma once

#include <cstdint>

namespace Lumo
{
// MT19937 with the 2002 seeding. The program's one random source: a recorded demo replays the
// same game because the generator is seeded with the value stored in the demo.
class MersenneTwister
{
public:
    static constexpr int kStateSize = 624;

    MersenneTwister();

    // A seed of 0 stands for the default seed 4357.
    void Seed(uint32_t seed);
    // The next tempered output with its top bit cleared: 0..2147483647.
    int Next();

private:
    void Regenerate();

    uint32_t mState[kStateSize];
    int mIndex = kStateSize;
};

// The process-wide generator. Unlocked: only the main thread draws from it.
int GlobalRandom();
void SeedGlobalRandom(uint32_t seed);
} // namespace Lumo
