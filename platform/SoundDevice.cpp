/*
 * Mixes PCM sound buffers into one 16-bit stereo output stream. SoundBuffer owns sample memory
 * handed out through Lock and Unlock. BufferVoice plays one buffer with its own gains, frequency
 * step and loop points, keeping a fixed-point position whose upper 32 bits are the frame.
 * SoundDevice keeps the list of attached voices; its Render, called from SDL's audio callback for
 * the system device, mixes each playing voice into a float buffer chunk by chunk and converts the
 * result with the global output volume. One device mutex guards all voice state, so the mixer
 * never sees a half-changed voice, and voices detach themselves when destroyed.
 */
#include "platform/SoundDevice.h"
#include "platform/SoundMix.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Platform
{
namespace
{
// The wave-out volume at the mixer control's precision, 0..65535.
std::atomic<uint32_t> gOutputVolume{65535};

constexpr int kMixChunk = 1024; // frames mixed per pass; the mix buffer never grows
} // namespace

// Centibels become a linear gain of 10^(cb/2000): -600 gives about 0.50 and 0 gives 1. At or below
// kSoundSilence the gain is exactly 0.
float AttenuationToGain(int centibels)
{
    if (centibels <= kSoundSilence)
        return 0.0f;
    return static_cast<float>(std::pow(10.0, centibels / 2000.0));
}

bool SoundFormat::IsSupported() const
{
    // Accepts only 8- or 16-bit mono or stereo within the voices' frequency range.
    return (mChannels == 1 || mChannels == 2) && (mBitsPerSample == 8 || mBitsPerSample == 16) &&
           mSamplesPerSec >= static_cast<int>(kSoundMinFrequency) &&
           mSamplesPerSec <= static_cast<int>(kSoundMaxFrequency);
}

// ---------------------------------------------------------------------------------------------
// SoundBuffer

SoundBuffer::SoundBuffer(const SoundFormat& format, uint32_t bytes, std::unique_ptr<uint8_t[]> data)
    : mFormat(format), mSize(bytes), mData(std::move(data))
{
}

std::shared_ptr<SoundBuffer> SoundBuffer::Create(const SoundFormat& format, uint32_t bytes)
{
    // Unsupported formats, empty or oversized sizes and a failed allocation all give null rather
    // than an exception.
    if (!format.IsSupported() || bytes == 0 || bytes > kMaxBytes)
        return nullptr;
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[bytes]);
    if (!data)
        return nullptr;
    // A partial last frame is silence rather than stale memory.
    std::memset(data.get(), format.mBitsPerSample == 8 ? 0x80 : 0, bytes);
    return std::shared_ptr<SoundBuffer>(new SoundBuffer(format, bytes, std::move(data)));
}

uint8_t* SoundBuffer::Lock()
{
    // Only one lock at a time: a second Lock returns null until Unlock.
    if (mLocked)
        return nullptr;
    mLocked = true;
    return mData.get();
}

bool SoundBuffer::Unlock()
{
    if (!mLocked)
        return false;
    mLocked = false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// SoundVoice

SoundVoice::SoundVoice(SoundDevice& device, uint32_t frequency) : mDevice(device), mFrequency(frequency)
{
    // The step is how far the position advances per output frame, and it follows from the voice's
    // frequency.
    mStep = SoundMix::StepFor(frequency);
}

SoundVoice::~SoundVoice()
{
    Detach();
}

// Gains are computed before the voice joins the list, under the lock, so the mixer never sees a
// voice without them.
void SoundVoice::Attach()
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    if (mAttached)
        return;
    UpdateGains();
    mDevice.Attach(this);
}

void SoundVoice::Detach()
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    if (mAttached)
        mDevice.Detach(this);
    // Cleared under the lock, so Play fails from now on.
    mAttached = false;
}

// With volume -200 and pan 300, the left gain comes from -500 and the right from -200. Silence
// stays silent whatever the pan.
void SoundVoice::UpdateGains()
{
    // A positive pan lowers the left side by its amount, a negative one the right.
    mGainLeft = AttenuationToGain(mVolume == kSoundSilence ? kSoundSilence : mVolume - std::max(mPan, 0));
    mGainRight = AttenuationToGain(mVolume == kSoundSilence ? kSoundSilence : mVolume - std::max(-mPan, 0));
}

void SoundVoice::SetVolume(int centibels)
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    // Volume is kept within kSoundSilence..0, so neither gain exceeds 1.
    mVolume = std::clamp(centibels, kSoundSilence, 0);
    UpdateGains();
}

int SoundVoice::GetVolume() const
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    return mVolume;
}

