// The PNG, JPEG, GIF and JPEG 2000 readers against files made by each format's own library,
// decoded pixel for pixel as that library decodes them.
#include "framework/media/ImageTestSupport.h"

#include "framework/media/J2kCodec.h"
#include "platform/J2kCodec.h"
#include "support/MemoryCeiling.h"

#include <thread>

#include <zlib.h>

using namespace ImageTest;
using namespace ImageFixtures;
using Lumo::ReadGifImage;
using Lumo::ReadJ2kImage;
using Lumo::ReadJpegImage;
using Lumo::ReadPngImage;

namespace
{
// --- PNG ---

TEST(ReadPngImage, EveryColourTypeAndDepthArrivesAsEightBitArgb)
{
    struct Format
    {
        int mColorType;
        std::vector<int> mDepths;
        bool mCanHaveTrns;
    };
    const Format formats[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},   {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB, {8, 16}, true},             {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    uint32_t seed = 1;
    for (const Format& format : formats)
    {
        for (int depth : format.mDepths)
        {
            for (bool trns : {false, true})
            {
                if (trns && !format.mCanHaveTrns)
                    continue;
                for (bool interlaced : {false, true})
                {
                    PngFixture fixture;
                    fixture.mColorType = format.mColorType;
                    fixture.mBitDepth = depth;
                    fixture.mTrns = trns;
                    fixture.mInterlaced = interlaced;
                    fixture.mSeed = seed++;
                    SCOPED_TRACE(::testing::Message() << "colour type " << fixture.mColorType << ", " << depth
                                                      << " bits" << (trns ? ", tRNS" : "")
                                                      << (interlaced ? ", interlaced" : ""));
                    const PngContent content = MakePngContent(fixture);
                    ImagePtr image = Decode(ReadPngImage, EncodePng(fixture, content));
                    EXPECT_TRUE(SamePixels(content.mExpected, image.get(), fixture.mWidth, fixture.mHeight));
                }
            }
        }
    }
}

TEST(ReadPngImage, DamagedFilesYieldNothing)
{
    const std::string good = PngOf(16, 16, Photo(16, 16, 5, true));
    std::string badCrc = good;
    badCrc[40] ^= 0x55; // inside the image data
    for (const std::string& bytes : {std::string(), good.substr(0, 8), good.substr(0, good.size() / 2),
                                     "\x89PNX" + good.substr(4), badCrc})
        EXPECT_EQ(nullptr, Decode(ReadPngImage, bytes));
}

// --- JPEG ---

TEST(ReadJpegImage, DecodesAsLibjpegDoes)
{
    const int width = 37, height = 29;
    const Pixels pixels = Photo(width, height, 11);
    const std::string progressive = EncodeJpeg(width, height, pixels, JpegKind::Rgb, true);
    struct JpegCase
    {
        const char* mWhat;
        std::string mBytes;
    };
    const JpegCase cases[] = {
        {"grey", EncodeJpeg(width, height, pixels, JpegKind::Grey)},
        {"colour", EncodeJpeg(width, height, pixels, JpegKind::Rgb)},
        {"progressive", progressive},
        {"truncated: the rest comes from the supplied end marker", progressive.substr(0, progressive.size() * 2 / 3)},
    };
    for (const JpegCase& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        int w = 0, h = 0;
        const Pixels expected = DecodeJpegWithLibjpeg(c.mBytes, &w, &h);
        EXPECT_TRUE(SamePixels(expected, Decode(ReadJpegImage, c.mBytes).get(), w, h));
    }
}

// A smooth picture, so that the lossy round trip stays close to it.
Pixels Gradient(int width, int height)
{
    Pixels pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = Argb(255, 40 + x * 4, 200 - y * 4, 90 + (x + y));
    return pixels;
}

TEST(ReadJpegImage, CmykAndInvertedAdobeCmykBecomeRgb)
{
    const int width = 40, height = 32;
    const Pixels pixels = Gradient(width, height);
    for (JpegKind kind : {JpegKind::Cmyk, JpegKind::AdobeCmyk})
    {
        SCOPED_TRACE(kind == JpegKind::Cmyk ? "CMYK" : "Adobe CMYK");
        ImagePtr image = Decode(ReadJpegImage, EncodeJpeg(width, height, pixels, kind, false, 95));
        EXPECT_TRUE(SamePixels(pixels, image.get(), width, height, 6));
    }
}

TEST(ReadJpegImage, EmptyAndForeignFilesYieldNothing)
{
    EXPECT_EQ(nullptr, Decode(ReadJpegImage, ""));
    EXPECT_EQ(nullptr, Decode(ReadJpegImage, PngOf(4, 4, Photo(4, 4, 1))));
    EXPECT_EQ(nullptr, Decode(ReadJpegImage, std::string("\xFF\xD8\xFF\xD9", 4)));
}

// --- GIF ---

GifFixture RandomGif(int width, int height, int colors, uint32_t seed)
{
    Lcg random(seed);
    GifFixture fixture;
    fixture.mWidth = width;
    fixture.mHeight = height;
    for (int i = 0; i < colors; ++i)
        fixture.mColors.push_back(random.Next() & 0xFFFFFF);
    for (int i = 0; i < width * height; ++i)
        fixture.mIndices.push_back(static_cast<uint8_t>(random.Below(static_cast<uint32_t>(colors))));
    return fixture;
}

TEST(ReadGifImage, DecodesAsGiflibDoes)
{
    struct Variant
    {
        const char* mWhat;
        bool mInterlaced;
        bool mLocalTable;
        int mTransparent;
        int mColors;
    };
    const Variant variants[] = {
        {"plain", false, false, -1, 16},          {"interlaced", true, false, -1, 16},
        {"local table", false, true, -1, 16},     {"transparent index", false, false, 3, 16},
        {"256 colours, interlaced", true, false, 200, 256}, {"2 colours", false, false, -1, 2},
    };
    uint32_t seed = 20;
    for (const Variant& v : variants)
    {
        SCOPED_TRACE(v.mWhat);
        GifFixture fixture = RandomGif(97, 61, v.mColors, seed++);
        fixture.mInterlaced = v.mInterlaced;
        fixture.mLocalTable = v.mLocalTable;
        fixture.mTransparent = v.mTransparent;
        const std::string bytes = GifWithGiflib(fixture);
        int w = 0, h = 0;
        const Pixels expected = DecodeGifWithGiflib(bytes, &w, &h);
        EXPECT_EQ(GifExpected(fixture), expected);
        EXPECT_TRUE(SamePixels(expected, Decode(ReadGifImage, bytes).get(), w, h));
    }
}

TEST(ReadGifImage, InterlacedImagesOfOneToEightRowsMatchTheirTwins)
{
    for (int height = 1; height <= 8; ++height)
    {
        SCOPED_TRACE(height);
        GifFixture fixture = RandomGif(5, height, 8, static_cast<uint32_t>(height));
        const Pixels expected = GifExpected(fixture);
        EXPECT_TRUE(SamePixels(expected, Decode(ReadGifImage, GifByHand(fixture)).get(), 5, height));
        fixture.mInterlaced = true;
        EXPECT_TRUE(SamePixels(expected, Decode(ReadGifImage, GifByHand(fixture)).get(), 5, height));
    }
}

// With 8-bit roots the table fills after 3839 codes; an encoder that goes on without a clear
// (a deferred clear) is not followed.
TEST(ReadGifImage, AFullTableEndsTheImageUnlessACodeClearsIt)
{
    GifFixture fixture = RandomGif(64, 64, 256, 77);
    Pixels expected = GifExpected(fixture);
    std::fill(expected.begin() + 3839, expected.end(), 0u);
    EXPECT_TRUE(SamePixels(expected, Decode(ReadGifImage, GifByHand(fixture)).get(), 64, 64));

    fixture.mClearEvery = 1000;
    EXPECT_TRUE(SamePixels(GifExpected(fixture), Decode(ReadGifImage, GifByHand(fixture)).get(), 64, 64));
}

TEST(ReadGifImage, BlocksTablesAndIndicesAsTheFileGivesThem)
{
    const GifFixture base = RandomGif(9, 7, 4, 5);
    auto decodeLike = [](const GifFixture& fixture, const Pixels& expected) {
        return SamePixels(expected, Decode(ReadGifImage, GifByHand(fixture)).get(), fixture.mWidth, fixture.mHeight);
    };
    {
        SCOPED_TRACE("comment, looping and unknown extensions are skipped");
        GifFixture fixture = base;
        fixture.mBeforeImage = std::string("!\xFE\x05hello\x00", 9) + std::string("!\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19) +
                            std::string("!\x01\x02xy\x00", 6) + "\x07";
        EXPECT_TRUE(decodeLike(fixture, GifExpected(base)));
    }
    {
        SCOPED_TRACE("a control block without its transparency bit");
        GifFixture fixture = base;
        fixture.mBeforeImage = GifControl(-1);
        fixture.mBeforeImage[6] = 2; // the index is there, the flag is not
        EXPECT_TRUE(decodeLike(fixture, GifExpected(base)));
    }
    {
        SCOPED_TRACE("a control block shorter than four bytes");
        GifFixture fixture = base;
        fixture.mBeforeImage = GifControl(2, 3);
        EXPECT_TRUE(decodeLike(fixture, GifExpected(base)));
    }
    {
        SCOPED_TRACE("indices past the table are transparent");
        GifFixture fixture = base;
        fixture.mColors.resize(2);
        EXPECT_TRUE(decodeLike(fixture, GifExpected(fixture)));
    }
    {
        SCOPED_TRACE("no table at all");
        GifFixture fixture = base;
        fixture.mColors.clear();
        fixture.mMinimumCodeSize = 2;
        EXPECT_TRUE(decodeLike(fixture, Pixels(base.mIndices.size(), 0u)));
    }
    {
        SCOPED_TRACE("a minimum code size above 11 decodes nothing");
        GifFixture fixture = base;
        fixture.mMinimumCodeSize = 12;
        EXPECT_TRUE(decodeLike(fixture, Pixels(base.mIndices.size(), 0u)));
    }
    {
        SCOPED_TRACE("a width past 32767");
        GifFixture fixture = RandomGif(40000, 1, 4, 9);
        fixture.mClearEvery = 1000;
        EXPECT_TRUE(decodeLike(fixture, GifExpected(fixture)));
    }
}

TEST(ReadGifImage, SignaturesAndImagesItAcceptsOrRefuses)
{
    GifFixture fixture = RandomGif(6, 4, 4, 31);
    for (const char* signature : {"GIF87a", "GIF89a", "GIF89b"})
    {
        fixture.mSignature = signature;
        EXPECT_NE(nullptr, Decode(ReadGifImage, GifByHand(fixture))) << signature;
    }
    fixture.mSignature = "GIF88a";
    EXPECT_EQ(nullptr, Decode(ReadGifImage, GifByHand(fixture)));

    fixture.mSignature = "GIF89a";
    GifFixture empty = fixture;
    empty.mWidth = 0;
    empty.mIndices.clear();
    EXPECT_EQ(nullptr, Decode(ReadGifImage, GifByHand(empty)));
    const std::string noImage = "GIF89a" + std::string("\x06\x00\x04\x00\x00\x00\x00", 7) + ";";
    EXPECT_EQ(nullptr, Decode(ReadGifImage, noImage));
    EXPECT_EQ(nullptr, Decode(ReadGifImage, noImage.substr(0, 13)));
}

TEST(ReadGifImage, AnAnimationYieldsItsFirstImage)
{
    const GifFixture first = RandomGif(6, 5, 4, 41);
    GifFixture second = RandomGif(6, 5, 4, 42);
    second.mColors = first.mColors;
    std::string bytes = GifByHand(first);
    bytes.pop_back(); // the trailer
    bytes += GifByHand(second).substr(13 + 3 * 4);
    EXPECT_TRUE(SamePixels(GifExpected(first), Decode(ReadGifImage, bytes).get(), 6, 5));
}

// --- JPEG 2000 ---

class J2kCodecState : public ::testing::Test
{
protected:
    void SetUp() override { Reload({}); }
    void TearDown() override { Reload({}); }
    static void Reload(const Platform::J2kLibraryFake& fake)
    {
        Lumo::FreeJ2kCodec();
        Platform::SetJ2kLibraryFake(fake);
        Lumo::LoadJ2kCodec();
    }
};

TEST_F(J2kCodecState, CodeStreamsAndJp2FilesDecodeAsOpenJpegDoes)
{
    const int width = 45, height = 33;
    const Pixels pixels = Photo(width, height, 3, true);
    for (bool jp2 : {false, true})
    {
        for (int components : {1, 3, 4})
        {
            // One layer and tile, or five layers in tiles of 16 x 16.
            for (bool layered : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << (jp2 ? "JP2, " : "code stream, ") << components << " components"
                                                  << (layered ? ", layers and tiles" : ""));
                J2kFixture fixture;
                fixture.mJp2 = jp2;
                fixture.mComponents = components;
                fixture.mLayers = layered ? 5 : 1;
                fixture.mTile = layered ? 16 : 0;
                const std::string bytes = EncodeJ2k(width, height, pixels, fixture);
                int w = 0, h = 0;
                const Pixels expected = DecodeJ2kWithOpenJpeg(bytes, &w, &h);
                ImagePtr image = Decode(ReadJ2kImage, bytes);
                EXPECT_TRUE(SamePixels(expected, image.get(), w, h));
                // Lossless, and opaque whatever the file's alpha.
                if (components >= 3)
                {
                    Pixels opaque = pixels;
                    for (uint32_t& p : opaque)
                        p |= 0xFF000000u;
                    EXPECT_TRUE(SamePixels(opaque, image.get(), width, height));
                }
            }
        }
    }
}

// The codec reads every packet header before the decoder does: in each progression order, over
// precincts that tiles and resolutions cut, through several layers.
TEST_F(J2kCodecState, EveryProgressionOrderOverSmallPrecinctsDecodesAsOpenJpegDoes)
{
    const int width = 45, height = 33;
    const Pixels pixels = Photo(width, height, 3, true);
    for (OPJ_PROG_ORDER order : {OPJ_LRCP, OPJ_RLCP, OPJ_RPCL, OPJ_PCRL, OPJ_CPRL})
    {
        for (int tile : {0, 16})
        {
            SCOPED_TRACE(::testing::Message() << "order " << order << ", tiles " << tile);
            J2kFixture fixture;
            fixture.mComponents = 4;
            fixture.mLayers = 3;
            fixture.mTile = tile;
            fixture.mOrder = order;
            fixture.mPrecinct = 3;
            const std::string bytes = EncodeJ2k(width, height, pixels, fixture);
            int w = 0, h = 0;
            const Pixels expected = DecodeJ2kWithOpenJpeg(bytes, &w, &h);
            ASSERT_EQ(width, w);
            EXPECT_TRUE(SamePixels(expected, Decode(ReadJ2kImage, bytes).get(), w, h));
        }
    }
}

TEST_F(J2kCodecState, DeepSamplesAreScaledAndSubsampledOnesRefused)
{
    const int width = 20, height = 18;
    const Pixels pixels = Photo(width, height, 8);
    Pixels opaque = pixels;
    {
        SCOPED_TRACE("12 bits");
        J2kFixture fixture;
        fixture.mPrecision = 12;
        EXPECT_TRUE(SamePixels(opaque, Decode(ReadJ2kImage, EncodeJ2k(width, height, pixels, fixture)).get(), width, height));
    }
    {
        SCOPED_TRACE("4 bits");
        J2kFixture fixture;
        fixture.mPrecision = 4;
        Pixels expected = pixels;
        for (uint32_t& p : expected)
        {
            const unsigned r = (p >> 20 & 0xF) * 17, g = (p >> 12 & 0xF) * 17, b = (p >> 4 & 0xF) * 17;
            p = Argb(255, r, g, b);
        }
        EXPECT_TRUE(SamePixels(expected, Decode(ReadJ2kImage, EncodeJ2k(width, height, pixels, fixture)).get(), width, height));
    }
    J2kFixture subsampled;
    subsampled.mSubsampling = 2;
    const std::string bytes = EncodeJ2k(width, height, pixels, subsampled);
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(nullptr, Decode(ReadJ2kImage, bytes));
}

TEST_F(J2kCodecState, DamagedAndForeignFilesYieldNothing)
{
    const std::string good = EncodeJ2k(16, 16, Photo(16, 16, 2), J2kFixture{});
    EXPECT_EQ(nullptr, Decode(ReadJ2kImage, ""));
    EXPECT_EQ(nullptr, Decode(ReadJ2kImage, good.substr(0, 40)));
    EXPECT_EQ(nullptr, Decode(ReadJ2kImage, PngOf(4, 4, Photo(4, 4, 1))));
}

// An old library or one missing an entry point is released at the first use; JPEG 2000 files
// fail from then on, until the library is loaded again.
TEST_F(J2kCodecState, AnUnusableLibraryIsReleasedAtFirstUse)
{
    const std::string bytes = EncodeJ2k(8, 8, Photo(8, 8, 2), J2kFixture{});
    Platform::J2kLibraryFake old;
    old.mVersion = 0x11ffff;
    Platform::J2kLibraryFake missing;
    missing.mMissingEntry = "_J2K_getErrorStr@4";
    for (const Platform::J2kLibraryFake& fake : {old, missing})
    {
        Reload(fake);
        EXPECT_TRUE(Lumo::IsJ2kCodecLoaded());
        EXPECT_EQ(nullptr, Decode(ReadJ2kImage, bytes));
        EXPECT_FALSE(Lumo::IsJ2kCodecLoaded());
        Platform::SetJ2kLibraryFake({});
        EXPECT_EQ(nullptr, Decode(ReadJ2kImage, bytes));
        EXPECT_TRUE(Lumo::LoadJ2kCodec());
        EXPECT_NE(nullptr, Decode(ReadJ2kImage, bytes));
    }
}

// Loading threads may meet at the first JPEG 2000 file.
TEST_F(J2kCodecState, ThreadsMeetingAtFirstUseAllDecode)
{
    ImageFolder folder;
    folder.Add("a.j2k", EncodeJ2k(24, 24, Photo(24, 24, 4), J2kFixture{}));
    const std::string path = folder.Path("a.j2k");
    for (int round = 0; round < 5; ++round)
    {
        Reload({});
        int decoded[4] = {};
        std::vector<std::thread> threads;
        for (int& count : decoded)
            threads.emplace_back([&path, &count] { count = ImagePtr(ReadJ2kImage(path)) != nullptr; });
        for (std::thread& thread : threads)
            thread.join();
        for (int count : decoded)
            EXPECT_EQ(1, count);
    }
}
} // namespace

namespace
{
// --- The size limit ---

void PutBig32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
}

std::string PngChunk(const char* type, const std::string& data)
{
    std::string chunk(4, '\0');
    PutBig32(chunk, 0, static_cast<uint32_t>(data.size()));
    const std::string body = type + data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    std::string tail(4, '\0');
    PutBig32(tail, 0, static_cast<uint32_t>(crc));
    return chunk + body + tail;
}

// A whole, valid one-bit grey PNG of any size: each row a filter byte and zeros.
std::string BlankPng(uint32_t width, uint32_t height)
{
    std::string header(13, '\0');
    PutBig32(header, 0, width);
    PutBig32(header, 4, height);
    header[8] = 1;  // depth; grey, deflate, no filter method, no interlace
    const std::string raw(static_cast<size_t>(height) * (1 + (width + 7) / 8), '\0');
    uLongf size = compressBound(raw.size());
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(&packed[0]), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size());
    packed.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
           PngChunk("IEND", "");
}

