/*
 * Answers every Lumo::SoundManager call with a fixed result and does nothing else, so tests can
 * run code that uses sound without playing any.
 */
#pragma once

#include "framework/media/SoundManager.h"

#include <string>

namespace LumoTest
{
// A sound manager that plays nothing and loads every sound; tests override what they watch.
class QuietSoundManager : public Lumo::SoundManager
{
public:
    bool IsInitialized() override { return true; }
    // Gives -1 for every name, while LoadSound reports success; no sound is ever stored.
    int LoadSoundByName(const std::string&) override { return -1; }
    bool LoadSound(int, const std::string&) override { return true; }
    void ReleaseSound(int) override {}
    void SetMasterVolume(double) override {}
    bool SetBaseVolume(int, double) override { return true; }
    bool SetBasePan(int, int) override { return true; }
    // No instance is ever handed out, and the sound count and free id are always 0.
    Lumo::SoundInstance* GetSoundInstance(int) override { return nullptr; }
    void ReleaseAllSounds() override {}
    void ReleaseAllChannels() override {}
    double GetMasterMixerVolume() override { return 1.0; }
    void SetMasterMixerVolume(double) override {}
    void EmptyHook() override {}
    void SetCooperativeWindow(Platform::Window*, bool) override {}
    void StopAllSounds() override {}
    int GetFreeSoundId() override { return 0; }
    int GetNumSounds() override { return 0; }
};
} // namespace LumoTest
