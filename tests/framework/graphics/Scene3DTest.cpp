// One scene of every draw kind, drawn on a 32-bit headless display by the software blitters and
// by the 3D renderer over SDL's software renderer: the two pictures must agree.
#include "Display3DTestSupport.h"

#include "framework/base/types/Color.h"
#include "framework/base/types/Matrix.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
using Lumo::Color;
using Lumo::Graphics;
using Lumo::Rect;
using LumoTest::Display3DFixture;
using LumoTest::MakeImage;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// The tolerance: a pixel differs when a channel is off by more than 24 (16-bit textures, rounding
// of blends); at most 1% of the pixels may differ (edges of rotated and stretched draws). A
// half-pixel shift moves every texel of the checker board (1,024 pixels), a swapped channel
// changes every pixel of the sprites, a wrong blend the whole translucent fill.
constexpr int kChannelTolerance = 24;
constexpr int kMaxDifferentPixels = kWidth * kHeight / 100;

std::vector<uint32_t> DrawScene(bool use3D)
{
    Display3DFixture f(nullptr, false, kWidth, kHeight);
    f.Display().mIs3D = use3D;
    EXPECT_EQ(f.Init(), Lumo::RESULT_OK) << f.Display().mErrorText;
    EXPECT_EQ(f.Display().mIs3D, use3D);

    auto checker = MakeImage(&f.mApp, 32, 32, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u; });
    auto sprite = MakeImage(&f.mApp, 24, 20, [](int x, int y) {
        const uint32_t alpha = x < 4 ? 0 : 0x40 + static_cast<uint32_t>(y) * 9;
        return alpha << 24 | static_cast<uint32_t>(x * 10) << 16 | static_cast<uint32_t>(y * 12) << 8 | 0x30;
    });
    auto opaque = MakeImage(&f.mApp, 16, 16, [](int x, int y) {
        return 0xFF000000u | static_cast<uint32_t>(x * 16) << 16 | 0x8000u | static_cast<uint32_t>(y * 16);
    });

    Graphics g(f.Display().GetScreenImage());
    g.SetColor(Color(0x20, 0x30, 0x40));
    g.FillRect(0, 0, kWidth, kHeight);
    g.SetColor(Color(200, 40, 10, 128));
    g.FillRect(100, 4, 50, 30);
    g.SetDrawMode(Lumo::DrawModeAdditive);
    g.SetColor(Color(60, 60, 200));
    g.FillRect(110, 40, 40, 20);
    g.SetDrawMode(Lumo::DrawModeNormal);
    g.SetColor(Color(250, 250, 0));
    g.DrawLine(2, 100, 60, 100);
    g.DrawLine(70, 64, 70, 110);

    g.DrawImage(checker.get(), 4, 4);
    g.DrawImage(sprite.get(), 40, 6);
    g.SetDrawMode(Lumo::DrawModeAdditive);
    g.DrawImage(sprite.get(), 66, 6);
    g.SetDrawMode(Lumo::DrawModeNormal);
    g.DrawImageF(sprite.get(), 40.0f, 30.0f, Rect(0, 0, 24, 20));
    g.DrawImageMirror(opaque.get(), 4, 44, Rect(0, 0, 16, 16));
    g.DrawImage(opaque.get(), 24, 44, 32, 32);
    g.DrawImageRotated(opaque.get(), 80, 70, 3.14159265358979, 8, 8);
    Lumo::Matrix3 matrix;
    matrix.Translate(112, 80);
    g.DrawImageMatrix(sprite.get(), matrix, Rect(0, 0, 24, 20), 0, 0);
    const Lumo::TriangleVertex quad[2][3] = {{{120, 100, 0, 0, 0}, {136, 100, 1, 0, 0}, {120, 116, 0, 1, 0}},
                                             {{136, 100, 1, 0, 0}, {136, 116, 1, 1, 0}, {120, 116, 0, 1, 0}}};
    g.DrawTrianglesTex(opaque.get(), quad, 2);
    g.SetColor(Color(255, 255, 255, 96));
    g.SetColorizeImages(true);
    g.DrawImage(opaque.get(), 90, 100);

    EXPECT_TRUE(f.Display().Redraw());
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    EXPECT_TRUE(f.Display().ReadDrawSurface(pixels, width, height));
    return pixels;
}

int CountDifferent(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(static_cast<int>(a[i] >> shift & 0xFF) - static_cast<int>(b[i] >> shift & 0xFF)) >
                kChannelTolerance)
            {
                ++count;
                break;
            }
    return count;
}

TEST(Scene3D, EveryDrawKindAgreesWithTheSoftwareBlitters)
{
    const std::vector<uint32_t> soft = DrawScene(false);
    const std::vector<uint32_t> hard = DrawScene(true);
    ASSERT_EQ(soft.size(), hard.size());
    ASSERT_EQ(soft.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_LE(CountDifferent(soft, hard), kMaxDifferentPixels);
    // The checker board and the translucent fill are where they belong in both.
    EXPECT_EQ(hard[5 * kWidth + 5] & 0xFFFFFF, soft[5 * kWidth + 5] & 0xFFFFFF);
    EXPECT_EQ(hard[5 * kWidth + 6] & 0xFFFFFF, soft[5 * kWidth + 6] & 0xFFFFFF);
}
} // namespace
