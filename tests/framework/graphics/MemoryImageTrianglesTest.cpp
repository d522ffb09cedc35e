#include "GraphicsTestSupport.h"

#include "framework/base/types/Matrix.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/rasteriser/TriangleDrawTable.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Lumo;

namespace
{
// An opaque 4 x 4 texture in one colour, and an 8 x 8 transparent destination.
struct TriangleFixture : ::testing::Test
{
    MemoryImage mTexture{nullptr};
    MemoryImage mDest{nullptr};

    void SetUp() override
    {
        FillTriangleDrawTable(); // the application fills it at start-up
        std::vector<uint32_t> red(16, 0xFFFF0000);
        mTexture.SetBits(red.data(), 4, 4, true);
        std::vector<uint32_t> clear(64, 0);
        mDest.SetBits(clear.data(), 8, 8, true);
    }

    uint32_t Pixel(int x, int y) { return mDest.GetBits()[y * 8 + x]; }
};
} // namespace

TEST_F(TriangleFixture, MatrixDrawCentresTheSourceOnThePosition)
{
    Graphics g(&mDest);
    const int changes = mDest.mChangeCount;
    g.DrawImageMatrix(&mTexture, Matrix3(), Rect(0, 0, 4, 4), 4.0f, 4.0f);
    EXPECT_TRUE(mTexture.mUsedAsSource);
    EXPECT_GT(mDest.mChangeCount, changes);
    EXPECT_EQ(Pixel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(0, 0), 0u);
    EXPECT_EQ(Pixel(7, 7), 0u);
}

TEST_F(TriangleFixture, TrianglesMoveWithTheTranslationAndStayInsideTheImage)
{
    // Two triangles covering a 4 x 4 square at the origin, drawn translated by (4, 4).
    TriangleVertex triangles[2][3];
    const float corners[6][4] = {{0, 0, 0, 0}, {4, 0, 1, 0}, {0, 4, 0, 1}, {4, 0, 1, 0}, {4, 4, 1, 1}, {0, 4, 0, 1}};
    for (int i = 0; i < 6; ++i)
    {
        TriangleVertex& v = triangles[i / 3][i % 3];
        v.mX = corners[i][0];
        v.mY = corners[i][1];
        v.mU = corners[i][2];
        v.mV = corners[i][3];
    }
    Graphics g(&mDest);
    g.Translate(4, 4);
    g.DrawTrianglesTex(&mTexture, triangles, 2);
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(Pixel(2, 2), 0u);

    // A clip reaching past the image never lets the rasteriser write outside its pixels.
    MemoryImage tiny(nullptr);
    tiny.Create(2, 2);
    tiny.BltTrianglesTex(&mTexture, triangles, 2, Rect(-50, -50, 500, 500), Color::White, 0, 0.0f, 0.0f, false);
    EXPECT_EQ(tiny.GetBits()[4], MemoryImageGuardWord);
    EXPECT_EQ(tiny.GetBits()[0], 0xFFFF0000u);

    // A texture that is not a memory image is not drawn.
    LumoTest::RecordingImage other(4, 4);
    mDest.BltTrianglesTex(&other, triangles, 2, Rect(0, 0, 8, 8), Color::White, 0, 0.0f, 0.0f, false);
    EXPECT_EQ(Pixel(0, 0), 0u);
}
