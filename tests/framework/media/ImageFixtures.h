/*
 * Builds image files in memory and works out the pixels a correct reader must return from them,
 * all as 0xAARRGGBB words stored row after row with no padding. The seeded Lcg drives every random
 * choice, so one seed always yields the same bytes. Each format has an encoder that turns pixels
 * or a fixture description into file bytes. Each format also has a referee: pixels computed
 * straight from the fixture, or the format library's own decode of those bytes. Library I/O runs
 * through small callbacks that append to or read from a std::string or MemoryStream, so no file is
 * ever touched.
 */
#pragma once

// Image files made by the formats' own libraries (libpng, libjpeg, OpenJPEG, giflib) or by hand,
// and the pixels those libraries decode from them: the fixtures and the referees of the image
// reader tests and the image benchmark.

#include <gif_lib.h>
#include <jpeglib.h>
#include <openjpeg.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ImageFixtures
{
using Pixels = std::vector<uint32_t>;

// A small generator of test data, the same on every build.
class Lcg
{
public:
    explicit Lcg(uint32_t seed) : mState(seed) {}
    uint32_t Next()
    {
        // A linear congruential step; unsigned overflow makes the arithmetic wrap modulo 2^32.
        mState = mState * 1664525u + 1013904223u;
        // Keeps the top 24 bits. The low bits of a power-of-two-modulus generator repeat with
        // short periods.
        return mState >> 8;
    }
    // Gives a value in [0, limit). limit must be nonzero, or the modulo divides by zero.
    uint32_t Below(uint32_t limit) { return Next() % limit; }

private:
    uint32_t mState;
};

// Each argument must be below 256, or it spills into the next channel. For example, Argb(255, 1,
// 2, 3) is 0xFF010203.
inline uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) { return a << 24 | r << 16 | g << 8 | b; }

// A smooth picture with some noise, as photographs and screenshots are: it compresses the way real
// images do.
inline Pixels Photo(int width, int height, uint32_t seed, bool withAlpha = false)
{
    Lcg random(seed);
    Pixels pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const uint32_t noise = random.Below(24);
            // Red rises from 0 at the left edge to 255 at the right, plus noise. std::max keeps a
            // one-pixel-wide image from dividing by zero. & 0xFF wraps overflow: at the right edge
            // with noise 10, 265 becomes 9.
            const unsigned r = (x * 255 / std::max(1, width - 1) + noise) & 0xFF;
            // Green ramps the same way down the rows, with half the noise.
            const unsigned g = (y * 255 / std::max(1, height - 1) + noise / 2) & 0xFF;
            const unsigned b = ((x + y) * 2 + noise) & 0xFF;
            // With withAlpha, alpha follows an x^y pattern so it varies across the image;
            // otherwise every pixel is opaque.
            const unsigned a = withAlpha ? ((x ^ y) * 3 + noise) & 0xFF : 0xFF;
            pixels[static_cast<size_t>(y) * width + x] = Argb(a, r, g, b);
        }
    }
    return pixels;
}

// --- TGA ---

