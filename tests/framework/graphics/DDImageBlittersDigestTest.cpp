// The exact output of every display-image blitter on every surface layout, frozen: random scenes
// from fixed seeds, the whole surface (row padding included) hashed after every draw. The digests
// were taken from the plain per-pixel arithmetic, so a faster loop that changes a single pixel,
// or writes past a row, fails here.
#include "framework/base/types/Color.h"
#include "framework/graphics/DDImageBlitters.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/RGBOrderedDisplay.h"
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
using namespace Lumo;
using Platform::LockedSurface;
using Platform::PixelFormat;

// The surface is 300 by 40, and each scene draws on it 16 times: two rounds of eight tints.
constexpr int kW = 300, kH = 40;   // wider than a 255-pixel run
// The image is smaller than the surface both ways, so a blit can land fully inside it or hang off
// any edge. Its 280-pixel rows also pass a run-length byte.
constexpr int kImageW = 280, kImageH = 24;

struct Scene
{
    // Each row carries 12 bytes of padding past its pixels, and every byte is hashed, so a write
    // past a row end changes the digest. A 16-bit row is 300*2+12 = 612 bytes, so 24480 bytes in
    // all; a 32-bit row is 1212 bytes. The starting bytes come from rng, so they depend on the
    // seed.
    Scene(const PixelFormat& f, std::mt19937& rng) : mFormat(f), mPitch(kW * f.BytesPerPixel() + 12)
    {
        mBytes.resize(static_cast<size_t>(mPitch) * kH);
        for (uint8_t& b : mBytes)
            b = static_cast<uint8_t>(rng());
    }
    // The view points into mBytes without owning it, so the Scene must outlive every draw made
    // through it.
    LockedSurface View()
    {
        LockedSurface l;
        l.mBits = mBytes.data();
        l.mPitch = mPitch;
        l.mWidth = kW;
        l.mHeight = kH;
        l.mFormat = mFormat;
        return l;
    }
    // FNV-1a over every byte, chained onto the digest so far.
    void Fold(uint64_t& digest) const
    {
        // The digest carries over from earlier folds, so a difference after any one draw changes
        // the final value.
        for (uint8_t b : mBytes)
            digest = (digest ^ b) * 0x100000001B3ull;
    }
    PixelFormat mFormat;
    int mPitch;
    std::vector<uint8_t> mBytes;
};

// MakeImage numbers these classes 0 transparent, 1 opaque colour, 2 translucent, 3 opaque black,
// and each kind limits which classes may be picked.
enum class Pixels
{
    Alpha,   // runs of transparent, opaque, translucent and opaque black
    Opaque,
    Keyed    // transparent or opaque
};

// Pixels in runs of one alpha class, some longer than a run-length byte can hold. In palette
// form the colours come from a table of 64, so the image can be palettized.
std::unique_ptr<MemoryImage> MakeImage(std::mt19937& rng, Pixels kind, bool palette, bool isVolatile = false)
{
    // Sixteen entries per class, with i/16 giving the class. For i = 37 the class is 2, so alpha
    // is random from 1 to 254; class 3 entries are colour 0 at alpha 255.
    uint32_t table[64];
    for (int i = 0; i < 64; ++i)
    {
        const uint32_t klass = static_cast<uint32_t>(i) / 16;
        // Translucent alpha stays within 1..254, so a translucent pixel is never fully transparent
        // or fully opaque.
        const uint32_t a = klass == 0 ? 0 : klass == 2 ? 1 + rng() % 254 : 255;
        table[i] = (a << 24) | (klass == 3 ? 0 : rng() & 0xFFFFFF);
    }
    std::vector<uint32_t> bits(static_cast<size_t>(kImageW) * kImageH);
    // The bits are walked as one flat array, so a run that is not finished at a row end carries on
    // into the next row.
    uint32_t klass = 0;
    int left = 0;
    for (uint32_t& p : bits)
    {
        if (left == 0)
        {
            // One run in four is long, up to 300 pixels, which is past a 255 count and past the
            // 280-pixel row; the others are 1 to 12 pixels.
            const bool longRun = rng() % 4 == 0;
            left = 1 + static_cast<int>(rng() % (longRun ? 300 : 12));
            const uint32_t pick = rng() % 4;
            // Opaque images pick black one time in four and opaque colour otherwise. Keyed images
            // pick transparent or opaque evenly. Alpha images pick any of the four classes.
            klass = kind == Pixels::Opaque ? (pick == 3 ? 3 : 1) : kind == Pixels::Keyed ? (pick < 2 ? 0 : 1) : pick;
        }
        --left;
        if (palette)
            p = table[klass * 16 + rng() % 16];
        else
        {
            // Without a palette, every pixel draws its own alpha and colour by the same rules as
            // the table.
            const uint32_t a = klass == 0 ? 0 : klass == 2 ? 1 + rng() % 254 : 255;
            p = (a << 24) | (klass == 3 ? 0 : rng() & 0xFFFFFF);
        }
    }
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(bits.data(), kImageW, kImageH);
    if (palette)
        EXPECT_TRUE(image->Palettize());
    // The volatile flag is set only after the bits and any palette are in place.
    if (isVolatile)
        image->SetVolatile(true);
    return image;
}

