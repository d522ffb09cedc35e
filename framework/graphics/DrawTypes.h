#pragma once

#include <cstdint>

namespace Lumo
{
// 0 blends normally by alpha, 1 adds; image operations draw nothing for any other value.
using DrawMode = int;
constexpr DrawMode DrawModeNormal = 0;
constexpr DrawMode DrawModeAdditive = 1;

// The pixels mX .. mX + mWidth - 1 of row mY.
struct ScanLineSpan
{
    int mY;
    int mX;
    int mWidth;
};

// A textured vertex: position in destination pixels, texture coordinates as fractions 0..1 of
// the whole texture, colour packed 0xAARRGGBB (0 = none). Three in a row make a triangle.
struct TriangleVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
    uint32_t color = 0;
};
} // namespace Lumo
