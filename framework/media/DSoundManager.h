#pragma once

namespace Platform
{
class Window;
}

namespace Lumo
{
class DSoundInstance;

// The sound effects: up to 256 loaded sounds by id, played as instances. Created by the
// application's Init once the main window exists, without a window when sound is off.
class DSoundManager
{
public:
    static constexpr int kMaxSounds = 256;

    DSoundManager(Platform::Window* window, bool useFMod);
    virtual ~DSoundManager();
    DSoundManager(const DSoundManager&) = delete;
    DSoundManager& operator=(const DSoundManager&) = delete;

    // 0..1, applied to every playing and future instance.
    virtual void SetMasterVolume(double volume);
    // The system mixer's output volume, 0..1.
    virtual double GetMasterMixerVolume();
    virtual void SetMasterMixerVolume(double volume);
    // A new instance of a loaded sound, or null when the id holds none or no channel is free.
    virtual DSoundInstance* GetSoundInstance(int id);
    virtual void StopAllSounds();
    virtual void SetCooperativeWindow(Platform::Window* window, bool windowed);
    virtual int GetNumSounds();

    double mMasterVolume = 1.0;
    double mMixerVolume = 1.0;
    Platform::Window* mWindow;
    bool mUseFMod;
};
} // namespace Lumo
