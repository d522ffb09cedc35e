/*
 * Tests for the DDImageBlitters drawing routines, which write into LockedSurface views of 16-bit
 * and 32-bit pixel formats. TestSurface owns each destination buffer, padded with 0xA5 guard
 * bytes, and hands out views. MakeImage builds MemoryImage sources from ARGB words, and RgbOrdered
 * sets the global gRGBOrderedDisplay flag for one scope. The tests check fills, blits, mirrors,
 * stretches, rotations, lines and coverage fills against hand-computed words. Twin checks that
 * each 16-bit or BGR format agrees with the plain 32-bit result within rounding. With SSE2, the
 * four-pixel grey blend is compared word for word with the one-pixel form.
 */
#include "framework/base/types/Color.h"
#include "framework/graphics/DDBlitFormats.h"
#include "framework/graphics/DDImageBlitters.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/RGBOrderedDisplay.h"
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <random>
#include <vector>

namespace
{
using namespace Lumo;
using Platform::LockedSurface;
using Platform::PixelFormat;

// A surface in plain memory with a pitch wider than its rows and guard bytes around it, so that
// rows stepped by the width or writes outside the pixels show up.
class TestSurface
{
public:
    // mWidth, mHeight and mFormat come from the arguments; mPitch and mBytes are built in the
    // body, and the pixel area is zeroed last.
    TestSurface(int w, int h, const PixelFormat& f) : mFormat(f), mWidth(w), mHeight(h)
    {
        // Twelve spare bytes end each row. For example, a 4-wide 565 surface has 8 pixel bytes and
        // a pitch of 20, so a routine that steps rows by the width lands in the padding.
        mPitch = w * f.BytesPerPixel() + 12;
        // The whole buffer starts as 0xA5: the kGuard bytes before and after, the row padding and
        // the pixels.
        mBytes.assign(static_cast<size_t>(mPitch) * h + 2 * kGuard, 0xA5);
        // Only the w x h pixel cells are zeroed, so the padding and outer guards keep 0xA5 for
        // GuardsIntact to check.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                Set(x, y, 0);
    }
    // The view starts kGuard bytes into mBytes and uses the padded pitch. It points into this
    // object's buffer, so the TestSurface must outlive every view taken from it.
    LockedSurface View()
    {
        LockedSurface l;
        l.mBits = mBytes.data() + kGuard;
        l.mPitch = mPitch;
        l.mWidth = mWidth;
        l.mHeight = mHeight;
        l.mFormat = mFormat;
        return l;
    }
    // Reads one 16-bit word when mBitCount is 16 and a 32-bit word for any other bit count, at the
    // row offset y x mPitch.
    uint32_t Get(int x, int y) const
    {
        const uint8_t* p = mBytes.data() + kGuard + y * mPitch + x * mFormat.BytesPerPixel();
        return mFormat.mBitCount == 16 ? *reinterpret_cast<const uint16_t*>(p) : *reinterpret_cast<const uint32_t*>(p);
    }
    // Writes with the same width rule as Get; on a 16-bit surface only the low 16 bits of v are
    // stored.
    void Set(int x, int y, uint32_t v)
    {
        uint8_t* p = mBytes.data() + kGuard + y * mPitch + x * mFormat.BytesPerPixel();
        if (mFormat.mBitCount == 16)
            *reinterpret_cast<uint16_t*>(p) = static_cast<uint16_t>(v);
        else
            *reinterpret_cast<uint32_t*>(p) = v;
    }
    // Colour bits only: 32-bit blits may leave the source's alpha in the unused top byte.
    uint32_t Color(int x, int y) const { return Get(x, y) & mFormat.ColorMask(); }
    // Fails if any of the kGuard bytes at either end, or any padding byte between rowBytes and
    // mPitch on a row, has lost 0xA5.
    bool GuardsIntact() const
    {
        for (int i = 0; i < kGuard; ++i)
            if (mBytes[i] != 0xA5 || mBytes[mBytes.size() - 1 - i] != 0xA5)
                return false;
        const int rowBytes = mWidth * mFormat.BytesPerPixel();
        for (int y = 0; y < mHeight; ++y)
            for (int i = rowBytes; i < mPitch; ++i)
                if (mBytes[kGuard + y * mPitch + i] != 0xA5)
                    return false;
        return true;
    }

