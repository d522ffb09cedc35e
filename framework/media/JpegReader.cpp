// JPEG files read through libjpeg into 0xAARRGGBB words: grey, colour, and CMYK or YCCK
// converted to RGB.
#include "framework/media/CodecLibraries.h"
#include "framework/media/ImageFileSupport.h"
#include "framework/media/ImageLib.h"

#include <jerror.h>

#include <memory>
#include <vector>

namespace Lumo
{
namespace
{
constexpr size_t SourceBufferSize = 4096;

// libjpeg holds only cinfo->src, which points at mPub, so mPub must stay the first member for the
// callbacks' cast back to PakSource to work. mStartOfFile lets FillInputBuffer tell an empty file
// from a truncated one.
struct PakSource
{
    jpeg_source_mgr mPub;
    PakFile* mFile;
    bool mStartOfFile;
    JOCTET mBuffer[SourceBufferSize];
};

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<PakSource*>(cinfo->src)->mStartOfFile = true; }

boolean FillInputBuffer(j_decompress_ptr cinfo)
{
    auto* source = reinterpret_cast<PakSource*>(cinfo->src);
    // libjpeg calls this only when bytes_in_buffer is 0, so each call replaces the whole buffer
    // with up to 4096 fresh bytes.
    size_t got = PakFileRead(source->mBuffer, 1, SourceBufferSize, source->mFile);
    if (got == 0)
    {
        // ERREXIT long-jumps through the installed error manager to the active setjmp, so an empty
        // file fails the load.
        if (source->mStartOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        // A truncated file ends as if its end-of-image marker had come.
        WARNMS(cinfo, JWRN_JPEG_EOF);
        source->mBuffer[0] = 0xFF;
        source->mBuffer[1] = JPEG_EOI;
        got = 2;
    }
    source->mPub.next_input_byte = source->mBuffer;
    source->mPub.bytes_in_buffer = got;
    source->mStartOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count)
{
    jpeg_source_mgr* source = cinfo->src;
    if (count <= 0)
        return;
    // Refills until the rest of the skip fits in the buffer. For example, skipping 10000 bytes
    // with 96 buffered: 9904 remain, then 5808 after one refill, 1712 after a second, and the last
    // 1712 are stepped over in the buffer.
    while (count > static_cast<long>(source->bytes_in_buffer))
    {
        count -= static_cast<long>(source->bytes_in_buffer);
        source->fill_input_buffer(cinfo);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

enum class JpegLayout
{
    Bgra, // decoded straight into the pixel words
    Cmyk, // four bytes a pixel, converted here
};

// Errors jump back into these two steps (CodecLibraries.h); everything they use is the caller's.

bool StartJpeg(jpeg_decompress_struct* cinfo, PakSource* source, JpegJumpingErrors* errors, JpegLayout* layout)
{
    // A libjpeg error while the header is read jumps back here. The caller's JpegDecompressor then
    // destroys the half-built state.
    if (setjmp(errors->mJump))
        return false;
    jpeg_create_decompress(cinfo);
    source->mPub.init_source = InitSource;
    source->mPub.fill_input_buffer = FillInputBuffer;
    source->mPub.skip_input_data = SkipInputData;
    source->mPub.resync_to_restart = jpeg_resync_to_restart;
    source->mPub.term_source = TermSource;
    // Starting with an empty buffer makes libjpeg's first read call FillInputBuffer.
    source->mPub.bytes_in_buffer = 0;
    source->mPub.next_input_byte = nullptr;
    cinfo->src = &source->mPub;
    jpeg_read_header(cinfo, TRUE);
    // Decompression sets up buffers by the declared size (a progressive file's whole image).
    if (!ImageLib::FitsImageLimit(cinfo->image_width, cinfo->image_height))
        return false;
    switch (cinfo->jpeg_color_space)
    {
    // CMYK and YCCK are decoded as four ink bytes per pixel and converted by CmykToArgb. The other
    // spaces are decoded as BGRA bytes with alpha set to 0xFF, which on a little-endian machine
    // are the 0xAARRGGBB words directly.
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo->out_color_space = JCS_CMYK;
        *layout = JpegLayout::Cmyk;
        break;
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        cinfo->out_color_space = JCS_EXT_BGRA;
        *layout = JpegLayout::Bgra;
        break;
    // Any other colour space is rejected before decompression starts.
    default:
        return false;
    }
    jpeg_start_decompress(cinfo);
    return true;
}

// Adobe's CMYK files store every channel inverted (0 is full ink); others store ink amounts.
void CmykToArgb(const JOCTET* in, uint32_t* out, JDIMENSION width, bool inverted)
{
    for (JDIMENSION x = 0; x < width; ++x, in += 4)
    {
        unsigned c = in[0], m = in[1], y = in[2], k = in[3];
        if (!inverted)
        {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // Rounds c*k/255 to the nearest value. For example, c=255, k=255 gives (65025+127)/255 =
        // 255, and c=0 gives 0. Uninverted ink of 0 in every channel flips to 255 and yields
        // white.
        const unsigned r = (c * k + 127) / 255;
        const unsigned g = (m * k + 127) / 255;
        const unsigned b = (y * k + 127) / 255;
        out[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

bool ReadJpegRows(jpeg_decompress_struct* cinfo, JpegJumpingErrors* errors, uint32_t* pixels, JOCTET* cmykRow)
{
    // A second setjmp is needed because StartJpeg's frame has returned and its jump buffer is no
    // longer valid.
    if (setjmp(errors->mJump))
        return false;
    const JDIMENSION width = cinfo->output_width;
    const bool inverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height)
    {
        uint32_t* out = pixels + static_cast<size_t>(cinfo->output_scanline) * width;
        // BGRA rows are decoded straight into the image row. CMYK rows go into the scratch row and
        // are then converted into the image.
        JSAMPROW row = cmykRow ? cmykRow : reinterpret_cast<JSAMPROW>(out);
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            return false;
        if (cmykRow)
            CmykToArgb(cmykRow, out, width, inverted);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Destroying in the destructor frees libjpeg's memory on every return path of ReadJpegImage,
// including the ones taken after an error jump.
struct JpegDecompressor
{
    jpeg_decompress_struct mInfo{};
    ~JpegDecompressor() { jpeg_destroy_decompress(&mInfo); }
};
} // namespace

ImageLib::Image* ReadJpegImage(const std::string& fileName)
{
    PakFilePtr file = OpenImageFile(fileName);
    if (!file)
        return nullptr;
    JpegDecompressor decompressor;
    JpegJumpingErrors errors;
    // The error manager must be in place before StartJpeg calls jpeg_create_decompress, since
    // errors from that point on jump through it.
    decompressor.mInfo.err = errors.Install();
    // Allocated on the heap because of its 4096-byte buffer. It must outlive every libjpeg call,
    // which ends before ReadJpegImage returns.
    auto source = std::make_unique<PakSource>();
    source->mFile = file.get();
    JpegLayout layout = JpegLayout::Bgra;
    if (!StartJpeg(&decompressor.mInfo, source.get(), &errors, &layout))
        return nullptr;

    std::unique_ptr<ImageLib::Image> image(
        ImageLib::CreateImage(decompressor.mInfo.output_width, decompressor.mInfo.output_height));
    if (!image)
        return nullptr;
    // Scratch space is needed only for CMYK: width*4 bytes, one decoded row at a time.
    std::vector<JOCTET> cmykRow(layout == JpegLayout::Cmyk ? static_cast<size_t>(image->mWidth) * 4 : 0);
    if (!ReadJpegRows(&decompressor.mInfo, &errors, image->mBits, cmykRow.empty() ? nullptr : cmykRow.data()))
        return nullptr;
    return image.release();
}
} // namespace Lumo
