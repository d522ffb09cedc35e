#pragma once

#include <cstdint>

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

// Readers refuse images of this many pixels or more (64 megapixels, far above any picture the
// game shows), from the size a file declares and before anything is decoded.
constexpr uint64_t MaxImagePixels = uint64_t(1) << 26;
inline bool FitsImageLimit(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) < MaxImagePixels;
}

// A new image of that size with its pixels allocated but not set; null when the size is empty,
// at the limit above or the memory cannot be had.
Image* CreateImage(int64_t width, int64_t height);
} // namespace ImageLib
} // namespace Lumo