    // Public so that Twin::Worst can read the format's masks and both surfaces' sizes.
    PixelFormat mFormat;
    int mWidth, mHeight, mPitch;

private:
    // Each end of the buffer carries 64 guard bytes.
    static constexpr int kGuard = 64;
    std::vector<uint8_t> mBytes;
};

// Builds a w x h image from the ARGB words in bits, which must hold at least w x h entries.
std::unique_ptr<MemoryImage> MakeImage(int w, int h, const std::vector<uint32_t>& bits)
{
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(bits.data(), w, h);
    return image;
}

// Sets the global display-order flag for one scope and puts back the earlier value on destruction,
// so no later test sees this test's setting.
struct RgbOrdered
{
    explicit RgbOrdered(bool on) : mWas(gRGBOrderedDisplay) { gRGBOrderedDisplay = on; }
    ~RgbOrdered() { gRGBOrderedDisplay = mWas; }
    bool mWas;
};

// Named formats shared by the tests: two 16-bit RGB layouts and the 32-bit layout used as the
// reference.
const PixelFormat k565 = PixelFormat::Rgb565();
const PixelFormat k555 = PixelFormat::Rgb555();
const PixelFormat k32 = PixelFormat::Xrgb8888();
// Green not at 0x07E0 or 0x03E0: the per-mask members.
const PixelFormat kOdd16 = {16, 0xF800, 0x07C0, 0x003E};

// Each case fills a 4x3 surface with a start word, then fills Rect(1, 1, 10, 1). The rect runs
// past the right edge, so only columns 1 to 3 of row 1 may change.
TEST(DDImageBlittersTest, FillsHandComputed)
{
    // after is the expected colour bits of a filled pixel. before is written to every pixel and
    // must survive outside the rect.
    struct Case
    {
        PixelFormat format;
        uint32_t before;
        Lumo::Color color;
        bool additive;
        uint32_t after;
    } cases[] = {
        // Opaque white: 32 bits lose one step per channel, 16 bits reach the maximum.
        {k32, 0, Lumo::Color(255, 255, 255), false, 0xFEFEFE},
        {k565, 0, Lumo::Color(255, 255, 255), false, 0xFFFF},
        // Half red: the colour term rounds up by one, the destination by its channel maximum.
        {k565, 0, Lumo::Color(255, 0, 0, 128), false, 0x7800},
        {k565, 0xFFFF, Lumo::Color(255, 0, 0, 128), false, 0xF3EF},
        {k32, 0x00FFFFFF, Lumo::Color(255, 0, 0, 128), false, 0xFE7F7F},
        {k32, 0x00808080, Lumo::Color(200, 100, 0), true, 0xFFE480},
        {k565, 0x8410, Lumo::Color(255, 0, 0), true, 0xF800 | 0x0410},
    };
    // The 32-bit additive case, traced per channel: 0x80 + 200 saturates to 0xFF, 0x80 + 100 =
    // 0xE4, 0x80 + 0 = 0x80, giving 0xFFE480. In the 565 additive case, red 16 plus 255 saturates
    // at 31, while green 0x0400 and blue 0x0010 stay.
    for (const Case& c : cases)
    {
        TestSurface s(4, 3, c.format);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x)
                s.Set(x, y, c.before);
        // additive selects AdditiveFillRect; otherwise the case goes through NormalFillRect.
        if (c.additive)
            DDImageBlitters::AdditiveFillRect(s.View(), Rect(1, 1, 10, 1), c.color);
        else
            DDImageBlitters::NormalFillRect(s.View(), Rect(1, 1, 10, 1), c.color);
        // Column 1 is the rect's first column, and column 3 is the last column before the clip at
        // the surface edge.
        EXPECT_EQ(s.Color(1, 1), c.after) << std::hex << c.after;
        EXPECT_EQ(s.Color(3, 1), c.after);
        // Column 0 of row 1 and row 0 lie outside the rect, so they keep the start word.
        EXPECT_EQ(s.Color(0, 1), c.before & c.format.ColorMask());
        EXPECT_EQ(s.Color(1, 0), c.before & c.format.ColorMask());
        EXPECT_TRUE(s.GuardsIntact());
    }
}

// The image is drawn at x 1, so image pixel i lands at column i + 1 and column 0 must stay at
// 0x1234. Three tints are tried: opaque white, opaque black and red at alpha 100.
TEST(DDImageBlittersTest, BlendPathRunsOn565)
{
    // Opaque, transparent, half red, opaque white.
    for (Lumo::Color tint : {Lumo::Color(255, 255, 255), Lumo::Color(0, 0, 0, 255), Lumo::Color(255, 0, 0, 100)})
    {
        // A new image is built for each tint.
        auto fresh = MakeImage(4, 1, {0xFF102030, 0x00000000, 0x80FF0000, 0xFFFFFFFF});
        TestSurface s(5, 1, k565);
        for (int x = 0; x < 5; ++x)
            s.Set(x, 0, 0x1234);
        // The last argument is false, as in the other tests that take a plain blit.
        DDImageBlitters::NormalBlt(s.View(), fresh.get(), 1, 0, Rect(0, 0, 4, 1), tint, false);
        // A transparent pixel leaves the destination whatever the tint.
        EXPECT_EQ(s.Get(2, 0), 0x1234u);
        // Column 0 lies left of the blit.
        EXPECT_EQ(s.Get(0, 0), 0x1234u);
        if (tint == Lumo::Color(255, 255, 255))
        {
            // Opaque pixels copy their native low 16 bits; half red halves the destination.
            EXPECT_EQ(s.Get(1, 0), 0x1106u);
            // 0xFF102030 in 565 is red 0x10 >> 3 = 2, green 0x20 >> 2 = 8 and blue 0x30 >> 3 = 6,
            // which packs to 0x1106.
            EXPECT_EQ(s.Get(3, 0), 0x890Au);
            EXPECT_EQ(s.Get(4, 0), 0xFFFFu);
        }
        else if (tint.mRed == 0)
        {
            // Opaque black (a grey of level 0) blackens opaque runs.
            EXPECT_EQ(s.Get(1, 0), 0u);
            EXPECT_EQ(s.Get(4, 0), 0u);
        }
        else
        {
            // Colour members: (d x f + s x c') >> 8 per channel, f = 156, c' = (100, 0, 0).
            EXPECT_EQ(s.Get(4, 0), (13u << 11) | (10u << 5) | 12u);
        }
    }
}

// Draws a volatile white image with the final flag true on an RGB-ordered display. The result is
// 31/32 of full: 31 x 31 / 32 gives 30, and 63 x 31 / 32 gives 61.
TEST(DDImageBlittersTest, DirectPathLandsThirtyOneThirtySecondsOn565)
{
    // The flag stays set until the end of the test, then goes back to its earlier value.
    RgbOrdered ordered(true);
    auto image = MakeImage(1, 1, {0xFFFFFFFF});
    image->SetVolatile(true);
    TestSurface s(1, 1, k565);
    DDImageBlitters::NormalBlt(s.View(), image.get(), 0, 0, Rect(0, 0, 1, 1), Lumo::Color(255, 255, 255), true);
    EXPECT_EQ(s.Get(0, 0), (30u << 11) | (61u << 5) | 30u);
}

