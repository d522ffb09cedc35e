#pragma once

#include <array>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Pixel arithmetic written once for the blitters and the rasteriser: exact divisions without a
// divide, and the choice between two registers by a mask.
namespace Lumo
{
namespace PixelMath
{
// floor(x / 255) as a multiply and shift, exact for x <= 255 * 256.
inline uint32_t Div255(uint32_t x) { return (x + 1 + (x >> 8)) >> 8; }

// m = ceil(2^32 / d) makes floor(y / d) = (y * m) >> 32 for y < 2^24 and d in 1..256: the error
// y * (m * d - 2^32) stays below 2^32.
constexpr std::array<uint64_t, 257> MakeReciprocals()
{
    std::array<uint64_t, 257> table{};
    for (uint64_t d = 1; d <= 256; ++d)
        table[d] = ((uint64_t(1) << 32) + d - 1) / d;
    return table;
}
inline constexpr std::array<uint64_t, 257> kReciprocals = MakeReciprocals();

// floor(y / d) for y < 2^24 and d in 1..256, without a division.
inline uint32_t DivSmall(uint32_t y, uint32_t d) { return static_cast<uint32_t>((y * kReciprocals[d]) >> 32); }

#ifdef __SSE2__
// floor(x / 255) per 16-bit lane, exact for every x below 65536: (x * 0x8081) >> 23.
inline __m128i Div255(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(0x8081))), 7);
}

// mask ? yes : no, bit by bit.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}
#endif
} // namespace PixelMath
} // namespace Lumo