inline std::string Tga(int width, int height, const Pixels& pixels, int depth = 32, int descriptor = 0x28,
                       int imageType = 2, const std::string& id = "", int colorMapLength = 0)
{
    // The header is zero-filled, so fields never set here (colour-map origin, image x/y origin)
    // stay 0.
    std::string out(18, '\0');
    out[0] = static_cast<char>(id.size());
    // The colour-map type is 1 only when a map is requested, and 0 otherwise.
    out[1] = static_cast<char>(colorMapLength > 0 ? 1 : 0);
    out[2] = static_cast<char>(imageType);
    // The map length is 16-bit little-endian. Width and height below are stored the same way, so
    // values past 65535 lose their high bits.
    out[5] = static_cast<char>(colorMapLength & 0xFF);
    out[6] = static_cast<char>(colorMapLength >> 8);
    // Each map entry is 24 bits when there is a map.
    out[7] = static_cast<char>(colorMapLength > 0 ? 24 : 0);
    out[12] = static_cast<char>(width & 0xFF);
    out[13] = static_cast<char>(width >> 8);
    out[14] = static_cast<char>(height & 0xFF);
    out[15] = static_cast<char>(height >> 8);
    out[16] = static_cast<char>(depth);
    out[17] = static_cast<char>(descriptor);
    out += id;
    // The colour map is filler: every entry is three 0x7F bytes.
    out += std::string(static_cast<size_t>(colorMapLength) * 3, '\x7F');
    // Appends the pixel words raw, always 4 bytes per pixel whatever depth says. On a
    // little-endian host each word lands as B, G, R, A.
    out.append(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    return out;
}

// --- PNG ---

struct PngFixture
{
    // Defaults: 13 by 11 pixels, 8-bit RGB, not interlaced, no tRNS chunk.
    int mWidth = 13;
    int mHeight = 11;
    int mColorType = PNG_COLOR_TYPE_RGB;
    int mBitDepth = 8;
    bool mInterlaced = false;
    bool mTrns = false;
    // Seeds the Lcg in MakePngContent, so each seed gives a different but repeatable image.
    uint32_t mSeed = 1;
};

// Samples per pixel. A palette pixel is a single index sample. RGB_ALPHA and any unknown type fall
// to 4.
inline int PngChannels(int colorType)
{
    switch (colorType)
    {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_PALETTE: return 1;
    default: return 4;
    }
}

// The samples, palette and transparency of a PNG fixture, and the pixels a reader must give.
struct PngContent
{
    std::vector<uint16_t> mSamples; // per pixel, per channel, at the file's depth
    // Filled only for palette images.
    std::vector<png_color> mPalette;
    // Alphas for the first half of the palette entries; entries past its end stay opaque.
    std::vector<png_byte> mPaletteAlpha;
    // The tRNS key for grey and RGB images, in raw samples at the file's depth.
    png_color_16 mTransparent{};
    // The pixels a reader must produce, one ARGB word per pixel.
    Pixels mExpected;
};

inline PngContent MakePngContent(const PngFixture& fixture)
{
    PngContent content;
    Lcg random(fixture.mSeed);
    const int channels = PngChannels(fixture.mColorType);
    // The number of values at the bit depth; for example, 2-bit gives 4.
    const uint32_t range = 1u << fixture.mBitDepth;
    const size_t count = static_cast<size_t>(fixture.mWidth) * fixture.mHeight;
    // Random draws happen in a fixed order: palette, then palette alphas, then samples. Reordering
    // them changes every value a given seed produces.
    if (fixture.mColorType == PNG_COLOR_TYPE_PALETTE)
    {
        // The palette has as many entries as the depth can index, capped at 256. So 2-bit gets 4
        // entries and 8-bit gets 256.
        content.mPalette.resize(std::min<uint32_t>(range, 256));
        for (png_color& color : content.mPalette)
        {
            color.red = static_cast<png_byte>(random.Below(256));
            color.green = static_cast<png_byte>(random.Below(256));
            color.blue = static_cast<png_byte>(random.Below(256));
        }
        if (fixture.mTrns)
        {
            // Half the entries, rounded up, get an alpha; for example, 5 entries get 3.
            content.mPaletteAlpha.resize((content.mPalette.size() + 1) / 2);
            for (png_byte& alpha : content.mPaletteAlpha)
                alpha = static_cast<png_byte>(random.Below(256));
        }
    }
    content.mSamples.resize(count * channels);
    for (uint16_t& sample : content.mSamples)
        sample = static_cast<uint16_t>(fixture.mColorType == PNG_COLOR_TYPE_PALETTE
                                           ? random.Below(static_cast<uint32_t>(content.mPalette.size()))
                                           : random.Below(range));
    // The transparent colour is the first pixel's, so that it occurs.
    content.mTransparent.gray = content.mSamples[0];
    // For colour types the key is the first pixel's first three samples. Grey types use only gray,
    // leaving red, green and blue at 0.
    if (channels >= 3)
    {
        content.mTransparent.red = content.mSamples[0];
        content.mTransparent.green = content.mSamples[1];
        content.mTransparent.blue = content.mSamples[2];
    }

    // Scales a sample to 8 bits. 16-bit keeps the high byte. Lower depths scale by
    // 255/(2^depth−1), so a 2-bit value of 2 becomes 2*255/3 = 170.
    auto to8 = [&fixture](uint32_t v) -> uint32_t {
        if (fixture.mBitDepth == 16)
            return v >> 8;
        return v * 255 / ((1u << fixture.mBitDepth) - 1);
    };
    content.mExpected.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint16_t* s = &content.mSamples[i * channels];
        uint32_t a = 255, r, g, b;
        switch (fixture.mColorType)
        {
        case PNG_COLOR_TYPE_PALETTE:
            r = content.mPalette[s[0]].red;
            g = content.mPalette[s[0]].green;
            b = content.mPalette[s[0]].blue;
            // Indices at or past the alpha list stay opaque, as a tRNS chunk shorter than the
            // palette implies.
            if (s[0] < content.mPaletteAlpha.size())
                a = content.mPaletteAlpha[s[0]];
            break;
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            r = g = b = to8(s[0]);
            // GRAY_ALPHA takes alpha from its second sample. The tRNS key applies only to plain
            // grey, and it compares raw samples before scaling.
            if (channels == 2)
                a = to8(s[1]);
            else if (fixture.mTrns && s[0] == content.mTransparent.gray)
                a = 0;
            break;
        default:
            r = to8(s[0]);
            g = to8(s[1]);
            b = to8(s[2]);
            // RGB_ALPHA has its own alpha sample. Plain RGB is transparent only when all three raw
            // samples match the key.
            if (channels == 4)
                a = to8(s[3]);
            else if (fixture.mTrns && s[0] == content.mTransparent.red && s[1] == content.mTransparent.green &&
                     s[2] == content.mTransparent.blue)
                a = 0;
            break;
        }
        content.mExpected[i] = Argb(a, r, g, b);
    }
    return content;
}

