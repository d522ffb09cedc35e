#include "DisplayTestSupport.h"

#include "framework/base/types/Color.h"
#include "framework/graphics/Graphics.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Lumo::Color;
using Lumo::DDImage;
using Lumo::Rect;
using LumoTest::DisplayFixture;
using LumoTest::PixelAt;

// Each case runs on a 16-bit (5-6-5) and a 32-bit display.
class DDImageTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override { ASSERT_EQ(mFixture.Init(GetParam()), Lumo::RESULT_OK); }

    std::unique_ptr<DDImage> MakeImage(int width, int height, uint32_t argb)
    {
        auto image = std::make_unique<DDImage>(&mFixture.Display());
        image->Create(width, height);
        std::fill_n(image->GetBits(), width * height, argb);
        image->BitsChanged();
        return image;
    }

    DisplayFixture mFixture;
};

TEST_P(DDImageTest, OpaqueDestinationsDrawInPlaceAndReadBackWithFullAlpha)
{
    auto image = MakeImage(8, 4, 0xFF808080);
    image->FillRect(Rect(1, 1, 2, 2), Color::White, Lumo::DrawModeNormal);
    ASSERT_NE(image->mSurface, nullptr);
    EXPECT_TRUE(image->mWantDDSurface);
    EXPECT_EQ(image->mBits, nullptr); // the surface is the only copy now
    const uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    // Opaque white fills 254 per 8-bit channel, the full maximum on 16 bits.
    EXPECT_EQ(bits[1 * 8 + 1], GetParam() == 16 ? 0xFFF8FCF8u : 0xFFFEFEFEu);
    // Channels carry only the surface's depth: 0x80 survives both, 0x84 would not on 16 bits.
    EXPECT_EQ(bits[0], 0xFF808080u);
    EXPECT_EQ(bits[8 * 4], Lumo::MemoryImageGuardWord);
}

TEST_P(DDImageTest, ImagesWithAlphaStayInSoftware)
{
    auto image = MakeImage(4, 4, 0x80FF0000);
    EXPECT_EQ(image->GetSurface(), nullptr);
    auto source = MakeImage(2, 2, 0xFF00FF00);
    image->BltMirror(source.get(), 0, 0, Rect(0, 0, 2, 2), Color::White, Lumo::DrawModeNormal);
    image->FillRect(Rect(0, 0, 2, 2), Color::White, Lumo::DrawModeNormal);
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mBits, nullptr);
    EXPECT_EQ(image->mBits[3], 0x80FF0000u); // the mirrored blit drew nothing
}