// In both 565 and 32-bit, the opaque pixels land as the format's conversion of their ARGB word.
// The transparent middle pixel leaves the preset 0x1111 untouched.
TEST(DDImageBlittersTest, CopyPathSkipsOnlyTransparentPixels)
{
    for (const PixelFormat& f : {k565, k32})
    {
        auto image = MakeImage(3, 1, {0xFF0000FF, 0x00FFFFFF, 0xFF00FF00});
        TestSurface s(3, 1, f);
        s.Set(1, 0, 0x1111);
        DDImageBlitters::NormalBlt(s.View(), image.get(), 0, 0, Rect(0, 0, 3, 1), Lumo::Color(255, 255, 255),
                                   false);
        // Color drops the top byte, which a 32-bit blit may fill with the source alpha.
        EXPECT_EQ(s.Color(0, 0), f.FromArgb(0xFF0000FF));
        EXPECT_EQ(s.Get(1, 0), 0x1111u);
        EXPECT_EQ(s.Color(2, 0), f.FromArgb(0xFF00FF00));
    }
}

// Traced per channel: 0x80 + 0x90 saturates to 0xFF, 0x40 + 0x90 = 0xD0 and 0x10 + 0x90 = 0xA0,
// giving 0xFFD0A0. The black middle source pixel leaves its destination as it was.
TEST(DDImageBlittersTest, AdditiveSaturatesAndSkipsBlackRuns)
{
    auto image = MakeImage(3, 1, {0xFF804010, 0xFF000000, 0xFF100F80});
    TestSurface s(3, 1, k32);
    s.Set(0, 0, 0x909090);
    s.Set(1, 0, 0x123456);
    s.Set(2, 0, 0x10F080);
    DDImageBlitters::AdditiveBlt(s.View(), image.get(), 0, 0, Rect(0, 0, 3, 1), Lumo::Color(255, 255, 255));
    // Get, not Color: these expectations also need the unused top byte to stay zero.
    EXPECT_EQ(s.Get(0, 0), 0xFFD0A0u);
    EXPECT_EQ(s.Get(1, 0), 0x123456u);
    // Blue saturates while green sums to exactly 255: neither spills into its neighbour.
    EXPECT_EQ(s.Get(2, 0), 0x20FFFFu);
}

// About one pixel in four is fully transparent. With withAlpha, another quarter is opaque and the
// rest take a random alpha; without it, every other pixel is opaque. The colour bits are random.
std::vector<uint32_t> RandomPixels(std::mt19937& rng, int count, bool withAlpha)
{
    std::vector<uint32_t> bits(static_cast<size_t>(count));
    for (uint32_t& p : bits)
    {
        const uint32_t kind = rng() % 4;
        const uint32_t a = !withAlpha ? (kind == 0 ? 0 : 255) : kind == 0 ? 0 : kind == 1 ? 255 : rng() % 256;
        p = (a << 24) | (rng() & 0xFFFFFF);
    }
    return bits;
}

// Every member drawn on a 16-bit (or reordered 32-bit) surface and on the 32-bit surface from the
// same start must agree within the 16-bit channels' rounding.
class Twin
{
public:
    // Both surfaces are kW x kH. The small one is in the format under test and the wide one in the
    // 32-bit reference layout.
    Twin(const PixelFormat& f, std::mt19937& rng) : mSmall(kW, kH, f), mWide(kW, kH, k32)
    {
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
            {
                // Only the colour bits are random; the alpha byte stays zero.
                const uint32_t argb = rng() & 0xFFFFFF;
                mSmall.Set(x, y, f.FromArgb(argb));
                // The wide pixel is the small pixel converted back to ARGB, so both start from
                // exactly the same colours, not from the unrounded random ones.
                mWide.Set(x, y, k32.FromArgb(f.ToArgb(mSmall.Get(x, y))));
            }
    }
    // Draws on the small surface with index 0, then on the wide one with index 1. The index lets a
    // caller build a separate source for each surface.
    template <typename Draw>
    void Run(Draw draw)
    {
        draw(mSmall.View(), 0);
        draw(mWide.View(), 1);
    }
    // The largest channel difference, counted in steps of the 16-bit surface's channel.
    double Worst() const
    {
        double worst = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
            {
                const uint32_t a = mSmall.mFormat.ToArgb(mSmall.Get(x, y));
                const uint32_t b = k32.ToArgb(mWide.Get(x, y));
                const uint32_t masks[3] = {mSmall.mFormat.mRedMask, mSmall.mFormat.mGreenMask,
                                           mSmall.mFormat.mBlueMask};
                for (int i = 0; i < 3; ++i)
                {
                    // The shift picks red, then green, then blue out of the ARGB word.
                    const int shift = 16 - 8 * i;
                    const int diff = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
                    // The mask's bit count is the channel depth. One step is 2^(8 - depth): a
                    // 5-bit red has steps of 8, so a difference of 12 counts as 1.5 steps, and
                    // 8-bit channels count single units.
                    const int bits = __builtin_popcount(masks[i]);
                    const double steps = diff / double(1 << (8 - std::min(bits, 8)));
                    worst = std::max(worst, steps);
                }
            }
        return worst;
    }
    bool GuardsIntact() const { return mSmall.GuardsIntact() && mWide.GuardsIntact(); }

    // The clip rects in the format test use these same 40 x 24 bounds.
    static constexpr int kW = 40, kH = 24;
    TestSurface mSmall, mWide;
};

