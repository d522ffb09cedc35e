#include "framework/media/J2kCodec.h"

#include <atomic>

namespace Lumo
{
namespace
{
std::atomic<bool> gJ2kLoaded{false};
}

bool LoadJ2kCodec()
{
    // The codec is linked in; loading only marks it available to the image loaders.
    gJ2kLoaded = true;
    return true;
}

void FreeJ2kCodec()
{
    gJ2kLoaded = false;
}

bool IsJ2kCodecLoaded()
{
    return gJ2kLoaded;
}
} // namespace Lumo