// Between is inclusive at both ends; Between(rng, -8, 278) can give any of 287 values. Real steps
// in millionths of the span, both ends included.
int Between(std::mt19937& rng, int low, int high) { return low + static_cast<int>(rng() % uint32_t(high - low + 1)); }
double Real(std::mt19937& rng, double low, double high) { return low + (high - low) * (rng() % 1000001) / 1e6; }

// Every value drawn from the generator is drawn in a statement (or braced list) of its own, so
// that the order of evaluation, which C++ leaves open for operands and arguments, never changes
// the data between builds.

// A source rectangle, now and then reaching past the image.
Rect SourceRect(std::mt19937& rng)
{
    // Starts up to 8 pixels before the image and sizes up to 10 pixels wider than it, so source
    // rectangles can reach past either edge.
    const int x = Between(rng, -8, kImageW - 2);
    const int y = Between(rng, -4, kImageH - 2);
    const int w = Between(rng, 1, kImageW + 10);
    const int h = Between(rng, 1, kImageH + 6);
    return Rect(x, y, w, h);
}

Rect DestRect(std::mt19937& rng)
{
    // Destinations can start 60 pixels left of the surface and run 420 wide, so stretching and
    // clipping are exercised on every side.
    const int x = Between(rng, -60, kW);
    const int y = Between(rng, -20, kH);
    const int w = Between(rng, 1, 420);
    const int h = Between(rng, 1, 70);
    return Rect(x, y, w, h);
}

Rect ClipRect(std::mt19937& rng)
{
    // One clip in three is the whole surface. The others may start off its top left or run past
    // its far edges.
    if (rng() % 3 == 0)
        return Rect(0, 0, kW, kH);
    const int x = Between(rng, -10, kW / 2);
    const int y = Between(rng, -10, kH / 2);
    const int w = Between(rng, 1, kW + 20);
    const int h = Between(rng, 1, kH + 20);
    return Rect(x, y, w, h);
}

// A blit position on the surface, now and then off it.
struct Spot
{
    int mX, mY;
};
Spot Position(std::mt19937& rng)
{
    // Positions can put the image fully or partly off the left and top, or past the right and
    // bottom.
    const int x = Between(rng, -60, kW);
    const int y = Between(rng, -20, kH);
    return Spot{x, y};
}

// White, grey (opaque and translucent), colour (one off white, translucent, opaque), alpha 0,
// and translucent white (a grey tint).
const Color kTints[] = {Color(255, 255, 255),      Color(128, 128, 128, 255), Color(90, 90, 90, 160),
                        Color(255, 255, 254, 255), Color(200, 40, 120, 200),  Color(255, 160, 64, 255),
                        Color(10, 20, 30, 0),      Color(255, 255, 255, 128)};

using Draw = std::function<void(const LockedSurface&, std::mt19937&, const Color&)>;

// One named drawing routine; mName is the key used to find its digest in kFrozen.
struct Member
{
    const char* mName;
    Draw mDraw;
};

// Blits of one source kind in both source forms; fresh images per draw, as native data is built
// for one display.
Draw Blits(Pixels kind, bool isVolatile,
           std::function<void(const LockedSurface&, MemoryImage*, std::mt19937&, const Color&)> blit)
{
    // The settings are captured by value because the returned lambda outlives this call. Each call
    // draws with a directly coloured image and then a palettized one, both built from rng at that
    // moment.
    return [kind, isVolatile, blit](const LockedSurface& s, std::mt19937& rng, const Color& tint) {
        for (bool palette : {false, true})
        {
            auto image = MakeImage(rng, kind, palette, isVolatile);
            blit(s, image.get(), rng, tint);
        }
    };
}

