/*
 * Checks MemoryImage's stretch, rotated and fractional blits against hand-worked pixel values and
 * against a plain recomputation of the rotated sample. MakeImage turns a pixel vector into a
 * host-less image, and RefRotated recomputes one rotated sample from four texels for the
 * randomised test to compare against. Several tests also read the word just past the last pixel,
 * which must still be MemoryImageGuardWord after the draw, to show that writes stayed inside the
 * image.
 */
#include "framework/base/types/Color.h"
#include "framework/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace Lumo;

namespace
{
const Color White(255, 255, 255, 255);

// Builds a w x h image with a null host from pixels in row order; the vector must hold w * h
// entries.
MemoryImage MakeImage(int w, int h, const std::vector<uint32_t>& pixels)
{
    MemoryImage image(nullptr);
    image.SetBits(pixels.data(), w, h, true);
    return image;
}

// Extracts one 8-bit channel: shift 16 is red, 8 green, 0 blue, 24 alpha.
uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// The bilinear, alpha-weighted sample of four texels and its blend, written plainly.
uint32_t RefRotated(const uint32_t t[4], uint32_t fu, uint32_t fv, uint32_t d, const Color& c, bool additive)
{
    const bool white = c == White;
    // Bilinear shares in 16.16 fixed point for the top-left, top-right, bottom-left and
    // bottom-right texels; fu and fv are fractions out of 65536. At fu = fv = 32768 each share is
    // (32768 * 32768) >> 16 = 16384.
    const uint32_t share[4] = {((65536 - fu) * (65536 - fv)) >> 16, (fu * (65536 - fv)) >> 16,
                               ((65536 - fu) * fv) >> 16, (fu * fv) >> 16};
    uint32_t w[4], a = 0;
    for (int k = 0; k < 4; ++k)
    {
        // Each weight is the share scaled by the texel's alpha, on a scale of 256: an opaque texel
        // at share 16384 gets 16384 * 255 / 65536 = 63, so four of them sum to 252. Only a tinted
        // normal draw also scales by the colour's alpha.
        w[k] = share[k] * (t[k] >> 24) / 65536;
        if (!additive && !white)
            w[k] = w[k] * c.mAlpha / 256;
        a += w[k];
    }
    // With every weight zero, nothing covers the pixel and the destination comes back unchanged.
    if (a == 0)
        return d;
    uint32_t sum[3] = {0, 0, 0};
    const int shifts[3] = {16, 8, 0};
    for (int k = 0; k < 4; ++k)
        for (int ch = 0; ch < 3; ++ch)
            sum[ch] += Ch(t[k], shifts[ch]) * w[k];
    const int cc[3] = {c.mRed, c.mGreen, c.mBlue};
    // Additive keeps the destination's alpha and adds onto its channels; the normal path builds
    // the pixel from zero.
    uint32_t out = additive ? (d & 0xFF000000u) : 0;
    if (additive)
    {
        for (int ch = 0; ch < 3; ++ch)
        {
            uint32_t add = sum[ch] / 256;
            if (!white)
            {
                const uint32_t cp = static_cast<uint32_t>(cc[ch]) * c.mAlpha / 255;
                // Red divides by 256 before scaling and green and blue after; the two orders
                // truncate differently and can differ by one, so each channel keeps its own order.
                add = ch == 0 ? (sum[ch] / 256) * cp / 256 : sum[ch] * cp / 65536;
            }
            // The sum saturates at 255 instead of carrying into the next channel.
            out |= std::min<uint32_t>(Ch(d, shifts[ch]) + add, 255) << shifts[ch];
        }
        return out;
    }
    uint32_t s[3];
    for (int ch = 0; ch < 3; ++ch)
        s[ch] = white ? sum[ch] / 256
                      : (ch == 0 ? sum[ch] * (cc[ch] + 1) / 65536 : (sum[ch] / 256) * (cc[ch] + 1) / 256);
    // A total weight of 251 or more counts as opaque: the destination is ignored and alpha becomes
    // 0xFF, as with four opaque texels summing to 252.
    if (a >= 251)
        return 0xFF000000u | (s[0] << 16) | (s[1] << 8) | s[2];
    const uint32_t dA = d >> 24;
    // D is the combined coverage out of 256. Since a is at least 1 here and dA at most 255, D is
    // at least 1, so the division below never sees zero. Example: dA = 0 and a = 128 give D = 128
    // and a stored alpha of 127.
    const uint32_t D = 256 - (256 - dA) * (256 - a) / 256;
    out = (D - 1) << 24;
    for (int ch = 0; ch < 3; ++ch)
        out |= std::min<uint32_t>(((Ch(d, shifts[ch]) * dA / 256) * (256 - a) + s[ch] * 256) / D, 255)
               << shifts[ch];
    return out;
}
} // namespace

