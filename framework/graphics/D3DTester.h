#pragma once

#include "platform/Device3D.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace Lumo
{
class DisplayDevice;
class DisplaySettings;

// A plain 32-bit ARGB picture: the tester's read-back and the images it draws.
class D3DTestImage
{
public:
    virtual ~D3DTestImage() = default;

    void Resize(int theWidth, int theHeight);
    void FillRect(int x, int y, int theWidth, int theHeight, uint32_t theValue);
    // Odd columns opaque white, even ones opaque black.
    void FillStripes();
    // Counts the pixels of the top-left width x height whose colour is far from theColor; true
    // when they all equal the first pixel.
    bool CountFarPixels(uint32_t theColor, int& theCount, int theWidth, int theHeight) const;
    // Pixels of the region far from their stripe (column j: white when odd, black when even).
    int CountStripeErrors(int theWidth, int theHeight, int x, int y) const;

    std::unique_ptr<uint32_t[]> mBits;
    int mWidth = 0;
    int mHeight = 0;
};

int ColorDistanceSquared(uint32_t a, uint32_t b);

// Decides whether the 3D hardware can be trusted: identifies the adapter, checks the driver
// lists, reuses a stored verdict when nothing changed, and otherwise draws five small scenes on a
// device of its own and compares the pixels read back. Runs once, while the display initialises.
class D3DTester
{
public:
    class TestException : public std::exception
    {
    public:
        explicit TestException(std::string theMessage) : mMessage(std::move(theMessage)) {}
        const char* what() const noexcept override { return mMessage.c_str(); }
        std::string mMessage;
    };

    explicit D3DTester(DisplaySettings* theApp);
    virtual ~D3DTester();
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;

    void SetVidMemoryConstraints(unsigned theMinimum, unsigned theRecommended);
    // The whole test over the display's device (null: no display to test with).
    void TestD3D(DisplayDevice* theDisplay);
    bool Init(DisplayDevice* theDisplay);
    bool RunTests();
    bool ReadFromRegistry();
    void WriteToRegistry();
    bool IsSupportedDriver(const std::string& theDescription);
    bool FileMatchesDriver(const std::string& theFile, const std::string& theDescription);
    void Cleanup();

    bool Fail(const std::string& theText);
    bool Warn(const std::string& theText);
    static void ThrowOnDXError(Platform::Result theResult, const std::string& theContext);

    bool TestAlphaBlend();
    bool TestAdditiveBlend();
    bool TestAlphaAddBlend();
    bool TestAlphaModulatedBlend();
    bool TestClipping();

    void CopyPrimary();
    void DrawTestImage(const D3DTestImage& theImage, int x, int y, uint32_t theColor);
    void DrawTestTile(const D3DTestImage& theImage, int x, int y, int theTileX, int theTileY, uint32_t theColor);

    DisplaySettings* mApp;
    std::unique_ptr<Platform::Device3D> mDevice;
    Platform::SurfacePtr mRenderTarget;
    Platform::Texture3DPtr mTexture1;
    Platform::Texture3DPtr mTexture2;
    std::string mRegistryFile; // the settings file while the Test3D key is open; empty otherwise
    uint8_t mDisplayGuid[16] = {};
    std::string mDriver;
    std::string mDescription;
    D3DTestImage mTestImage;
    std::string mFailureReason;
    std::string mWarning;
    unsigned mMinVidMemory = 0;
    unsigned mRecVidMemory = 0;
    bool mWriteResults = false;
    bool mFresh = false;
    int mDriverYear = 0;
    int mTextureFormat = Platform::kTextureA8R8G8B8; // of the test textures
    // Where vhw.dat and vhwb.dat are read from; empty: the current folder (the program's).
    std::string mListFolder;

private:
    struct BlendTest;
    bool RunBlendTest(const BlendTest& theTest);
};
} // namespace Lumo
