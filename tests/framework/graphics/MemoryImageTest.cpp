/*
 * Unit tests for MemoryImage: they check how the image keeps its pixels in its different forms and
 * what each form leaves behind. Those forms are the plain 32-bit ARGB buffer, an 8-bit palette,
 * run tables and display-format data. Each test fills an image through SetBits, then reads back
 * through GetBits or the derived tables and checks the members directly. The last tests use a
 * TestImageHost. It supplies the display, the 3D switch and the registry that rebuilds or drops
 * every image's data at once.
 */
#include "GraphicsTestSupport.h"

#include "framework/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Lumo;
using LumoTest::TestImageHost;

namespace
{
// Height is derived as pixel count over width, so 6 pixels at width 2 give 2 rows; the final true
// commits, so the alpha flags are up to date on return.
void SetPixels(MemoryImage& image, const std::vector<uint32_t>& pixels, int width)
{
    image.SetBits(pixels.data(), width, static_cast<int>(pixels.size()) / width, true);
}

// GetBits turns a palettized image back into plain pixels first. The copy covers GetPixelCount
// words only, so the guard word after the last pixel is not included.
std::vector<uint32_t> Pixels(MemoryImage& image)
{
    const uint32_t* bits = image.GetBits();
    return std::vector<uint32_t>(bits, bits + image.GetPixelCount());
}

// Widens run-table bytes to int so gtest prints and compares them as numbers rather than
// characters.
std::vector<int> Runs(const uint8_t* data, size_t count) { return std::vector<int>(data, data + count); }
} // namespace

// mHasTrans is set by any pixel with alpha 0, mHasAlpha by any alpha strictly between 0 and 0xFF.
// The third case has only 0 and 0xFF, the fourth only 0xFE and 0x01.
TEST(MemoryImageAlpha, FlagsFromThePixels)
{
    struct Case
    {
        std::vector<uint32_t> mPixels;
        bool mTrans;
        bool mAlpha;
    };
    const Case cases[] = {
        {{0x00000000, 0x80FFFFFF}, true, true},
        {{0xFF000000, 0xFFFFFFFF}, false, false},
        {{0x00123456, 0xFFFFFFFF}, true, false},
        {{0xFE000000, 0x01FFFFFF}, false, true},
    };
    for (const Case& c : cases)
    {
        MemoryImage image(nullptr);
        SetPixels(image, c.mPixels, 2);
        EXPECT_FALSE(image.mAlphaFlagsStale);
        EXPECT_EQ(image.mHasTrans, c.mTrans) << std::hex << c.mPixels[0] << " " << c.mPixels[1];
        EXPECT_EQ(image.mHasAlpha, c.mAlpha) << std::hex << c.mPixels[0] << " " << c.mPixels[1];
    }
}

// Create reports both flags before any pixel has been looked at.
TEST(MemoryImageAlpha, CreatedForcedAndEmptyImages)
{
    MemoryImage image(nullptr);
    image.Create(4, 2);
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_TRUE(image.mHasAlpha);
    image.UpdateAlphaFlags(); // neither pixels nor palette: transparent, no partial alpha
    EXPECT_TRUE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);

    // SetBits without committing leaves the flags stale until asked.
    std::vector<uint32_t> opaque(8, 0xFF102030);
    image.SetBits(opaque.data(), 4, 2, false);
    EXPECT_TRUE(image.mAlphaFlagsStale);
    image.UpdateAlphaFlags();
    EXPECT_FALSE(image.mHasTrans);

    MemoryImage forced(nullptr);
    // Forced flags survive later pixel data and updates, even for pixels that are clearly
    // transparent.
    forced.ForceAlphaFlags(false, false);
    SetPixels(forced, {0x00000000, 0x80FFFFFF}, 2);
    forced.UpdateAlphaFlags();
    EXPECT_FALSE(forced.mHasTrans);
    EXPECT_FALSE(forced.mHasAlpha);
}

// Every pixel buffer is followed by MemoryImageGuardWord, whether it came from Create or SetBits.
// After Create(3, 2) the guard word sits at index 6.
TEST(MemoryImagePixels, GuardWordAndOwnArray)
{
    MemoryImage image(nullptr);
    image.Create(3, 2);
    const uint32_t* bits = image.GetBits();
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(6, 0u));
    EXPECT_EQ(bits[6], MemoryImageGuardWord);

    SetPixels(image, {1, 2, 3, 4}, 2);
    EXPECT_EQ(image.mWidth, 2);
    EXPECT_EQ(image.GetBits()[4], MemoryImageGuardWord);

    // Handing the image its own pixels changes nothing and marks nothing changed.
    const int changes = image.mChangeCount;
    // Handing SetBits its own buffer is detected and skipped, so the change counter stays put.
    image.SetBits(image.GetBits(), 2, 2, true);
    EXPECT_EQ(image.mChangeCount, changes);

    image.Clear();
    EXPECT_EQ(Pixels(image), std::vector<uint32_t>(4, 0u));
    EXPECT_EQ(image.GetBits()[4], MemoryImageGuardWord);
    // Clear zeroes the pixels in place, keeps the guard word and still counts as a change.
    EXPECT_GT(image.mChangeCount, changes);
}

