#pragma once

#include "animation/Sprite.h"
#include "framework/app/LumoAppBase.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/GraphicsTestSupport.h"
#include "framework/graphics/ImageRegistry.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/Font.h"
#include "framework/media/ImageLib.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SpriteTest
{
// A picture the fake image loader hands out by file name.
struct FakeImage
{
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint32_t> mPixels;
};

inline FakeImage Solid(int width, int height, uint32_t pixel)
{
    return FakeImage{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, pixel)};
}

// The application under the sprites: a 1024 x 768 screen whose image loader makes images from the
// table below by name, counting loads. Image files and fonts are not this test's business.
class SpriteApp : public Lumo::LumoAppBase
{
public:
    std::map<std::string, FakeImage> mImages;
    std::map<std::string, int> mLoads;

    SpriteApp()
    {
        mWidth = 1024;
        mHeight = 768;
        GetImageRegistry().mLoadImageFile = [this](const std::string& name, bool) -> Lumo::ImageLib::Image* {
            ++mLoads[name];
            const auto found = mImages.find(name);
            if (found == mImages.end())
                return nullptr;
            auto* image = new Lumo::ImageLib::Image;
            image->mWidth = found->second.mWidth;
            image->mHeight = found->second.mHeight;
            image->mBits = new uint32_t[found->second.mPixels.size()];
            std::copy(found->second.mPixels.begin(), found->second.mPixels.end(), image->mBits);
            return image;
        };
    }
};

using TestFont = LumoTest::BoxFont;

// A destination that keeps the transformed draws it receives instead of pixels.
class RecordingImage : public Lumo::Image
{
public:
    struct Call
    {
        Lumo::Color mColor;
        Lumo::DrawMode mMode;
        Lumo::Rect mClip;
        Lumo::Rect mSrc;
        float mX; // where the matrix puts the image's centre
        float mY;
    };
    std::vector<Call> mCalls;

    RecordingImage()
    {
        mWidth = 64;
        mHeight = 64;
    }
    void BltMatrix(Lumo::Image*, float x, float y, const Lumo::Matrix3& matrix, const Lumo::Rect& clip,
                   const Lumo::Color& color, Lumo::DrawMode mode, const Lumo::Rect& src, bool) override
    {
        mCalls.push_back(Call{color, mode, clip, src, x + matrix.m[0][2], y + matrix.m[1][2]});
    }
};

// A software destination cleared to one colour.
inline std::unique_ptr<Lumo::MemoryImage> MakeCanvas(int width, int height, uint32_t pixel = 0xFF000000)
{
    auto canvas = std::make_unique<Lumo::MemoryImage>(nullptr);
    const std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, pixel);
    canvas->SetBits(pixels.data(), width, height, true);
    return canvas;
}

inline uint32_t PixelAt(Lumo::MemoryImage& image, int x, int y)
{
    return image.GetBits()[static_cast<size_t>(y) * image.mWidth + x];
}

// A parser positioned on the first start element of the text; the element is in *item.
inline bool OpenFirstElement(Lumo::XMLParser& parser, Lumo::XMLItem* item, const std::string& text)
{
    parser.SetStringSource(text);
    while (parser.NextElement(item))
    {
        if (item->mType == Lumo::XMLItem::Start)
            return true;
    }
    return false;
}

// The sprite of the element that the text starts with, read by a new sprite of the factory key.
LumoAnimation::CSprite* ReadSprite(const std::string& text);

// The sprite's element as the writer writes it, in a file under the folder.
std::string WriteSprite(LumoAnimation::CSprite* sprite, const TestSupport::TempFolder& folder);

// A fixture with the application up and a shared image table.
class SpriteFixture : public ::testing::Test
{
protected:
    std::unique_ptr<SpriteApp> mApp = std::make_unique<SpriteApp>();
    TestSupport::TempFolder mFolder;

    void AddImage(const std::string& name, const FakeImage& image) { mApp->mImages[name] = image; }
    // A sprite showing the named image (shared, loaded on first use).
    Lumo::SharedImageHandle Image(const std::string& name) { return mApp->GetSharedImage(name); }
};
} // namespace SpriteTest
