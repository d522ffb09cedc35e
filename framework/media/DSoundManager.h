#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/media/DSoundInstance.h"
#include "framework/media/SoundManager.h"
#include "platform/Mutex.h"

namespace Platform
{
class ClockSource;
class SoundBuffer;
class SoundDevice;
}

namespace Lumo
{
class FMOD_INSTANCE;

// A volume from 0 (silent) to 1 (full) as an attenuation in hundredths of a decibel: the curve the
// game's mixes were made with; anything below -2000 is silence (-10000).
int VolumeToAttenuation(double volume);

// The sound manager on the platform's software mixer. Created by the application's Init once the
// main window exists, without a window when sound is off: then, or when no audio device opens, it
// is silent. Sounds load into ids on the loading or the main thread; ids and channels are kept
// under one lock, so the two threads never take the same id.
class DSoundManager : public SoundManager
{
public:
    static constexpr int kMaxSounds = 256;
    static constexpr int kMaxChannels = 32;

    DSoundManager(Platform::Window* window, bool useFMod);
    // On a device of the caller's choosing (null for a silent manager), sweeping by the clock. With a
    // device, music plays on it too; with the FMOD option FMOD starts on it, given the window.
    DSoundManager(std::unique_ptr<Platform::SoundDevice> device, bool useFMod, Platform::ClockSource& clock,
                  Platform::Window* window = nullptr);
    ~DSoundManager() override;
    DSoundManager(const DSoundManager&) = delete;
    DSoundManager& operator=(const DSoundManager&) = delete;

    bool IsInitialized() override;
    int LoadSoundByName(const std::string& name) override;
    bool LoadSound(int id, const std::string& name) override;
    void ReleaseSound(int id) override;
    void SetMasterVolume(double volume) override;
    bool SetBaseVolume(int id, double volume) override;
    bool SetBasePan(int id, int pan) override;
    DSoundInstance* GetSoundInstance(int id) override;
    void ReleaseAllSounds() override;
    void ReleaseAllChannels() override;
    double GetMasterMixerVolume() override;
    void SetMasterMixerVolume(double volume) override;
    void EmptyHook() override;
    void SetCooperativeWindow(Platform::Window* window, bool windowed) override;
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    // The readers of one file into an id; false when it does not load.
    bool ReadWavFile(int id, const std::string& fileName);
    bool DecodeMp3(int id, const std::string& fileName);
    bool DecodeOgg(int id, const std::string& fileName);
    bool DecodeAu(int id, const std::string& fileName);
    bool WriteCachedWav(int id, const std::string& cacheFileName, const std::string& sourceFileName);

    double GetMasterVolume();
    Platform::SoundDevice* GetDevice() { return mDevice.get(); }
    std::string GetFileName(int id);

private:
    using BufferPtr = std::shared_ptr<Platform::SoundBuffer>;

    static bool IsValidId(int id) { return id >= 0 && id < kMaxSounds; }
    bool LoadSoundFiles(int id, const std::string& name);
    bool Install(int id, BufferPtr buffer);
    bool IsFreeId(int id) const { return !mSourceBuffers[id] && !mLoading[id]; }
    int FindFreeChannel();

    Platform::Mutex mLock; // the ids, the channels and the master volume
    // The ids, as parallel arrays.
    std::array<BufferPtr, kMaxSounds> mSourceBuffers;
    std::array<std::string, kMaxSounds> mFileNames;
    std::array<int, kMaxSounds> mBufferSizes{};
    std::array<double, kMaxSounds> mBaseVolumes;
    std::array<int, kMaxSounds> mBasePans{};
    std::array<bool, kMaxSounds> mLoading{}; // taken by a load in progress
    std::array<std::unique_ptr<DSoundInstance>, kMaxChannels> mChannels;
    double mMasterVolume = 1.0;
    uint32_t mLastReleaseTick = 0;
    std::unique_ptr<Platform::SoundDevice> mDevice;
    bool mUseFMod;
    FMOD_INSTANCE* mFmod = nullptr; // a reference to the binding while the FMOD option is on
    Platform::ClockSource& mClock;
};
} // namespace Lumo
