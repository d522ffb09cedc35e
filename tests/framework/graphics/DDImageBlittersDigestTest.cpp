// The exact output of every display-image blitter on every surface layout, frozen: random scenes
// from fixed seeds, the whole surface (row padding included) hashed after every draw. The digests
// were taken from the plain per-pixel arithmetic, so a faster loop that changes a single pixel,
// or writes past a row, fails here.
#include "framework/app/types/Color.h"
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

constexpr int kW = 300, kH = 40;   // wider than a 255-pixel run
constexpr int kImageW = 280, kImageH = 24;

struct Scene
{
    Scene(const PixelFormat& f, std::mt19937& rng) : mFormat(f), mPitch(kW * f.BytesPerPixel() + 12)
    {
        mBytes.resize(static_cast<size_t>(mPitch) * kH);
        for (uint8_t& b : mBytes)
            b = static_cast<uint8_t>(rng());
    }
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
        for (uint8_t b : mBytes)
            digest = (digest ^ b) * 0x100000001B3ull;
    }
    PixelFormat mFormat;
    int mPitch;
    std::vector<uint8_t> mBytes;
};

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
    uint32_t table[64];
    for (int i = 0; i < 64; ++i)
    {
        const uint32_t klass = static_cast<uint32_t>(i) / 16;
        const uint32_t a = klass == 0 ? 0 : klass == 2 ? 1 + rng() % 254 : 255;
        table[i] = (a << 24) | (klass == 3 ? 0 : rng() & 0xFFFFFF);
    }
    std::vector<uint32_t> bits(static_cast<size_t>(kImageW) * kImageH);
    uint32_t klass = 0;
    int left = 0;
    for (uint32_t& p : bits)
    {
        if (left == 0)
        {
            left = 1 + static_cast<int>(rng() % (rng() % 4 == 0 ? 300 : 12));
            const uint32_t pick = rng() % 4;
            klass = kind == Pixels::Opaque ? (pick == 3 ? 3 : 1) : kind == Pixels::Keyed ? (pick < 2 ? 0 : 1) : pick;
        }
        --left;
        if (palette)
            p = table[klass * 16 + rng() % 16];
        else
        {
            const uint32_t a = klass == 0 ? 0 : klass == 2 ? 1 + rng() % 254 : 255;
            p = (a << 24) | (klass == 3 ? 0 : rng() & 0xFFFFFF);
        }
    }
    auto image = std::make_unique<MemoryImage>(nullptr);
    image->SetBits(bits.data(), kImageW, kImageH);
    if (palette)
        EXPECT_TRUE(image->Palettize());
    if (isVolatile)
        image->SetVolatile(true);
    return image;
}

int Between(std::mt19937& rng, int low, int high) { return low + static_cast<int>(rng() % uint32_t(high - low + 1)); }
double Real(std::mt19937& rng, double low, double high) { return low + (high - low) * (rng() % 1000001) / 1e6; }

// A source rectangle, now and then reaching past the image.
Rect SourceRect(std::mt19937& rng)
{
    const int x = Between(rng, -8, kImageW - 2), y = Between(rng, -4, kImageH - 2);
    return Rect(x, y, Between(rng, 1, kImageW + 10), Between(rng, 1, kImageH + 6));
}

Rect DestRect(std::mt19937& rng)
{
    return Rect(Between(rng, -60, kW), Between(rng, -20, kH), Between(rng, 1, 420), Between(rng, 1, 70));
}

Rect ClipRect(std::mt19937& rng)
{
    if (rng() % 3 == 0)
        return Rect(0, 0, kW, kH);
    return Rect(Between(rng, -10, kW / 2), Between(rng, -10, kH / 2), Between(rng, 1, kW + 20),
                Between(rng, 1, kH + 20));
}

// White, grey (opaque and translucent), colour (one off white, translucent, opaque), alpha 0,
// and translucent white (a grey tint).
const Color kTints[] = {Color(255, 255, 255),      Color(128, 128, 128, 255), Color(90, 90, 90, 160),
                        Color(255, 255, 254, 255), Color(200, 40, 120, 200),  Color(255, 160, 64, 255),
                        Color(10, 20, 30, 0),      Color(255, 255, 255, 128)};

