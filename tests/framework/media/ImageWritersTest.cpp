// The PNG and JPEG writers: round trips through the readers, and failures that keep the old file.
#include "framework/media/ImageTestSupport.h"

#include "framework/media/ImageWriters.h"
#include "support/FileSizeLimit.h"

using namespace ImageTest;
using namespace ImageFixtures;
using Lumo::ImageLib::Image;

namespace
{
// An image lending the pixels it is given.
struct LentImage : Image
{
    // The image points straight at the vector's storage without copying it, so the vector must
    // outlive the image and must not grow while the image is in use.
    explicit LentImage(int width, int height, Pixels& pixels)
    {
        mWidth = width;
        mHeight = height;
        mBits = pixels.data();
    }
    // Clears the borrowed pointer before the base destructor runs, so that destructor never sees
    // pixels the vector owns.
    ~LentImage() override { mBits = nullptr; }
};

TEST(ImageWriters, APngReadsBackWithEveryPixelAndItsAlpha)
{
    TestSupport::TempFolder folder;
    Pixels pixels = Photo(31, 17, 6, true);
    // The temporary LentImage binds to the writer's const Image reference and lives until the end
    // of the full expression.
    ASSERT_TRUE(Lumo::WritePngImage(folder / "shot.png", LentImage(31, 17, pixels)));
    EXPECT_TRUE(SamePixels(pixels, ImagePtr(Lumo::ReadPngImage(folder / "shot.png")).get(), 31, 17));
}

TEST(ImageWriters, AJpegReadsBackOpaqueAndClose)
{
    TestSupport::TempFolder folder;
    // The alpha varies from pixel to pixel, and the readback below compares every pixel with its
    // alpha forced to 0xFF, so the JPEG round trip keeps no alpha.
    Pixels pixels(48 * 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            pixels[y * 48 + x] = Argb(x * 5, 30 + x * 4, 220 - y * 4, 100 + x + y); // alpha dropped
    ASSERT_TRUE(Lumo::WriteJpegImage(folder / "shot.jpg", LentImage(48, 40, pixels)));
    // The tolerance of 10 per 8-bit channel allows for lossy compression; the alpha byte must come
    // back at exactly 0xFF.
    Pixels opaque = pixels;
    for (uint32_t& p : opaque)
        p |= 0xFF000000u;
    EXPECT_TRUE(SamePixels(opaque, ImagePtr(Lumo::ReadJpegImage(folder / "shot.jpg")).get(), 48, 40, 10));
}

TEST(ImageWriters, AFailedWriteReturnsFalseAndKeepsTheEarlierFile)
{
    TestSupport::TempFolder folder;
    Pixels pixels = Photo(64, 64, 9, true);
    const LentImage image(64, 64, pixels);
    using Writer = bool (*)(const std::string&, const Image&);
    for (Writer write : {&Lumo::WritePngImage, &Lumo::WriteJpegImage})
    {
        const std::string path = folder.WriteFile("old", "the earlier file");
        {
            // The limit holds only inside this block, so the write fails partway through and the
            // earlier bytes must still be intact afterwards.
            TestSupport::FileSizeLimit limit(1000);
            EXPECT_FALSE(write(path, image));
        }
        EXPECT_EQ("the earlier file", TestSupport::TempFolder::ReadFile(path));
        // The folder "missing" does not exist, so the file cannot be created.
        EXPECT_FALSE(write(folder / "missing/shot", image));
        EXPECT_FALSE(write(folder / "empty", Image()));
        // After all three failures the same writer still succeeds over the old file.
        EXPECT_TRUE(write(path, image));
    }
}
} // namespace