// A small file of each format with its declared size raised past the limit (8193 x 8193 is just
// over 64 megapixels; the J2K one is the 30000 x 30000 picture that once cost half a minute): every
// reader refuses it from the size alone, where decoding would have given a picture or spent
// gigabytes failing.
TEST_F(J2kCodecState, EveryReaderRefusesADeclaredSizePastTheLimitBeforeDecoding)
{
    EXPECT_TRUE(Lumo::ImageLib::FitsImageLimit(8192, 8191));
    EXPECT_FALSE(Lumo::ImageLib::FitsImageLimit(8192, 8192));
    EXPECT_FALSE(Lumo::ImageLib::FitsImageLimit(30000, 30000));

    ImagePtr small = Decode(ReadPngImage, BlankPng(9, 7));
    ASSERT_NE(nullptr, small);
    EXPECT_EQ(9, small->mWidth);
    EXPECT_EQ(nullptr, Decode(ReadPngImage, BlankPng(8193, 8193)));

    // The frame header's height and width follow its marker, length and precision.
    std::string jpeg = EncodeJpeg(8, 8, Photo(8, 8, 1), JpegKind::Rgb);
    const size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(std::string::npos, frame);
    ASSERT_NE(nullptr, Decode(ReadJpegImage, jpeg));
    jpeg[frame + 5] = jpeg[frame + 7] = '\x20';
    jpeg[frame + 6] = jpeg[frame + 8] = '\x01';
    EXPECT_EQ(nullptr, Decode(ReadJpegImage, jpeg));

    // The size marker: Xsiz and Ysiz, the offsets, then the tile's size (one tile, as encoded).
    std::string j2k = EncodeJ2k(8, 8, Photo(8, 8, 2), J2kFixture{});
    const size_t siz = j2k.find("\xFF\x51");
    ASSERT_NE(std::string::npos, siz);
    for (size_t field : {6u, 10u, 22u, 26u})
        PutBig32(j2k, siz + field, 30000);
    EXPECT_EQ(nullptr, Decode(ReadJ2kImage, j2k));
}

