#pragma once

#include <cstdint>
#include <string>

namespace Lumo
{
namespace ImageLib
{
// A decoded image: width x height 0xAARRGGBB words, row after row from the top. The record owns
// its pixels (allocated with new[]); a caller that lends it pixels it does not own clears mBits
// before destroying it.
class Image
{
public:
    int mWidth = 0;
    int mHeight = 0;
    uint32_t* mBits = nullptr;

    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    uint32_t* GetBits() const { return mBits; }
};

// The RGB given to an image found only as an alpha file. Callers set it around one load; it is
// per thread so that loading threads never see each other's colour.
extern thread_local uint32_t AlphaOnlyColor;

// Readers refuse images of this many pixels or more.
constexpr uint64_t MaxImagePixels = uint64_t(1) << 30;

// A new image of that size with its pixels allocated but not set; null when the size is empty,
// at the limit above or the memory cannot be had.
Image* CreateImage(int64_t width, int64_t height);
} // namespace ImageLib

// Finds the image file by trying ".tga", ".jpg", ".png", ".gif", ".j2k" and ".jp2" in turn (only
// the one matching an extension the name has) in the packs or on disk, and, with lookForAlpha,
// merges the alpha file "_name" or "name_" into it. Null when neither was found; the caller owns
// the image.
ImageLib::Image* LoadImageFile(const std::string& path, bool lookForAlpha);

// The readers: the complete file name in, a new image or null out, never a message.
ImageLib::Image* ReadTgaImage(const std::string& fileName);
ImageLib::Image* ReadJpegImage(const std::string& fileName);
ImageLib::Image* ReadPngImage(const std::string& fileName);
ImageLib::Image* ReadGifImage(const std::string& fileName);
ImageLib::Image* ReadJ2kImage(const std::string& fileName);
} // namespace Lumo
