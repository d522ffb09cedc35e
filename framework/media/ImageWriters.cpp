#include "framework/media/ImageWriters.h"

#include "framework/media/ImageLib.h"
#include "platform/Files.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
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
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

struct PngWriteStructs
{
    png_structp mPng = nullptr;
    png_infop mInfo = nullptr;
    ~PngWriteStructs() { png_destroy_write_struct(&mPng, &mInfo); }
};

// libpng reports errors by a long jump back here; nothing in this frame has a destructor.
bool EncodePng(png_structp png, png_infop info, const ImageLib::Image& image, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_color_8 bits = {};
    bits.red = bits.green = bits.blue = bits.alpha = 8;
    png_set_sBIT(png, info, &bits);
    png_set_bgr(png);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.mWidth), static_cast<png_uint_32>(image.mHeight), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

struct JumpingErrors
{
    jpeg_error_mgr mPub;
    jmp_buf mJump;
};

void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JumpingErrors*>(cinfo->err)->mJump, 1); }
void JpegOutputMessage(j_common_ptr) {}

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

// libjpeg reports errors by a long jump back here; nothing in this frame has a destructor.
bool EncodeJpeg(JpegCompressor* compressor, JumpingErrors* errors, const ImageLib::Image& image, JSAMPROW row)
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
    std::vector<png_bytep> rows(static_cast<size_t>(image.mHeight));
    for (int y = 0; y < image.mHeight; ++y)
        rows[static_cast<size_t>(y)] = reinterpret_cast<png_bytep>(image.mBits + static_cast<size_t>(y) * image.mWidth);

    PngWriteStructs structs;
    structs.mPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!structs.mPng)
        return false;
    structs.mInfo = png_create_info_struct(structs.mPng);
    if (!structs.mInfo)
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
    JumpingErrors errors;
    compressor.mInfo.err = jpeg_std_error(&errors.mPub);
    errors.mPub.error_exit = JpegErrorExit;
    errors.mPub.output_message = JpegOutputMessage;
    if (!EncodeJpeg(&compressor, &errors, image, row.data()))
        return false;
    return Platform::WriteFileAtomic(path, compressor.mOutput, compressor.mOutputSize);
}
} // namespace Lumo
