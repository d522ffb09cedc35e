#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/rasteriser/RasterRecords.h"
#include "framework/rasteriser/RasterWorkers.h"
#include "framework/rasteriser/TriangleTextureView.h"
#include "framework/rasteriser/TriangleVertex.h"

namespace RasterTest
{
constexpr int32_t Fixed(double value)
{
    return static_cast<int32_t>(value * 65536.0);
}

// A corner as the list entry points take it.
inline Lumo::TriangleVertex V(float x, float y, float u = 0, float v = 0, uint32_t colour = 0)
{
    Lumo::TriangleVertex vertex;
    vertex.mX = x;
    vertex.mY = y;
    vertex.mU = u;
    vertex.mV = v;
    vertex.mColor = colour;
    return vertex;
}

inline Lumo::RasterVertex Corner(double x, double y)
{
    Lumo::RasterVertex v;
    v.mX = Fixed(x);
    v.mY = Fixed(y);
    return v;
}

// A destination of w x h pixels inside a guard band that no draw may touch.
template <typename Pixel>
class Surface
{
public:
    static constexpr int kGuard = 16;
    static constexpr Pixel kGuardValue = static_cast<Pixel>(0xA5C3A5C3u);

    Surface(int width, int height, Pixel fill = 0)
        : mWidth(width), mHeight(height), mStride(width + 2 * kGuard),
          mPitch(static_cast<uint32_t>(mStride * sizeof(Pixel)))
    {
        mMemory.assign(static_cast<size_t>(height + 2 * kGuard) * mStride, kGuardValue);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                At(x, y) = fill;
    }

    Pixel* Origin() { return mMemory.data() + static_cast<size_t>(kGuard) * mStride + kGuard; }
    uint32_t Pitch() const { return mPitch; }
    Pixel& At(int x, int y) { return Origin()[static_cast<ptrdiff_t>(y) * mStride + x]; }
    const std::vector<Pixel>& Memory() const { return mMemory; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    // Every pixel outside the w x h area (guard band and row padding) still holds the guard value.
    bool GuardIntact()
    {
        std::vector<bool> inside(mMemory.size(), false);
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                inside[&At(x, y) - mMemory.data()] = true;
        for (size_t i = 0; i < mMemory.size(); ++i)
            if (!inside[i] && mMemory[i] != kGuardValue)
                return false;
        return true;
    }

private:
    int mWidth;
    int mHeight;
    int mStride;
    uint32_t mPitch;
    std::vector<Pixel> mMemory;
};

// Worker settings for the life of a test, the defaults again after it.
class WorkerSettingsScope
{
public:
    explicit WorkerSettingsScope(const Lumo::RasterWorkerSettings& settings) { Lumo::SetRasterWorkerSettings(settings); }
    ~WorkerSettingsScope() { Lumo::SetRasterWorkerSettings(Lumo::RasterWorkerSettings()); }
    WorkerSettingsScope(const WorkerSettingsScope&) = delete;
    WorkerSettingsScope& operator=(const WorkerSettingsScope&) = delete;
};

// One worker, then 2 and 8 with every list in bands of a few rows: each must give the first's pixels.
inline std::vector<Lumo::RasterWorkerSettings> WorkerCounts()
{
    return {{1, 0, 0}, {2, 0, 5}, {8, 0, 1}};
}

// A texture image as the rasteriser sees one; the alpha flags are computed when updated.
class FakeTexture : public Lumo::TriangleTextureView
{
public:
    FakeTexture(int width, int height, uint32_t fill = 0xFFFFFFFFu)
        : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height, fill)
    {
    }

    int GetTextureWidth() const override { return mWidth; }
    int GetTextureHeight() const override { return mHeight; }
    void UpdateTextureAlphaFlags() override
    {
        ++mUpdateCalls;
        mHasAlpha = mHasTrans = false;
        for (uint32_t p : mPixels)
        {
            uint32_t a = p >> 24;
            mHasTrans = mHasTrans || a == 0;
            mHasAlpha = mHasAlpha || (a != 0 && a != 255);
        }
    }
    bool TextureHasAlpha() const override { return mHasAlpha; }
    bool TextureHasTrans() const override { return mHasTrans; }
    const uint32_t* GetTextureBits() override
    {
        ++mBitsCalls;
        return mPixels.data();
    }

    Lumo::RasterTexture Record() const
    {
        Lumo::RasterTexture t;
        t.mBits = mPixels.data();
        t.mWidth = mWidth;
        t.mHeight = mHeight;
        t.mTexelCount = static_cast<uint32_t>(mWidth * mHeight);
        return t;
    }

    int mWidth;
    int mHeight;
    std::vector<uint32_t> mPixels;
    bool mHasAlpha = true; // stale until updated
    bool mHasTrans = true;
    int mUpdateCalls = 0;
    int mBitsCalls = 0;
};

// The same attributes at all three corners, so every pixel sees exactly these values.
struct Uniform
{
    uint32_t a = 0, r = 0, g = 0, b = 0; // 16.16
    int32_t u = 0, v = 0;                // 16.16 texels
};

inline Uniform Colour(int a, int r, int g, int b)
{
    Uniform c;
    c.a = static_cast<uint32_t>(a) << 16;
    c.r = static_cast<uint32_t>(r) << 16;
    c.g = static_cast<uint32_t>(g) << 16;
    c.b = static_cast<uint32_t>(b) << 16;
    return c;
}

// Draws the triangle (0, 0), (8, 0), (0, 8) with uniform attributes over a surface filled with
// `destination`, checks the guard band and returns pixel (1, 1).
template <typename Pixel>
Pixel DrawUniform(Lumo::TriangleDrawRoutine routine, const Uniform& attributes, Pixel destination,
                  const Lumo::RasterTexture* texture = nullptr, Lumo::RasterColor global = {})
{
    Surface<Pixel> surface(8, 8, destination);
    Lumo::RasterVertex corners[3] = {Corner(0, 0), Corner(8, 0), Corner(0, 8)};
    for (auto& c : corners)
    {
        c.mA = static_cast<int32_t>(attributes.a);
        c.mR = static_cast<int32_t>(attributes.r);
        c.mG = static_cast<int32_t>(attributes.g);
        c.mB = static_cast<int32_t>(attributes.b);
        c.mU = attributes.u;
        c.mV = attributes.v;
    }
    Lumo::RasterTexture none;
    routine(corners, surface.Origin(), surface.Pitch(), texture ? texture : &none, &global);
    EXPECT_TRUE(surface.GuardIntact());
    return surface.At(1, 1);
}

// Rows of a w x h surface after an opaque untextured fill of the triangle: '#' written.
std::vector<std::string> Coverage(Lumo::TriangleDrawRoutine routine, const Lumo::RasterVertex (&corners)[3], int width,
                                  int height);

inline uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

inline uint16_t Rgb565(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

inline uint16_t Rgb555(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>((r << 10) | (g << 5) | b);
}
} // namespace RasterTest
