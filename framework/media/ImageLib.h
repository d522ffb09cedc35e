#pragma once

#include <cstdint>
#include <string>

namespace Lumo
{
namespace ImageLib
{
// A decoded image: width x height 0xAARRGGBB words, row after row from the top. The record owns
// its pixels; a caller that lends it pixels it does not own clears mBits before destroying it.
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
} // namespace ImageLib

} // namespace Lumo