TEST(MemoryImageRuns, AlphaClassesPerRow)
{
    MemoryImage image(nullptr);
    // Each entry counts how many pixels from that one onward, to the row end, share its alpha
    // class: opaque, transparent or partial. Both alpha-0 pixels count as transparent whatever
    // their colour, giving 3,2,1 then 2,1 then 1.
    SetPixels(image, {0xFF000000, 0xFF000000, 0xFF000000, 0x00000000, 0x00FFFFFF, 0x80000000}, 6);
    EXPECT_EQ(Runs(image.GetRLAlphaData(), 6), (std::vector<int>{3, 2, 1, 2, 1, 1}));

    // Runs stop at row ends.
    MemoryImage rows(nullptr);
    SetPixels(rows, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000}, 2);
    // Two rows of two opaque pixels restart the count at each row, giving 2,1,2,1 instead of
    // 4,3,2,1.
    EXPECT_EQ(Runs(rows.GetRLAlphaData(), 4), (std::vector<int>{2, 1, 2, 1}));

    MemoryImage column(nullptr);
    SetPixels(column, {0xFF000000, 0xFF000000, 0xFF000000}, 1);
    EXPECT_EQ(Runs(column.GetRLAlphaData(), 3), (std::vector<int>{1, 1, 1}));

    // Long runs are capped at 255.
    MemoryImage wide(nullptr);
    // A single 300-pixel row: entry k would be 300 minus k, so entries stay at 255 up to k = 45
    // and fall from 254 at k = 46.
    SetPixels(wide, std::vector<uint32_t>(300, 0xFFFFFFFF), 300);
    const uint8_t* runs = wide.GetRLAlphaData();
    EXPECT_EQ(runs[0], 255);
    EXPECT_EQ(runs[45], 255);
    EXPECT_EQ(runs[46], 254);
    EXPECT_EQ(runs[299], 1);

    // Changing the pixels drops the table.
    wide.BitsChanged();
    EXPECT_EQ(wide.mRLAlpha, nullptr);
}

TEST(MemoryImageNative, PremultipliedIntoTheDisplayFormat)
{
    NativeDisplay rgb565 = LumoTest::MakeDisplay(16, 0xF800, 0x07E0, 0x001F);
    MemoryImage image(nullptr);
    // 0x80FF0000 premultiplied gives red 0x80. Its top five bits, 10000, land under the 0xF800
    // mask as 0x8000, with alpha kept in the top byte. White fills all 16 bits, giving 0xFFFF.
    SetPixels(image, {0xFFFFFFFF, 0x80FF0000, 0x00FFFFFF, 0xFF000000}, 4);
    const uint32_t* native = image.GetNativeAlphaData(&rgb565);
    EXPECT_EQ(native[0], 0xFF00FFFFu);
    EXPECT_EQ(native[1], 0x80008000u);
    EXPECT_EQ(native[2], 0x00000000u);
    EXPECT_EQ(native[3], 0xFF000000u);

    // Additive runs: black after premultiplication or not.
    EXPECT_EQ(Runs(image.GetRLAdditiveData(&rgb565), 4), (std::vector<int>{2, 1, 2, 1}));
}

TEST(MemoryImagePalette, RoundTrip)
{
    const uint32_t c = 0xFF112233;
    const uint32_t d = 0x80445566;
    MemoryImage image(nullptr);
    // Two distinct colours in order of first appearance give palette entries 0 and 1; alpha is
    // part of each colour.
    SetPixels(image, {c, d, c}, 3);
    ASSERT_TRUE(image.Palettize());
    EXPECT_TRUE(image.mRepalettize);
    // After Palettize the image lives only as palette plus indices, and mRepalettize records that
    // it should be palettized again later.
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_EQ(image.mPalette[0], c);
    EXPECT_EQ(image.mPalette[1], d);
    EXPECT_EQ(Runs(image.mPaletteIndices.get(), 3), (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(image.Palettize()); // already in the palette form

    // Runs are read through the indices without leaving the palette form.
    EXPECT_EQ(Runs(image.GetRLAlphaData(), 3), (std::vector<int>{1, 1, 1}));
    EXPECT_NE(image.mPalette, nullptr);

    // GetBits rebuilds the plain buffer, guard word included, and frees the palette form.
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{c, d, c}));
    EXPECT_EQ(image.mPalette, nullptr);
    EXPECT_EQ(image.mPaletteIndices, nullptr);
    EXPECT_EQ(image.GetBits()[3], MemoryImageGuardWord);

    // ReInit palettizes again what was palettized before.
    image.ReInit();
    EXPECT_NE(image.mPalette, nullptr);
    EXPECT_EQ(Pixels(image), (std::vector<uint32_t>{c, d, c}));
}

