#pragma once

#include "framework/base/pak/PakTestHelpers.h"
#include "framework/media/ImageLib.h"
#include "framework/media/ImageFixtures.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ImageTest
{
using ImageFixtures::Pixels;
using ImagePtr = std::unique_ptr<Lumo::ImageLib::Image>;
using Reader = Lumo::ImageLib::Image* (*)(const std::string&);

// A folder of image files read through the process's file calls, loose on disk or packed.
class ImageFolder
{
public:
    explicit ImageFolder(bool packed = false) : mPacked(packed) {}

    // Adds a file under a name relative to the folder ('/' between components).
    void Add(const std::string& name, const std::string& bytes)
    {
        if (mPacked)
            mPackFiles.emplace_back(name, bytes);
        else
            mFolder.WriteFile(name, bytes);
    }
    // Builds the pack once every file is added.
    void Commit()
    {
        if (!mPacked)
            return;
        ASSERT_EQ("", PakTest::BuildPak(mFolder / "main.pak", mPackFiles));
        ASSERT_TRUE(mInterface->AddPakFile(mFolder / "main.pak")) << mInterface->GetErrorText();
    }
    // The name to load a file by: packed names are found as they are, loose ones under the folder.
    std::string Path(const std::string& name) const { return mPacked ? name : mFolder / name; }

private:
    bool mPacked;
    TestSupport::TempFolder mFolder;
    PakTest::ProcessInterface mInterface;
    std::vector<std::pair<std::string, std::string>> mPackFiles;
};

// Reads the bytes with a reader from a loose file.
inline ImagePtr Decode(Reader reader, const std::string& bytes, const std::string& name = "image")
{
    ImageFolder folder;
    folder.Add(name, bytes);
    return ImagePtr(reader(folder.Path(name)));
}

inline Pixels PixelsOf(const Lumo::ImageLib::Image& image)
{
    return Pixels(image.mBits, image.mBits + static_cast<size_t>(image.mWidth) * image.mHeight);
}

// The first pixel that differs, for a readable failure.
inline ::testing::AssertionResult SamePixels(const Pixels& expected, const Lumo::ImageLib::Image* image,
                                             int width, int height, int tolerance = 0)
{
    if (!image)
        return ::testing::AssertionFailure() << "no image";
    if (image->mWidth != width || image->mHeight != height)
        return ::testing::AssertionFailure() << "size " << image->mWidth << "x" << image->mHeight << ", expected "
                                             << width << "x" << height;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const uint32_t got = image->mBits[i];
        for (int shift = 0; shift < 32; shift += 8)
        {
            const int difference = static_cast<int>(got >> shift & 0xFF) - static_cast<int>(expected[i] >> shift & 0xFF);
            if (difference > tolerance || difference < -tolerance)
                return ::testing::AssertionFailure() << "pixel " << i % width << "," << i / width << ": got 0x"
                                                     << std::hex << got << ", expected 0x" << expected[i];
        }
    }
    return ::testing::AssertionSuccess();
}
} // namespace ImageTest