TEST(MemoryImageStretch, FastStretchSamplesTheNearestPixel)
{
    MemoryImage source = MakeImage(2, 1, {0xFF000001, 0xFF000002});
    MemoryImage dest = MakeImage(6, 1, std::vector<uint32_t>(6, 0xFF000000));
    // Two source columns stretched over a 4-pixel rect hit the nearest column twice each; the
    // 6-pixel clip leaves pixels 4 and 5 outside the rect untouched.
    dest.StretchBlt(&source, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 6, 1), White, 0, true);
    const uint32_t* p = dest.GetBits();
    // Opaque over opaque through the over-alpha form: blue (2 * 255) >> 8 + 0.
    EXPECT_EQ(p[0], 0xFF000000u);
    EXPECT_EQ(p[1], 0xFF000000u);
    EXPECT_EQ(p[2], 0xFF000001u);
    EXPECT_EQ(p[3], 0xFF000001u);
    // Drawing from an image marks it as having been used as a source.
    EXPECT_TRUE(source.mUsedAsSource);

    // Clipped on the left, the samples keep their place; a colour other than white draws nothing.
    MemoryImage wide = MakeImage(4, 1, {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF});
    MemoryImage out = MakeImage(8, 1, std::vector<uint32_t>(8, 0));
    // The rect runs from -2 to 6 over 4 columns, so each column covers two pixels; the oversized
    // clip is cut to the 8-pixel image.
    out.StretchBlt(&wide, Rect(-2, 0, 8, 1), Rect(0, 0, 4, 1), Rect(-9, -9, 99, 99), White, 0, true);
    EXPECT_EQ(out.GetBits()[0], 0xFF00FE00u); // column 1: -2 and -1 took column 0
    EXPECT_EQ(out.GetBits()[5], 0xFFFEFEFEu);
    // Pixels 6 and 7 lie past the rect's right edge and keep their zero.
    EXPECT_EQ(out.GetBits()[6], 0u);
    // Index 8 is one past the last pixel.
    EXPECT_EQ(out.GetBits()[8], MemoryImageGuardWord);
    MemoryImage untouched = MakeImage(4, 1, std::vector<uint32_t>(4, 0));
    untouched.StretchBlt(&wide, Rect(0, 0, 4, 1), Rect(0, 0, 4, 1), Rect(0, 0, 4, 1), Color(255, 0, 0, 255), 0, true);
    EXPECT_EQ(untouched.GetBits()[0], 0u);
}

TEST(MemoryImageStretch, FilteredStretchByHand)
{
    // Same size: each channel becomes (255 * c) >> 8 over transparent black; the colour is ignored.
    MemoryImage one = MakeImage(1, 1, {0xFFC86432});
    MemoryImage dest = MakeImage(1, 1, {0});
    dest.StretchBlt(&one, Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Color(255, 0, 0, 255), 0, false);
    EXPECT_EQ(dest.GetBits()[0], 0xFFC76331u);

    // Enlarging 2 -> 4 samples at 0, 1/3, 2/3, 1 with weights out of 257.
    MemoryImage two = MakeImage(2, 1, {0xFF000000, 0xFFFF0000});
    MemoryImage wide = MakeImage(4, 1, std::vector<uint32_t>(4, 0xFF000000));
    wide.StretchBlt(&two, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), White, 0, false);
    const uint32_t expected[4] = {0xFF000000, 0xFF540000, 0xFFAA0000, 0xFFFE0000};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(wide.GetBits()[i], expected[i]) << i;

    // Shrinking 4 -> 2 sums pairs of columns by area.
    MemoryImage four = MakeImage(4, 1, {0xFF000000, 0xFF000000, 0xFFFF0000, 0xFFFF0000});
    MemoryImage half = MakeImage(2, 1, std::vector<uint32_t>(2, 0xFF000000));
    half.StretchBlt(&four, Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), White, 0, false);
    EXPECT_EQ(half.GetBits()[0], 0xFF000000u);
    EXPECT_EQ(half.GetBits()[1], 0xFFFE0000u); // 2 x trunc(0.5 * 257) = 256 of 257, then (255 * 255) >> 8
}

TEST(MemoryImageStretch, EnlargingUnderANarrowClipStaysInsideTheSource)
{
    // A 40-pixel stretch of 4 columns clipped to 5 pixels leaves half a source pixel: the step
    // would be negative. The samples hold on the clipped column instead of reading past it.
    MemoryImage source = MakeImage(4, 1, {0xFF100000, 0xFF200000, 0xFF300000, 0xFF400000});
    for (int left : {0, 35})
    {
        MemoryImage dest = MakeImage(40, 1, std::vector<uint32_t>(40, 0));
        dest.StretchBlt(&source, Rect(0, 0, 40, 1), Rect(0, 0, 4, 1), Rect(left, 0, 5, 1), White, 0, false);
        // Left 0 holds on column 0 (0x10 becomes 0x0F) and left 35 on column 3 (0x40 becomes
        // 0x3F), each scaled by 255 >> 8.
        const uint32_t want = left == 0 ? 0xFF0F0000u : 0xFF3F0000u;
        for (int x = left; x < left + 5; ++x)
            EXPECT_EQ(dest.GetBits()[x], want) << left << " " << x;
        // The pixel just outside the 5-pixel clip stays zero.
        EXPECT_EQ(dest.GetBits()[left == 0 ? 5 : 34], 0u);
    }
}