// libpng's write callback. The I/O pointer is the std::string that EncodePng hands to
// png_set_write_fn.
inline void AppendToString(png_structp png, png_bytep data, size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// Nothing is buffered outside the string, so flushing has nothing to do.
inline void FlushNothing(png_structp) {}

inline std::string EncodePng(const PngFixture& fixture, const PngContent& content)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // All output is appended to out.
    png_set_write_fn(png, &out, AppendToString, FlushNothing);
    png_set_IHDR(png, info, fixture.mWidth, fixture.mHeight, fixture.mBitDepth, fixture.mColorType,
                 fixture.mInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // A PLTE chunk is written only when the content has a palette; PngOf's content has none.
    if (!content.mPalette.empty())
        png_set_PLTE(png, info, content.mPalette.data(), static_cast<int>(content.mPalette.size()));
    if (fixture.mTrns)
    {
        // Palette images get per-entry alphas. Grey and RGB images get a single key colour.
        if (fixture.mColorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(png, info, content.mPaletteAlpha.data(), static_cast<int>(content.mPaletteAlpha.size()),
                         nullptr);
        else
            png_set_tRNS(png, info, nullptr, 0, &content.mTransparent);
    }
    png_write_info(png, info);

    const int channels = PngChannels(fixture.mColorType);
    // Bits per row, rounded up to whole bytes. For example, 13 pixels × 1 channel × 2 bits = 26
    // bits, which is 4 bytes.
    const size_t rowBytes = (static_cast<size_t>(fixture.mWidth) * channels * fixture.mBitDepth + 7) / 8;
    // Zero-filled so that sub-byte samples can be ORed into place.
    std::vector<png_byte> bytes(rowBytes * fixture.mHeight, 0);
    std::vector<png_bytep> rows(fixture.mHeight);
    for (int y = 0; y < fixture.mHeight; ++y)
    {
        png_bytep row = rows[y] = &bytes[rowBytes * y];
        for (int i = 0; i < fixture.mWidth * channels; ++i)
        {
            const uint16_t v = content.mSamples[static_cast<size_t>(y) * fixture.mWidth * channels + i];
            if (fixture.mBitDepth == 16)
            {
                // 16-bit samples are written high byte first, as PNG stores them.
                row[i * 2] = static_cast<png_byte>(v >> 8);
                row[i * 2 + 1] = static_cast<png_byte>(v);
            }
            else if (fixture.mBitDepth == 8)
                row[i] = static_cast<png_byte>(v);
            else
            {
                // Sub-byte samples are packed from the most significant bit. At 2 bits, sample 1
                // starts at bit 2 and is shifted left by 8−2−2 = 4.
                const int bit = i * fixture.mBitDepth;
                row[bit / 8] |= static_cast<png_byte>(v << (8 - fixture.mBitDepth - bit % 8));
            }
        }
    }
    // With interlace handling on, png_write_image takes full rows and runs all seven Adam7 passes
    // itself.
    if (fixture.mInterlaced)
        png_set_interlace_handling(png);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGBA PNG of the pixels.
inline std::string PngOf(int width, int height, const Pixels& pixels)
{
    // Only size and colour type are set; the seed is unused, and mExpected is left empty.
    PngFixture fixture;
    fixture.mWidth = width;
    fixture.mHeight = height;
    fixture.mColorType = PNG_COLOR_TYPE_RGB_ALPHA;
    PngContent content;
    // Splits each ARGB word into R, G, B, A samples, the channel order PNG uses.
    for (uint32_t p : pixels)
        content.mSamples.insert(content.mSamples.end(), {uint16_t(p >> 16 & 0xFF), uint16_t(p >> 8 & 0xFF),
                                                         uint16_t(p & 0xFF), uint16_t(p >> 24)});
    return EncodePng(fixture, content);
}

// --- JPEG ---

enum class JpegKind
{
    // Grey takes each pixel's green channel as its sample.
    Grey,
    Rgb,
    Cmyk,        // ink amounts, as most tools but Adobe's store them
    AdobeCmyk,   // inverted, with the Adobe marker
};

// Encodes the pixels' colours; CMYK forms carry them as ink (no black ink: K is 0).
inline std::string EncodeJpeg(int width, int height, const Pixels& pixels, JpegKind kind, bool progressive = false,
                              int quality = 90)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and reports its size. The buffer is copied out and then
    // freed with std::free.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    const bool cmyk = kind == JpegKind::Cmyk || kind == JpegKind::AdobeCmyk;
    cinfo.input_components = kind == JpegKind::Grey ? 1 : cmyk ? 4 : 3;
    cinfo.in_color_space = kind == JpegKind::Grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // Must come after in_color_space is set, because jpeg_set_defaults picks its settings from the
    // colour space.
    jpeg_set_defaults(&cinfo);
    // TRUE keeps the quantisation tables within baseline limits.
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Only Adobe's form carries the marker that says the channels are inverted.
    cinfo.write_Adobe_marker = kind == JpegKind::AdobeCmyk ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * cinfo.input_components);
    // Writes one row per call; jpeg_write_scanlines advances next_scanline.
    while (cinfo.next_scanline < cinfo.image_height)
    {
        const uint32_t* p = &pixels[static_cast<size_t>(cinfo.next_scanline) * width];
        for (int x = 0; x < width; ++x)
        {
            const JSAMPLE r = p[x] >> 16 & 0xFF, g = p[x] >> 8 & 0xFF, b = p[x] & 0xFF;
            switch (kind)
            {
            case JpegKind::Grey: row[x] = g; break;
            case JpegKind::Rgb:
                row[x * 3] = r;
                row[x * 3 + 1] = g;
                row[x * 3 + 2] = b;
                break;
            case JpegKind::Cmyk:
                // Ink is 255 minus the channel, so white needs no ink. K stays 0.
                row[x * 4] = 255 - r;
                row[x * 4 + 1] = 255 - g;
                row[x * 4 + 2] = 255 - b;
                row[x * 4 + 3] = 0;
                break;
            case JpegKind::AdobeCmyk:
                // The inverted form stores 255 minus the ink, which is the channel value itself. K
                // of 255 means no black ink.
                row[x * 4] = r;
                row[x * 4 + 1] = g;
                row[x * 4 + 2] = b;
                row[x * 4 + 3] = 255;
                break;
            }
        }
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&cinfo, &rowPointer, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// libjpeg's own decode of grey or colour data, to RGB, as 0xFFRRGGBB words.
inline Pixels DecodeJpegWithLibjpeg(const std::string& bytes, int* width, int* height)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    // Silences warning output.
    errors.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // Asks libjpeg to convert grey to RGB, so both kinds come out three samples wide.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *width = cinfo.output_width;
    *height = cinfo.output_height;
    Pixels pixels(static_cast<size_t>(*width) * *height);
    std::vector<JSAMPLE> row(static_cast<size_t>(*width) * 3);
    while (cinfo.output_scanline < cinfo.output_height)
    {
        // output_scanline is the index of the row about to be read, so it picks the destination
        // row before the read advances it.
        uint32_t* out = &pixels[static_cast<size_t>(cinfo.output_scanline) * *width];
        JSAMPROW rowPointer = row.data();
        jpeg_read_scanlines(&cinfo, &rowPointer, 1);
        for (int x = 0; x < *width; ++x)
            out[x] = Argb(255, row[x * 3], row[x * 3 + 1], row[x * 3 + 2]);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

// --- JPEG 2000 ---

struct MemoryStream
{
    std::string mBytes;
    // Offset of the next read or write.
    size_t mPos = 0;
};

inline OPJ_SIZE_T MemoryStreamWrite(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    // Grows the string only when a write runs past its end. A write after a seek back overwrites
    // bytes in place.
    if (stream->mBytes.size() < stream->mPos + count)
        stream->mBytes.resize(stream->mPos + count);
    std::memcpy(&stream->mBytes[stream->mPos], buffer, count);
    stream->mPos += count;
    return count;
}
// OpenJPEG's read callback. It may return fewer bytes than asked for near the end.
inline OPJ_SIZE_T MemoryStreamRead(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    const size_t left = stream->mBytes.size() - stream->mPos;
    if (left == 0)
        return static_cast<OPJ_SIZE_T>(-1);
    const size_t taken = std::min<size_t>(left, count);
    std::memcpy(buffer, stream->mBytes.data() + stream->mPos, taken);
    stream->mPos += taken;
    return taken;
}
inline OPJ_OFF_T MemoryStreamSkip(OPJ_OFF_T count, void* user)
{
    auto* stream = static_cast<MemoryStream*>(user);
    // A backward skip past the start clamps the position to 0. The full requested count is still
    // reported.
    stream->mPos = static_cast<size_t>(std::max<OPJ_OFF_T>(0, static_cast<OPJ_OFF_T>(stream->mPos) + count));
    return count;
}
inline OPJ_BOOL MemoryStreamSeek(OPJ_OFF_T offset, void* user)
{
    // Seeks are absolute offsets from the start of the bytes.
    static_cast<MemoryStream*>(user)->mPos = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

inline opj_stream_t* OpenMemoryStream(MemoryStream* stream, bool input)
{
    // Uses a 64 KiB internal buffer; input selects reading or writing.
    opj_stream_t* s = opj_stream_create(1 << 16, input ? OPJ_TRUE : OPJ_FALSE);
    // No free function is given, so the MemoryStream must outlive the stream until
    // opj_stream_destroy.
    opj_stream_set_user_data(s, stream, nullptr);
    // For output this is 0, because the string starts empty.
    opj_stream_set_user_data_length(s, stream->mBytes.size());
    opj_stream_set_read_function(s, MemoryStreamRead);
    opj_stream_set_write_function(s, MemoryStreamWrite);
    opj_stream_set_skip_function(s, MemoryStreamSkip);
    opj_stream_set_seek_function(s, MemoryStreamSeek);
    return s;
}

struct J2kFixture
{
    // Wraps the codestream in JP2 boxes instead of writing a raw codestream.
    bool mJp2 = false;
    int mComponents = 3;   // 1 grey, 3 RGB, 4 RGBA
    // Bits per sample in the file.
    int mPrecision = 8;
    int mSubsampling = 1;  // of every component but the first
    int mLayers = 1;       // the last one lossless, each earlier one coarser
    int mTile = 0;         // tile width and height; 0: one tile
    OPJ_PROG_ORDER mOrder = OPJ_LRCP;
    int mPrecinct = 0;     // log2 of every precinct's width and height; 0: one precinct a resolution
};

// A lossless JPEG 2000 image of the pixels' channels (grey takes green), at the given precision
// (8-bit samples shifted up or down).
inline std::string EncodeJ2k(int width, int height, const Pixels& pixels, const J2kFixture& fixture)
{
    // Slots past mComponents stay zeroed and unused.
    opj_image_cmptparm_t parameters[4] = {};
    for (int c = 0; c < fixture.mComponents; ++c)
    {
        // The first component is full resolution; the others are subsampled by step.
        const int step = c == 0 ? 1 : fixture.mSubsampling;
        parameters[c].dx = parameters[c].dy = step;
        // Rounds up: width 13 with step 2 gives 7 samples.
        parameters[c].w = (width + step - 1) / step;
        parameters[c].h = (height + step - 1) / step;
        parameters[c].prec = fixture.mPrecision;
        parameters[c].sgnd = 0;
    }
    opj_image_t* image = opj_image_create(fixture.mComponents, parameters,
                                          fixture.mComponents >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    image->x0 = image->y0 = 0;
    image->x1 = width;
    image->y1 = height;
    // Bit offsets of R, G, B and A within an ARGB word.
    static const int Shift[4] = {16, 8, 0, 24};
    for (int c = 0; c < fixture.mComponents; ++c)
    {
        // A single grey component reads the green byte.
        const int shift = fixture.mComponents == 1 ? 8 : Shift[c];
        opj_image_comp_t& comp = image->comps[c];
        // Only a fourth component is marked as alpha.
        if (c == 3)
            comp.alpha = 1;
        for (OPJ_UINT32 y = 0; y < comp.h; ++y)
        {
            for (OPJ_UINT32 x = 0; x < comp.w; ++x)
            {
                // Each subsampled sample takes the top-left pixel of its block; with step 2,
                // sample x = 3 reads pixel x = 6.
                const int v = pixels[(y * comp.dy) * width + x * comp.dx] >> shift & 0xFF;
                // Moves 8-bit values to the file precision: 12-bit gives v << 4, and 4-bit gives v
                // >> 4.
                comp.data[y * comp.w + x] = fixture.mPrecision >= 8 ? v << (fixture.mPrecision - 8) : v >> (8 - fixture.mPrecision);
            }
        }
    }
    opj_cparameters_t options;
    opj_set_default_encoder_parameters(&options);
    options.tcp_numlayers = fixture.mLayers;
    for (int layer = 0; layer < fixture.mLayers; ++layer)
        options.tcp_rates[layer] = static_cast<float>(10 * (fixture.mLayers - 1 - layer));
    // Makes OpenJPEG read tcp_rates as compression ratios.
    options.cp_disto_alloc = 1;
    // The colour transform is used only for three or more full-resolution components, since it
    // combines components of equal size.
    options.tcp_mct = fixture.mComponents >= 3 && fixture.mSubsampling == 1 ? 1 : 0;
    if (fixture.mTile > 0)
    {
        options.tile_size_on = OPJ_TRUE;
        options.cp_tdx = options.cp_tdy = fixture.mTile;
    }
    // Adds resolutions while the smallest side still has a sample at that level, up to 6. For a
    // smallest side of 13: 6, 3, 1, then 0, so 4 resolutions.
    int resolutions = 1;
    const int smallest = fixture.mTile > 0 ? std::min({width, height, fixture.mTile}) : std::min(width, height);
    while (resolutions < 6 && (smallest >> resolutions) > 0)
        ++resolutions;
    options.numresolution = resolutions;
    options.prog_order = fixture.mOrder;
    if (fixture.mPrecinct > 0)
    {
        // Sets the coding-style flag that makes the encoder use the precinct sizes below.
        options.csty |= 0x01;
        options.res_spec = resolutions;
        for (int r = 0; r < resolutions; ++r)
            options.prcw_init[r] = options.prch_init[r] = 1 << fixture.mPrecinct;
    }
    opj_codec_t* codec = opj_create_compress(fixture.mJp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_setup_encoder(codec, &options, image);
    MemoryStream memory;
    opj_stream_t* stream = OpenMemoryStream(&memory, false);
    // Short-circuits at the first failing step. Any failure returns an empty string.
    const bool ok = opj_start_compress(codec, image, stream) && opj_encode(codec, stream) &&
                    opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    return ok ? memory.mBytes : std::string();
}

// OpenJPEG's own decode of 8-bit grey or colour data as 0xFFRRGGBB words; empty on failure.
inline Pixels DecodeJ2kWithOpenJpeg(const std::string& bytes, int* width, int* height)
{
    MemoryStream memory{bytes, 0};
    // A JP2 file's signature box has its type, starting with 'j', at byte 4. Anything else is
    // decoded as a raw codestream.
    const bool jp2 = bytes.size() > 4 && bytes[4] == 'j';
    opj_codec_t* codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_dparameters_t options;
    opj_set_default_decoder_parameters(&options);
    opj_setup_decoder(codec, &options);
    opj_stream_t* stream = OpenMemoryStream(&memory, true);
    opj_image_t* image = nullptr;
    Pixels pixels;
    // Output size comes from the first component. Colour uses only the first three components, so
    // alpha is dropped.
    if (opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream))
    {
        *width = image->comps[0].w;
        *height = image->comps[0].h;
        pixels.resize(static_cast<size_t>(*width) * *height);
        const bool colour = image->numcomps >= 3;
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            const unsigned r = image->comps[0].data[i];
            pixels[i] = colour ? Argb(255, r, image->comps[1].data[i], image->comps[2].data[i]) : Argb(255, r, r, r);
        }
    }
    // image stays null if the header could not be read.
    if (image)
        opj_image_destroy(image);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    return pixels;
}

// --- GIF ---

struct GifFixture
{
    int mWidth = 16;
    int mHeight = 12;
    std::vector<uint8_t> mIndices;   // display order, row after row
    std::vector<uint32_t> mColors;   // table entries as 0xRRGGBB; a power of two of them
    bool mLocalTable = false;        // the table as local rather than global
    bool mInterlaced = false;
    // −1 means no graphic control extension is written.
    int mTransparent = -1;
    // Written verbatim as the file's first bytes.
    const char* mSignature = "GIF89a";
    std::string mBeforeImage;        // raw blocks between the screen descriptor and the image
    int mMinimumCodeSize = 0;        // 0: from the table size
    int mClearEvery = 0;             // hand-made streams: a clear code after that many codes (0 never)
};

// Returns the smallest bits with 2 << bits ≥ colors, the GIF table-size field. So 2 colours give
// 0, 5 give 2 (8 entries), and 256 give 7.
inline int TableBits(size_t colors)
{
    int bits = 0;
    while ((2u << bits) < colors)
        ++bits;
    return bits;
}

// The rows in the order the file stores them.
inline std::vector<int> GifRowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    if (!interlaced)
    {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // The four interlace passes: every 8th row from 0, every 8th from 4, every 4th from 2, then
    // every 2nd from 1. Height 5 gives 0, 4, 2, 1, 3.
    static const int Start[4] = {0, 4, 2, 1}, Step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = Start[pass]; y < height; y += Step[pass])
            rows.push_back(y);
    return rows;
}

inline std::string GifTable(const std::vector<uint32_t>& colors)
{
    std::string out;
    for (uint32_t c : colors)
        out += {static_cast<char>(c >> 16), static_cast<char>(c >> 8), static_cast<char>(c)};
    return out;
}

// A graphic control extension: the transparency flag and index.
inline std::string GifControl(int transparent, int length = 4)
{
    // Extension introducer, the graphic control label, and the block size given as length.
    std::string block = {'!', '\xF9', static_cast<char>(length)};
    // Packed flags with bit 0 set for transparency, a zero delay, then the index.
    std::string data = {static_cast<char>(transparent >= 0 ? 1 : 0), 0, 0, static_cast<char>(transparent)};
    // Pads with zeros or truncates to length. Length 6 appends two zero bytes, and length 2 keeps
    // only the flags and one delay byte.
    data.resize(static_cast<size_t>(length), '\0');
    return block + data + std::string(1, '\0');
}

// A GIF written by hand: every pixel its own code, so that the code stream is exactly known.
inline std::string GifByHand(const GifFixture& fixture)
{
    const int tableBits = fixture.mColors.empty() ? 0 : TableBits(fixture.mColors.size());
    // At least 2, otherwise one more than the table-size field; 16 colours give field 3 and a code
    // size of 4.
    const int m = fixture.mMinimumCodeSize ? fixture.mMinimumCodeSize : std::max(2, tableBits + 1);
    std::string out = fixture.mSignature;
    // The global-table flag plus the size field, unless there are no colours or the table is
    // local.
    const char flags = fixture.mColors.empty() || fixture.mLocalTable ? 0 : static_cast<char>(0x80 | tableBits);
    // Logical screen: width and height little-endian, then flags, background index 0 and aspect 0.
    out += {static_cast<char>(fixture.mWidth), static_cast<char>(fixture.mWidth >> 8), static_cast<char>(fixture.mHeight),
            static_cast<char>(fixture.mHeight >> 8), flags, 0, 0};
    if (flags)
        out += GifTable(fixture.mColors);
    out += fixture.mBeforeImage;
    if (fixture.mTransparent >= 0)
        out += GifControl(fixture.mTransparent);
    const char imageFlags = static_cast<char>((fixture.mInterlaced ? 0x40 : 0) |
                                              (fixture.mLocalTable ? 0x80 | tableBits : 0));
    // The image descriptor puts the image at 0,0 covering the whole screen.
    out += {',', 0, 0, 0, 0, static_cast<char>(fixture.mWidth), static_cast<char>(fixture.mWidth >> 8),
            static_cast<char>(fixture.mHeight), static_cast<char>(fixture.mHeight >> 8), imageFlags};
    if (fixture.mLocalTable)
        out += GifTable(fixture.mColors);
    out += static_cast<char>(m);

    // The decoder's view of the table decides each code's width.
    std::string data;
    uint32_t bits = 0;
    int bitCount = 0;
    // With m = 2, clear is 4, end is 5 and the first free code is 6.
    const int clear = 1 << m;
    int size = m + 1, nextFree = clear + 2, sinceClear = 0;
    auto put = [&](int code) {
        // Codes are packed least significant bit first, each at the current width.
        bits |= static_cast<uint32_t>(code) << bitCount;
        bitCount += size;
        while (bitCount >= 8)
        {
            data += static_cast<char>(bits & 0xFF);
            bits >>= 8;
            bitCount -= 8;
        }
    };
    auto reset = [&] {
        size = m + 1;
        nextFree = clear + 2;
        sinceClear = 0;
    };
    put(clear);
    for (int y : GifRowOrder(fixture.mHeight, fixture.mInterlaced))
    {
        for (int x = 0; x < fixture.mWidth; ++x)
        {
            // After mClearEvery codes a clear is sent, and the tracked width and free code start
            // over.
            if (fixture.mClearEvery && sinceClear == fixture.mClearEvery)
            {
                put(clear);
                reset();
            }
            put(fixture.mIndices[static_cast<size_t>(y) * fixture.mWidth + x]);
            // The decoder adds no entry for the first code after a clear, so nextFree only
            // advances from the second code on. With m = 2, the third code makes nextFree 8 and
            // widens codes to 4 bits.
            if (sinceClear++ > 0 && nextFree < 4096)
            {
                ++nextFree;
                // Widths stop growing at 12 bits, because codes never exceed 4095.
                if ((nextFree & ((1 << size) - 1)) == 0 && nextFree < 4096)
                    ++size;
            }
        }
    }
    // The end code, clear + 1.
    put(clear + 1);
    // Flushes the last partial byte.
    if (bitCount > 0)
        data += static_cast<char>(bits & 0xFF);
    // Splits the data into sub-blocks of at most 255 bytes, each prefixed by its length.
    for (size_t at = 0; at < data.size(); at += 255)
    {
        const size_t n = std::min<size_t>(255, data.size() - at);
        out += static_cast<char>(n);
        out += data.substr(at, n);
    }
    // A zero-length block ends the image data; ';' is the trailer.
    out += '\0';
    out += ';';
    return out;
}

// The pixels a GIF fixture stands for: the table's colours, transparent black for the transparent
// index and for indices past the table.
inline Pixels GifExpected(const GifFixture& fixture)
{
    Pixels pixels(fixture.mIndices.size());
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const int index = fixture.mIndices[i];
        // Transparent and out-of-table indices map to 0. Every other index is its colour made
        // opaque.
        pixels[i] = index == fixture.mTransparent || index >= static_cast<int>(fixture.mColors.size())
                        ? 0
                        : 0xFF000000u | fixture.mColors[static_cast<size_t>(index)];
    }
    return pixels;
}

inline int GiflibWrite(GifFileType* gif, const GifByteType* data, int length)
{
    // UserData is the std::string passed to EGifOpen.
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// The same picture written by giflib.
inline std::string GifWithGiflib(const GifFixture& fixture)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, GiflibWrite, &error);
    // Forces the GIF89 signature.
    EGifSetGifVersion(gif, true);
    std::vector<GifColorType> entries;
    for (uint32_t c : fixture.mColors)
        entries.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8), static_cast<GifByteType>(c)});
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(entries.size()), entries.data());
    // Colour resolution 8 and background 0. The map goes here only when the table is global.
    EGifPutScreenDesc(gif, fixture.mWidth, fixture.mHeight, 8, 0, fixture.mLocalTable ? nullptr : map);
    if (fixture.mTransparent >= 0)
    {
        GraphicsControlBlock control{};
        control.TransparentColor = fixture.mTransparent;
        GifByteType extension[4];
        // giflib packs the transparency into the 4-byte extension body.
        const size_t length = EGifGCBToExtension(&control, extension);
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    }
    EGifPutImageDesc(gif, 0, 0, fixture.mWidth, fixture.mHeight, fixture.mInterlaced, fixture.mLocalTable ? map : nullptr);
    std::vector<GifPixelType> row(static_cast<size_t>(fixture.mWidth));
    // Lines go in file order, since EGifPutLine writes them one after another.
    for (int y : GifRowOrder(fixture.mHeight, fixture.mInterlaced))
    {
        std::copy_n(&fixture.mIndices[static_cast<size_t>(y) * fixture.mWidth], fixture.mWidth, row.begin());
        EGifPutLine(gif, row.data(), fixture.mWidth);
    }
    EGifCloseFile(gif, &error);
    // The map is freed only after the file is closed.
    GifFreeMapObject(map);
    return out;
}

