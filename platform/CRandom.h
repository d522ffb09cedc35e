#pragma once

#include <cstdint>

// The C runtime's small generator: values 0..32767, seeded with 1 until told otherwise. Callers
// rely on the range and on the sequence a seed gives.
namespace Platform
{
class CRandom
{
public:
    static constexpr int kMax = 32767;

    explicit CRandom(uint32_t seed = 1) : mNext(seed) {}
    void Seed(uint32_t seed) { mNext = seed; }
    int Next()
    {
        mNext = mNext * 1103515245u + 12345u;
        return static_cast<int>((mNext / 65536u) % 32768u);
    }

private:
    uint32_t mNext;
};

// rand and srand: one generator per thread, as the runtime the game was written for kept it.
int CRand();
void CSeedRand(uint32_t seed);
} // namespace Platform