TEST(MemoryImagePalette, AtMost256Colours)
{
    std::vector<uint32_t> pixels;
    for (uint32_t i = 0; i < 256; ++i)
        pixels.push_back(0xFF000000 | (i * 0x010203u));
    MemoryImage fits(nullptr);
    SetPixels(fits, pixels, 16);
    ASSERT_TRUE(fits.Palettize());
    EXPECT_EQ(Pixels(fits), pixels);

    pixels.push_back(0x7F000000); // one more colour, alpha counting
    pixels.push_back(0x7F000000);
    pixels.push_back(0xFF000000);
    pixels.push_back(0xFF000000);
    // 260 pixels at width 26 make 10 rows. 0x7F000000 is the 257th colour, because 0xFF000000
    // already came from i = 0.
    MemoryImage tooMany(nullptr);
    SetPixels(tooMany, pixels, 26);
    const uint32_t* before = tooMany.GetBits();
    // A failed Palettize leaves the image untouched: same buffer, same pixels, no palette and no
    // repalettize mark.
    EXPECT_FALSE(tooMany.Palettize());
    EXPECT_FALSE(tooMany.mRepalettize);
    EXPECT_EQ(tooMany.mPalette, nullptr);
    EXPECT_EQ(tooMany.GetBits(), before);
    EXPECT_EQ(Pixels(tooMany), pixels);
}

TEST(MemoryImagePalette, UnusedEntriesAddNoAlphaFlags)
{
    MemoryImage image(nullptr);
    SetPixels(image, {0xFF0000FF, 0xFF00FF00}, 2);
    ASSERT_TRUE(image.Palettize());
    // The flags are recomputed from all 256 colour-table entries.
    image.mAlphaFlagsStale = true;
    image.UpdateAlphaFlags();
    EXPECT_FALSE(image.mHasTrans);
    EXPECT_FALSE(image.mHasAlpha);

    uint8_t indices[4];
    uint32_t table[256];
    std::fill(table, table + 256, 0x12345678u);
    const uint32_t pixels[] = {0x00000000, 0x00000000, 0xFF00FF00, 0x00000000};
    // The table is prefilled with a value of alpha 0x12 to show that BuildPalette overwrites all
    // 256 entries, unused ones included.
    ASSERT_TRUE(MemoryImage::BuildPalette(pixels, 4, indices, table));
    EXPECT_EQ(table[0], 0x00000000u);
    EXPECT_EQ(table[1], 0xFF00FF00u);
    for (int i = 2; i < 256; ++i)
        ASSERT_EQ(table[i] >> 24, 0xFFu) << i;
    EXPECT_TRUE(MemoryImage::BuildPalette(pixels, 0, indices, table)); // no pixels, empty table
}

TEST(MemoryImageForms, PurgeKeepsThePixelsInTheNativeForm)
{
    TestImageHost host;
    NativeDisplay argb = LumoTest::MakeDisplay(32, 0xFF0000, 0x00FF00, 0x0000FF);
    host.mDisplay = &argb;

    // With a 32-bit display, PurgeBits drops the plain buffer and keeps only the native-format
    // data, flagging the purge in mPurgeWanted.
    MemoryImage image(&host);
    const std::vector<uint32_t> pixels = {0xFF102030, 0xFFFFFFFF, 0xFF000000, 0xFF808080};
    SetPixels(image, pixels, 2);
    image.PurgeBits();
    EXPECT_TRUE(image.mPurgeWanted);
    EXPECT_EQ(image.mBits, nullptr);
    ASSERT_NE(image.mNativeAlpha, nullptr);
    // Opaque pixels come back exactly from a 32-bit display format.
    EXPECT_EQ(Pixels(image), pixels);

    // A copy of an image held only in the native form gets the pixels too.
    image.PurgeBits();
    // The copy rebuilds its own pixels from the source's native data, while the source stays
    // purged.
    MemoryImage copy(image);
    EXPECT_EQ(image.mBits, nullptr);
    EXPECT_EQ(Pixels(copy), pixels);

    // Without a display, or in 3D without texture data, nothing else could hold the pixels.
    host.mDisplay = nullptr;
    MemoryImage noDisplay(&host);
    SetPixels(noDisplay, pixels, 2);
    // PurgeBits keeps mBits when there is no display, and likewise in 3D mode without texture
    // data.
    noDisplay.PurgeBits();
    EXPECT_NE(noDisplay.mBits, nullptr);
    host.m3D = true;
    MemoryImage threeD(&host);
    SetPixels(threeD, pixels, 2);
    threeD.PurgeBits();
    EXPECT_NE(threeD.mBits, nullptr);
}

