#pragma once

#include "platform/MusicDecoder.h"
#include "platform/SoundDevice.h"
#include "platform/SoundMix.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Layer-internal: the voices the music library plays on the sound device.
namespace Platform
{
// A decoder played through a ring of decoded frames: the feeder thread (or FillMusicStreams)
// decodes ahead, the mixer reads behind. The decoder is touched only under mDecodeLock; the ring's
// two counts are the only state both sides share.
class StreamVoice : public SoundVoice
{
public:
    StreamVoice(SoundDevice& device, std::unique_ptr<MusicDecoder> decoder, uint32_t ringMilliseconds);
    ~StreamVoice() override;

    // Moves to a frame (or a module's order, row 0), emptying the ring; false when it cannot.
    bool SetPosition(uint64_t frame);
    bool SetOrder(int order);
    // The frame the listener hears: frames played since the last move, wrapped by the length while
    // looping.
    uint64_t GetPosition() const;
    uint64_t GetLength() const { return mLength; }
    int Channels() const { return mChannels; }
    int Rate() const { return mRate; }
    // Whether the decoder starts over at its end (a module loops inside itself).
    void SetLoop(bool loop);
    // True once a sound that does not loop has played to its end.
    bool HasEnded() const;

    // Decodes until the ring is full or the sound has ended; true when it decoded anything.
    bool Fill();
    // How long the ring lasts before it wants filling again: half of what it holds at the rate the
    // voice plays at (paused or not, so a start never finds the feeder asleep for longer). False
    // once the sound has ended: nothing is left to decode until it is moved.
    bool RefillIn(std::chrono::milliseconds* wait) const;

protected:
    void Render(float* mix, int frames) override;

private:
    void Reset(uint64_t frame); // under mDecodeLock

    mutable std::mutex mDecodeLock;
    std::unique_ptr<MusicDecoder> mDecoder; // under mDecodeLock
    const int mChannels;
    const int mRate;
    const uint64_t mLength;
    const uint32_t mCapacity;               // frames in the ring
    std::unique_ptr<int16_t[]> mRing;
    std::atomic<uint64_t> mWritten{0};      // frames decoded since the last move
    std::atomic<uint64_t> mRead{0};         // frames played since the last move
    std::atomic<uint64_t> mBase{0};         // the frame of the last move
    std::atomic<bool> mEnded{false};
    std::atomic<bool> mLoop{false};
    uint64_t mRingPosition = 0;             // 32.32 inside the ring; under the device lock
    SoundMix::MixFunction mMix;
    SoundMix::AddFunction mAdd; // at the output rate on a whole frame
};

// The thread that keeps every registered stream's ring full. It sleeps until the first ring wants
// filling, and without end while no stream has anything left to decode; a change to a stream
// (added, started, moved) wakes it.
class StreamFeeder
{
public:
    StreamFeeder();
    ~StreamFeeder();

    void Add(StreamVoice* voice);
    void Remove(StreamVoice* voice); // after it returns the thread no longer touches the voice
    void Wake();
    void FillAll();

private:
    void Run();

    std::mutex mLock; // mVoices, mQuit, mWoken
    std::condition_variable mWake;
    std::vector<StreamVoice*> mVoices;
    bool mQuit = false;
    bool mWoken = false;
    std::thread mThread;
};
} // namespace Platform
