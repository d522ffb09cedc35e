#pragma once

#include "platform/SoundDevice.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Layer-internal: the mixing kernels every voice renders with. A voice hands a run of PCM in one
// of the four layouts to MixFrames with its 32.32 position and step; the frame after the run's
// last one is the caller's choice (the first frame of a loop or of a ring of decoded audio, or the
// last frame itself), so static and streamed voices mix through the same code.
namespace Platform
{
namespace SoundMix
{
constexpr int kOutputRate = SoundDevice::kRate;
constexpr float kFractionScale = 1.0f / 4294967296.0f;

// One frame of a PCM layout at 16-bit scale; mono gives the same value on both sides.
template <int Bits, int Channels>
inline void ReadFrame(const uint8_t* data, uint32_t frame, float& left, float& right)
{
    if constexpr (Bits == 8)
    {
        const uint8_t* p = data + static_cast<size_t>(frame) * Channels;
        left = (static_cast<int>(p[0]) - 128) * 256.0f;
        right = Channels == 2 ? (static_cast<int>(p[1]) - 128) * 256.0f : left;
    }
    else
    {
        int16_t s[Channels];
        std::memcpy(s, data + static_cast<size_t>(frame) * Channels * 2, sizeof(s));
        left = s[0];
        right = s[Channels - 1];
    }
}

// Adds `count` output frames, each interpolated linearly between the source frame at the
// position and the next one (`next` for the frame after the last, the caller's choice). Positions
// are 32.32 fixed-point frames.
template <int Bits, int Channels>
inline uint64_t MixFrames(const uint8_t* data, uint64_t position, uint64_t step, int count, float* mix,
                          float gainLeft, float gainRight, uint32_t lastFrame, uint32_t next)
{
    for (int k = 0; k < count; ++k)
    {
        const uint32_t frame = static_cast<uint32_t>(position >> 32);
        const float fraction = static_cast<float>(position & 0xFFFFFFFFu) * kFractionScale;
        float l0, r0, l1, r1;
        ReadFrame<Bits, Channels>(data, frame, l0, r0);
        ReadFrame<Bits, Channels>(data, frame < lastFrame ? frame + 1 : next, l1, r1);
        mix[2 * k] += (l0 + (l1 - l0) * fraction) * gainLeft;
        mix[2 * k + 1] += (r0 + (r1 - r0) * fraction) * gainRight;
        position += step;
    }
    return position;
}

using MixFunction = uint64_t (*)(const uint8_t*, uint64_t, uint64_t, int, float*, float, float, uint32_t, uint32_t);

// Adds `count` frames from `first` on, for a voice at the output rate on a whole frame: the sums
// MixFrames gives there (its blend weight is 0), without the blend.
template <int Bits, int Channels>
inline void AddFrames(const uint8_t* data, uint32_t first, int count, float* mix, float gainLeft, float gainRight)
{
    for (int k = 0; k < count; ++k)
    {
        float left, right;
        ReadFrame<Bits, Channels>(data, first + static_cast<uint32_t>(k), left, right);
        mix[2 * k] += left * gainLeft;
        mix[2 * k + 1] += right * gainRight;
    }
}

using AddFunction = void (*)(const uint8_t*, uint32_t, int, float*, float, float);

inline MixFunction SelectMix(const SoundFormat& format)
{
    if (format.mBitsPerSample == 8)
        return format.mChannels == 2 ? &MixFrames<8, 2> : &MixFrames<8, 1>;
    return format.mChannels == 2 ? &MixFrames<16, 2> : &MixFrames<16, 1>;
}

inline AddFunction SelectAdd(const SoundFormat& format)
{
    if (format.mBitsPerSample == 8)
        return format.mChannels == 2 ? &AddFrames<8, 2> : &AddFrames<8, 1>;
    return format.mChannels == 2 ? &AddFrames<16, 2> : &AddFrames<16, 1>;
}

inline uint64_t StepFor(uint32_t frequency)
{
    return (static_cast<uint64_t>(frequency) << 32) / kOutputRate;
}
} // namespace SoundMix
} // namespace Platform