void SoundVoice::SetPan(int pan)
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    mPan = std::clamp(pan, kSoundPanLeft, kSoundPanRight);
    UpdateGains();
}

int SoundVoice::GetPan() const
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    return mPan;
}

void SoundVoice::SetFrequency(uint32_t hz)
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    // The step is recomputed together with the frequency, so the mixer picks up the new pitch on
    // its next pass.
    mFrequency = std::clamp(hz, kSoundMinFrequency, kSoundMaxFrequency);
    mStep = SoundMix::StepFor(mFrequency);
}

uint32_t SoundVoice::GetFrequency() const
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    return mFrequency;
}

bool SoundVoice::Play(bool looping)
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    // A detached voice, or one that CanPlay refuses, is not started.
    if (!mAttached || !CanPlay())
        return false;
    mLooping = looping;
    mPlaying = true;
    return true;
}

void SoundVoice::Stop()
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    mPlaying = false;
}

bool SoundVoice::IsPlaying() const
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    return mPlaying;
}

bool SoundVoice::IsLooping() const
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    return mLooping;
}

void SoundVoice::SetLooping(bool looping)
{
    std::lock_guard<std::mutex> lock(mDevice.mLock);
    mLooping = looping;
}

// ---------------------------------------------------------------------------------------------
// BufferVoice

BufferVoice::BufferVoice(SoundDevice& device, std::shared_ptr<const SoundBuffer> buffer)
    : SoundVoice(device, static_cast<uint32_t>(buffer->Format().mSamplesPerSec)), mBuffer(std::move(buffer)),
      mFrames(mBuffer->Frames()), mLoopEnd(mFrames > 0 ? mFrames - 1 : 0)
{
}

BufferVoice::~BufferVoice()
{
    Detach();
}

void BufferVoice::SetPosition(uint32_t frame)
{
    std::lock_guard<std::mutex> lock(mDevice.Lock());
    // Frame 10 is stored as 10 << 32, with no fraction. Frames beyond the buffer are capped at its
    // length.
    mPosition = static_cast<uint64_t>(std::min(frame, mFrames)) << 32;
}

uint32_t BufferVoice::GetPosition() const
{
    std::lock_guard<std::mutex> lock(mDevice.Lock());
    // Drops the fraction and caps at the length, where a finished voice is parked.
    return static_cast<uint32_t>(std::min<uint64_t>(mPosition >> 32, mFrames));
}

bool BufferVoice::SetLoopPoints(uint32_t loopStart, uint32_t loopEnd)
{
    // Checked before taking the lock because mFrames does not change after construction. The loop
    // end is inclusive and must lie inside the buffer.
    if (loopStart > loopEnd || loopEnd >= mFrames)
        return false;
    std::lock_guard<std::mutex> lock(mDevice.Lock());
    mLoopStart = loopStart;
    mLoopEnd = loopEnd;
    return true;
}

void BufferVoice::Render(float* mix, int frames)
{
    const SoundMix::MixFunction mixFrames = SoundMix::SelectMix(mBuffer->Format());
    const uint8_t* data = mBuffer->Data();
    while (frames > 0)
    {
        // While looping a run ends after the loop end and blends into the loop start; otherwise it
        // ends with the buffer and its last frame holds.
        const uint32_t endFrame = mLooping ? mLoopEnd + 1 : mFrames;
        const uint64_t end = static_cast<uint64_t>(endFrame) << 32;
        // Wraps past the loop. With a loop of frames 100..199 and a position of 203.5, the
        // position becomes 100 + 3.5 = 103.5.
        if (mPosition >= end)
        {
            if (!mLooping)
            {
                mPlaying = false;
                mPosition = end;
                return;
            }
            const uint64_t start = static_cast<uint64_t>(mLoopStart) << 32;
            mPosition = start + (mPosition - end) % (end - start);
        }
        // Frames until the position passes the end: all of them stay inside the run.
        const uint64_t left = (end - mPosition + mStep - 1) / mStep;
        const int count = static_cast<int>(std::min<uint64_t>(left, static_cast<uint64_t>(frames)));
        mPosition = mixFrames(data, mPosition, mStep, count, mix, mGainLeft, mGainRight, endFrame - 1,
                              mLooping ? mLoopStart : endFrame - 1);
        // mixFrames returns the advanced position. The mix is interleaved stereo, so it moves two
        // floats per frame.
        mix += 2 * count;
        frames -= count;
    }
    // A non-looping voice that has reached its end stops and is parked exactly at the length,
    // which GetPosition then reports.
    if (!mLooping && mPosition >= static_cast<uint64_t>(mFrames) << 32)
    {
        mPlaying = false;
        mPosition = static_cast<uint64_t>(mFrames) << 32;
    }
}

