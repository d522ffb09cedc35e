// Damaged files for every reader: random bit flips, cut-off files and extreme header fields.
// None may crash or trip the sanitizers. LUMO_FUZZ_ITERATIONS sets the rounds per reader for
// longer runs.
#include "framework/media/ImageTestSupport.h"

#include "framework/media/J2kCodec.h"

#include <cstdlib>
#include <fstream>

using namespace ImageTest;
using namespace ImageFixtures;

namespace
{
int Iterations()
{
    const char* text = std::getenv("LUMO_FUZZ_ITERATIONS");
    // When the variable is unset, each reader runs 250 rounds. atoi gives 0 for text that is not a
    // number, which runs no rounds.
    return text ? std::atoi(text) : 250;
}

std::string Mutate(const std::string& original, Lcg& random)
{
    std::string bytes = original;
    // Two of the four choices flip bits, so flips are the most common mutation.
    switch (random.Below(4))
    {
    case 0: // bit flips
    case 1:
        // Makes 1 to 8 flips, each toggling one random bit of a random byte.
        for (uint32_t flips = 1 + random.Below(8); flips > 0 && !bytes.empty(); --flips)
            bytes[random.Below(static_cast<uint32_t>(bytes.size()))] ^= static_cast<char>(1u << random.Below(8));
        break;
    case 2: // cut off
        // Keeps a random prefix shorter than the file, which may be empty.
        bytes.resize(random.Below(static_cast<uint32_t>(bytes.size())));
        break;
    default: // a 16-bit field in the header set to an extreme
    {
        static const uint16_t Extremes[] = {0, 1, 0x7FFF, 0x8000, 0xFFFF};
        const uint16_t value = Extremes[random.Below(5)];
        // The position lies within the first 48 bytes and at least one byte before the end, so
        // that the second byte fits. The value is written low byte first.
        const size_t at = random.Below(static_cast<uint32_t>(std::min<size_t>(bytes.size() - 1, 48)));
        bytes[at] = static_cast<char>(value & 0xFF);
        bytes[at + 1] = static_cast<char>(value >> 8);
        break;
    }
    }
    return bytes;
}

void Fuzz(Reader reader, const std::vector<std::string>& corpus, uint32_t seed)
{
    TestSupport::TempFolder folder;
    const std::string path = folder / "fuzzed";
    Lcg random(seed);
    const int rounds = Iterations();
    for (int round = 0; round < rounds; ++round)
    {
        // Each round mutates a randomly chosen corpus file afresh, so mutations do not pile up.
        const std::string bytes = Mutate(corpus[random.Below(static_cast<uint32_t>(corpus.size()))], random);
        // The temporary stream is closed at the end of this statement, before the reader opens the
        // path.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ImagePtr image(reader(path));
        // A reader may refuse the file. An image it does return must have a positive size and
        // pixels that can all be read.
        if (!image)
            continue;
        ASSERT_GT(image->mWidth, 0) << "round " << round;
        ASSERT_GT(image->mHeight, 0) << "round " << round;
        // Summing touches every pixel, so the sanitizers see any read outside the buffer.
        uint32_t sum = 0; // every pixel readable
        for (uint32_t p : PixelsOf(*image))
            sum += p;
        (void)sum;
    }
}

// Each reader has a fixed seed of its own, so a run repeats exactly.
TEST(ImageFuzz, Tga) { Fuzz(Lumo::ReadTgaImage, {Tga(16, 12, Photo(16, 12, 1, true), 32, 0x28, 2, "id", 3)}, 1); }

TEST(ImageFuzz, Png)
{
    std::vector<std::string> corpus;
    // The corpus holds palette at 4 bits, RGBA at 16 bits and grey at 2 bits. All but the RGBA
    // file are interlaced and carry transparency.
    const int types[] = {PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_GRAY};
    const int depths[] = {4, 16, 2};
    for (int i = 0; i < 3; ++i)
    {
        PngFixture fixture;
        fixture.mColorType = types[i];
        fixture.mBitDepth = depths[i];
        fixture.mInterlaced = i != 1;
        fixture.mTrns = i != 1;
        corpus.push_back(EncodePng(fixture, MakePngContent(fixture)));
    }
    Fuzz(Lumo::ReadPngImage, corpus, 2);
}

TEST(ImageFuzz, Jpeg)
{
    const Pixels pixels = Photo(24, 16, 3);
    Fuzz(Lumo::ReadJpegImage,
         {EncodeJpeg(24, 16, pixels, JpegKind::Rgb), EncodeJpeg(24, 16, pixels, JpegKind::Rgb, true),
          EncodeJpeg(24, 16, pixels, JpegKind::Grey), EncodeJpeg(24, 16, pixels, JpegKind::AdobeCmyk)},
         3);
}

TEST(ImageFuzz, Gif)
{
    GifFixture fixture;
    fixture.mWidth = 20;
    fixture.mHeight = 11;
    Lcg random(4);
    for (int i = 0; i < 16; ++i)
        fixture.mColors.push_back(random.Next() & 0xFFFFFF);
    for (int i = 0; i < 20 * 11; ++i)
        fixture.mIndices.push_back(static_cast<uint8_t>(random.Below(16)));
    fixture.mTransparent = 5;
    GifFixture interlaced = fixture;
    interlaced.mInterlaced = true;
    interlaced.mLocalTable = true;
    Fuzz(Lumo::ReadGifImage, {GifByHand(fixture), GifByHand(interlaced), GifWithGiflib(fixture)}, 4);
}

TEST(ImageFuzz, J2k)
{
    Lumo::LoadJ2kCodec();
    const Pixels pixels = Photo(16, 16, 5, true);
    J2kFixture jp2;
    jp2.mJp2 = true;
    jp2.mComponents = 1;
    J2kFixture tiled;
    tiled.mLayers = 3;
    tiled.mTile = 8;
    Fuzz(Lumo::ReadJ2kImage,
         {EncodeJ2k(16, 16, pixels, J2kFixture{}), EncodeJ2k(16, 16, pixels, jp2), EncodeJ2k(16, 16, pixels, tiled)}, 5);
}
} // namespace