// A file that is all header: the size marker (image, tiles, components), the coding style
// (levels, code-blocks, precincts, layers), the quantisation, the progression changes and one
// empty tile part; in a JP2 file when asked or when it has a palette's columns.
struct J2kLayout
{
    uint32_t mWidth = 64;
    uint32_t mHeight = 64;
    int mComponents = 1;
    int mPrecision = 8;
    int mSampling = 1;        // of each component past the first four, across and down
    int mTile = 0;            // tile width and height; 0: one tile
    int mBlock = 4;           // log2 of the code-blocks' width and height, less 2
    int mPrecinct = 15;       // log2 of every precinct's width and height
    int mLayers = 1;
    int mProgressions = 0;    // progression changes, each over every layer, component and 255 resolutions
    bool mUnknownMarker = false; // a bare marker the decoder does not know, just before the coding style
    int mPaletteColumns = 0;
    bool mJp2 = false;
    bool mDecoy = false;      // JP2: the header box holds an ordinary code stream of its own
    int mLevels = 5;          // of the decomposition
    int mPasses = 0;          // one packet, each code-block in it through that many coding passes of one byte
    int mPacked = 0;          // its header in the data (0), the tile part's header (1) or the main header (2)
};

// Writes packet header bits: after a byte 0xFF, the next holds seven.
struct HeaderBits
{
    std::string mBytes;
    int mValue = 0;
    int mCount = 0;
    void Put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i)
        {
            mValue = mValue << 1 | (value >> i & 1);
            if (++mCount == (!mBytes.empty() && mBytes.back() == '\xFF' ? 7 : 8))
            {
                mBytes += static_cast<char>(mValue);
                mValue = mCount = 0;
            }
        }
    }
    std::string End()
    {
        while (mCount != 0)
            Put(0, 1);
        if (!mBytes.empty() && mBytes.back() == '\xFF')
            mBytes += '\0';
        return mBytes;
    }
};