std::vector<Member> Members()
{
    // The position is drawn before the source rectangle, and that order of draws is part of the
    // frozen data.
    auto plain = [](const LockedSurface& s, MemoryImage* im, std::mt19937& rng, const Color& tint) {
        const Spot at = Position(rng);
        const Rect src = SourceRect(rng);
        DDImageBlitters::NormalBlt(s, im, at.mX, at.mY, src, tint, true);
    };
    auto stretch = [](bool mirror, DrawMode mode) {
        return Blits(Pixels::Alpha, false, [mirror, mode](const LockedSurface& s, MemoryImage* im, std::mt19937& rng,
                                                          const Color& tint) {
            // Separate declarators in one declaration are initialised in order, so dest, src and
            // clip always take their values from rng in this sequence.
            const Rect dest = DestRect(rng), src = SourceRect(rng), clip = ClipRect(rng);
            if (mirror)
                DDImageBlitters::StretchBltMirror(s, im, dest, src, clip, tint, mode);
            else
                DDImageBlitters::StretchBlt(s, im, dest, src, clip, tint, mode);
        });
    };
    auto rotated = [](DrawMode mode) {
        return Blits(Pixels::Alpha, false, [mode](const LockedSurface& s, MemoryImage* im, std::mt19937& rng,
                                                  const Color& tint) {
            // Turned about a point near the rectangle, so that most of it lands on the surface.
            for (int k = 0; k < 3; ++k)
            {
                // A braced list evaluates its elements left to right, so the x, y, width and
                // height draws keep a fixed order.
                const Rect src{Between(rng, -4, 200), Between(rng, -2, 12), Between(rng, 2, 90),
                               Between(rng, 2, 26)};
                // The random angle is drawn every time, even when a right angle is chosen.
                const double angles[] = {0.0, M_PI / 2, -M_PI / 2, M_PI, Real(rng, -M_PI, M_PI)};
                // Two times in five the angle is 0, ±π/2 or π, picked by the inner rng() % 4.
                // Otherwise it is the random angle from -π to π.
                const double angle = angles[rng() % 5 < 2 ? rng() % 4 : 4];
                const float x = float(Real(rng, -20, kW - 20));
                const float y = float(Real(rng, -15, kH - 10));
                const Rect clip = ClipRect(rng);
                // The centre lies within 2 pixels of the source rectangle's width and height.
                const float centreX = float(Real(rng, -2, src.mWidth + 2));
                const float centreY = float(Real(rng, -2, src.mHeight + 2));
                DDImageBlitters::BltRotated(s, im, x, y, src, clip, tint, mode, angle, centreX, centreY);
            }
        });
    };
    // All four line members share this loop through a function pointer. Each draw makes six lines
    // whose ends may lie up to 5 pixels off the surface.
    auto lines = [](void (*line)(const LockedSurface&, double, double, double, double, const Color&)) {
        return [line](const LockedSurface& s, std::mt19937& rng, const Color& tint) {
            for (int k = 0; k < 6; ++k)
            {
                const double x1 = Real(rng, -5, kW + 5);
                const double y1 = Real(rng, -5, kH + 5);
                const double x2 = Real(rng, -5, kW + 5);
                const double y2 = Real(rng, -5, kH + 5);
                line(s, x1, y1, x2, y2, tint);
            }
        };
    };
    // The tint is ignored. The routine draws a random premultiplied buffer of up to 290 by 30
    // pixels.
    auto premultiplied = [](DrawMode mode) {
        return [mode](const LockedSurface& s, std::mt19937& rng, const Color&) {
            const int w = Between(rng, 1, 290), h = Between(rng, 1, 30);
            std::vector<uint32_t> bits(static_cast<size_t>(w) * h);
            for (uint32_t& p : bits)
            {
                // One pixel in three is transparent. Of the rest, one in three is opaque and the
                // others get any alpha 0 to 255. The ternary tests run in order, so the draws are
                // sequenced.
                const uint32_t a = rng() % 3 == 0 ? 0 : rng() % 3 == 0 ? 255 : rng() % 256;
                // Each channel is scaled by a/255, so it never exceeds alpha. With a = 128, a raw
                // 255 becomes 255*128/255 = 128.
                auto ch = [&](int shift) { return ((rng() % 256) * a / 255) << shift; };
                const uint32_t r = ch(16);
                const uint32_t g = ch(8);
                const uint32_t b = ch(0);
                p = (a << 24) | r | g | b;
            }
            const int x = Between(rng, -40, kW);
            const int y = Between(rng, -20, kH);
            DDImageBlitters::BltPremultiplied(s, bits.data(), w, h, x, y, mode);
        };
    };
    return {
        {"fill", [](const LockedSurface& s, std::mt19937& rng,
                    const Color& tint) { DDImageBlitters::NormalFillRect(s, DestRect(rng), tint); }},
        {"fill additive", [](const LockedSurface& s, std::mt19937& rng,
                             const Color& tint) { DDImageBlitters::AdditiveFillRect(s, DestRect(rng), tint); }},
        {"line", lines(&DDImageBlitters::NormalDrawLine)},
        {"line additive", lines(&DDImageBlitters::AdditiveDrawLine)},
        {"line aa", lines(&DDImageBlitters::NormalDrawLineAA)},
        {"line aa additive", lines(&DDImageBlitters::AdditiveDrawLineAA)},
        {"blt alpha", Blits(Pixels::Alpha, false, plain)},
        {"blt opaque", Blits(Pixels::Opaque, false, plain)},
        {"blt keyed", Blits(Pixels::Keyed, false, plain)},
        {"blt volatile", Blits(Pixels::Alpha, true, plain)},
        {"blt volatile opaque", Blits(Pixels::Opaque, true, plain)},
        {"blt mirror", Blits(Pixels::Alpha, false,
                             [](const LockedSurface& s, MemoryImage* im, std::mt19937& rng, const Color& tint) {
                                 const Spot at = Position(rng);
                                 const Rect src = SourceRect(rng);
                                 DDImageBlitters::NormalBltMirror(s, im, at.mX, at.mY, src, tint);
                             })},
        {"additive", Blits(Pixels::Alpha, false,
                           [](const LockedSurface& s, MemoryImage* im, std::mt19937& rng, const Color& tint) {
                               const Spot at = Position(rng);
                                 const Rect src = SourceRect(rng);
                                 DDImageBlitters::AdditiveBlt(s, im, at.mX, at.mY, src, tint);
                           })},
        {"additive opaque", Blits(Pixels::Opaque, false,
                                  [](const LockedSurface& s, MemoryImage* im, std::mt19937& rng, const Color& tint) {
                                      const Spot at = Position(rng);
                                 const Rect src = SourceRect(rng);
                                 DDImageBlitters::AdditiveBlt(s, im, at.mX, at.mY, src, tint);
                                  })},
        {"additive mirror", Blits(Pixels::Alpha, false,
                                  [](const LockedSurface& s, MemoryImage* im, std::mt19937& rng, const Color& tint) {
                                      const Spot at = Position(rng);
                                 const Rect src = SourceRect(rng);
                                 DDImageBlitters::AdditiveBltMirror(s, im, at.mX, at.mY, src, tint);
                                  })},
        {"stretch", stretch(false, DrawModeNormal)},
        {"stretch additive", stretch(false, DrawModeAdditive)},
        {"stretch mirror", stretch(true, DrawModeNormal)},
        {"stretch mirror additive", stretch(true, DrawModeAdditive)},
        {"rotated", rotated(DrawModeNormal)},
        {"rotated additive", rotated(DrawModeAdditive)},
        {"premultiplied", premultiplied(DrawModeNormal)},
        {"premultiplied additive", premultiplied(DrawModeAdditive)},
        {"coverage", [](const LockedSurface& s, std::mt19937& rng, const Color& tint) {
             // The coverage map is up to the surface size. One value in three is full coverage and
             // the rest are random bytes.
             const int mapW = Between(rng, 1, kW), mapH = Between(rng, 1, kH);
             std::vector<uint8_t> map(static_cast<size_t>(mapW) * mapH);
             for (uint8_t& v : map)
                 v = rng() % 3 == 0 ? 255 : static_cast<uint8_t>(rng());
             std::vector<ScanLineSpan> spans(12);
             for (ScanLineSpan& span : spans)
                 span = {Between(rng, -2, kH), Between(rng, -20, kW), Between(rng, 0, 320)};
             // The map offset is drawn separately for x and y, and either can be negative.
             const int mapX = Between(rng, -10, 40);
             const int mapY = Between(rng, -5, 10);
             DDImageBlitters::FillScanLinesWithCoverage(s, spans.data(), static_cast<int>(spans.size()), tint,
                                                        map.data(), mapX, mapY, mapW, mapH);
         }},
    };
}