using Draw = std::function<void(const LockedSurface&, std::mt19937&, const Color&)>;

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
    auto plain = [](const LockedSurface& s, MemoryImage* im, std::mt19937& rng, const Color& tint) {
        DDImageBlitters::NormalBlt(s, im, Between(rng, -60, kW), Between(rng, -20, kH), SourceRect(rng), tint,
                                   true);
    };
    auto stretch = [](bool mirror, DrawMode mode) {
        return Blits(Pixels::Alpha, false, [mirror, mode](const LockedSurface& s, MemoryImage* im, std::mt19937& rng,
                                                          const Color& tint) {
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
                const Rect src(Between(rng, -4, 200), Between(rng, -2, 12), Between(rng, 2, 90),
                               Between(rng, 2, 26));
                const double angles[] = {0.0, M_PI / 2, -M_PI / 2, M_PI, Real(rng, -M_PI, M_PI)};
                const double angle = angles[rng() % 5 < 2 ? rng() % 4 : 4];
                DDImageBlitters::BltRotated(s, im, float(Real(rng, -20, kW - 20)), float(Real(rng, -15, kH - 10)),
                                            src, ClipRect(rng), tint, mode, angle,
                                            float(Real(rng, -2, src.mWidth + 2)),
                                            float(Real(rng, -2, src.mHeight + 2)));
            }
        });
    };
    auto lines = [](void (*line)(const LockedSurface&, double, double, double, double, const Color&)) {
        return [line](const LockedSurface& s, std::mt19937& rng, const Color& tint) {
            for (int k = 0; k < 6; ++k)
                line(s, Real(rng, -5, kW + 5), Real(rng, -5, kH + 5), Real(rng, -5, kW + 5), Real(rng, -5, kH + 5),
                     tint);
        };
    };
    auto premultiplied = [](DrawMode mode) {
        return [mode](const LockedSurface& s, std::mt19937& rng, const Color&) {
            const int w = Between(rng, 1, 290), h = Between(rng, 1, 30);
            std::vector<uint32_t> bits(static_cast<size_t>(w) * h);
            for (uint32_t& p : bits)
            {
                const uint32_t a = rng() % 3 == 0 ? 0 : rng() % 3 == 0 ? 255 : rng() % 256;
                auto ch = [&](int shift) { return ((rng() % 256) * a / 255) << shift; };
                p = (a << 24) | ch(16) | ch(8) | ch(0);
            }
            DDImageBlitters::BltPremultiplied(s, bits.data(), w, h, Between(rng, -40, kW), Between(rng, -20, kH),
                                              mode);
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
                                 DDImageBlitters::NormalBltMirror(s, im, Between(rng, -60, kW), Between(rng, -20, kH),
                                                                  SourceRect(rng), tint);
                             })},
        {"additive", Blits(Pixels::Alpha, false,
                           [](const LockedSurface& s, MemoryImage* im, std::mt19937& rng, const Color& tint) {
                               DDImageBlitters::AdditiveBlt(s, im, Between(rng, -60, kW), Between(rng, -20, kH),
                                                            SourceRect(rng), tint);
                           })},
        {"additive opaque", Blits(Pixels::Opaque, false,
                                  [](const LockedSurface& s, MemoryImage* im, std::mt19937& rng, const Color& tint) {
                                      DDImageBlitters::AdditiveBlt(s, im, Between(rng, -60, kW),
                                                                   Between(rng, -20, kH), SourceRect(rng), tint);
                                  })},
        {"additive mirror", Blits(Pixels::Alpha, false,
                                  [](const LockedSurface& s, MemoryImage* im, std::mt19937& rng, const Color& tint) {
                                      DDImageBlitters::AdditiveBltMirror(s, im, Between(rng, -60, kW),
                                                                         Between(rng, -20, kH), SourceRect(rng),
                                                                         tint);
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
             const int mapW = Between(rng, 1, kW), mapH = Between(rng, 1, kH);
             std::vector<uint8_t> map(static_cast<size_t>(mapW) * mapH);
             for (uint8_t& v : map)
                 v = rng() % 3 == 0 ? 255 : static_cast<uint8_t>(rng());
             std::vector<ScanLineSpan> spans(12);
             for (ScanLineSpan& span : spans)
                 span = {Between(rng, -2, kH), Between(rng, -20, kW), Between(rng, 0, 320)};
             DDImageBlitters::FillScanLinesWithCoverage(s, spans.data(), static_cast<int>(spans.size()), tint,
                                                        map.data(), Between(rng, -10, 40), Between(rng, -5, 10), mapW,
                                                        mapH);
         }},
    };
}

