/*
 * Plays one loaded sound through its own voice, made from the manager's shared PCM buffer. Volume
 * and pan each combine a base part from the sound's id with a per-instance part, re-applied
 * whenever either changes; an auto-release instance marks itself released once it has played and
 * stopped, and the manager's channel sweep reclaims it.
 */
#include "framework/media/DSoundInstance.h"

#include "framework/media/DSoundManager.h"
#include "platform/SoundDevice.h"

#include <algorithm>
#include <cmath>

namespace Lumo
{
namespace
{
// The frequency ratio of one semitone, so twelve semitones double the rate.
constexpr double kSemitone = 1.0594630943592953;
} // namespace

DSoundInstance::DSoundInstance(DSoundManager* manager, const std::shared_ptr<Platform::SoundBuffer>& sourceBuffer)
    : mManager(manager)
{
    Platform::SoundDevice* device = manager->GetDevice();
    if (sourceBuffer && device)
        mOwnBuffer = device->CreateVoice(sourceBuffer);
    // A duplicate that cannot be made leaves the instance silent rather than ending the program.
    if (mOwnBuffer)
        mBaseFrequency = mOwnBuffer->GetFrequency();
    RehupVolume();
}

DSoundInstance::~DSoundInstance() = default;

void DSoundInstance::Release()
{
    Stop();
    mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume)
{
    mBaseVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetBasePan(int pan)
{
    mBasePan = pan;
    RehupPan();
}

void DSoundInstance::AdjustPitch(double semitones)
{
    if (!mOwnBuffer)
        return;
    // Relative to the base frequency, not cumulative: -12 semitones from 44100 gives 22050. The
    // clamp keeps extreme shifts within 100 to 100000.
    const double frequency = std::clamp(mBaseFrequency * std::pow(kSemitone, semitones), 100.0, 100000.0);
    mOwnBuffer->SetFrequency(static_cast<uint32_t>(frequency));
}

void DSoundInstance::SetVolume(double volume)
{
    mVolume = volume;
    RehupVolume();
}

void DSoundInstance::SetPan(int pan)
{
    mPan = pan;
    RehupPan();
}

bool DSoundInstance::Play(bool looping, bool autoRelease)
{
    // Stop rewinds to the start and clears auto-release first, so each Play begins from position
    // 0.
    Stop();
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    return mOwnBuffer && mOwnBuffer->Play(looping);
}

void DSoundInstance::Stop()
{
    if (mOwnBuffer)
    {
        mOwnBuffer->Stop();
        mOwnBuffer->SetPosition(0);
    }
    mAutoRelease = false;
}

void DSoundInstance::StopBuffer()
{
    if (mOwnBuffer)
        mOwnBuffer->Stop();
}

bool DSoundInstance::IsPlaying()
{
    return mHasPlayed && mOwnBuffer && mOwnBuffer->IsPlaying();
}

bool DSoundInstance::IsReleased()
{
    // Release is lazy: a finished auto-release instance becomes released only when this is asked.
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying())
        Release();
    return mReleased;
}

uint32_t DSoundInstance::GetFrequency() const
{
    return mOwnBuffer ? mOwnBuffer->GetFrequency() : mBaseFrequency;
}

double DSoundInstance::GetVolume()
{
    return mVolume;
}

void DSoundInstance::RehupVolume()
{
    if (mOwnBuffer)
        mOwnBuffer->SetVolume(VolumeToAttenuation(mVolume * mBaseVolume * mManager->GetMasterVolume()));
}

void DSoundInstance::RehupPan()
{
    if (mOwnBuffer)
        mOwnBuffer->SetPan(mPan + mBasePan);
}
} // namespace Lumo
