#pragma once

#include "platform/SoundDevice.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Layer-internal: the mixing kernels every voice renders with. A voice hands a run of PCM in one
// of the four layouts to MixFrames with its 32.32 position and step; the frame after the run's
// last one is the caller's choice (the first frame of a loop or of a ring of decoded audio, or the
// last frame itself), so static and streamed voices mix through the same code. ToOutput turns the finished mix into
// the device's 16-bit samples.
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
// MixFrames gives there (its blend weight is 0), without the blend. The one-frame form; AddFrames
// gives the same sums four frames at a time where SSE2 is there.
template <int Bits, int Channels>
inline void AddFramesScalar(const uint8_t* data, uint32_t first, int count, float* mix, float gainLeft,
                            float gainRight)
{
    for (int k = 0; k < count; ++k)
    {
        float left, right;
        ReadFrame<Bits, Channels>(data, first + static_cast<uint32_t>(k), left, right);
        mix[2 * k] += left * gainLeft;
        mix[2 * k + 1] += right * gainRight;
    }
}

template <int Bits, int Channels>
inline void AddFrames(const uint8_t* data, uint32_t first, int count, float* mix, float gainLeft, float gainRight)
{
    int k = 0;
#if defined(__SSE2__)
    // 16-bit only (decoded music is): each sample widened to float exactly, times its side's gain,
    // added to the mix, the same single roundings as the one-frame form.
    if constexpr (Bits == 16)
    {
        const int16_t* s = reinterpret_cast<const int16_t*>(data) + static_cast<size_t>(first) * Channels;
        const __m128 gains = _mm_setr_ps(gainLeft, gainRight, gainLeft, gainRight);
        for (; k + 4 <= count; k += 4)
        {
            __m128 lo, hi; // frames k, k + 1 and k + 2, k + 3 as left, right, left, right
            if constexpr (Channels == 2)
            {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * k));
                lo = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
                hi = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
            }
            else
            {
                const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + k));
                const __m128 f = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
                lo = _mm_unpacklo_ps(f, f);
                hi = _mm_unpackhi_ps(f, f);
            }
            float* m = mix + 2 * k;
            _mm_storeu_ps(m, _mm_add_ps(_mm_loadu_ps(m), _mm_mul_ps(lo, gains)));
            _mm_storeu_ps(m + 4, _mm_add_ps(_mm_loadu_ps(m + 4), _mm_mul_ps(hi, gains)));
        }
    }
#endif
    AddFramesScalar<Bits, Channels>(data, first + static_cast<uint32_t>(k), count - k, mix + 2 * k, gainLeft,
                                    gainRight);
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

// lrint without the library call: the processor's own conversion rounds the same way (to nearest,
// ties to even) and is several times faster in the output loop.
inline int RoundToInt(float value)
{
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(value));
#else
    return static_cast<int>(std::lrint(value));
#endif
}

// The output stage, one sample at a time: each mixed sample times the output gain, clamped to 16
// bits and rounded to nearest.
inline void ToOutputScalar(const float* mix, int samples, float gain, int16_t* out)
{
    for (int i = 0; i < samples; ++i)
    {
        const float v = std::clamp(mix[i] * gain, -32768.0f, 32767.0f);
        out[i] = static_cast<int16_t>(RoundToInt(v));
    }
}

// The output stage, eight samples at a time where SSE2 is there. The clamp keeps the one-sample
// form's order (a NaN passes it, as std::clamp lets it) and the narrowing keeps the low 16 bits
// of the conversion as the cast does, so every input gives the same samples.
inline void ToOutput(const float* mix, int samples, float gain, int16_t* out)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128 g = _mm_set1_ps(gain);
    const __m128 low = _mm_set1_ps(-32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const auto convert = [&](const float* p) {
        const __m128 v = _mm_min_ps(high, _mm_max_ps(low, _mm_mul_ps(_mm_loadu_ps(p), g)));
        return _mm_srai_epi32(_mm_slli_epi32(_mm_cvtps_epi32(v), 16), 16);
    };
    for (; i + 8 <= samples; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(convert(mix + i), convert(mix + i + 4)));
#endif
    ToOutputScalar(mix + i, samples - i, gain, out + i);
}
} // namespace SoundMix
} // namespace Platform