// The one packet of a picture with no decomposition in one precinct: every code-block included
// with no missing bit-planes (each tag tree node a 1 where first met), the passes, then one byte
// of data each. Its header and its data.
std::pair<std::string, std::string> OnePacket(const J2kLayout& layout)
{
    const int size = layout.mBlock + 2;
    const int across = static_cast<int>((layout.mWidth + (1u << size) - 1) >> size);
    const int down = static_cast<int>((layout.mHeight + (1u << size) - 1) >> size);
    std::vector<std::vector<bool>> met[2];  // the two tag trees' nodes, level by level from the leaves
    for (auto& tree : met)
        for (int w = across, h = down;; w = (w + 1) / 2, h = (h + 1) / 2)
        {
            tree.emplace_back(static_cast<size_t>(w) * h, false);
            if (w == 1 && h == 1)
                break;
        }
    HeaderBits bits;
    bits.Put(1, 1);
    const int passes = layout.mPasses;
    int log = 0;
    while ((2 << log) <= passes)
        ++log;
    for (int y = 0; y < down; ++y)
        for (int x = 0; x < across; ++x)
        {
            for (auto& tree : met)
                for (int level = static_cast<int>(tree.size()) - 1; level >= 0; --level)
                {
                    const int width = (across + (1 << level) - 1) >> level;
                    auto node = tree[level].begin() + (y >> level) * width + (x >> level);
                    if (!*node)
                        bits.Put(1, 1);
                    *node = true;
                }
            if (passes == 1)
                bits.Put(0, 1);
            else if (passes == 2)
                bits.Put(2, 2);
            else if (passes <= 5)
                bits.Put(0xC | (passes - 3), 4);
            else if (passes <= 36)
                bits.Put(0xF << 5 | (passes - 6), 9);
            else
                bits.Put(0x1FF << 7 | (passes - 37), 16);
            bits.Put(0, 1);         // the length keeps its 3 bits...
            bits.Put(1, 3 + log);   // ...and as many more as the passes' log2: one byte
        }
    return {bits.End(), std::string(static_cast<size_t>(across) * down, '\x55')};
}

