#include "framework/media/FModMusicInterface.h"

namespace Lumo
{
FModMusicInterface::FModMusicInterface(Platform::Window* window) : mWindow(window) {}

void FModMusicInterface::SetVolume(double volume)
{
    mVolume = volume;
}
} // namespace Lumo