TEST_P(DDImageTest, ColourKeyAvoidsEveryVisibleColour)
{
    // The first transparent pixel converts to the same value as the opaque black ones.
    auto image = MakeImage(4, 2, 0xFF000000);
    image->GetBits()[1] = 0x00000000;
    image->GetBits()[5] = 0x00010101;
    image->BitsChanged();
    ASSERT_TRUE(image->GenerateDDSurface());
    uint32_t low = 0, high = 0;
    ASSERT_TRUE(image->mSurface->GetColorKey(low, high));
    const Platform::PixelFormat& format = image->mSurface->Format();
    const uint32_t black = format.FromArgb(0);
    EXPECT_NE(low & format.ColorMask(), black);
    EXPECT_EQ(PixelAt(*image->mSurface, 0, 0), black);
    EXPECT_EQ(PixelAt(*image->mSurface, 1, 0), low);
    EXPECT_EQ(PixelAt(*image->mSurface, 1, 1), low);

    // Drawn onto an opaque image, the keyed pixels leave it as it was.
    auto dest = MakeImage(4, 2, 0xFFFFFFFF);
    dest->Blt(image.get(), 0, 0, Rect(0, 0, 4, 2), Color::White, Lumo::DrawModeNormal);
    EXPECT_TRUE(image->mUsedAsSource);
    const uint32_t* bits = dest->GetBits();
    EXPECT_EQ(bits[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(bits[1] & 0xFFFFFF, 0xFFFFFFu & (GetParam() == 16 ? 0xF8FCF8u : 0xFFFFFFu));
    EXPECT_EQ(bits[5] & 0xFFFFFF, bits[1] & 0xFFFFFF);
}

TEST_P(DDImageTest, LinesAlongAnAxisAreFills)
{
    auto image = MakeImage(16, 8, 0xFF000000);
    image->DrawLine(10, 5, 3, 5, Color(255, 0, 0), Lumo::DrawModeNormal);
    image->DrawLine(1, 7, 1, 6, Color(255, 0, 0), Lumo::DrawModeNormal);
    const uint32_t* bits = image->GetBits();
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ((bits[5 * 16 + x] >> 16) & 0xFF, x >= 3 && x <= 10 ? (GetParam() == 16 ? 0xF8u : 0xFEu) : 0u) << x;
    EXPECT_NE(bits[6 * 16 + 1] & 0xFF0000, 0u);
    EXPECT_NE(bits[7 * 16 + 1] & 0xFF0000, 0u);
    EXPECT_EQ(bits[7 * 16 + 2] & 0xFF0000, 0u);
}

TEST_P(DDImageTest, NestedLocksAndMemoryChoice)
{
    auto image = MakeImage(4, 4, 0xFF102030);
    ASSERT_TRUE(image->LockSurface());
    ASSERT_TRUE(image->LockSurface());
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_TRUE(image->mSurface->IsLocked());
    EXPECT_TRUE(image->UnlockSurface());
    EXPECT_FALSE(image->mSurface->IsLocked());

    Platform::Surface* before = image->mSurface.get();
    image->SetVideoMemory(false);
    EXPECT_EQ(image->mSurface.get(), before);
    image->SetVideoMemory(true);
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mBits, nullptr); // read back before the surface went
    ASSERT_NE(image->GetSurface(), nullptr);
    EXPECT_EQ(image->mSurface->Memory(), Platform::SurfaceMemory::Video);
}

TEST_P(DDImageTest, DisplayRebuildDropsAndRemakesSurfaces)
{
    auto image = MakeImage(4, 4, 0xFF336699);
    ASSERT_TRUE(image->GenerateDDSurface());
    image->PurgeBits();
    EXPECT_EQ(image->mBits, nullptr);
    const uint32_t expected = image->GetBits()[0];
    image->mBits.reset();

    mFixture.mApp.DeleteNativeImageData();
    EXPECT_EQ(image->mSurface, nullptr);
    ASSERT_NE(image->mBits, nullptr);
    EXPECT_EQ(image->mBits[0], expected);
    mFixture.mApp.ReInitImages();
    EXPECT_NE(image->mSurface, nullptr);
    // The screen image keeps its adopted surface through both.
    EXPECT_EQ(mFixture.Display().GetScreenImage()->mSurface, mFixture.Display().mDrawSurface);

    DDImage copy(*image);
    ASSERT_NE(copy.GetBits(), nullptr);
    EXPECT_EQ(copy.GetBits()[5], expected);
    image->mBits.reset();
    DDImage fromSurface(*image);
    EXPECT_EQ(fromSurface.GetBits()[5], expected);
    // A plain memory copy of an image whose pixels live only in its surface reads them back too.
    image->mBits.reset();
    Lumo::MemoryImage memoryCopy(*image);
    ASSERT_NE(memoryCopy.mBits, nullptr);
    EXPECT_EQ(memoryCopy.mBits[5], expected);
}

TEST_P(DDImageTest, CreateKeepsTheAlphaFlagsAndDropsEveryOldPixelForm)
{
    // A palettized image made anew at a larger size: the old indices must not stand in for the
    // new pixels.
    auto image = MakeImage(2, 1, 0x80FF0000);
    ASSERT_TRUE(image->Palettize());
    image->Create(8, 8);
    EXPECT_TRUE(image->mHasAlpha); // left as it was, unlike MemoryImage::Create
    EXPECT_EQ(image->mPalette, nullptr);
    EXPECT_EQ(image->mPaletteIndices, nullptr);
    const uint32_t* bits = image->GetBits();
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(std::count(bits, bits + 64, 0u), 64);
}

INSTANTIATE_TEST_SUITE_P(Depths, DDImageTest, ::testing::Values(16, 32));

TEST(DDImageWithoutDisplay, DrawsInSoftware)
{
    DDImage image(static_cast<Lumo::ImageHost*>(nullptr));
    image.Create(2, 2);
    std::fill_n(image.GetBits(), 4, 0xFF000000u);
    image.BitsChanged();
    image.FillRect(Rect(0, 0, 1, 1), Color::White, Lumo::DrawModeNormal);
    EXPECT_EQ(image.mSurface, nullptr);
    EXPECT_NE(image.mBits, nullptr);
}
} // namespace