// For each format and for plain and palettized sources, random pixels and a random tint are drawn
// through eight routines. Each routine runs on its own Twin, and the result must stay within three
// channel steps of the 32-bit reference without touching a guard byte.
TEST(DDImageBlittersTest, EveryFormatMatchesThe32BitMember)
{
    std::mt19937 rng(7);
    // Three 16-bit RGB layouts, a BGR 565 layout and a 32-bit BGR layout.
    const PixelFormat formats[] = {k565, k555, kOdd16, PixelFormat::Bgr565(), PixelFormat::Xbgr8888()};
    const Lumo::Color tints[] = {Lumo::Color(255, 255, 255), Lumo::Color(128, 128, 128, 255),
                                 Lumo::Color(90, 90, 90, 160), Lumo::Color(255, 255, 254, 255),
                                 Lumo::Color(200, 40, 120, 200)};
    for (const PixelFormat& f : formats)
    {
        // The display's order flag follows its masks.
        RgbOrdered ordered(f.IsRgbOrdered());
        for (bool palette : {false, true})
        {
            const std::vector<uint32_t> bits = RandomPixels(rng, 17 * 13, true);
            // The tint is drawn from the shared generator, so it changes between formats and
            // palette runs.
            const Lumo::Color tint = tints[rng() % 5];
            // Each draw gets a fresh source per surface: native data is built for one display.
            auto source = [&](int) {
                if (!palette)
                    return MakeImage(17, 13, bits);
                std::vector<uint32_t> few(bits.size());
                for (size_t i = 0; i < bits.size(); ++i)
                    few[i] = bits[i % 40];
                auto image = MakeImage(17, 13, few);
                EXPECT_TRUE(image->Palettize());
                return image;
            };
            // Several entries hang over an edge. The plain blit starts at x -3, the mirror at (30,
            // 15) runs past 40 and 24, and the stretch starts at x -5 while its clip stops at 35 x
            // 20. The two rotated entries turn in opposite directions.
            std::vector<std::pair<std::string, std::function<void(LockedSurface, std::unique_ptr<MemoryImage>&)>>>
                draws = {
                    {"blt", [&](LockedSurface s, auto& im) {
                         DDImageBlitters::NormalBlt(s, im.get(), -3, 5, Rect(0, 0, 17, 13), tint, false);
                     }},
                    {"mirror", [&](LockedSurface s, auto& im) {
                         DDImageBlitters::NormalBltMirror(s, im.get(), 30, 15, Rect(2, 1, 15, 12), tint);
                     }},
                    {"additive", [&](LockedSurface s, auto& im) {
                         DDImageBlitters::AdditiveBlt(s, im.get(), 4, 2, Rect(0, 0, 17, 13), tint);
                     }},
                    {"additive mirror", [&](LockedSurface s, auto& im) {
                         DDImageBlitters::AdditiveBltMirror(s, im.get(), 4, 2, Rect(0, 0, 17, 13), tint);
                     }},
                    {"stretch", [&](LockedSurface s, auto& im) {
                         DDImageBlitters::StretchBlt(s, im.get(), Rect(-5, 3, 37, 30), Rect(1, 1, 15, 11),
                                                     Rect(0, 0, 35, 20), tint, DrawModeNormal);
                     }},
                    {"stretch mirror additive", [&](LockedSurface s, auto& im) {
                         DDImageBlitters::StretchBltMirror(s, im.get(), Rect(3, -3, 30, 30), Rect(0, 0, 17, 13),
                                                           Rect(0, 0, 40, 24), tint, DrawModeAdditive);
                     }},
                    {"rotated", [&](LockedSurface s, auto& im) {
                         DDImageBlitters::BltRotated(s, im.get(), 10.5f, 3.25f, Rect(0, 0, 17, 13),
                                                     Rect(0, 0, 40, 24), tint, DrawModeNormal, 0.7, 8.0f, 6.0f);
                     }},
                    {"rotated additive", [&](LockedSurface s, auto& im) {
                         DDImageBlitters::BltRotated(s, im.get(), 10.5f, 3.25f, Rect(0, 0, 17, 13),
                                                     Rect(0, 0, 40, 24), tint, DrawModeAdditive, -2.1, 8.0f, 6.0f);
                     }},
                };
            for (auto& [name, draw] : draws)
            {
                // A new Twin per routine consumes more of the generator, so each routine starts on
                // a different random ground.
                Twin twin(f, rng);
                twin.Run([&](LockedSurface s, int which) {
                    // Each surface gets a separate image built from the same pixels.
                    auto image = source(which);
                    draw(s, image);
                });
                // Three steps: the 16-bit source and destination each lose up to one in rounding,
                // the packed blends one more in their 5-bit weights.
                EXPECT_LE(twin.Worst(), 3.01) << name << " bits " << f.mBitCount << " green " << std::hex
                                               << f.mGreenMask << " palette " << palette << " tint " << std::dec
                                               << tint.mRed << "," << tint.mGreen << "," << tint.mBlue << ","
                                               << tint.mAlpha;
                EXPECT_TRUE(twin.GuardsIntact()) << name;
            }
        }
    }
}

