#include "framework/media/ImageWriters.h"

#include "framework/media/CodecLibraries.h"
#include "framework/media/ImageFileSupport.h"
#include "framework/media/ImageLib.h"
#include "platform/Files.h"

#include <cstdlib>
#include <vector>

namespace Lumo
{
namespace
{
bool HasPixels(const ImageLib::Image& image)
{
    return image.mWidth > 0 && image.mHeight > 0 && image.mBits != nullptr;
}

void AppendPngBytes(png_structp png, png_bytep data, size_t length)
{
    auto* bytes = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    bool appended = true;
    try
    {
        bytes->insert(bytes->end(), data, data + length);
    }
    catch (...)
    {
        appended = false;
    }
    if (!appended)
        png_error(png, "Write Error");
}

void FlushNothing(png_structp) {}

// Errors jump back here (CodecLibraries.h); everything used is the caller's.
bool EncodePng(png_structp png, png_infop info, const ImageLib::Image& image, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.mWidth), static_cast<png_uint_32>(image.mHeight), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color_8 bits = {};
    bits.red = bits.green = bits.blue = bits.alpha = 8;
    png_set_sBIT(png, info, &bits);
    png_set_bgr(png);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

struct JpegCompressor
{
    jpeg_compress_struct mInfo{};
    unsigned char* mOutput = nullptr; // malloc'ed by the library's memory destination
    unsigned long mOutputSize = 0;
    ~JpegCompressor()
    {
        jpeg_destroy_compress(&mInfo);
        std::free(mOutput);
    }
};

// Errors jump back here (CodecLibraries.h); everything used is the caller's.
bool EncodeJpeg(JpegCompressor* compressor, JpegJumpingErrors* errors, const ImageLib::Image& image, JSAMPROW row)
{
    jpeg_compress_struct* cinfo = &compressor->mInfo;
    if (setjmp(errors->mJump))
        return false;
    jpeg_create_compress(cinfo);
    jpeg_mem_dest(cinfo, &compressor->mOutput, &compressor->mOutputSize);
    cinfo->image_width = static_cast<JDIMENSION>(image.mWidth);
    cinfo->image_height = static_cast<JDIMENSION>(image.mHeight);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, 80, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < cinfo->image_height)
    {
        const uint32_t* pixels = image.mBits + static_cast<size_t>(cinfo->next_scanline) * image.mWidth;
        for (int x = 0; x < image.mWidth; ++x)
        {
            row[x * 3 + 0] = static_cast<JSAMPLE>(pixels[x] >> 16);
            row[x * 3 + 1] = static_cast<JSAMPLE>(pixels[x] >> 8);
            row[x * 3 + 2] = static_cast<JSAMPLE>(pixels[x]);
        }
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}
} // namespace

bool WritePngImage(const std::string& path, const ImageLib::Image& image)
{
    if (!HasPixels(image))
        return false;
    std::vector<unsigned char> bytes;
    // The pixel words are blue, green, red, alpha in memory: with BGR order asked for, rows go to
    // the encoder as they stand.
    std::vector<png_bytep> rows = ImageRows<png_byte>(image.mBits, image.mWidth, image.mHeight);

    PngStructs<true> structs;
    if (!structs.Create())
        return false;
    png_set_write_fn(structs.mPng, &bytes, AppendPngBytes, FlushNothing);
    if (!EncodePng(structs.mPng, structs.mInfo, image, rows.data()))
        return false;
    return Platform::WriteFileAtomic(path, bytes.data(), bytes.size());
}

bool WriteJpegImage(const std::string& path, const ImageLib::Image& image)
{
    if (!HasPixels(image))
        return false;
    std::vector<JSAMPLE> row(static_cast<size_t>(image.mWidth) * 3);
    JpegCompressor compressor;
    JpegJumpingErrors errors;
    compressor.mInfo.err = errors.Install();
    if (!EncodeJpeg(&compressor, &errors, image, row.data()))
        return false;
    return Platform::WriteFileAtomic(path, compressor.mOutput, compressor.mOutputSize);
}
} // namespace Lumo
