/*
 * Forwards the game's CRand and CSeedRand calls unchanged to the platform layer's generator.
 */
#include "framework/base/util/CRandom.h"

#include "platform/CRandom.h"

namespace Lumo
{
int CRand()
{
    return Platform::CRand();
}

void CSeedRand(uint32_t seed)
{
    Platform::CSeedRand(seed);
}
} // namespace Lumo