// Checks that a mirrored blit is the plain blit reversed along each row. It then checks that a
// blit hanging over all four edges of a small surface matches the same blit on a large one.
TEST(DDImageBlittersTest, MirrorIsThePlainBlitReversedAndClipsLikeACrop)
{
    std::mt19937 rng(11);
    const std::vector<uint32_t> bits = RandomPixels(rng, 9 * 5, true);
    for (const PixelFormat& f : {k565, k32})
    {
        for (bool additive : {false, true})
        {
            // Plain onto a wide surface, mirrored onto a surface of the same width: row reversed.
            TestSurface plain(9, 5, f), mirrored(9, 5, f);
            // The plain and mirrored draws each take their own image.
            auto a = MakeImage(9, 5, bits), b = MakeImage(9, 5, bits);
            const Lumo::Color tint(200, 100, 50, 180);
            if (additive)
            {
                DDImageBlitters::AdditiveBlt(plain.View(), a.get(), 0, 0, Rect(0, 0, 9, 5), tint);
                DDImageBlitters::AdditiveBltMirror(mirrored.View(), b.get(), 0, 0, Rect(0, 0, 9, 5), tint);
            }
            else
            {
                DDImageBlitters::NormalBlt(plain.View(), a.get(), 0, 0, Rect(0, 0, 9, 5), tint, false);
                DDImageBlitters::NormalBltMirror(mirrored.View(), b.get(), 0, 0, Rect(0, 0, 9, 5), tint);
            }
            // Column x of the plain result must equal column 8 - x of the mirrored one.
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 9; ++x)
                    ASSERT_EQ(plain.Get(x, y), mirrored.Get(8 - x, y));

            // Hanging over every edge of a small surface draws what a crop of the large one shows.
            for (bool mirror : {false, true})
            {
                // The large surface gets the 9x5 image at (2, 2) and the small one gets it at (-2,
                // -1). Small pixel (x, y) therefore matches large pixel (x + 4, y + 3). At (-2,
                // -1) the image overhangs all four edges of the 5x3 surface.
                TestSurface large(13, 9, f), small(5, 3, f);
                auto c = MakeImage(9, 5, bits), d = MakeImage(9, 5, bits);
                auto draw = [&](LockedSurface s, MemoryImage* im, int x, int y) {
                    if (mirror && additive)
                        DDImageBlitters::AdditiveBltMirror(s, im, x, y, Rect(0, 0, 9, 5), tint);
                    else if (mirror)
                        DDImageBlitters::NormalBltMirror(s, im, x, y, Rect(0, 0, 9, 5), tint);
                    else if (additive)
                        DDImageBlitters::AdditiveBlt(s, im, x, y, Rect(0, 0, 9, 5), tint);
                    else
                        DDImageBlitters::NormalBlt(s, im, x, y, Rect(0, 0, 9, 5), tint, false);
                };
                draw(large.View(), c.get(), 2, 2);
                draw(small.View(), d.get(), -2, -1);
                for (int y = 0; y < 3; ++y)
                    for (int x = 0; x < 5; ++x)
                        ASSERT_EQ(small.Get(x, y), large.Get(x + 4, y + 3)) << mirror << additive;
                EXPECT_TRUE(small.GuardsIntact());
            }
        }
    }
}

// With a one-column source rect (column 1, word 0x40102030), mirroring has nothing to reverse, so
// both routines must write the same word. That word must also differ from the preset 0x5555, which
// shows the blend ran.
TEST(DDImageBlittersTest, MirrorOfWidthOneIsThePlainBlit)
{
    auto a = MakeImage(3, 1, {0x80FF8040, 0x40102030, 0xFF00FF00});
    auto b = MakeImage(3, 1, {0x80FF8040, 0x40102030, 0xFF00FF00});
    TestSurface plain(1, 1, k565), mirrored(1, 1, k565);
    plain.Set(0, 0, 0x5555);
    mirrored.Set(0, 0, 0x5555);
    DDImageBlitters::NormalBlt(plain.View(), a.get(), 0, 0, Rect(1, 0, 1, 1), Lumo::Color(255, 255, 255), false);
    DDImageBlitters::NormalBltMirror(mirrored.View(), b.get(), 0, 0, Rect(1, 0, 1, 1), Lumo::Color(255, 255, 255));
    EXPECT_EQ(plain.Get(0, 0), mirrored.Get(0, 0));
    EXPECT_NE(plain.Get(0, 0), 0x5555u);
}

// A 45-degree white line from (0, 0) to (3, 3) lights both of its end pixels and nothing past
// them.
TEST(DDImageBlittersTest, LinesStepAndBlend)
{
    TestSurface s(6, 6, k32);
    DDImageBlitters::NormalDrawLine(s.View(), 0, 0, 3, 3, Lumo::Color(255, 255, 255));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(s.Get(i, i), i <= 3 ? 0xFEFEFEu : 0u) << i;
    EXPECT_EQ(s.Get(1, 0), 0u);
    // A shallow line walks x, stepping y once it has gone half way.
    TestSurface t(8, 3, k565);
    DDImageBlitters::AdditiveDrawLine(t.View(), 0, 0, 5, 1, Lumo::Color(255, 0, 0));
    // Counts pure red pixels over both rows. The 0-to-5 line lights exactly one pixel per column,
    // six in all.
    int lit = 0;
    for (int x = 0; x < 8; ++x)
        lit += (t.Get(x, 0) == 0xF800) + (t.Get(x, 1) == 0xF800);
    EXPECT_EQ(lit, 6);
    EXPECT_EQ(t.Get(0, 0), 0xF800u);
    EXPECT_EQ(t.Get(5, 1), 0xF800u);
}

TEST(DDImageBlittersTest, AntiAliasedLines)
{
    // Both ends in one pixel: that pixel alone, weighted by the start's fractions.
    TestSurface s(5, 5, k32);
    DDImageBlitters::NormalDrawLineAA(s.View(), 2.3, 2.6, 2.7, 2.9, Lumo::Color(255, 255, 255));
    // e = 0.6 x 0.3 x 65536 = 11796, w = 255 - 46 = 209; white is 254 per channel natively.
    EXPECT_EQ(s.Get(2, 2), 0xCFCFCFu);
    // Every pixel other than (2, 2) must still be zero.
    int drawn = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            drawn += s.Get(x, y) != 0;
    EXPECT_EQ(drawn, 1);

    // A diagonal splits nothing onto neighbours; the additive form draws nothing.
    TestSurface d(5, 5, k565);
    DDImageBlitters::AdditiveDrawLineAA(d.View(), 0, 0, 4, 3, Lumo::Color(255, 255, 255));
    // The endpoints of this line are whole numbers.
    EXPECT_EQ(d.Get(2, 2), 0u);
    DDImageBlitters::NormalDrawLineAA(d.View(), 0, 0, 4, 4, Lumo::Color(255, 255, 255));
    // Native white is (30, 62, 30); full weight is 31/32 of it on the packed word.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.Get(i, i), (29u << 11) | (60u << 5) | 29u) << i;
    EXPECT_TRUE(d.GuardsIntact());
    // Other 16-bit layouts have no anti-aliased members.
    TestSurface o(5, 5, kOdd16);
    DDImageBlitters::NormalDrawLineAA(o.View(), 0, 0, 4, 3, Lumo::Color(255, 255, 255));
    EXPECT_EQ(o.Get(0, 0), 0u);
}

