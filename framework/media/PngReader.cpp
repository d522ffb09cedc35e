// PNG files of every colour type and depth, read through libpng into 0xAARRGGBB words.
#include "framework/media/CodecLibraries.h"
#include "framework/media/ImageFileSupport.h"
#include "framework/media/ImageLib.h"

#include <memory>

namespace Lumo
{
namespace
{
void ReadFromPak(png_structp png, png_bytep data, size_t length)
{
    auto* file = static_cast<PakFile*>(png_get_io_ptr(png));
    if (PakFileRead(data, 1, length, file) != length)
        png_error(png, "Read Error");
}

// Errors jump back into these two steps (CodecLibraries.h); everything they use is the caller's.

// Reads the header and asks for blue, green, red, alpha bytes of 8 bits whatever the file holds.
bool ReadPngHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, width, height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!ImageLib::FitsImageLimit(*width, *height))
        return false;
    png_set_expand(png);
    if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Without these two, 16-bit and interlaced files would not fit four bytes a pixel per row.
    if (bitDepth == 16)
        png_set_strip_16(png);
    if (interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return png_get_rowbytes(png, info) == static_cast<size_t>(*width) * 4;
}

bool ReadPngRows(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}
} // namespace

ImageLib::Image* ReadPngImage(const std::string& fileName)
{
    PakFilePtr file = OpenImageFile(fileName);
    if (!file)
        return nullptr;
    PngStructs<false> structs;
    if (!structs.Create())
        return nullptr;
    png_set_read_fn(structs.mPng, file.get(), ReadFromPak);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (!ReadPngHeader(structs.mPng, structs.mInfo, &width, &height))
        return nullptr;
    std::unique_ptr<ImageLib::Image> image(ImageLib::CreateImage(width, height));
    if (!image)
        return nullptr;
    std::vector<png_bytep> rows = ImageRows<png_byte>(image->mBits, width, height);
    if (!ReadPngRows(structs.mPng, rows.data()))
        return nullptr;
    return image.release();
}
} // namespace Lumo
