#include "framework/media/BassMusicInterface.h"

namespace Lumo
{
BassMusicInterface::BassMusicInterface(Platform::Window* window) : mWindow(window) {}

void BassMusicInterface::SetVolume(double volume)
{
    mVolume = volume;
}
} // namespace Lumo