// Coverage values 255, 127 and 0 scale the colour's alpha, and pixels outside the map stay
// unwritten.
TEST(DDImageBlittersTest, CoverageFillScalesAlphaAndStaysOnTheMap)
{
    const uint8_t map[2 * 3] = {255, 127, 0, 255, 255, 255};
    const ScanLineSpan spans[] = {{1, 0, 10}, {2, 2, 1}, {7, 0, 3}};
    TestSurface s(4, 4, k32);
    // By the expectations below, map entry (0, 0) lands on surface pixel (1, 1) and map row 1
    // lands on surface row 2.
    DDImageBlitters::FillScanLinesWithCoverage(s.View(), spans, 3, Lumo::Color(255, 0, 0, 255), map, 1, 1, 3, 2);
    // D = ((v + 1) x A) >> 8: 255 for v 255, 127 for v 127 over black; native red is 254.
    EXPECT_EQ(s.Get(0, 1), 0u);           // left of the map
    EXPECT_EQ(s.Get(1, 1), 0xFD0000u);    // 254 x 255 >> 8
    EXPECT_EQ(s.Get(2, 1), 0x7E0000u);    // 254 x 127 >> 8
    EXPECT_EQ(s.Get(3, 1), 0x000000u);    // coverage 0 draws 254 x 0
    EXPECT_EQ(s.Get(2, 2), 0xFD0000u);
    EXPECT_TRUE(s.GuardsIntact());
}

// A 2-pixel image stretched to 4 columns repeats each source pixel twice. Column 4 lies past the
// destination rect, so it stays black.
TEST(DDImageBlittersTest, StretchSamplesNearestAndClips)
{
    auto image = MakeImage(2, 1, {0xFF0000FF, 0xFF00FF00});
    TestSurface s(6, 2, k32);
    DDImageBlitters::StretchBlt(s.View(), image.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 6, 2),
                                Lumo::Color(255, 255, 255), DrawModeNormal);
    EXPECT_EQ(s.Color(0, 0), 0x0000FFu);
    EXPECT_EQ(s.Color(1, 0), 0x0000FFu);
    EXPECT_EQ(s.Color(2, 0), 0x00FF00u);
    EXPECT_EQ(s.Color(3, 0), 0x00FF00u);
    EXPECT_EQ(s.Color(4, 0), 0u);
    // Mirrored: right to left.
    DDImageBlitters::StretchBltMirror(s.View(), image.get(), Rect(0, 1, 4, 1), Rect(0, 0, 2, 1), Rect(0, 0, 6, 2),
                                      Lumo::Color(255, 255, 255), DrawModeNormal);
    EXPECT_EQ(s.Color(0, 1), 0x00FF00u);
    EXPECT_EQ(s.Color(3, 1), 0x0000FFu);
    // A clip that leaves nothing draws nothing; one that cuts the left keeps the right half.
    TestSurface t(6, 1, k32);
    // The clip rect starts at column 4, beyond the 4-column destination, so nothing overlaps it.
    DDImageBlitters::StretchBlt(t.View(), image.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(4, 0, 2, 1),
                                Lumo::Color(255, 255, 255), DrawModeNormal);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(t.Get(x, 0), 0u);
    // Clipping to columns 2 onward keeps only the second source pixel's pair.
    DDImageBlitters::StretchBlt(t.View(), image.get(), Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), Rect(2, 0, 4, 1),
                                Lumo::Color(255, 255, 255), DrawModeNormal);
    EXPECT_EQ(t.Get(1, 0), 0u);
    EXPECT_EQ(t.Color(2, 0), 0x00FF00u);
    EXPECT_EQ(t.Color(3, 0), 0x00FF00u);
}