struct Layout
{
    const char* mName;
    PixelFormat mFormat;
    bool mOrdered;  // gRGBOrderedDisplay while drawing
};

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

struct Frozen
{
    const char* mLayout;
    const char* mMember;
    uint64_t mDigest;
};

// clang-format off
const Frozen kFrozen[] = {
    {"565", "fill", 0xB407284AFE04F158ull},
    {"565", "fill additive", 0xF19ECDCAAFDFB2EDull},
    {"565", "line", 0xB03E898BACDA7E5Dull},
    {"565", "line additive", 0x1A641771EDB75DAAull},
    {"565", "line aa", 0xCD41B0EF965B58B4ull},
    {"565", "line aa additive", 0xE2572E998C50F605ull},
    {"565", "blt alpha", 0x41DB161D33C059C5ull},
    {"565", "blt opaque", 0xD2B59C8E90BBCB8Full},
    {"565", "blt keyed", 0x8AEC6DA6CE0B92D7ull},
    {"565", "blt volatile", 0x0A8BB2737234E3CCull},
    {"565", "blt volatile opaque", 0x8D91E59A73F5011Full},
    {"565", "blt mirror", 0x70010E25C8E151B4ull},
    {"565", "additive", 0x46FE704103F7530Full},
    {"565", "additive opaque", 0x453B12558470D9D9ull},
    {"565", "additive mirror", 0xBC7C89EBAB52C566ull},
    {"565", "stretch", 0xDC45A42C7069B378ull},
    {"565", "stretch additive", 0x1D54C69689FA9DC7ull},
    {"565", "stretch mirror", 0x34DA5EB6AFD3E32Dull},
    {"565", "stretch mirror additive", 0x20D053D123996EE4ull},
{"565", "rotated", 0x31E842FB1AF7C551ull},
{"565", "rotated additive", 0x6BD945FC5E7513C6ull},
    {"565", "premultiplied", 0xAA0E5F56A5E561FEull},
    {"565", "premultiplied additive", 0xB05DDAE3B13D0C11ull},
    {"565", "coverage", 0xDDFA05765BA2A4B4ull},
    {"565 unordered", "fill", 0xB407284AFE04F158ull},
    {"565 unordered", "fill additive", 0xF19ECDCAAFDFB2EDull},
    {"565 unordered", "line", 0xB03E898BACDA7E5Dull},
    {"565 unordered", "line additive", 0x1A641771EDB75DAAull},
    {"565 unordered", "line aa", 0xCD41B0EF965B58B4ull},
    {"565 unordered", "line aa additive", 0xE2572E998C50F605ull},
    {"565 unordered", "blt alpha", 0x41DB161D33C059C5ull},
    {"565 unordered", "blt opaque", 0xD2B59C8E90BBCB8Full},
    {"565 unordered", "blt keyed", 0x8AEC6DA6CE0B92D7ull},
    {"565 unordered", "blt volatile", 0x02AF93F73EDE3C1Cull},
    {"565 unordered", "blt volatile opaque", 0x8BE66DBB5042A31Full},
    {"565 unordered", "blt mirror", 0x70010E25C8E151B4ull},
    {"565 unordered", "additive", 0x46FE704103F7530Full},
    {"565 unordered", "additive opaque", 0x453B12558470D9D9ull},
    {"565 unordered", "additive mirror", 0xBC7C89EBAB52C566ull},
    {"565 unordered", "stretch", 0xDC45A42C7069B378ull},
    {"565 unordered", "stretch additive", 0x1D54C69689FA9DC7ull},
    {"565 unordered", "stretch mirror", 0x34DA5EB6AFD3E32Dull},
    {"565 unordered", "stretch mirror additive", 0x20D053D123996EE4ull},
{"565 unordered", "rotated", 0x3A92E23AD5AB45FEull},
{"565 unordered", "rotated additive", 0x6BD945FC5E7513C6ull},
    {"565 unordered", "premultiplied", 0xAA0E5F56A5E561FEull},
    {"565 unordered", "premultiplied additive", 0xB05DDAE3B13D0C11ull},
    {"565 unordered", "coverage", 0xDDFA05765BA2A4B4ull},
    {"555", "fill", 0x09BBE1153BC46E44ull},
    {"555", "fill additive", 0x26E9021ABF191D72ull},
    {"555", "line", 0x84D66F3EC33D6044ull},
    {"555", "line additive", 0xB1C043105899F4CBull},
    {"555", "line aa", 0xBA3068913651843Eull},
    {"555", "line aa additive", 0xE2572E998C50F605ull},
    {"555", "blt alpha", 0x0759A0CDC5F98B3Cull},
    {"555", "blt opaque", 0x463336F7A58DCFB0ull},
    {"555", "blt keyed", 0xE79FBD0FA7DC6890ull},
    {"555", "blt volatile", 0x082E8BECF170F0B6ull},
    {"555", "blt volatile opaque", 0x00E3A4D34EFF7F1Dull},
    {"555", "blt mirror", 0x4F301EC165588CB2ull},
    {"555", "additive", 0xDEE7F75141A3BF1Aull},
    {"555", "additive opaque", 0x7073BD33403903F2ull},
    {"555", "additive mirror", 0x04D3045820335E11ull},
    {"555", "stretch", 0x9C5A52B340276E40ull},
    {"555", "stretch additive", 0xD10D141586DD7B7Aull},
    {"555", "stretch mirror", 0x062AEF53CC6F9924ull},
    {"555", "stretch mirror additive", 0x69D3B9381BE8CD1Cull},
{"555", "rotated", 0xCBDE57F8BC6FB3B3ull},
{"555", "rotated additive", 0x28BF077204469C5Bull},
    {"555", "premultiplied", 0x01E0BD27359A780Aull},
    {"555", "premultiplied additive", 0x8503DA330B977AAEull},
    {"555", "coverage", 0xEFB00E7A1D70D7DDull},
    {"bgr565", "fill", 0x4250D55BB0AE0658ull},
    {"bgr565", "fill additive", 0x10CB2542B6D1851Bull},
    {"bgr565", "line", 0x752890E25B255D1Bull},
    {"bgr565", "line additive", 0x82655ED62401FF6Cull},
    {"bgr565", "line aa", 0x252B95494E360ED6ull},
    {"bgr565", "line aa additive", 0xE2572E998C50F605ull},
    {"bgr565", "blt alpha", 0x135CD833EDA63E99ull},
    {"bgr565", "blt opaque", 0xD3E4F5C69A6AD58Dull},
    {"bgr565", "blt keyed", 0xDE0A73CB5165C9BCull},
    {"bgr565", "blt volatile", 0xEE226121576C459Dull},
    {"bgr565", "blt volatile opaque", 0x9CD0D81C33273CC1ull},
    {"bgr565", "blt mirror", 0xED9C7EB958FFF823ull},
    {"bgr565", "additive", 0xB5A4A37E508C6D6Dull},
    {"bgr565", "additive opaque", 0x19ADA2944B78C146ull},
    {"bgr565", "additive mirror", 0x019A4DAB369E92E5ull},
    {"bgr565", "stretch", 0x7A75F5F8A79A1568ull},
    {"bgr565", "stretch additive", 0x828B68A5A8A8A3C8ull},
    {"bgr565", "stretch mirror", 0xB2BCF4D4EB0AE505ull},
    {"bgr565", "stretch mirror additive", 0x397F25069C16DF35ull},
{"bgr565", "rotated", 0x8A6F9E0442B9CA73ull},
{"bgr565", "rotated additive", 0x673AFF67FFEE9147ull},
    {"bgr565", "premultiplied", 0x4B4DF0BB3DEEE752ull},
    {"bgr565", "premultiplied additive", 0xECE59B5BFA132A22ull},
    {"bgr565", "coverage", 0x7681DEE43EDB275Full},
    {"odd16", "fill", 0xD263CE29CAD5AF81ull},
    {"odd16", "fill additive", 0xCDD5E7AB24336C78ull},
    {"odd16", "line", 0xB0A59C3B3DB39EDCull},
    {"odd16", "line additive", 0x3389187E9A208897ull},
    {"odd16", "line aa", 0xD5741C8E27C41D65ull},
    {"odd16", "line aa additive", 0xE2572E998C50F605ull},
    {"odd16", "blt alpha", 0x23A992756EE0C738ull},
    {"odd16", "blt opaque", 0x1A650ABB3ABE89EEull},
    {"odd16", "blt keyed", 0x20BE7E44F8AC8F99ull},
    {"odd16", "blt volatile", 0x4B0E908360026107ull},
    {"odd16", "blt volatile opaque", 0xEDE271AF83F37AE1ull},
    {"odd16", "blt mirror", 0xB81176097E34C826ull},
    {"odd16", "additive", 0xFE909E10C89C1D2Full},
    {"odd16", "additive opaque", 0xCCF7C3CA6331B7A2ull},
    {"odd16", "additive mirror", 0xFD527DA977BBDE94ull},
    {"odd16", "stretch", 0x45D514005DA4C987ull},
    {"odd16", "stretch additive", 0x923B47915409F2DFull},
    {"odd16", "stretch mirror", 0xA7AFE198520DAF38ull},
    {"odd16", "stretch mirror additive", 0xEFA55F33FD2E75A1ull},
{"odd16", "rotated", 0x0B9B330012BE7133ull},
{"odd16", "rotated additive", 0xF59CEE5F9BD4407Cull},
    {"odd16", "premultiplied", 0xDB7040215F78B7B3ull},
    {"odd16", "premultiplied additive", 0x8E8EC1D994C1B95Full},
    {"odd16", "coverage", 0x14611F10F058414Aull},
    {"32", "fill", 0x2205B39767E0E693ull},
    {"32", "fill additive", 0x5FB5EF91F3D70D79ull},
    {"32", "line", 0x1FBFF61D1361E91Aull},
    {"32", "line additive", 0xEACC2AE9178EDDB4ull},
    {"32", "line aa", 0xE6BBB6AB2F381D2Eull},
    {"32", "line aa additive", 0xF974F3FF4719D525ull},
    {"32", "blt alpha", 0x52A7FF26279908E0ull},
    {"32", "blt opaque", 0xB4FC2D6F369ABAA6ull},
    {"32", "blt keyed", 0xFD9761E88F7B4ED9ull},
    {"32", "blt volatile", 0x7ECBFBD6C2318CABull},
    {"32", "blt volatile opaque", 0xAD2C74175BDEC4F0ull},
    {"32", "blt mirror", 0xA10A8C744E2E1E53ull},
{"32", "additive", 0xBE76737591B0BA01ull},
{"32", "additive opaque", 0x33C7FB6407B2FB67ull},
{"32", "additive mirror", 0x9E4943A455845A93ull},
    {"32", "stretch", 0x8204DA6BD39730C4ull},
    {"32", "stretch additive", 0xF3A87CAFFD31F30Eull},
    {"32", "stretch mirror", 0x22607623BD232636ull},
    {"32", "stretch mirror additive", 0x57D09CDB6C68F425ull},
{"32", "rotated", 0xA14B1AD4C0511D96ull},
{"32", "rotated additive", 0xB288F86A27DEC00Aull},
    {"32", "premultiplied", 0x3B415FB33082BE3Aull},
    {"32", "premultiplied additive", 0x3D5D0D8BDEBD45C6ull},
    {"32", "coverage", 0x2BC75F44798C7E11ull},
    {"32 unordered", "fill", 0x2205B39767E0E693ull},
    {"32 unordered", "fill additive", 0x5FB5EF91F3D70D79ull},
    {"32 unordered", "line", 0x1FBFF61D1361E91Aull},
    {"32 unordered", "line additive", 0xEACC2AE9178EDDB4ull},
    {"32 unordered", "line aa", 0xE6BBB6AB2F381D2Eull},
    {"32 unordered", "line aa additive", 0xF974F3FF4719D525ull},
    {"32 unordered", "blt alpha", 0x52A7FF26279908E0ull},
    {"32 unordered", "blt opaque", 0xB4FC2D6F369ABAA6ull},
    {"32 unordered", "blt keyed", 0xFD9761E88F7B4ED9ull},
    {"32 unordered", "blt volatile", 0xA90229E2F75096C5ull},
    {"32 unordered", "blt volatile opaque", 0x108D44379F6B5024ull},
    {"32 unordered", "blt mirror", 0xA10A8C744E2E1E53ull},
{"32 unordered", "additive", 0xBE76737591B0BA01ull},
{"32 unordered", "additive opaque", 0x33C7FB6407B2FB67ull},
{"32 unordered", "additive mirror", 0x9E4943A455845A93ull},
    {"32 unordered", "stretch", 0x8204DA6BD39730C4ull},
    {"32 unordered", "stretch additive", 0xF3A87CAFFD31F30Eull},
    {"32 unordered", "stretch mirror", 0x22607623BD232636ull},
    {"32 unordered", "stretch mirror additive", 0x57D09CDB6C68F425ull},
{"32 unordered", "rotated", 0x0432FE91DB4E402Cull},
{"32 unordered", "rotated additive", 0xB288F86A27DEC00Aull},
    {"32 unordered", "premultiplied", 0x3B415FB33082BE3Aull},
    {"32 unordered", "premultiplied additive", 0x3D5D0D8BDEBD45C6ull},
    {"32 unordered", "coverage", 0x2BC75F44798C7E11ull},
    {"bgr32", "fill", 0x033DDA3CE32956E3ull},
    {"bgr32", "fill additive", 0x9BB51BF4DFF61909ull},
    {"bgr32", "line", 0xCB66488436BC7D65ull},
    {"bgr32", "line additive", 0x8FA53E7AD16FE663ull},
    {"bgr32", "line aa", 0x75691CD7443F4532ull},
    {"bgr32", "line aa additive", 0xF974F3FF4719D525ull},
    {"bgr32", "blt alpha", 0x1C822E269E145D37ull},
    {"bgr32", "blt opaque", 0x19191BBFF64F4853ull},
    {"bgr32", "blt keyed", 0xAF0B2AA23CB18526ull},
    {"bgr32", "blt volatile", 0x9620A64E286DC6E4ull},
    {"bgr32", "blt volatile opaque", 0x1954419A1AD2EAA1ull},
    {"bgr32", "blt mirror", 0xAEE92D01C4B16FA4ull},
{"bgr32", "additive", 0x4ACF17F493D3BC4Cull},
{"bgr32", "additive opaque", 0x35BE13C767DDB39Eull},
{"bgr32", "additive mirror", 0x33934EDBF96FFDAFull},
    {"bgr32", "stretch", 0x4B380C3AD8D580D9ull},
    {"bgr32", "stretch additive", 0xE684F50D857737B4ull},
    {"bgr32", "stretch mirror", 0x0BDC36E65D6F3F52ull},
    {"bgr32", "stretch mirror additive", 0x9801EA7427862672ull},
{"bgr32", "rotated", 0xD562E63AC3302154ull},
{"bgr32", "rotated additive", 0xAFE0F5CBAA0F77F6ull},
    {"bgr32", "premultiplied", 0x9FA5FD3CEAD45E20ull},
    {"bgr32", "premultiplied additive", 0x6FC58B7C6F93E4A0ull},
    {"bgr32", "coverage", 0x9ABCEB2321EBF196ull},
};
// clang-format on

