#include "framework/media/DSoundManager.h"

#include "framework/media/DSoundInstance.h"

namespace Lumo
{
DSoundManager::DSoundManager(Platform::Window* window, bool useFMod) : mWindow(window), mUseFMod(useFMod) {}

DSoundManager::~DSoundManager() = default;

void DSoundManager::SetMasterVolume(double volume)
{
    mMasterVolume = volume;
}

double DSoundManager::GetMasterMixerVolume()
{
    return mMixerVolume;
}

void DSoundManager::SetMasterMixerVolume(double volume)
{
    mMixerVolume = volume;
}

DSoundInstance* DSoundManager::GetSoundInstance(int id)
{
    // No sound is loaded until the sound loader of the media subsystem arrives.
    return nullptr;
}

void DSoundManager::StopAllSounds() {}

void DSoundManager::SetCooperativeWindow(Platform::Window* window, bool windowed)
{
    mWindow = window;
}

int DSoundManager::GetNumSounds()
{
    return 0;
}
} // namespace Lumo