// A surface pixel format, plus whether gRGBOrderedDisplay is set during the draws.
struct Layout
{
    const char* mName;
    PixelFormat mFormat;
    bool mOrdered;  // gRGBOrderedDisplay while drawing
};

// odd16 is a 16-bit layout with masks of its own, unlike the named formats.
const Layout kLayouts[] = {
    {"565", PixelFormat::Rgb565(), true},
    {"565 unordered", PixelFormat::Rgb565(), false},
    {"555", PixelFormat::Rgb555(), true},
    {"bgr565", PixelFormat::Bgr565(), false},
    {"odd16", {16, 0xF800, 0x07C0, 0x003E}, false},
    {"32", PixelFormat::Xrgb8888(), true},
    {"32 unordered", PixelFormat::Xrgb8888(), false},
    {"bgr32", PixelFormat::Xbgr8888(), false},
};

// The expected digest for one layout and member pair. In the table, the unordered 565 and 32
// entries equal their ordered twins except for the volatile blits and, for 565, plain rotation.
struct Frozen
{
    const char* mLayout;
    const char* mMember;
    uint64_t mDigest;
};

// clang-format off
const Frozen kFrozen[] = {
    {"565", "fill", 0x7A16CA5918C0FAACull},
    {"565", "fill additive", 0xFCE9A4BB7BA0411Full},
    {"565", "line", 0xEC45485B984DC676ull},
    {"565", "line additive", 0x8DC94440753A1CC7ull},
    {"565", "line aa", 0x1566ACF93DCA5F03ull},
    {"565", "line aa additive", 0xE2572E998C50F605ull},
    {"565", "blt alpha", 0x2CC1AE6169160A5Full},
    {"565", "blt opaque", 0x1E6E8C5F55CD0C21ull},
    {"565", "blt keyed", 0x4FE7AF5DA0924269ull},
    {"565", "blt volatile", 0x724B5F0FB54CCBF3ull},
    {"565", "blt volatile opaque", 0x7C1BC4BBC18B740Dull},
    {"565", "blt mirror", 0x6FC14329F1F26ADDull},
    {"565", "additive", 0x6E0694317DC1D87Eull},
    {"565", "additive opaque", 0x7F6A87984BD8A892ull},
    {"565", "additive mirror", 0x6DE5D15EF65A4E80ull},
    {"565", "stretch", 0x7FB59DD533AC63A0ull},
    {"565", "stretch additive", 0xF2F5794EB255E7E3ull},
    {"565", "stretch mirror", 0x8E319D75FAD9C8ACull},
    {"565", "stretch mirror additive", 0x18650A3AA6F4D43Aull},
    {"565", "rotated", 0xA1CCA27D4C6ED2B5ull},
    {"565", "rotated additive", 0xEE8E48CB85AAC901ull},
    {"565", "premultiplied", 0x45499E204D5282E0ull},
    {"565", "premultiplied additive", 0x95FFD452095A2197ull},
    {"565", "coverage", 0xAA2118B2D855B621ull},
    {"565 unordered", "fill", 0x7A16CA5918C0FAACull},
    {"565 unordered", "fill additive", 0xFCE9A4BB7BA0411Full},
    {"565 unordered", "line", 0xEC45485B984DC676ull},
    {"565 unordered", "line additive", 0x8DC94440753A1CC7ull},
    {"565 unordered", "line aa", 0x1566ACF93DCA5F03ull},
    {"565 unordered", "line aa additive", 0xE2572E998C50F605ull},
    {"565 unordered", "blt alpha", 0x2CC1AE6169160A5Full},
    {"565 unordered", "blt opaque", 0x1E6E8C5F55CD0C21ull},
    {"565 unordered", "blt keyed", 0x4FE7AF5DA0924269ull},
    {"565 unordered", "blt volatile", 0xD351D0AA5B192531ull},
    {"565 unordered", "blt volatile opaque", 0xB6401E44AE42CDE3ull},
    {"565 unordered", "blt mirror", 0x6FC14329F1F26ADDull},
    {"565 unordered", "additive", 0x6E0694317DC1D87Eull},
    {"565 unordered", "additive opaque", 0x7F6A87984BD8A892ull},
    {"565 unordered", "additive mirror", 0x6DE5D15EF65A4E80ull},
    {"565 unordered", "stretch", 0x7FB59DD533AC63A0ull},
    {"565 unordered", "stretch additive", 0xF2F5794EB255E7E3ull},
    {"565 unordered", "stretch mirror", 0x8E319D75FAD9C8ACull},
    {"565 unordered", "stretch mirror additive", 0x18650A3AA6F4D43Aull},
    {"565 unordered", "rotated", 0x3CE51A89D6CD89E0ull},
    {"565 unordered", "rotated additive", 0xEE8E48CB85AAC901ull},
    {"565 unordered", "premultiplied", 0x45499E204D5282E0ull},
    {"565 unordered", "premultiplied additive", 0x95FFD452095A2197ull},
    {"565 unordered", "coverage", 0xAA2118B2D855B621ull},
    {"555", "fill", 0x0BB160A78A814D2Bull},
    {"555", "fill additive", 0x984DA7FA082666FFull},
    {"555", "line", 0xB0849BFFCBBCA7DDull},
    {"555", "line additive", 0xB6679703727AA5EDull},
    {"555", "line aa", 0x873673FAECE2C641ull},
    {"555", "line aa additive", 0xE2572E998C50F605ull},
    {"555", "blt alpha", 0x0031C79350269FA2ull},
    {"555", "blt opaque", 0x60271731F09B218Full},
    {"555", "blt keyed", 0xA6AFF6BE1364B39Full},
    {"555", "blt volatile", 0xB705B6B4FA5E84A8ull},
    {"555", "blt volatile opaque", 0x4F97F07411B38C1Dull},
    {"555", "blt mirror", 0x841675F219152026ull},
    {"555", "additive", 0x92B222C6230F2226ull},
    {"555", "additive opaque", 0x0BAE9B1F797025B5ull},
    {"555", "additive mirror", 0x9258887483C174F0ull},
    {"555", "stretch", 0xC758D60BB644D034ull},
    {"555", "stretch additive", 0x72E04D2366311720ull},
    {"555", "stretch mirror", 0x5EFF0B113AA83D37ull},
    {"555", "stretch mirror additive", 0xF8CD9F4A59515AE8ull},
    {"555", "rotated", 0x6CA7B0CEFB26AD5Eull},
    {"555", "rotated additive", 0xEBC0D8689C519C28ull},
    {"555", "premultiplied", 0xE712A68CE185B506ull},
    {"555", "premultiplied additive", 0x5E062FFBDD9B5EECull},
    {"555", "coverage", 0xBF91A14C7AD58853ull},
    {"bgr565", "fill", 0x192D8D3E1368D690ull},
    {"bgr565", "fill additive", 0xA39FA2C72887371Bull},
    {"bgr565", "line", 0x582E06292F9291FDull},
    {"bgr565", "line additive", 0x4E1BC000349760FDull},
    {"bgr565", "line aa", 0x66963AB2E4ADD75Cull},
    {"bgr565", "line aa additive", 0xE2572E998C50F605ull},
    {"bgr565", "blt alpha", 0x05B1AC90D81AAE04ull},
    {"bgr565", "blt opaque", 0x59E2162CDB2EF8AEull},
    {"bgr565", "blt keyed", 0x1674E1A2A1ED89DDull},
    {"bgr565", "blt volatile", 0x472F879089A091DDull},
    {"bgr565", "blt volatile opaque", 0xD17D301148832E7Full},
    {"bgr565", "blt mirror", 0xC950391D7238CF2Bull},
    {"bgr565", "additive", 0x38179A45DB0F7B57ull},
    {"bgr565", "additive opaque", 0xD86FB18239593493ull},
    {"bgr565", "additive mirror", 0x6C1D30B8DF2E6015ull},
    {"bgr565", "stretch", 0xCCF657E524E54D90ull},
    {"bgr565", "stretch additive", 0x6A494D67125A207Eull},
    {"bgr565", "stretch mirror", 0xD8142983133BFC7Bull},
    {"bgr565", "stretch mirror additive", 0xAD0719E385F199CCull},
    {"bgr565", "rotated", 0x7556A160ED6DE625ull},
    {"bgr565", "rotated additive", 0xEF96FD2250D10540ull},
    {"bgr565", "premultiplied", 0x21CCA7437D5870C3ull},
    {"bgr565", "premultiplied additive", 0x4F408A2D91375889ull},
    {"bgr565", "coverage", 0x8104AA1EC5E6E4F0ull},
    {"odd16", "fill", 0xB3F08498F03A522Full},
    {"odd16", "fill additive", 0xE4D16FD074DEF1EAull},
    {"odd16", "line", 0x8F22D001275CBD63ull},
    {"odd16", "line additive", 0x2227D4AC16BB491Dull},
    {"odd16", "line aa", 0xD5741C8E27C41D65ull},
    {"odd16", "line aa additive", 0xE2572E998C50F605ull},
    {"odd16", "blt alpha", 0x2CFF33228A4C9502ull},
    {"odd16", "blt opaque", 0x8F35967325AE3DC4ull},
    {"odd16", "blt keyed", 0x4277DB41A484FF11ull},
    {"odd16", "blt volatile", 0xDC9229A7A477738Aull},
    {"odd16", "blt volatile opaque", 0xA9959E1D42AD0D2Dull},
    {"odd16", "blt mirror", 0x83BC57D5DDBB2ECCull},
    {"odd16", "additive", 0xBF861DEEFE45F08Bull},
    {"odd16", "additive opaque", 0x070CE8940397DE1Cull},
    {"odd16", "additive mirror", 0xE500DE0405EBF5DDull},
    {"odd16", "stretch", 0x9C58F368C60E15EBull},
    {"odd16", "stretch additive", 0xC2DA25FDD3B2AE36ull},
    {"odd16", "stretch mirror", 0x92DA77C2B526B035ull},
    {"odd16", "stretch mirror additive", 0x3C508129A3AF1034ull},
    {"odd16", "rotated", 0x675DC4EE70B970C3ull},
    {"odd16", "rotated additive", 0x7771B3CD7F8058D9ull},
    {"odd16", "premultiplied", 0xAA3071E1A9E532AEull},
    {"odd16", "premultiplied additive", 0x435326672A6E76EEull},
    {"odd16", "coverage", 0xCE5B794DD74B9A67ull},
    {"32", "fill", 0xD0373FEEF2ECCD95ull},
    {"32", "fill additive", 0xB78BCC526ABC8BC3ull},
    {"32", "line", 0x97C4CB1E5CFE93BEull},
    {"32", "line additive", 0xA17FF3754877722Eull},
    {"32", "line aa", 0xA9A23A855E13156Bull},
    {"32", "line aa additive", 0xF974F3FF4719D525ull},
    {"32", "blt alpha", 0xA6E4C30D686D9293ull},
    {"32", "blt opaque", 0xA81E5AF49AEC02A8ull},
    {"32", "blt keyed", 0xB0FD7F12E0CF8765ull},
    {"32", "blt volatile", 0xA9E5D405B6240B7Bull},
    {"32", "blt volatile opaque", 0x7F69B605666F3B73ull},
    {"32", "blt mirror", 0x1FC0405E21C671D0ull},
    {"32", "additive", 0xCA00B33A17C2A048ull},
    {"32", "additive opaque", 0x471DC0F56ACB7E68ull},
    {"32", "additive mirror", 0x84C14325C53990F8ull},
    {"32", "stretch", 0xC5E29F171382D04Full},
    {"32", "stretch additive", 0xD189CCDD589B8E77ull},
    {"32", "stretch mirror", 0xC1B5117BBE6BFA1Full},
    {"32", "stretch mirror additive", 0x99AE3828FA2ACFFDull},
    {"32", "rotated", 0xA1AE2DC299FE8620ull},
    {"32", "rotated additive", 0x7D8B71C21AF0B738ull},
    {"32", "premultiplied", 0xE60E97656EF6F416ull},
    {"32", "premultiplied additive", 0xEB3BC06413E1B9C7ull},
    {"32", "coverage", 0x1123C21EA1437361ull},
    {"32 unordered", "fill", 0xD0373FEEF2ECCD95ull},
    {"32 unordered", "fill additive", 0xB78BCC526ABC8BC3ull},
    {"32 unordered", "line", 0x97C4CB1E5CFE93BEull},
    {"32 unordered", "line additive", 0xA17FF3754877722Eull},
    {"32 unordered", "line aa", 0xA9A23A855E13156Bull},
    {"32 unordered", "line aa additive", 0xF974F3FF4719D525ull},
    {"32 unordered", "blt alpha", 0xA6E4C30D686D9293ull},
    {"32 unordered", "blt opaque", 0xA81E5AF49AEC02A8ull},
    {"32 unordered", "blt keyed", 0xB0FD7F12E0CF8765ull},
    {"32 unordered", "blt volatile", 0x0CCB97D94E743C4Cull},
    {"32 unordered", "blt volatile opaque", 0x28BBFC819C4C0FD5ull},
    {"32 unordered", "blt mirror", 0x1FC0405E21C671D0ull},
    {"32 unordered", "additive", 0xCA00B33A17C2A048ull},
    {"32 unordered", "additive opaque", 0x471DC0F56ACB7E68ull},
    {"32 unordered", "additive mirror", 0x84C14325C53990F8ull},
    {"32 unordered", "stretch", 0xC5E29F171382D04Full},
    {"32 unordered", "stretch additive", 0xD189CCDD589B8E77ull},
    {"32 unordered", "stretch mirror", 0xC1B5117BBE6BFA1Full},
    {"32 unordered", "stretch mirror additive", 0x99AE3828FA2ACFFDull},
    {"32 unordered", "rotated", 0xA1AE2DC299FE8620ull},
    {"32 unordered", "rotated additive", 0x7D8B71C21AF0B738ull},
    {"32 unordered", "premultiplied", 0xE60E97656EF6F416ull},
    {"32 unordered", "premultiplied additive", 0xEB3BC06413E1B9C7ull},
    {"32 unordered", "coverage", 0x1123C21EA1437361ull},
    {"bgr32", "fill", 0x8EE7A9EAAA818541ull},
    {"bgr32", "fill additive", 0x5D6DFDF9C61D31E3ull},
    {"bgr32", "line", 0x4572D377EC6B9E94ull},
    {"bgr32", "line additive", 0x978F90C8746E632Aull},
    {"bgr32", "line aa", 0x8F5796A9E9080752ull},
    {"bgr32", "line aa additive", 0xF974F3FF4719D525ull},
    {"bgr32", "blt alpha", 0x19535DF3531AA04Aull},
    {"bgr32", "blt opaque", 0xFE422C8CFC35F39Full},
    {"bgr32", "blt keyed", 0x913E943CD531E5A2ull},
    {"bgr32", "blt volatile", 0x90789B38CF6D2963ull},
    {"bgr32", "blt volatile opaque", 0x701C718617E42DD1ull},
    {"bgr32", "blt mirror", 0x4EA631BF5AB5673Full},
    {"bgr32", "additive", 0xA4D4D7AB69F2B6A7ull},
    {"bgr32", "additive opaque", 0x284602CDA79E0AC8ull},
    {"bgr32", "additive mirror", 0xD9C8442E64DF9157ull},
    {"bgr32", "stretch", 0xA941E4EC446C15E6ull},
    {"bgr32", "stretch additive", 0x0199DCF5171B7DE2ull},
    {"bgr32", "stretch mirror", 0x3696DE6206FD0779ull},
    {"bgr32", "stretch mirror additive", 0x65E961AC9B991C3Dull},
    {"bgr32", "rotated", 0x8972E1A2AE656769ull},
    {"bgr32", "rotated additive", 0xADF662EE0B3A0528ull},
    {"bgr32", "premultiplied", 0x5D93EA3454CA22DBull},
    {"bgr32", "premultiplied additive", 0xC25ED3A4859BE248ull},
    {"bgr32", "coverage", 0x05890A79031D1895ull},
};
// clang-format on