TEST(MemoryImageRotated, AngleZeroKeepsAMarginAndHalfPixelsAverage)
{
    MemoryImage source = MakeImage(4, 3, std::vector<uint32_t>(12, 0xFFFFFFFF));
    MemoryImage dest = MakeImage(6, 5, std::vector<uint32_t>(30, 0));
    dest.BltRotated(&source, 1, 1, Rect(0, 0, 4, 3), Rect(0, 0, 6, 5), White, 0, 0.0, 0, 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const bool drawn = y >= 1 && y <= 2 && x >= 2 && x <= 3; // source columns 1..2, rows 0..1
            EXPECT_EQ(dest.GetBits()[y * 6 + x], drawn ? 0xFFFDFDFDu : 0u) << x << "," << y;
        }

    // BltF at x + 0.5: each pixel averages two neighbours with weights 127 and 127.
    MemoryImage row = MakeImage(4, 2, {0xFF000000, 0xFFC80000, 0xFF640000, 0xFF000000, 0, 0, 0, 0});
    MemoryImage out = MakeImage(5, 2, std::vector<uint32_t>(10, 0));
    out.BltF(&row, 0.5f, 0.0f, Rect(0, 0, 4, 2), Rect(0, 0, 5, 2), White, 0);
    EXPECT_EQ(out.GetBits()[0], 0u);
    EXPECT_EQ(out.GetBits()[1], 0xFF630000u); // (200 * 127) >> 8
    EXPECT_EQ(out.GetBits()[2], 0xFF940000u); // (300 * 127) >> 8
    EXPECT_EQ(out.GetBits()[3], 0xFF310000u); // (100 * 127) >> 8
    EXPECT_EQ(out.GetBits()[5], 0u);
}

TEST(MemoryImageRotated, SamplesMatchThePlainFormula)
{
    // A 2 x 2 source placed at (-fx, -fy) puts one sample at u = v = fraction on pixel (0, 0).
    std::mt19937 rng(11);
    for (int round = 0; round < 400; ++round)
    {
        std::vector<uint32_t> texels(4);
        for (auto& t : texels)
            t = rng() % 3 == 0 ? (rng() | 0xFF000000u) : rng();
        // One destination in four is transparent black.
        const uint32_t d = rng() % 4 == 0 ? 0 : rng();
        const int fraction = 1 + static_cast<int>(rng() % 32767); // 0 would start the span at pixel 1
        // Placing the source at minus the fraction puts the single sample at that fraction in both
        // axes.
        const float at = -static_cast<float>(fraction) / 65536.0f;
        Color color = White;
        if (rng() % 3 != 0)
            color = Color{static_cast<int>(rng() % 256), static_cast<int>(rng() % 256), static_cast<int>(rng() % 256),
                          static_cast<int>(rng() % 256)};
        const bool additive = rng() % 2 == 1;
        MemoryImage source = MakeImage(2, 2, texels);
        // The reference still reads the unpalettized texels, so palettizing must leave the sampled
        // values alone.
        if (round % 4 == 0)
            ASSERT_TRUE(source.Palettize());
        MemoryImage dest = MakeImage(1, 1, {d});
        dest.BltRotated(&source, at, at, Rect(0, 0, 2, 2), Rect(0, 0, 1, 1), color, additive ? 3 : 0, 0.0, 0, 0);
        // The fraction the reference uses has its lowest bit cleared and then set: 5 stays 5, 6
        // becomes 7.
        const uint32_t f = (static_cast<uint32_t>(fraction) & 0xFFFE) + 1;
        ASSERT_EQ(dest.GetBits()[0], RefRotated(texels.data(), f, f, d, color, additive)) << "round " << round;
    }
}

TEST(MemoryImageRotated, QuarterTurnStaysInsideBothImages)
{
    std::vector<uint32_t> pixels(12);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 20);
    MemoryImage source = MakeImage(4, 3, pixels);
    MemoryImage dest = MakeImage(6, 6, std::vector<uint32_t>(36, 0));
    // The source rect reaches past the source image and the clip past the destination.
    dest.BltRotated(&source, 1.0f, 1.0f, Rect(-2, -1, 8, 6), Rect(-10, -10, 40, 40), White, 0, 1.5707963, 4.0f,
                    3.0f);
    int drawn = 0;
    for (int i = 0; i < 36; ++i)
        drawn += dest.GetBits()[i] != 0;
    EXPECT_GT(drawn, 0);
    // Index 36 is just past the last pixel of the 6 x 6 destination.
    EXPECT_EQ(dest.GetBits()[36], MemoryImageGuardWord);
}
