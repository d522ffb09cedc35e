/*
 * Loads an image whose extension may be left off, trying readers in a fixed order, and can merge a
 * separate alpha image into it. LoadImageFile reads the colour image and then, if asked, an alpha
 * file named with a leading or trailing underscore. The alpha image's low byte goes into each
 * pixel's top byte, over the colour image or over AlphaOnlyColor.
 */
#include "framework/media/ImageLib.h"

#include "framework/base/util/FileUtils.h"
#include "framework/base/util/StringUtils.h"

#include <memory>
#include <new>

namespace Lumo
{
namespace ImageLib
{
// Per-thread RGB given to an image that has only an alpha file.
thread_local uint32_t AlphaOnlyColor = 0xFFFFFF;
} // namespace ImageLib

namespace
{
using ImageLib::Image;

struct Reader
{
    const char* mExtension;
    Image* (*mRead)(const std::string& fileName);
};

// The order decides which file wins when a name without extension has several.
const Reader Readers[] = {
    {".tga", ReadTgaImage}, {".jpg", ReadJpegImage}, {".png", ReadPngImage},
    {".gif", ReadGifImage}, {".j2k", ReadJ2kImage},  {".jp2", ReadJ2kImage},
};

Image* ReadColorImage(const std::string& path)
{
    const std::string extension = ToLowerCase(GetFileExtension(path));
    const std::string base = path.substr(0, path.size() - extension.size());
    for (const Reader& reader : Readers)
    {
        // An explicit extension limits the search to its own reader: "a.PNG" tries only "a.png",
        // while "a" tries the .tga file first; an extension no reader has gives null.
        if (!extension.empty() && extension != reader.mExtension)
            continue;
        if (Image* image = reader.mRead(base + reader.mExtension))
            return image;
    }
    return nullptr;
}

Image* ReadAlphaImage(const std::string& path)
{
    const size_t separator = path.find_last_of("\\/");
    const size_t fileStart = separator == std::string::npos ? 0 : separator + 1;
    // First tries the name with an underscore before it in the same directory ("dir/_a"), then
    // with one after it ("dir/a_"); passing false keeps these lookups from searching for alpha
    // again.
    if (Image* alpha = LoadImageFile(path.substr(0, fileStart) + "_" + path.substr(fileStart), false))
        return alpha;
    return LoadImageFile(path + "_", false);
}
} // namespace

Image* LoadImageFile(const std::string& path, bool lookForAlpha)
{
    std::unique_ptr<Image> color(ReadColorImage(path));
    if (!lookForAlpha)
        return color.release();
    std::unique_ptr<Image> alpha(ReadAlphaImage(path));
    if (!alpha)
        return color.release();

    const size_t count = static_cast<size_t>(alpha->mWidth) * static_cast<size_t>(alpha->mHeight);
    if (!color)
    {
        const uint32_t rgb = ImageLib::AlphaOnlyColor & 0xFFFFFF;
        // With the default colour, an alpha pixel of 0x80 becomes 0x80FFFFFF.
        for (size_t i = 0; i < count; ++i)
            alpha->mBits[i] = (alpha->mBits[i] << 24) | rgb;
        return alpha.release();
    }
    // An alpha file of another size is ignored without a word; the caller sees an opaque image.
    if (color->mWidth == alpha->mWidth && color->mHeight == alpha->mHeight)
    {
        for (size_t i = 0; i < count; ++i)
            color->mBits[i] = (color->mBits[i] & 0xFFFFFF) | (alpha->mBits[i] << 24);
    }
    return color.release();
}
} // namespace Lumo