uint64_t Expected(const std::string& layout, const std::string& member)
{
    // Linear search. A pair with no entry gives 0, so a new member or layout fails until its line
    // from the printed table is added.
    for (const Frozen& f : kFrozen)
        if (layout == f.mLayout && member == f.mMember)
            return f.mDigest;
    return 0;
}

TEST(DDImageBlittersDigestTest, EveryMemberOnEveryLayoutDrawsExactlyAsFrozen)
{
    // The flag is switched for each layout and put back at the end, so other tests see it
    // unchanged.
    const bool wasOrdered = gRGBOrderedDisplay;
    std::string table;
    for (const Layout& layout : kLayouts)
    {
        gRGBOrderedDisplay = layout.mOrdered;
        // Seeds restart at 1 for each layout, so the nth member always gets seed n. Inserting or
        // reordering members in Members() changes the seeds, and so the digests, of every member
        // after that point.
        uint32_t seed = 1;
        for (const Member& member : Members())
        {
            // Each member gets a generator of its own, so one member's draws never shift another's
            // data.
            std::mt19937 rng(seed++);
            Scene scene(layout.mFormat, rng);
            // The standard 64-bit FNV-1a offset basis, which Fold chains from.
            uint64_t digest = 0xCBF29CE484222325ull;
            // The scene is never reset, so each of the 16 draws lands on the output of the ones
            // before it, and each draw is folded in.
            for (int round = 0; round < 2; ++round)
                for (const Color& tint : kTints)
                {
                    member.mDraw(scene.View(), rng, tint);
                    scene.Fold(digest);
                }
            // The line is formatted exactly like a kFrozen entry, so the printed table can replace
            // the frozen one; 160 bytes covers the longest layout and member names.
            char line[160];
            std::snprintf(line, sizeof line, "    {\"%s\", \"%s\", 0x%016llXull},\n", layout.mName, member.mName,
                          static_cast<unsigned long long>(digest));
            table += line;
            EXPECT_EQ(digest, Expected(layout.mName, member.mName)) << layout.mName << " / " << member.mName;
        }
    }
    gRGBOrderedDisplay = wasOrdered;
    // The table is printed only when a digest differs.
    if (HasFailure())
        std::printf("Digests drawn:\n%s", table.c_str());
}
} // namespace