uint64_t Expected(const std::string& layout, const std::string& member)
{
    for (const Frozen& f : kFrozen)
        if (layout == f.mLayout && member == f.mMember)
            return f.mDigest;
    return 0;
}

TEST(DDImageBlittersDigestTest, EveryMemberOnEveryLayoutDrawsExactlyAsFrozen)
{
    const bool wasOrdered = gRGBOrderedDisplay;
    std::string table;
    for (const Layout& layout : kLayouts)
    {
        gRGBOrderedDisplay = layout.mOrdered;
        uint32_t seed = 1;
        for (const Member& member : Members())
        {
            std::mt19937 rng(seed++);
            Scene scene(layout.mFormat, rng);
            uint64_t digest = 0xCBF29CE484222325ull;
            for (int round = 0; round < 2; ++round)
                for (const Color& tint : kTints)
                {
                    member.mDraw(scene.View(), rng, tint);
                    scene.Fold(digest);
                }
            char line[160];
            std::snprintf(line, sizeof line, "    {\"%s\", \"%s\", 0x%016llXull},\n", layout.mName, member.mName,
                          static_cast<unsigned long long>(digest));
            table += line;
            EXPECT_EQ(digest, Expected(layout.mName, member.mName)) << layout.mName << " / " << member.mName;
        }
    }
    gRGBOrderedDisplay = wasOrdered;
    if (HasFailure())
        std::printf("Digests drawn:\n%s", table.c_str());
}
} // namespace