TEST(MemoryImageForms, CopyTakesEveryForm)
{
    MemoryImage image(nullptr);
    SetPixels(image, {0xFF0000FF, 0x00000000, 0xFF0000FF, 0x80FFFFFF}, 2);
    // These settings are only there to check that the copy constructor carries them over.
    image.mTextureFlags = TextureFlagA8R8G8B8;
    image.mCelCols = 2;
    // Builds the run table so that the copy has one to take.
    image.GetRLAlphaData();

    // The copy gets a separate pixel buffer with its own guard word, and also the flags and the
    // run table.
    MemoryImage copy(image);
    EXPECT_EQ(copy.mTextureFlags, TextureFlagA8R8G8B8);
    EXPECT_EQ(copy.mCelCols, 2);
    EXPECT_TRUE(copy.mHasTrans);
    EXPECT_NE(copy.mBits.get(), image.mBits.get());
    EXPECT_EQ(copy.GetBits()[4], MemoryImageGuardWord);
    EXPECT_EQ(Runs(copy.mRLAlpha.get(), 4), Runs(image.mRLAlpha.get(), 4));

    ASSERT_TRUE(image.Palettize());
    MemoryImage paletteCopy(image);
    // Copying a palettized image keeps it palettized instead of expanding it.
    EXPECT_EQ(paletteCopy.mBits, nullptr);
    ASSERT_NE(paletteCopy.mPalette, nullptr);
    EXPECT_EQ(Pixels(paletteCopy), Pixels(image));
}

TEST(MemoryImageForms, RegisteredWithItsHostForItsLifetime)
{
    TestImageHost host;
    {
        // Construction adds the image to its host's registry, and copying adds the copy as well.
        MemoryImage image(&host);
        EXPECT_TRUE(host.mRegistry.HasMemoryImage(&image));
        MemoryImage copy(image);
        EXPECT_TRUE(host.mRegistry.HasMemoryImage(&copy));
        EXPECT_EQ(host.mRegistry.GetMemoryImageCount(), 2u);

        image.DeleteExtraBuffers();
        // DeleteExtraBuffers drops texture data through the host, which is counted per call.
        EXPECT_EQ(host.mTextureRemovals, 1);
    }
    EXPECT_EQ(host.mRegistry.GetMemoryImageCount(), 0u);
    EXPECT_EQ(host.mTextureRemovals, 3); // each destructor drops the texture data too

    // Images made without a host join the process-wide one.
    gImageHost = &host;
    {
        // The default constructor takes gImageHost, so the global must be set first and cleared
        // once the test is done.
        MemoryImage image;
        EXPECT_EQ(image.mApp, &host);
        EXPECT_TRUE(host.mRegistry.HasMemoryImage(&image));
    }
    gImageHost = nullptr;
}

TEST(MemoryImageForms, RegistryRebuildsEveryImage)
{
    TestImageHost host;
    NativeDisplay argb = LumoTest::MakeDisplay(32, 0xFF0000, 0x00FF00, 0x0000FF);
    host.mDisplay = &argb;
    MemoryImage a(&host);
    MemoryImage b(&host);
    SetPixels(a, {0xFF0000FF, 0xFF00FF00}, 2);
    SetPixels(b, {0xFFFF0000, 0xFFFF0000}, 2);
    ASSERT_TRUE(a.Palettize());
    b.PurgeBits();

    // Before the display changes the native data goes; afterwards each image takes its form again.
    host.mRegistry.DeleteNativeImageData();
    EXPECT_EQ(b.mNativeAlpha, nullptr);
    ASSERT_NE(b.mBits, nullptr);
    // Expands a so that ReInitImages has to palettize it again.
    a.GetBits();
    host.mRegistry.ReInitImages();
    EXPECT_NE(a.mPalette, nullptr);
    // b is purged again because its mPurgeWanted is still set.
    EXPECT_EQ(b.mBits, nullptr);
    EXPECT_EQ(Pixels(b), (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000}));

    // Drops the extra data of both registered images, one texture removal each.
    host.mRegistry.DeleteExtraImageBuffers();
    EXPECT_EQ(a.mNativeAlpha, nullptr);
    EXPECT_EQ(host.mTextureRemovals, 2);
}