// A white 5x4 image at (1, 1) with angle 0 and centre (0, 0) would span columns 1 to 5 and rows 1
// to 4. Only columns 2 to 4 and rows 1 to 3 are written, each as 0xFD.
TEST(DDImageBlittersTest, RotatedAtAngleZeroLeavesTheMarginAndWeightsByTwoFiftyFour)
{
    std::vector<uint32_t> white(5 * 4, 0xFFFFFFFF);
    auto image = MakeImage(5, 4, white);
    TestSurface s(7, 6, k32);
    DDImageBlitters::BltRotated(s.View(), image.get(), 1, 1, Rect(0, 0, 5, 4), Rect(0, 0, 7, 6),
                                Lumo::Color(255, 255, 255), DrawModeNormal, 0.0, 0, 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
        {
            const bool inside = x >= 2 && x <= 4 && y >= 1 && y <= 3;
            EXPECT_EQ(s.Color(x, y), inside ? 0xFDFDFDu : 0u) << x << "," << y;
        }
}

// For each case, a thin white line drawn on a 3x3 surface and the same line drawn on an opaque
// black 3x3 MemoryImage must light the same set of pixels. Only lit or unlit is compared, not the
// values.
TEST(DDImageBlittersTest, ALineSetsTheSamePixelsOnASurfaceAndOnAMemoryImage)
{
    struct Case
    {
        double x1, y1, x2, y2;
    } cases[] = {{1.25, 2.4, 2.0, 0.0}, {0.5, 0.5, 2.75, 1.9}, {2.9, 0.1, 0.2, 2.6}, {0.0, 2.5, 2.5, 2.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        TestSurface s(3, 3, k32);
        DDImageBlitters::NormalDrawLine(s.View(), c.x1, c.y1, c.x2, c.y2, Lumo::Color(255, 255, 255));
        auto image = MakeImage(3, 3, std::vector<uint32_t>(9, 0xFF000000));
        image->DrawLine(c.x1, c.y1, c.x2, c.y2, Lumo::Color(255, 255, 255), DrawModeNormal);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(s.Color(x, y) != 0, (image->GetBits()[y * 3 + x] & 0xFFFFFF) != 0) << x << "," << y;
    }
}

// The rotated, untinted blit must give identical colour bits whether or not the global flag claims
// RGB order.
TEST(DDImageBlittersTest, UntintedRotatedBlitRoundsOnceInEitherChannelOrder)
{
    // Half-pixel offsets and an angle give every pixel fractional weights over a coloured ground.
    std::vector<uint32_t> bits;
    // The source pixels are opaque, with colours varied by a fixed formula so that no two
    // neighbours match.
    for (uint32_t i = 0; i < 6 * 5; ++i)
        bits.push_back(0xFF000000u | (i * 0x0A1B2Cu + 0x314159u));
    auto image = MakeImage(6, 5, bits);
    // Indexed by the flag's value: entry 0 is unordered and entry 1 is ordered.
    std::vector<uint32_t> results[2];
    for (bool ordered : {false, true})
    {
        RgbOrdered order(ordered);
        TestSurface s(12, 12, k32);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                s.Set(x, y, 0x102030u + static_cast<uint32_t>(x * 0x0B0907 + y * 0x030D05));
        DDImageBlitters::BltRotated(s.View(), image.get(), 3.5f, 2.25f, Rect(0, 0, 6, 5), Rect(0, 0, 12, 12),
                                    Lumo::Color(255, 255, 255), DrawModeNormal, 0.3, 3.0f, 2.5f);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                results[ordered].push_back(s.Color(x, y));
    }
    EXPECT_EQ(results[0], results[1]);
}

// With mode value 2, which is neither DrawModeNormal nor DrawModeAdditive, the rotated blit leaves
// the surface at zero. It still marks the image as used as a source.
TEST(DDImageBlittersTest, RotatedBlitInAnyModeButNormalOrAdditiveDrawsNothingInPlace)
{
    auto image = MakeImage(4, 4, std::vector<uint32_t>(16, 0xFF808080));
    TestSurface s(8, 8, k32);
    // Cleared first, so the final check sees the flag set by this call.
    image->mUsedAsSource = false;
    DDImageBlitters::BltRotated(s.View(), image.get(), 2, 2, Rect(0, 0, 4, 4), Rect(0, 0, 8, 8),
                                Lumo::Color(255, 255, 255), static_cast<DrawMode>(2), 0.5, 2.0f, 2.0f);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(s.Get(x, y), 0u);
    EXPECT_TRUE(image->mUsedAsSource);
}

// The memory images' tinted rotated blit onto an opaque pixel: tinted weights, channels scaled by
// (c + 1), then the over-blend with dA = 255.
uint32_t MemoryRotatedOpaqueTexel(uint32_t texel, uint32_t d, const Lumo::Color& c)
{
    // Scales the texel alpha by 0xFFFE / 65536 and then by the tint alpha / 256. For alpha 255 and
    // tint alpha 128: 0xFFFE x 255 >> 16 = 254, and 254 x 128 >> 8 = 127.
    const uint32_t w = (((0xFFFEu * (texel >> 24)) >> 16) * static_cast<uint32_t>(c.mAlpha)) >> 8;
    auto ch = [&](int shift, int tint) {
        const uint32_t sum = ((texel >> shift) & 0xFF) * w;
        // Red scales the whole product by (tint + 1) before shifting by 16. Green and blue shift
        // by 8 first, so they round differently from red.
        const uint32_t S = shift == 16 ? (sum * (tint + 1)) >> 16 : ((sum >> 8) * (tint + 1)) >> 8;
        const uint32_t dc = (d >> shift) & 0xFF;
        // From weight 251 upward the source value stands alone and the destination is dropped.
        if (w >= 251)
            return S;
        // Otherwise the destination channel is first scaled by 255 / 256 and then weighted by 256
        // - w. The source term, times 256, is added and the sum divided by 256.
        return ((((dc * 255) >> 8) * (256 - w)) + S * 256) / 256;
    };
    return (ch(16, c.mRed) << 16) | (ch(8, c.mGreen) << 8) | ch(0, c.mBlue);
}

// For each tint, an opaque constant image goes at angle 0 over a constant ground. Pixel (1, 1)
// must match the helper's value within one unit per channel.
TEST(DDImageBlittersTest, TintedRotatedBlitAppliesAlphaOnceAsInMemory)
{
    const Lumo::Color tints[] = {Lumo::Color(255, 255, 255, 128), Lumo::Color(200, 100, 30, 200),
                                 Lumo::Color(60, 60, 60, 255)};
    for (const Lumo::Color& tint : tints)
    {
        std::vector<uint32_t> bits(4 * 4, 0xFFC08040);
        auto image = MakeImage(4, 4, bits);
        TestSurface s(6, 6, k32);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x)
                s.Set(x, y, 0x204060);
        DDImageBlitters::BltRotated(s.View(), image.get(), 0, 0, Rect(0, 0, 4, 4), Rect(0, 0, 6, 6), tint,
                                    DrawModeNormal, 0.0, 0, 0);
        const uint32_t expected = MemoryRotatedOpaqueTexel(0xFFC08040, 0x204060, tint);
        const uint32_t got = s.Color(1, 1);
        for (int shift = 0; shift <= 16; shift += 8)
            EXPECT_NEAR(int((got >> shift) & 0xFF), int((expected >> shift) & 0xFF), 1)
                << std::hex << got << " vs " << expected;
    }
}

TEST(DDImageBlittersTest, PremultipliedPixelsAreNotPremultipliedAgain)
{
    // What a filtered stretch leaves in a cleared image: red 128 at alpha 128 stored as 64.
    const uint32_t bits[2] = {0x80400000, 0x00000000};
    TestSurface s(2, 1, k32);
    s.Set(0, 0, 0xFFFFFF);
    s.Set(1, 0, 0x123456);
    // The image is 2 x 1 and is drawn at (0, 0). The second word is fully transparent, so column 1
    // must keep 0x123456.
    DDImageBlitters::BltPremultiplied(s.View(), bits, 2, 1, 0, 0, DrawModeNormal);
    // The memory images' split mix: ((128 x 128) >> 8) + ((255 x 128) >> 8) = 64 + 127.
    EXPECT_EQ(s.Get(0, 0), 0xBF7F7Fu);
    EXPECT_EQ(s.Get(1, 0), 0x123456u);
    TestSurface t(2, 1, k565);
    t.Set(0, 0, 0x0010);
    // Additive on 565: stored red 0x40 becomes 0x40 >> 3 = 8, added to an empty red channel. The
    // blue 0x0010 already in place stays.
    DDImageBlitters::BltPremultiplied(t.View(), bits, 2, 1, 0, 0, DrawModeAdditive);
    EXPECT_EQ(t.Get(0, 0), (8u << 11) | 0x0010u);
}

// On a 24-bit surface (pitch 12 = 4 x 3) the fill, the plain blit and the rotated blit all leave
// every byte at its 0x33 start.
TEST(DDImageBlittersTest, OtherBitCountsAreLeftAlone)
{
    std::vector<uint8_t> pixels(64, 0x33);
    LockedSurface l;
    l.mBits = pixels.data();
    l.mPitch = 12;
    l.mWidth = 4;
    l.mHeight = 4;
    l.mFormat = {24, 0xFF0000, 0xFF00, 0xFF};
    auto image = MakeImage(2, 2, {0xFFFFFFFF, 0xFFFFFFFF, 0x80808080, 0});
    DDImageBlitters::NormalFillRect(l, Rect(0, 0, 4, 4), Lumo::Color(1, 2, 3));
    DDImageBlitters::NormalBlt(l, image.get(), 0, 0, Rect(0, 0, 2, 2), Lumo::Color(255, 255, 255), false);
    DDImageBlitters::BltRotated(l, image.get(), 0, 0, Rect(0, 0, 2, 2), Rect(0, 0, 4, 4),
                                Lumo::Color(255, 255, 255), DrawModeNormal, 1.0, 1, 1);
    for (uint8_t b : pixels)
        EXPECT_EQ(b, 0x33);
}
#ifdef __SSE2__
// The four-pixel grey blend against the one-pixel form, word for word, over levels and blend
// factors at their limits, words at their limits (a sum past 16 bits carries into the third byte)
// and random words; f = 0 is the opaque form.
TEST(DDBlitFormat, FourPixelGreyBlendIsTheOnePixelForm)
{
    using Fmt = DDBlit::Format<DDBlit::Layout::Bits32>;
    // The fixed seed makes the random words the same on every run.
    std::mt19937 rng(52);
    std::vector<uint32_t> words = {0u, 0xFFFFFFFFu, 0x00FFFFFFu, 0xFF000000u, 0x80FF00FFu, 0x01010101u};
    for (int i = 0; i < 200; ++i)
        words.push_back(static_cast<uint32_t>(rng()));
    // Levels and factors include 0 and 256 as well as mid values, so both ends of each range are
    // exercised.
    for (const uint32_t level : {0u, 1u, 128u, 255u, 256u})
        for (const uint32_t f0 : {0u, 1u, 2u, 129u, 255u, 256u})
            for (size_t i = 0; i + 4 <= words.size(); ++i)
            {
                // The lanes mix shifted and wrapped indices so that the four lanes hold unrelated
                // words. Stopping at i + 4 keeps i + 3 in range.
                const uint32_t d[4] = {words[i], words[(i * 7 + 1) % words.size()], words[i + 2], words[i + 3]};
                const uint32_t s[4] = {words[i + 3], words[i + 1], words[(i * 5 + 3) % words.size()], words[i]};
                // Lane factors are f0, its complement 256 - f0, half of f0, and a full 256.
                const uint32_t f[4] = {f0, 256 - f0, f0 / 2, 256};
                uint32_t blended[4], opaque[4];
                _mm_storeu_si128(reinterpret_cast<__m128i*>(blended),
                                 Fmt::GreyBlend(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(f)), level));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(opaque),
                                 Fmt::GreyBlend(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d)),
                                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                                                _mm_setzero_si128(), level));
                for (int k = 0; k < 4; ++k)
                {
                    // Each vector lane must equal the scalar GreyBlend of the same word, factor
                    // and level. The zero-factor call must equal GreyOpaque of the source word.
                    ASSERT_EQ(blended[k], Fmt::GreyBlend(d[k], s[k], f[k], level))
                        << std::hex << d[k] << " " << s[k] << std::dec << " f " << f[k] << " level " << level;
                    ASSERT_EQ(opaque[k], Fmt::GreyOpaque(s[k], level)) << std::hex << s[k] << std::dec << " level "
                                                                       << level;
                }
            }
}
#endif
} // namespace