struct GiflibSource
{
    // Bytes being read; not owned.
    const std::string* mBytes;
    // Offset of the next byte to hand to giflib.
    size_t mPos;
};

inline int GiflibRead(GifFileType* gif, GifByteType* data, int length)
{
    auto* source = static_cast<GiflibSource*>(gif->UserData);
    // Copies what is left, up to length. At the end it returns 0 bytes.
    const size_t n = std::min<size_t>(static_cast<size_t>(length), source->mBytes->size() - source->mPos);
    std::memcpy(data, source->mBytes->data() + source->mPos, n);
    source->mPos += n;
    return static_cast<int>(n);
}

// giflib's decode of the first image, with the same colours for transparent and missing entries.
inline Pixels DecodeGifWithGiflib(const std::string& bytes, int* width, int* height)
{
    GiflibSource source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&source, GiflibRead, &error);
    Pixels pixels;
    // DGifSlurp reads every image, but only the first one is used.
    if (gif && DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0)
    {
        const SavedImage& image = gif->SavedImages[0];
        *width = image.ImageDesc.Width;
        *height = image.ImageDesc.Height;
        // A local colour map takes precedence over the global one.
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock control{};
        // Stays as no transparency if the first image has no graphic control block.
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, 0, &control);
        pixels.resize(static_cast<size_t>(*width) * *height);
        for (size_t i = 0; i < pixels.size(); ++i)
        {
            const int index = image.RasterBits[i];
            // Skipped pixels keep the 0 from resize, matching GifExpected's transparent black.
            if (!map || index >= map->ColorCount || index == control.TransparentColor)
                continue;
            const GifColorType& c = map->Colors[index];
            pixels[i] = Argb(255, c.Red, c.Green, c.Blue);
        }
    }
    if (gif)
        DGifCloseFile(gif, &error);
    return pixels;
}
} // namespace ImageFixtures
