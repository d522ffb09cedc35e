#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Layer-internal: the decoders behind the music library, each reading from memory it does not own
// (the caller keeps the bytes alive while the decoder lives; modules copy what they need). Output is
// 16-bit signed native-endian PCM, interleaved at the decoder's own rate and channels.
namespace Platform
{
class MusicDecoder
{
public:
    virtual ~MusicDecoder() = default;

    int Channels() const { return mChannels; }
    int Rate() const { return mRate; }
    // Whole frames, 0 at the end (or on damage, which ends the sound).
    virtual long Read(int16_t* out, long frames) = 0;
    virtual bool Seek(uint64_t frame) = 0;
    // Frames from start to end; 0 when unknown.
    virtual uint64_t Length() = 0;
    // Tracker modules only: loops inside the song (a song may loop back to any order).
    virtual void SetLooping(bool looping) {}
    virtual bool LoopsItself() const { return false; }
    // Moves to an order's first row and gives the frame it starts at; false for no such order.
    virtual bool SeekOrder(int order, uint64_t& frame) { return false; }

protected:
    int mChannels = 2;
    int mRate = 44100;
};

// A RIFF/WAVE (PCM), Ogg Vorbis or MPEG audio stream, told apart by content; null when none reads it
// or its format is outside 1..2 channels and the mixer's rates.
std::unique_ptr<MusicDecoder> OpenStreamDecoder(const uint8_t* data, size_t size);
// A tracker module rendered at 44100 Hz stereo; null when it does not load.
std::unique_ptr<MusicDecoder> OpenModuleDecoder(const uint8_t* data, size_t size);
} // namespace Platform