std::string Big16(uint32_t value) { return {static_cast<char>(value >> 8), static_cast<char>(value)}; }
std::string Big32(uint32_t value) { return Big16(value >> 16) + Big16(value & 0xFFFF); }
std::string Box(const char* type, const std::string& content) { return Big32(8 + content.size()) + type + content; }

std::string J2kHeaders(const J2kLayout& layout)
{
    const int levels = layout.mLevels;
    std::string siz = Big16(0) + Big32(layout.mWidth) + Big32(layout.mHeight) + Big32(0) + Big32(0) +
                      Big32(layout.mTile > 0 ? layout.mTile : layout.mWidth) +
                      Big32(layout.mTile > 0 ? layout.mTile : layout.mHeight) + Big32(0) + Big32(0) +
                      Big16(layout.mComponents);
    for (int c = 0; c < layout.mComponents; ++c)
        siz += {static_cast<char>(layout.mPrecision - 1), static_cast<char>(c < 4 ? 1 : layout.mSampling),
                static_cast<char>(c < 4 ? 1 : layout.mSampling)};
    const bool precincts = layout.mPrecinct < 15;
    std::string cod = std::string{static_cast<char>(precincts), 0} + Big16(layout.mLayers) +
                      std::string{0, static_cast<char>(levels), static_cast<char>(layout.mBlock), static_cast<char>(layout.mBlock), 0, 1};
    if (precincts)
        cod += std::string(levels + 1, static_cast<char>(layout.mPrecinct * 0x11));
    // Guard bits 2, no quantisation; as many bit-planes as the passes need.
    const int exponent = layout.mPasses > 0 ? (layout.mPasses + 2 + 2) / 3 - 1 : (layout.mPrecision + 2) % 32;
    std::string qcd = "\x40" + std::string(3 * levels + 1, static_cast<char>(exponent << 3));
    const std::string components = layout.mComponents > 256 ? Big16(layout.mComponents)
                                                            : std::string(1, static_cast<char>(layout.mComponents));
    std::string poc;
    for (int change = 0; change < layout.mProgressions; ++change)
        poc += std::string(components.size() + 1, '\0') + Big16(layout.mLayers) + '\xFF' + components + '\0';
    const auto segment = [](const char* marker, const std::string& body) {
        return body.empty() ? std::string() : std::string(marker, 2) + Big16(body.size() + 2) + body;
    };
    const auto packet = layout.mPasses > 0 ? OnePacket(layout) : std::make_pair(std::string(1, '\0'), std::string());
    const std::string ppm = layout.mPacked == 2 ? '\0' + Big32(packet.first.size()) + packet.first : std::string();
    const std::string ppt = layout.mPacked == 1 ? '\0' + packet.first : std::string();
    const std::string data = layout.mPacked > 0 ? packet.second : packet.first + packet.second;
    const std::string stream = std::string("\xFF\x4F", 2) + segment("\xFF\x51", siz) +
                               (layout.mUnknownMarker ? "\xFF\x65" : "") + segment("\xFF\x52", cod) +
                               segment("\xFF\x5C", qcd) + segment("\xFF\x5F", poc) + segment("\xFF\x60", ppm) +
                               segment("\xFF\x90", Big16(0) + Big32(0) + '\0' + '\1') + segment("\xFF\x61", ppt) +
                               std::string("\xFF\x93", 2) + data + std::string("\xFF\xD9", 2);
    if (!layout.mJp2 && layout.mPaletteColumns == 0)
        return stream;
    const std::string image = Big32(layout.mHeight) + Big32(layout.mWidth) + Big16(1) + std::string("\7\7\0\0", 4);
    std::string header = Box("ihdr", image) + Box("colr", std::string("\1\0\0", 3) + Big32(17));
    if (layout.mPaletteColumns > 0)
    {
        // One entry of that many 8-bit columns, each column a component of its own once mapped.
        const int columns = layout.mPaletteColumns;
        std::string palette = Big16(1) + static_cast<char>(columns) + std::string(2 * columns, '\7');
        std::string mapping;
        for (int column = 0; column < columns; ++column)
            mapping += Big16(0) + '\1' + static_cast<char>(column);
        header += Box("pclr", palette) + Box("cmap", mapping);
    }
    if (layout.mDecoy)
        header += Box("jp2c", J2kHeaders(J2kLayout{}));
    return Big32(12) + "jP  \r\n\x87\n" + Box("ftyp", "jp2 " + Big32(0) + "jp2 ") + Box("jp2h", header) +
           Box("jp2c", stream);
}

