/*
 * Forwards rand and srand to a per-thread generator, so seeding one thread leaves the others'
 * sequences unchanged.
 */
#include "platform/CRandom.h"

namespace Platform
{
namespace
{
thread_local CRandom tRandom;
}

int CRand()
{
    return tRandom.Next();
}

void CSeedRand(uint32_t seed)
{
    tRandom.Seed(seed);
}
} // namespace Platform
