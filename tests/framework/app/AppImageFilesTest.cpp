// The application's images come from image files in the pack or on disk.
#include "TestApp.h"
#include "framework/base/pak/PakTestHelpers.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/SharedImage.h"
#include "framework/media/ImageFixtures.h"

#include <gtest/gtest.h>

#include <memory>

// Loads one image from a pack and one from loose files and checks both decode to the same 6 x 4
// pixels. The pack stores "images\logo.png" and is found as "images/logo", with no extension and
// with forward slashes. The disk file is written as logo.tga and found as "LOGO.tga".
TEST(AppImageFiles, SharedImagesDecodeFilesFromThePackAndTheDisk)
{
    LumoTest::ScopedUserFolders folders;
    Platform::FakeClock clock(1000);
    LumoTest::TestApp app(clock);
    TestSupport::TempFolder folder;
    PakTest::ProcessInterface pak;
    const ImageFixtures::Pixels pixels = ImageFixtures::Photo(6, 4, 12, true);
    // BuildPak returns an empty string when the pack was built.
    ASSERT_EQ("", PakTest::BuildPak(folder / "main.pak", {{"images\\logo.png", ImageFixtures::PngOf(6, 4, pixels)}}));
    ASSERT_TRUE(pak->AddPakFile(folder / "main.pak"));
    // This file holds no image, so getting the 6 x 4 pixels back shows that logo.tga was the file
    // decoded.
    folder.WriteFile("loose/_logo.gif", "not an image");
    folder.WriteFile("loose/logo.tga", ImageFixtures::Tga(6, 4, pixels));

    for (const std::string& name : {std::string("images/logo"), folder / "loose/LOGO.tga"})
    {
        SCOPED_TRACE(name);
        Lumo::SharedImageHandle handle = app.GetSharedImage(name);
        Lumo::DDImage* image = handle.GetDDImage();
        ASSERT_NE(nullptr, image);
        ASSERT_EQ(6, image->mWidth);
        ASSERT_EQ(4, image->mHeight);
        // The 24 pixels are 6 * 4, compared against the source.
        EXPECT_EQ(ImageFixtures::Pixels(image->GetBits(), image->GetBits() + 24), pixels);
    }
    // An unknown name gives a handle with no image, not a failure.
    EXPECT_EQ(nullptr, app.GetSharedImage("images/none").GetDDImage());
}
