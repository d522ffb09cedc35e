#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Sound output as the game's effects expect it of a DirectSound-like device: PCM buffers made once
// and shared, voices that play them with their own position, volume (hundredths of a decibel), pan
// and frequency, mixed in software to 44100 Hz 16-bit stereo. The system device feeds SDL2 audio,
// mixing on SDL's audio thread; the null device plays nowhere and mixes only when asked, so its
// clock is the number of frames rendered.
//
// Threads: buffers are made and filled on any thread before they are shared; voices are created,
// changed and destroyed on any thread, each change under the device lock that the mixer holds
// while it mixes. A voice must be destroyed before its device.
namespace Platform
{
constexpr int kSoundSilence = -10000;        // attenuation that mutes, hundredths of a decibel
constexpr int kSoundPanLeft = -10000;
constexpr int kSoundPanRight = 10000;
constexpr uint32_t kSoundMinFrequency = 100;
constexpr uint32_t kSoundMaxFrequency = 100000;

// The linear gain of an attenuation: 10^(cB / 2000); kSoundSilence and below give 0.
float AttenuationToGain(int centibels);

struct SoundFormat
{
    int mChannels = 1;          // 1 or 2
    int mSamplesPerSec = 22050; // kSoundMinFrequency .. kSoundMaxFrequency
    int mBitsPerSample = 16;    // 8 (unsigned) or 16 (signed)

    int BlockAlign() const { return mChannels * mBitsPerSample / 8; }
    bool IsSupported() const;
};

// The PCM of one loaded sound: filled once through Lock and Unlock by the thread that loads it, then
// read by every voice made from it, which keeps it alive.
class SoundBuffer
{
public:
    static constexpr uint32_t kMaxBytes = 0x0FFFFFFF;

    // Null for an unsupported format, a size of 0 or above kMaxBytes, or when memory runs out.
    static std::shared_ptr<SoundBuffer> Create(const SoundFormat& format, uint32_t bytes);

    const SoundFormat& Format() const { return mFormat; }
    uint32_t Size() const { return mSize; }
    uint32_t Frames() const { return mSize / static_cast<uint32_t>(mFormat.BlockAlign()); }
    const uint8_t* Data() const { return mData.get(); }

    // The whole buffer for writing; null while it is already locked.
    uint8_t* Lock();
    // False when the buffer was not locked.
    bool Unlock();

private:
    SoundBuffer(const SoundFormat& format, uint32_t bytes, std::unique_ptr<uint8_t[]> data);

    SoundFormat mFormat;
    uint32_t mSize;
    std::unique_ptr<uint8_t[]> mData;
    bool mLocked = false;
};

class SoundDevice;

// One voice on a device's mixer. The mixer sees only Render, so a voice of another kind (one fed
// by a decoder ahead of the audio thread) derives from this and shares the parameters and the mixing
// kernels (SoundMix.h); a voice never reads files, blocks or allocates in Render.
class SoundVoice
{
public:
    virtual ~SoundVoice();
    SoundVoice(const SoundVoice&) = delete;
    SoundVoice& operator=(const SoundVoice&) = delete;

    void SetVolume(int centibels); // clamped to kSoundSilence .. 0
    int GetVolume() const;
    void SetPan(int pan);          // clamped to kSoundPanLeft .. kSoundPanRight
    int GetPan() const;
    void SetFrequency(uint32_t hz); // clamped to kSoundMinFrequency .. kSoundMaxFrequency
    uint32_t GetFrequency() const;

    // Starts from the current position, once or looping; false when the voice cannot play.
    bool Play(bool looping);
    // Stops and keeps the position.
    void Stop();
    bool IsPlaying() const;
    bool IsLooping() const;
    // Changes looping without starting or stopping.
    void SetLooping(bool looping);

protected:
    SoundVoice(SoundDevice& device, uint32_t frequency);
    // Puts the voice on the mixer; a derived voice calls it once its own members are ready.
    void Attach();
    // Takes the voice off the mixer. Every derived voice calls it first in its own destructor,
    // so that the audio thread never renders a voice whose members are going.
    void Detach();

    // On the mixing thread, under the device lock: add up to `frames` stereo frames to `mix`
    // (left, right interleaved, 16-bit scale) and clear mPlaying when the sound has ended.
    virtual void Render(float* mix, int frames) = 0;
    virtual bool CanPlay() const { return true; }

    SoundDevice& mDevice;
    // Set under the device lock; read by Render.
    float mGainLeft = 1.0f;
    float mGainRight = 1.0f;
    uint64_t mStep = 0; // source frames per output frame, 32.32 fixed point
    bool mPlaying = false;
    bool mLooping = false;

private:
    friend class SoundDevice;
    void UpdateGains();

    int mVolume = 0;
    int mPan = 0;
    uint32_t mFrequency;
    bool mAttached = false; // under the device lock
};

// A voice playing a shared buffer (a DirectSound duplicate).
class BufferVoice : public SoundVoice
{
public:
    BufferVoice(SoundDevice& device, std::shared_ptr<const SoundBuffer> buffer);
    ~BufferVoice() override;

    // The play position in frames; beyond the end it is clamped.
    void SetPosition(uint32_t frame);
    uint32_t GetPosition() const;
    // While looping, the part from the loop start to the loop end (inclusive) repeats after the
    // first pass; by default the whole buffer. False (and nothing changed) outside the buffer.
    bool SetLoopPoints(uint32_t loopStart, uint32_t loopEnd);

protected:
    void Render(float* mix, int frames) override;
    bool CanPlay() const override { return mFrames > 0; }

private:
    std::shared_ptr<const SoundBuffer> mBuffer;
    uint32_t mFrames;
    uint32_t mLoopStart = 0; // under the device lock
    uint32_t mLoopEnd;      // inclusive; under the device lock
    uint64_t mPosition = 0; // 32.32 fixed point frames
};

class SoundDevice
{
public:
    static constexpr int kRate = 44100;
    static constexpr int kChannels = 2;

    // The system's audio device through SDL2; null when SDL has none to open.
    static std::unique_ptr<SoundDevice> OpenSystem();
    // A device nothing plays: output exists only as Render gives it.
    static std::unique_ptr<SoundDevice> OpenNull();

    virtual ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // A new voice playing the buffer (stopped, at position 0, full volume, centred, at the
    // buffer's own rate); null without a buffer.
    std::unique_ptr<BufferVoice> CreateVoice(std::shared_ptr<const SoundBuffer> buffer);

    // Mixes the next frames of output (interleaved stereo). The system device calls it from its
    // audio thread; tests call it on the null device.
    void Render(int16_t* out, int frames);
    // Frames rendered since the device opened: the null device's clock.
    uint64_t FramesRendered() const { return mFramesRendered.load(); }

    // The process-wide output volume that stands in for the wave-out mixer control: 0..1 kept at
    // the control's 16-bit precision, applied to every device's output. The system mixer is never
    // touched.
    static void SetOutputVolume(double volume);
    static double GetOutputVolume();

    std::mutex& Lock() { return mLock; }

protected:
    SoundDevice();

private:
    friend class SoundVoice;
    void Attach(SoundVoice* voice); // under mLock
    void Detach(SoundVoice* voice); // under mLock

    std::mutex mLock;                 // the voices and their parameters
    std::vector<SoundVoice*> mVoices; // under mLock
    std::vector<float> mMix;          // under mLock
    std::atomic<uint64_t> mFramesRendered{0};
};
} // namespace Platform