// ---------------------------------------------------------------------------------------------
// SoundDevice

namespace
{
// Opens no audio device and adds nothing to SoundDevice.
class NullSoundDevice : public SoundDevice
{
};

class SdlSoundDevice : public SoundDevice
{
public:
    ~SdlSoundDevice() override
    {
        // Closing waits for a running callback, so the mixer is idle before the voices' device goes.
        if (mId != 0)
            SDL_CloseAudioDevice(mId);
        if (mInit)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool Open()
    {
        // Recorded so the destructor quits the audio subsystem only after a successful init.
        mInit = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!mInit)
            return false;
        SDL_AudioSpec want{};
        want.freq = kRate;
        want.format = AUDIO_S16SYS;
        want.channels = kChannels;
        // Nobody hears the headless driver, which wakes once a buffer: a longer one (still well
        // inside the music's decode-ahead ring) halves its wake-ups.
        const char* driver = SDL_GetCurrentAudioDriver();
        want.samples = driver != nullptr && std::strcmp(driver, "dummy") == 0 ? 2048 : 1024;
        want.callback = &SdlSoundDevice::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // An id of 0 means failure; the destructor still quits the subsystem.
        mId = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0); // SDL converts to what the device takes
        if (mId == 0)
            return false;
        // Unpausing starts the callback, which may call Render at once on SDL's audio thread.
        SDL_PauseAudioDevice(mId, 0);
        return true;
    }

private:
    static void Callback(void* user, Uint8* stream, int bytes)
    {
        // Turns bytes into frames using 16-bit samples; for stereo, 4096 bytes are 1024 frames.
        static_cast<SdlSoundDevice*>(user)->Render(reinterpret_cast<int16_t*>(stream), bytes / (2 * kChannels));
    }

    bool mInit = false;
    SDL_AudioDeviceID mId = 0;
};
} // namespace

std::unique_ptr<SoundDevice> SoundDevice::OpenSystem()
{
    auto device = std::make_unique<SdlSoundDevice>();
    if (!device->Open())
        return nullptr;
    return device;
}

std::unique_ptr<SoundDevice> SoundDevice::OpenNull()
{
    return std::make_unique<NullSoundDevice>();
}

// Holds one chunk of interleaved stereo floats and is never resized.
SoundDevice::SoundDevice() : mMix(2 * kMixChunk) {}

SoundDevice::~SoundDevice() = default;

std::unique_ptr<BufferVoice> SoundDevice::CreateVoice(std::shared_ptr<const SoundBuffer> buffer)
{
    if (!buffer)
        return nullptr;
    std::unique_ptr<BufferVoice> voice(new (std::nothrow) BufferVoice(*this, std::move(buffer)));
    if (!voice)
        return nullptr;
    std::lock_guard<std::mutex> lock(mLock);
    voice->UpdateGains();
    // Attached while holding the lock, with gains already set.
    Attach(voice.get());
    return voice;
}

void SoundDevice::Attach(SoundVoice* voice)
{
    mVoices.push_back(voice);
    voice->mAttached = true;
}

void SoundDevice::Detach(SoundVoice* voice)
{
    // Erase-remove takes out every copy of the pointer; the caller holds mLock.
    mVoices.erase(std::remove(mVoices.begin(), mVoices.end(), voice), mVoices.end());
}

void SoundDevice::Render(int16_t* out, int frames)
{
    std::lock_guard<std::mutex> lock(mLock);
    // The global volume is read once per call, so a change takes effect from the next Render.
    const float gain = static_cast<float>(gOutputVolume.load() / 65535.0);
    for (int done = 0; done < frames;)
    {
        // Each pass is capped at kMixChunk frames to fit the fixed buffer: 2500 frames mix as
        // 1024, 1024 and 452.
        const int count = std::min(kMixChunk, frames - done);
        float* mix = mMix.data();
        std::fill(mix, mix + 2 * count, 0.0f);
        for (SoundVoice* voice : mVoices)
        {
            if (voice->mPlaying)
                voice->Render(mix, count);
        }
        SoundMix::ToOutput(mix, 2 * count, gain, out + 2 * done);
        done += count;
    }
    mFramesRendered += static_cast<uint64_t>(frames);
}

void SoundDevice::SetOutputVolume(double volume)
{
    // The volume is clamped to 0..1 and scaled with truncation: 0.5 stores 32767.
    gOutputVolume = static_cast<uint32_t>(std::clamp(volume, 0.0, 1.0) * 65535.0);
}

double SoundDevice::GetOutputVolume()
{
    return gOutputVolume.load() / 65535.0;
}
} // namespace Platform
