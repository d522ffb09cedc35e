#pragma once

#include <string>

namespace Platform
{
class Window;
}

namespace Lumo
{
// One playing copy of a loaded sound, handed out by the sound manager, which keeps ownership: the
// caller plays and changes it while it lives and calls Release when done, or plays it with
// auto-release and lets it go.
class SoundInstance
{
public:
    virtual ~SoundInstance() = default;

    virtual void Release() = 0;
    virtual void SetBaseVolume(double volume) = 0;
    virtual void SetBasePan(int pan) = 0;
    virtual void AdjustPitch(double semitones) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual void SetPan(int pan) = 0;
    virtual bool Play(bool looping, bool autoRelease) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
};

// Sound effects by id: loaded sounds in ids 0..255, played as instances on 32 channels.
class SoundManager
{
public:
    virtual ~SoundManager() = default;

    virtual bool IsInitialized() = 0;
    virtual int LoadSoundByName(const std::string& name) = 0;
    virtual bool LoadSound(int id, const std::string& name) = 0;
    virtual void ReleaseSound(int id) = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual bool SetBaseVolume(int id, double volume) = 0;
    virtual bool SetBasePan(int id, int pan) = 0;
    virtual SoundInstance* GetSoundInstance(int id) = 0;
    virtual void ReleaseAllSounds() = 0;
    virtual void ReleaseAllChannels() = 0;
    virtual double GetMasterMixerVolume() = 0;
    virtual void SetMasterMixerVolume(double volume) = 0;
    virtual void EmptyHook() = 0;
    virtual void SetCooperativeWindow(Platform::Window* window, bool windowed) = 0;
    virtual void StopAllSounds() = 0;
    virtual int GetFreeSoundId() = 0;
    virtual int GetNumSounds() = 0;
};
} // namespace Lumo
