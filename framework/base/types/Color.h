#pragma once

// May include: framework/base and platform/ (the ground).

#include <cstdint>

namespace Lumo
{
// The integer colour every drawing call takes. Channels are meant to lie in 0..255; nothing clamps
// them.
class Color
{
public:
    int mRed = 0;
    int mGreen = 0;
    int mBlue = 0;
    int mAlpha = 255;

    Color() = default;
    Color(int r, int g, int b) : mRed(r), mGreen(g), mBlue(b) {}
    Color(int r, int g, int b, int a) : mRed(r), mGreen(g), mBlue(b), mAlpha(a) {}
    // From 0xAARRGGBB; an alpha byte of 0 means opaque, so a plain 0xRRGGBB value is opaque.
    explicit Color(uint32_t packed)
        : mRed((packed >> 16) & 0xFF), mGreen((packed >> 8) & 0xFF), mBlue(packed & 0xFF),
          mAlpha((packed >> 24) == 0 ? 255 : static_cast<int>(packed >> 24))
    {
    }

    void CopyRGBOpaque(const Color& other)
    {
        mRed = other.mRed;
        mGreen = other.mGreen;
        mBlue = other.mBlue;
        mAlpha = 255;
    }

    // Combined without masking: a channel outside 0..255 spills into its neighbours.
    uint32_t ToInt() const
    {
        return (static_cast<uint32_t>(mAlpha) << 24) | (static_cast<uint32_t>(mRed) << 16) |
               (static_cast<uint32_t>(mGreen) << 8) | static_cast<uint32_t>(mBlue);
    }

    int GetRed() const { return mRed; }
    int GetGreen() const { return mGreen; }
    int GetBlue() const { return mBlue; }
    int GetAlpha() const { return mAlpha; }

    bool operator==(const Color& o) const
    {
        return mRed == o.mRed && mGreen == o.mGreen && mBlue == o.mBlue && mAlpha == o.mAlpha;
    }
    bool operator!=(const Color& o) const { return !(*this == o); }

    // Process-wide constants, built with the (r, g, b) constructor.
    static const Color Black;
    static const Color White;
};

// Channels in 0..1.
class FloatColor
{
public:
    float mRed = 0.0f;
    float mGreen = 0.0f;
    float mBlue = 0.0f;
    float mAlpha = 0.0f;

    FloatColor() = default;
    FloatColor(float r, float g, float b, float a) : mRed(r), mGreen(g), mBlue(b), mAlpha(a) {}

    void SetFromPacked(uint32_t packed)
    {
        mAlpha = static_cast<float>((packed >> 24) & 0xFF) / 255.0f;
        mRed = static_cast<float>((packed >> 16) & 0xFF) / 255.0f;
        mGreen = static_cast<float>((packed >> 8) & 0xFF) / 255.0f;
        mBlue = static_cast<float>(packed & 0xFF) / 255.0f;
    }

    // Truncated toward zero and combined without clamping.
    uint32_t ToPacked() const
    {
        auto channel = [](float v) { return static_cast<uint32_t>(static_cast<int>(v * 255.0f)); };
        return (channel(mAlpha) << 24) | (channel(mRed) << 16) | (channel(mGreen) << 8) | channel(mBlue);
    }
};
} // namespace Lumo
