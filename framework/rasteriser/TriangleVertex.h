#pragma once

#include <cstddef>
#include <cstdint>

namespace Lumo
{
// One corner of a textured triangle as every drawing path takes it. Callers build raw arrays of
// these, so the 20-byte layout is fixed.
struct TriangleVertex
{
    float mX = 0.0f;     // destination column in pixels
    float mY = 0.0f;     // destination row in pixels
    float mU = 0.0f;     // texture column, 0..1 across the texture
    float mV = 0.0f;     // texture row, 0..1 down the texture
    uint32_t mColor = 0; // 0xAARRGGBB; 0 = none
};

static_assert(sizeof(TriangleVertex) == 20, "TriangleVertex is a 20-byte record");
static_assert(offsetof(TriangleVertex, mU) == 8 && offsetof(TriangleVertex, mColor) == 16,
              "TriangleVertex field offsets are fixed");

// Destination pixel layout; the hex digits spell the channel widths. Any other code draws as
// 0x8888. A scoped type so that it cannot be swapped silently with a flag byte.
enum class TrianglePixelFormat : uint32_t
{
    Argb8888 = 0x8888, // 32-bit words whose top byte is alpha
    Rgb888 = 0x888,    // 32-bit words whose top byte is written as 0xFF and never read
    Rgb565 = 0x565,    // 16-bit words, 5 red, 6 green, 5 blue
    Rgb555 = 0x555,    // 16-bit words, 5 each, bit 15 written as 0
};
} // namespace Lumo
