#include "framework/rasteriser/RasterizeTriangleList.h"

#include <cmath>
#include <utility>

#include "framework/app/Color.h"
#include "framework/app/Rect.h"
#include "framework/rasteriser/RasterRecords.h"
#include "framework/rasteriser/TriangleClipper.h"
#include "framework/rasteriser/TriangleDrawTable.h"
#include "framework/rasteriser/TriangleTextureView.h"

namespace Lumo
{
namespace
{
// How far a clipped corner may lie outside the bounds from single-precision rounding. Any
// further and the intersection has lost its meaning (coordinates near the float range), so
// the polygon is dropped; within it no row or span can reach past the bounds.
constexpr float kClipTolerance = 0.25f;

// Truncated toward zero, held at the int32 range; NaN gives 0.
int32_t SaturateFixed(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= -2147483648.0)
        return INT32_MIN;
    if (value >= 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

bool IsFinite(const TriangleVertex& v)
{
    return std::isfinite(v.mX) && std::isfinite(v.mY);
}

bool WithinBounds(const ClipPolygonList& polygon, int count, float xMin, float xMax, float yMin, float yMax)
{
    for (int k = 0; k < count; ++k)
    {
        const TriangleVertex& v = *polygon[k];
        if (!(v.mX >= xMin - kClipTolerance && v.mX <= xMax + kClipTolerance && v.mY >= yMin - kClipTolerance &&
              v.mY <= yMax + kClipTolerance))
            return false;
    }
    return true;
}

int32_t FloorLog2(int32_t width)
{
    int32_t log = 0;
    while (width > 1)
    {
        width >>= 1;
        ++log;
    }
    return log;
}
} // namespace

void RasterizeTriangleList(const TriangleVertex* vertices, int count, TriangleTextureView* texture,
                           const Color& colour, int /*drawMode*/, const TRect<int>& clip, void* destination,
                           uint32_t pitch, TrianglePixelFormat format, uint8_t bilinear, uint8_t vertexColour)
{
    // Inclusive bounds; the sums are taken in integers.
    const float xMin = static_cast<float>(clip.mX);
    const float xMax = static_cast<float>(static_cast<int64_t>(clip.mX) + clip.mWidth - 1);
    const float yMin = static_cast<float>(clip.mY);
    const float yMax = static_cast<float>(static_cast<int64_t>(clip.mY) + clip.mHeight - 1);

    const RasterColor globalColour = {colour.mAlpha, colour.mRed, colour.mGreen, colour.mBlue};
    const uint8_t global = colour != Color(255, 255, 255) ? 1 : 0;

    uint8_t textured = 0;
    uint8_t textureAlpha = 0;
    if (texture != nullptr)
    {
        texture->UpdateTextureAlphaFlags();
        textured = 1;
        textureAlpha = texture->TextureHasAlpha() || texture->TextureHasTrans() || bilinear ? 1 : 0;
    }
    if (count < 3)
        return;

    ClipVertexPool pool;
    ClipPolygonList polygon;
    RasterVertex corners[kClipListSize];
    RasterTexture textureRecord;

    for (int j = 0; j + 2 < count; ++j)
    {
        const TriangleVertex* a = &vertices[j];
        const TriangleVertex* b = &vertices[j + 1];
        const TriangleVertex* c = &vertices[j + 2];
        if (j % 2 != 0)
            std::swap(b, c);
        if (!IsFinite(*a) || !IsFinite(*b) || !IsFinite(*c))
            continue;
        const TriangleVertex* triangle[3] = {a, b, c};
        int n = ClipPolygonToRect(triangle, polygon, pool, xMin, xMax, yMin, yMax);
        if (n < 3 || !WithinBounds(polygon, n, xMin, xMax, yMin, yMax))
            continue;

        for (int k = 0; k < n; ++k)
        {
            corners[k] = RasterVertex();
            corners[k].mX = SaturateFixed(static_cast<double>(polygon[k]->mX) * 65536.0);
            corners[k].mY = SaturateFixed(static_cast<double>(polygon[k]->mY) * 65536.0);
        }
        if (textured)
        {
            const int32_t width = texture->GetTextureWidth();
            const int32_t height = texture->GetTextureHeight();
            const double w = static_cast<float>(width);
            const double h = static_cast<float>(height);
            for (int k = 0; k < n; ++k)
            {
                corners[k].mU = SaturateFixed(static_cast<double>(polygon[k]->mU) * w * 65536.0);
                corners[k].mV = SaturateFixed(static_cast<double>(polygon[k]->mV) * h * 65536.0);
            }
            textureRecord.mBits = texture->GetTextureBits();
            textureRecord.mWidth = width;
            textureRecord.mHeight = height;
            textureRecord.mTexelCount =
                width > 0 && height > 0 ? static_cast<uint32_t>(width) * static_cast<uint32_t>(height) : 0;
            textureRecord.mMaxU = static_cast<int32_t>(static_cast<uint32_t>(width - 1) << 16);
            textureRecord.mMaxV = static_cast<int32_t>(static_cast<uint32_t>(height - 1) << 16);
            textureRecord.mShift = 16 - FloorLog2(width);
        }
        if (vertexColour)
        {
            for (int k = 0; k < n; ++k)
            {
                const uint32_t packed = polygon[k]->mColor;
                corners[k].mA = static_cast<int32_t>(((packed >> 24) & 0xFF) << 16);
                corners[k].mR = static_cast<int32_t>(((packed >> 16) & 0xFF) << 16);
                corners[k].mG = static_cast<int32_t>(((packed >> 8) & 0xFF) << 16);
                corners[k].mB = static_cast<int32_t>((packed & 0xFF) << 16);
            }
        }

        // The polygon as a fan from its first corner, reusing slots 1 and 2.
        DispatchTriangleDraw(textured, textureAlpha, vertexColour, global, corners, destination, pitch,
                             &textureRecord, &globalColour, format, bilinear);
        for (int k = 3; k < n; ++k)
        {
            corners[1] = corners[k - 1];
            corners[2] = corners[k];
            DispatchTriangleDraw(textured, textureAlpha, vertexColour, global, corners, destination, pitch,
                                 &textureRecord, &globalColour, format, bilinear);
        }
    }
}
} // namespace Lumo
