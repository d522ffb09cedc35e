/*
 * Encodes an 0xAARRGGBB image as a PNG in memory and then writes it to disk. WritePngImage repacks
 * each pixel word into R, G, B, A bytes and builds a table of row pointers. WritePngRows then has
 * libpng encode those rows, and AppendPngBytes appends libpng's output to a byte vector.
 * Platform::WriteFileAtomic receives the bytes only after encoding has finished, so a failed
 * encode never touches the file.
 */
#include "framework/media/ImageWriters.h"

#include "framework/media/ImageLib.h"
#include "platform/Files.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace Lumo
{
namespace
{
// libpng reports errors by long jump; the rows live outside the jump's scope so nothing with a
// destructor is skipped.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

bool WritePngRows(std::vector<uint8_t>& out, int width, int height, std::vector<png_bytep>& rows)
{
    // No error or warning handlers are passed, so libpng reports errors through its default path,
    // which ends in the long jump set up below.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info)
    {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // Any libpng error during encoding comes back here with a nonzero value. Both structs are
    // freed and false is returned, and WritePngImage then drops whatever partial bytes the vector
    // holds.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // The vector is passed as libpng's io pointer, and AppendPngBytes casts it back. FlushNothing
    // is used because there is no stream to flush while the bytes are only in memory.
    png_set_write_fn(png, &out, AppendPngBytes, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color_8 bits;
    bits.red = bits.green = bits.blue = bits.alpha = 8;
    bits.gray = 0;
    // sBIT marks all four channels as carrying 8 significant bits. gray is 0 because the RGBA
    // colour type has no grey channel.
    png_set_sBIT(png, info, &bits);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}
} // namespace

bool WritePngImage(const std::string& path, const ImageLib::Image& image)
{
    const int width = image.mWidth;
    const int height = image.mHeight;
    if (width <= 0 || height <= 0 || image.mBits == nullptr)
        return false;

    // Pixel i fills bytes i*4 to i*4+3. For example, 0x80FF2010 becomes FF, 20, 10, 80, so alpha
    // moves from the top byte of the word to the last byte.
    std::vector<png_byte> bytes(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i)
    {
        const uint32_t argb = image.mBits[i];
        bytes[i * 4 + 0] = static_cast<png_byte>(argb >> 16);
        bytes[i * 4 + 1] = static_cast<png_byte>(argb >> 8);
        bytes[i * 4 + 2] = static_cast<png_byte>(argb);
        bytes[i * 4 + 3] = static_cast<png_byte>(argb >> 24);
    }
    // Row y points at byte offset y*width*4, so libpng receives the rows from the top down, with
    // no padding between them.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] = &bytes[static_cast<size_t>(y) * width * 4];

    // Encoded in memory, then put in place by the one atomic writer.
    std::vector<uint8_t> encoded;
    if (!WritePngRows(encoded, width, height, rows))
        return false;
    return Platform::WriteFileAtomic(path, encoded.data(), encoded.size());
}
} // namespace Lumo
