/*
 * Plays decoded music through a sound device. Each StreamVoice's Fill decodes 16-bit frames from
 * its MusicDecoder into a ring ahead of the mixer, and Render consumes them, resampling in 32.32
 * fixed point. Fill advances mWritten and Render advances mRead; between resets both only grow, so
 * their difference is what the ring holds, and mBase plus mRead is the stream position.
 * StreamFeeder's thread fills every registered voice, then sleeps until about half the shortest
 * buffered time has played or until it is woken.
 */
#include "platform/MusicVoices.h"

#include <algorithm>
#include <chrono>

namespace Platform
{
namespace
{
// 500 ms at 44100 Hz gives 22050 frames, while 50 ms is raised to this minimum.
constexpr uint32_t kMinRingFrames = 4096;
constexpr long kDecodeChunk = 4096; // frames per decoder call
constexpr auto kFeedInterval = std::chrono::milliseconds(20); // the shortest sleep between fills
// One frame in the fixed point of mRingPosition and mStep; a step of exactly this plays at the
// stream's own rate.
constexpr uint64_t kWholeFrame = uint64_t{1} << 32;

SoundFormat RingFormat(int channels, int rate)
{
    SoundFormat format;
    format.mChannels = channels;
    format.mSamplesPerSec = rate;
    format.mBitsPerSample = 16;
    return format;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// StreamVoice

StreamVoice::StreamVoice(SoundDevice& device, std::unique_ptr<MusicDecoder> decoder, uint32_t ringMilliseconds)
    : SoundVoice(device, static_cast<uint32_t>(decoder->Rate())), mDecoder(std::move(decoder)),
      mChannels(mDecoder->Channels()), mRate(mDecoder->Rate()), mLength(mDecoder->Length()),
      mCapacity(std::max(kMinRingFrames, static_cast<uint32_t>(static_cast<uint64_t>(mRate) * ringMilliseconds / 1000))),
      mRing(new int16_t[static_cast<size_t>(mCapacity) * static_cast<size_t>(mChannels)]()),
      mMix(SoundMix::SelectMix(RingFormat(mChannels, mRate))), mAdd(SoundMix::SelectAdd(RingFormat(mChannels, mRate)))
{
    Attach();
}

StreamVoice::~StreamVoice()
{
    Detach();
}

void StreamVoice::Reset(uint64_t frame)
{
    // Taken under the device lock so other holders of it never see the counters half reset; the
    // ring then counts as empty.
    std::lock_guard<std::mutex> lock(mDevice.Lock());
    mWritten = 0;
    mRead = 0;
    mBase = frame;
    mRingPosition = 0;
    mEnded = false;
}

bool StreamVoice::SetPosition(uint64_t frame)
{
    std::lock_guard<std::mutex> lock(mDecodeLock);
    // A zero length means unknown, and the frame is then not clamped. The ring is emptied even
    // when the seek fails; the result reports the seek.
    if (mLength > 0)
        frame = std::min(frame, mLength);
    const bool moved = mDecoder->Seek(frame);
    Reset(frame);
    return moved;
}

bool StreamVoice::SetOrder(int order)
{
    std::lock_guard<std::mutex> lock(mDecodeLock);
    uint64_t frame = 0;
    if (!mDecoder->SeekOrder(order, frame))
        return false;
    Reset(frame);
    return true;
}

uint64_t StreamVoice::GetPosition() const
{
    const uint64_t position = mBase.load() + mRead.load();
    if (mLength == 0)
        return position;
    // With a length of 1000 frames, a looping voice at 2300 reads as 300.
    return mLoop ? position % mLength : std::min(position, mLength);
}

bool StreamVoice::HasEnded() const
{
    return mEnded.load() && mWritten.load() < mRead.load() + 2;
}

void StreamVoice::SetLoop(bool loop)
{
    std::lock_guard<std::mutex> lock(mDecodeLock);
    if (loop == mLoop)
        return;
    // What was decoded ahead followed the other mode (it may run on past the end, or stop there):
    // decoding starts again from what is heard.
    const uint64_t position = GetPosition();
    mLoop = loop;
    mDecoder->SetLooping(loop);
    if (mDecoder->Seek(position))
        Reset(position);
}

bool StreamVoice::Fill()
{
    std::lock_guard<std::mutex> lock(mDecodeLock);
    bool decoded = false;
    bool restarted = false;
    while (!mEnded)
    {
        uint64_t written = mWritten.load(std::memory_order_relaxed);
        const uint64_t read = mRead.load(std::memory_order_acquire);
        // A fast voice may step past what was decoded in an underrun: decoding resumes where it reads.
        if (read > written)
        {
            written = read;
            mWritten.store(written, std::memory_order_release);
        }
        // At most mCapacity - 1 frames are held. With capacity 4096, written 5000 and read 1000,
        // room is 95, writing starts at ring index 904, and the decoder is asked for min(95, 3192,
        // 4096) = 95 frames.
        const uint64_t room = mCapacity - 1 - (written - read);
        if (room == 0)
            break;
        const uint32_t at = static_cast<uint32_t>(written % mCapacity);
        const long want = static_cast<long>(std::min<uint64_t>({room, mCapacity - at, static_cast<uint64_t>(kDecodeChunk)}));
        const long got = mDecoder->Read(mRing.get() + static_cast<size_t>(at) * static_cast<size_t>(mChannels), want);
        if (got <= 0)
        {
            // A looping stream starts over once; a second empty read means there is nothing to play.
            if (mLoop && !mDecoder->LoopsItself() && !restarted && mDecoder->Seek(0))
            {
                restarted = true;
                continue;
            }
            mEnded = true;
            break;
        }
        // Any decoded frames clear the flag, so each later end of the stream may restart once
        // again.
        restarted = false;
        mWritten.store(written + static_cast<uint64_t>(got), std::memory_order_release);
        decoded = true;
    }
    return decoded;
}

bool StreamVoice::RefillIn(std::chrono::milliseconds* wait) const
{
    if (mEnded.load(std::memory_order_acquire))
        return false;
    const uint64_t written = mWritten.load(std::memory_order_acquire);
    const uint64_t read = mRead.load(std::memory_order_acquire);
    const uint64_t held = written > read ? written - read : 0;
    const uint64_t rate = std::max<uint64_t>(GetFrequency(), 1);
    *wait = std::chrono::milliseconds(held * 1000 / rate / 2);
    return true;
}

void StreamVoice::Render(float* mix, int frames)
{
    const uint64_t ringEnd = static_cast<uint64_t>(mCapacity) << 32;
    uint64_t read = mRead.load(std::memory_order_relaxed);
    while (frames > 0)
    {
        const uint64_t written = mWritten.load(std::memory_order_acquire);
        // Two frames at least: the one played and the one it blends into.
        if (written < read + 2)
        {
            // mWritten is loaded again because Fill stores its last frames before it sets mEnded,
            // and the earlier load may predate them.
            if (mEnded.load(std::memory_order_acquire) && mWritten.load(std::memory_order_acquire) < read + 2)
                mPlaying = false;
            break; // else an underrun: silence until the feeder catches up
        }
        const uint64_t frame = mRingPosition >> 32;
        // The furthest point this pass can reach: the last held frame that still has a next one to
        // blend into, or the ring's end, where the position wraps. At frame 10 with 100 frames
        // held and a whole-frame step, 99 output frames fit.
        const uint64_t limit = std::min<uint64_t>(frame + (written - read) - 1, mCapacity) << 32;
        const uint64_t steps = (limit - mRingPosition + mStep - 1) / mStep;
        const int count = static_cast<int>(std::min<uint64_t>(steps, static_cast<uint64_t>(frames)));
        const uint8_t* ring = reinterpret_cast<const uint8_t*>(mRing.get());
        uint64_t position;
        if (mStep == kWholeFrame && (mRingPosition & (kWholeFrame - 1)) == 0)
        {
            // Most songs play at the output rate: frame for frame, nothing to blend.
            mAdd(ring, static_cast<uint32_t>(frame), count, mix, mGainLeft, mGainRight);
            position = mRingPosition + static_cast<uint64_t>(count) * kWholeFrame;
        }
        else
        {
            position = mMix(ring, mRingPosition, mStep, count, mix, mGainLeft, mGainRight, mCapacity - 1, 0);
        }
        // Only whole frames crossed count as read; the fraction stays in mRingPosition.
        read += (position >> 32) - frame;
        if (position >= ringEnd)
            position -= ringEnd;
        mRingPosition = position;
        mix += 2 * count;
        frames -= count;
    }
    // Stored once, with release order, so Fill sees the freed room only after the frames were
    // consumed.
    mRead.store(read, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------
// StreamFeeder

StreamFeeder::StreamFeeder() : mThread(&StreamFeeder::Run, this) {}

StreamFeeder::~StreamFeeder()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Set under mLock so Run's wait predicate can't miss it between a check and a sleep.
        mQuit = true;
    }
    mWake.notify_all();
    mThread.join();
}

void StreamFeeder::Add(StreamVoice* voice)
{
    std::lock_guard<std::mutex> lock(mLock);
    mVoices.push_back(voice);
}

void StreamFeeder::Remove(StreamVoice* voice)
{
    std::lock_guard<std::mutex> lock(mLock);
    // Run holds mLock throughout each pass, so once Remove returns the feeder is not filling this
    // voice and never will again.
    mVoices.erase(std::remove(mVoices.begin(), mVoices.end(), voice), mVoices.end());
}

void StreamFeeder::Wake()
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        // Set under the lock so a wake during a pass is seen by the predicate instead of lost; Run
        // clears it at the start of each pass.
        mWoken = true;
    }
    mWake.notify_all();
}

void StreamFeeder::FillAll()
{
    std::lock_guard<std::mutex> lock(mLock);
    for (StreamVoice* voice : mVoices)
        voice->Fill();
}

void StreamFeeder::Run()
{
    std::unique_lock<std::mutex> lock(mLock);
    while (!mQuit)
    {
        mWoken = false;
        bool anyToFeed = false;
        auto wait = std::chrono::milliseconds::max();
        for (StreamVoice* voice : mVoices)
        {
            voice->Fill();
            std::chrono::milliseconds voiceWait;
            if (voice->RefillIn(&voiceWait))
            {
                anyToFeed = true;
                // The shortest wait among voices still decoding, but never under 20 ms: waits of
                // 250 ms and 10 ms give 20 ms.
                wait = std::min(wait, std::max(voiceWait, std::chrono::milliseconds(kFeedInterval)));
            }
        }
        const auto woken = [this]() { return mQuit || mWoken; };
        if (anyToFeed)
            mWake.wait_for(lock, wait, woken);
        else
            mWake.wait(lock, woken);
    }
}
} // namespace Platform
