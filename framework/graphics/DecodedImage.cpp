/*
 * Implements the image record's destructor and its factory, which checks the size limit before
 * allocating, so width * height and the int casts cannot overflow.
 */
#include "framework/graphics/DecodedImage.h"

#include <memory>
#include <new>

namespace Lumo
{
namespace ImageLib
{
Image::~Image() { delete[] mBits; }

Image* CreateImage(int64_t width, int64_t height)
{
    if (!FitsImageLimit(width, height))
        return nullptr;
    std::unique_ptr<Image> image(new Image);
    image->mBits = new (std::nothrow) uint32_t[static_cast<size_t>(width * height)];
    // On a failed allocation the unique_ptr deletes the half-built record.
    if (!image->mBits)
        return nullptr;
    image->mWidth = static_cast<int>(width);
    image->mHeight = static_cast<int>(height);
    return image.release();
}
} // namespace ImageLib
} // namespace Lumo
