#pragma once

#include <cstdint>
#include <memory>

#include "framework/media/SoundManager.h"

namespace Platform
{
class BufferVoice;
class SoundBuffer;
}

namespace Lumo
{
class DSoundManager;

// An instance on the software mixer: a voice sharing a loaded sound's PCM with its own position,
// volume, pan and pitch. Without a voice (silent manager, failed duplication) it is silent: every
// buffer operation does nothing and Play reports false.
class DSoundInstance : public SoundInstance
{
public:
    // Made by the manager, under its lock, from an id's buffer (null for a silent instance).
    DSoundInstance(DSoundManager* manager, const std::shared_ptr<Platform::SoundBuffer>& sourceBuffer);
    ~DSoundInstance() override;
    DSoundInstance(const DSoundInstance&) = delete;
    DSoundInstance& operator=(const DSoundInstance&) = delete;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    // Stops the voice but keeps the auto-release flag, so the manager reclaims the channel later.
    void StopBuffer();
    // Re-applies the volume after the manager's master volume changed.
    void RehupVolume();
    bool IsSilent() const { return mOwnBuffer == nullptr; }
    // The rate the voice plays at; the base frequency when silent.
    uint32_t GetFrequency() const;

private:
    void RehupPan();

    DSoundManager* mManager;
    std::unique_ptr<Platform::BufferVoice> mOwnBuffer;
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    uint32_t mBaseFrequency = 44100;
};
} // namespace Lumo