// The header declares what the decoder will hold and do: every component (with its sampling and
// precision), the tiles, the code-blocks and precincts, the layers and progression changes, a
// palette's columns; wherever the decoder finds them, as it walks the markers; and the coding
// passes the packet headers declare. A file that would take more than the largest picture the
// readers accept is refused before decoding, as an oversized PNG is; each one here is read or
// refused under a fixed ceiling of memory and time. Unbounded, the 2000 x 2000 one of 1 x 1
// code-blocks took 1.25 GB from 94 bytes, the 2048 x 2048 one behind an unknown marker 2.3 GB, the
// 128 x 128 one of 65535 layers 1.8 GB and 34 s, the progression changes 35 s, the 7168 x 7168 one
// of 58.6 KB in one packet 400 MB and 21 s.
TEST_F(J2kCodecState, AHeaderIsReadOrRefusedWithinAFixedMemoryAndTimeCeiling)
{
    struct Case
    {
        const char* mWhat;
        J2kLayout mLayout;
        bool mReads;
    };
    const auto layout = [](uint32_t width, uint32_t height, int components) {
        J2kLayout result;
        result.mWidth = width;
        result.mHeight = height;
        result.mComponents = components;
        return result;
    };
    const auto with = [](J2kLayout result, auto field, auto value) {
        result.*field = value;
        return result;
    };
    const auto tiny = [&](J2kLayout result) { return with(with(result, &J2kLayout::mBlock, 0), &J2kLayout::mPrecinct, 1); };
    const auto hidden = [&](uint32_t size, bool jp2) {
        return with(with(tiny(layout(size, size, 1)), &J2kLayout::mUnknownMarker, true), &J2kLayout::mJp2, jp2);
    };
    const auto layers = [&](uint32_t size) { return with(tiny(layout(size, size, 1)), &J2kLayout::mLayers, 65535); };
    const J2kLayout large = layout(2000, 2000, 1);
    const auto packet = [&](uint32_t size, int passes) {
        return with(with(with(layout(size, size, 1), &J2kLayout::mLevels, 0), &J2kLayout::mPasses, passes),
                    &J2kLayout::mBlock, 4);
    };
    const Case cases[] = {
        {"7999 x 7999, 4 components", layout(7999, 7999, 4), false},
        {"7999 x 7999, 16 components", layout(7999, 7999, 16), false},
        {"4096 x 4096, 256 components", layout(4096, 4096, 256), false},
        {"16 x 16, 16384 components", layout(16, 16, 16384), false},
        {"2000 x 2000 in 62500 tiles", with(large, &J2kLayout::mTile, 8), false},
        {"2000 x 2000 in 1 x 1 code-blocks", tiny(large), false},
        {"2048 x 2048 in 1 x 1 code-blocks, behind an unknown marker", hidden(2048, false), false},
        {"the same in a JP2 file", hidden(2048, true), false},
        {"1024 x 1024 in 1 x 1 code-blocks, behind an unknown marker", hidden(1024, false), false},
        {"the same in a JP2 file", hidden(1024, true), false},
        {"the same with an ordinary code stream in the JP2 header box",
         with(with(tiny(layout(1024, 1024, 1)), &J2kLayout::mJp2, true), &J2kLayout::mDecoy, true), false},
        {"128 x 128 in 65535 layers", layers(128), false},
        {"64 x 64 in 65535 layers", layers(64), false},
        {"16 x 16, 64 components in 65535 layers and 31 progression changes",
         with(with(layout(16, 16, 64), &J2kLayout::mLayers, 65535), &J2kLayout::mProgressions, 31), false},
        {"a palette of 255 columns", with(layout(1024, 1024, 1), &J2kLayout::mPaletteColumns, 255), false},
        {"a palette of 3 columns", with(layout(64, 64, 1), &J2kLayout::mPaletteColumns, 3), true},
        {"38-bit samples", with(layout(64, 64, 1), &J2kLayout::mPrecision, 38), false},
        {"31-bit samples", with(layout(64, 64, 1), &J2kLayout::mPrecision, 31), true},
        {"1024 x 768, 4 components", layout(1024, 768, 4), true},
        {"the same in 8 layers and 2 progression changes, behind an unknown marker",
         with(with(with(layout(1024, 768, 4), &J2kLayout::mLayers, 8), &J2kLayout::mProgressions, 2),
              &J2kLayout::mUnknownMarker, true),
         true},
        {"1000 x 1000, 3 components in 64 tiles", with(layout(1000, 1000, 3), &J2kLayout::mTile, 128), true},
        {"1000 x 1000, 4 components and 200 sampled 1 in 255 x 255",
         with(layout(1000, 1000, 204), &J2kLayout::mSampling, 255), true},
        {"7168 x 7168 in one packet, each 64 x 64 code-block through 88 passes of one byte", packet(7168, 88), false},
        {"the same through 40 passes", packet(7168, 40), false},
        {"the same through 88 passes, its header in the tile part's header", with(packet(7168, 88), &J2kLayout::mPacked, 1), false},
        {"the same, its header in the main header", with(packet(7168, 88), &J2kLayout::mPacked, 2), false},
        {"256 x 256 through 88 passes", packet(256, 88), true},
        {"the same, its header in the tile part's header", with(packet(256, 88), &J2kLayout::mPacked, 1), true},
        {"the same, its header in the main header", with(packet(256, 88), &J2kLayout::mPacked, 2), true},
    };
    constexpr size_t Ceiling = size_t(64) << 20;
    constexpr rlim_t CpuSeconds = 10;
    ImageFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        const std::string bytes = J2kHeaders(c.mLayout);
        EXPECT_LT(bytes.size(), c.mLayout.mPasses > 0 ? 60000u : 50000u);
        folder.Add("header.j2k", bytes);
        const std::string path = folder.Path("header.j2k");
        const int width = static_cast<int>(c.mLayout.mWidth);
        const int height = static_cast<int>(c.mLayout.mHeight);
        const int result = TestSupport::RunUnderMemoryCeiling(
            Ceiling,
            [&] {
                ImagePtr image(ReadJ2kImage(path));
                return image == nullptr ? 0 : image->mWidth == width && image->mHeight == height ? 1 : 2;
            },
            CpuSeconds);
        EXPECT_EQ(c.mReads ? 1 : 0, result);
    }
}
} // namespace
