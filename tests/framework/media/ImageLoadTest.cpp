// Finding an image file by name, its alpha companion, and the TGA reader.
#include "framework/media/ImageTestSupport.h"

#include "framework/media/J2kCodec.h"
#include "platform/J2kCodec.h"

#include <thread>

using namespace ImageTest;
using namespace ImageFixtures;
using Lumo::ImageLib::Image;
using Lumo::LoadImageFile;

namespace
{
enum class Kind
{
    Tga,
    Jpg,
    Png,
    GreyPng,
    Gif,
    J2k,
    Jp2
};

std::string MakeFile(Kind kind, int width, int height)
{
    // The seed comes from the size, so files of different sizes hold different pixels.
    const Pixels pixels = Photo(width, height, static_cast<uint32_t>(width * 100 + height));
    switch (kind)
    {
    case Kind::Tga: return Tga(width, height, pixels);
    case Kind::Jpg: return EncodeJpeg(width, height, pixels, JpegKind::Rgb);
    case Kind::Png: return PngOf(width, height, pixels);
    case Kind::GreyPng:
    {
        PngFixture fixture;
        fixture.mWidth = width;
        fixture.mHeight = height;
        fixture.mColorType = PNG_COLOR_TYPE_GRAY;
        return EncodePng(fixture, MakePngContent(fixture));
    }
    case Kind::Gif:
    {
        GifFixture fixture;
        fixture.mWidth = width;
        fixture.mHeight = height;
        fixture.mColors = {0x102030, 0xF0E0D0};
        // Every pixel uses colour index 1.
        fixture.mIndices.assign(static_cast<size_t>(width) * height, 1);
        return GifByHand(fixture);
    }
    case Kind::J2k: return EncodeJ2k(width, height, pixels, J2kFixture{});
    case Kind::Jp2: return EncodeJ2k(width, height, pixels, J2kFixture{true});
    }
    return {};
}

struct FileEntry
{
    const char* mName;
    Kind mKind;
    int mWidth;
    int mHeight;
};

enum class Expect
{
    Nothing,
    Opaque,        // the colour file as its reader gives it
    AlphaFromGrey, // the colour file with the grey file's values as alpha
    AlphaOnly,     // the grey file's values as alpha over AlphaOnlyColor
};

struct LoadCase
{
    const char* mWhat;
    std::vector<FileEntry> mFiles;
    const char* mRequest;
    Expect mExpect;
    const char* mColorFile; // the file whose pixels the result carries
    // The file whose values become the alpha, if there is one.
    const char* mAlphaFile;
};

// The cases show the search for a name without an extension: TGA, JPEG, PNG and GIF are tried in
// that order, and the code stream comes before the JP2 file. A backslash counts as a separator. An
// extension picks its one reader whatever its case, and an extension that no reader knows loads
// nothing. _name supplies alpha only when it has the colour file's size, and name_ alone gives an
// alpha-only image.
const LoadCase LoadCases[] = {
    {"the TGA comes before the PNG", {{"img/sky.tga", Kind::Tga, 3, 2}, {"img/sky.png", Kind::Png, 5, 2}},
     "img\\sky", Expect::Opaque, "img/sky.tga", nullptr},
    {"the PNG after the TGA and JPEG attempts failed", {{"img/sky.png", Kind::Png, 5, 2}},
     "img/sky", Expect::Opaque, "img/sky.png", nullptr},
    {"an extension picks its reader in any case",
     {{"img/sky.tga", Kind::Tga, 3, 2}, {"img/sky.png", Kind::Png, 5, 2}},
     "img/sky.PNG", Expect::Opaque, "img/sky.png", nullptr},
    {"an extension of no reader tries none", {{"img/sky.jpg", Kind::Jpg, 8, 8}}, "img/sky.jpeg",
     Expect::Nothing, nullptr, nullptr},
    {"the GIF reader comes fourth", {{"img/anim.gif", Kind::Gif, 6, 2}}, "img/anim", Expect::Opaque,
     "img/anim.gif", nullptr},
    {"the code stream comes before the JP2 file",
     {{"img/pic.j2k", Kind::J2k, 7, 2}, {"img/pic.jp2", Kind::Jp2, 9, 2}}, "img/pic", Expect::Opaque,
     "img/pic.j2k", nullptr},
    {"a JP2 file alone", {{"img/pic.jp2", Kind::Jp2, 9, 2}}, "img/pic", Expect::Opaque, "img/pic.jp2", nullptr},
    {"_name gives the alpha", {{"img/sky.jpg", Kind::Jpg, 8, 8}, {"img/_sky.png", Kind::GreyPng, 8, 8}},
     "img/sky", Expect::AlphaFromGrey, "img/sky.jpg", "img/_sky.png"},
    {"an alpha file of another size is ignored",
     {{"img/sky.jpg", Kind::Jpg, 8, 8}, {"img/_sky.png", Kind::GreyPng, 4, 4}}, "img/sky", Expect::Opaque,
     "img/sky.jpg", nullptr},
    {"the alpha file is looked for with the name's own extension",
     {{"img/sky.jpg", Kind::Jpg, 8, 8}, {"img/_sky.png", Kind::GreyPng, 8, 8}}, "img/sky.jpg", Expect::Opaque,
     "img/sky.jpg", nullptr},
    {"name_ alone gives an alpha-only image", {{"img/glow_.png", Kind::GreyPng, 4, 3}}, "img/glow",
     Expect::AlphaOnly, nullptr, "img/glow_.png"},
    {"_name wins over name_",
     {{"img/glow_.png", Kind::GreyPng, 4, 3}, {"img/_glow.png", Kind::GreyPng, 5, 3}}, "img/glow",
     Expect::AlphaOnly, nullptr, "img/_glow.png"},
    {"a name without folder", {{"top.png", Kind::Png, 5, 2}, {"_top.png", Kind::GreyPng, 5, 2}}, "top",
     Expect::AlphaFromGrey, "top.png", "_top.png"},
    {"nothing at all", {}, "img/none", Expect::Nothing, nullptr, nullptr},
};

// Every case, from loose files and from a pack.
TEST(LoadImageFile, FindsFilesAndAlphaCompanionsByTheNameRules)
{
    Lumo::LoadJ2kCodec();
    // Each case runs twice, from loose files and from a pack, and both runs must give the same
    // result.
    for (bool packed : {false, true})
    {
        for (const LoadCase& c : LoadCases)
        {
            SCOPED_TRACE(std::string(c.mWhat) + (packed ? " (packed)" : " (loose)"));
            ImageFolder folder(packed);
            for (const FileEntry& file : c.mFiles)
                folder.Add(file.mName, MakeFile(file.mKind, file.mWidth, file.mHeight));
            folder.Commit();

            // true turns on the alpha companions. The reference images below load each file alone,
            // with false.
            ImagePtr image(LoadImageFile(folder.Path(c.mRequest), true));
            if (c.mExpect == Expect::Nothing)
            {
                EXPECT_EQ(nullptr, image);
                continue;
            }
            ASSERT_NE(nullptr, image);
            ImagePtr color(c.mColorFile ? LoadImageFile(folder.Path(c.mColorFile), false) : nullptr);
            ImagePtr alpha(c.mAlphaFile ? LoadImageFile(folder.Path(c.mAlphaFile), false) : nullptr);
            // The expected size comes from the colour file, or from the alpha file when the result
            // is alpha only.
            const Image& shape = color ? *color : *alpha;
            Pixels expected(static_cast<size_t>(shape.mWidth) * shape.mHeight);
            for (size_t i = 0; i < expected.size(); ++i)
            {
                switch (c.mExpect)
                {
                case Expect::Opaque: expected[i] = color->mBits[i]; break;
                // The low byte of each grey pixel, shifted into the top byte, replaces the colour
                // pixel's alpha.
                case Expect::AlphaFromGrey: expected[i] = (color->mBits[i] & 0xFFFFFF) | alpha->mBits[i] << 24; break;
                // 0xFFFFFF is the default AlphaOnlyColor, which a later test checks.
                case Expect::AlphaOnly: expected[i] = alpha->mBits[i] << 24 | 0xFFFFFF; break;
                case Expect::Nothing: break;
                }
            }
            EXPECT_TRUE(SamePixels(expected, image.get(), shape.mWidth, shape.mHeight));
            if (c.mExpect == Expect::Opaque && c.mColorFile)
                EXPECT_EQ(0xFFu, image->mBits[0] >> 24);
        }
    }
}

TEST(LoadImageFile, WithoutTheCodecJpeg2000FilesFailAndTheSearchGoesOn)
{
    Lumo::FreeJ2kCodec();
    Platform::J2kLibraryFake absent;
    absent.mAbsent = true;
    // The fake makes the codec library absent, so LoadJ2kCodec fails.
    Platform::SetJ2kLibraryFake(absent);
    EXPECT_FALSE(Lumo::LoadJ2kCodec());

    ImageFolder folder;
    folder.Add("pic.j2k", MakeFile(Kind::J2k, 7, 2));
    folder.Add("pic.jp2", MakeFile(Kind::Jp2, 9, 2));
    folder.Add("pic_.png", MakeFile(Kind::GreyPng, 4, 4));
    // Both JPEG 2000 files fail without the codec, and without alpha lookup nothing else is found.
    EXPECT_EQ(nullptr, ImagePtr(LoadImageFile(folder.Path("pic"), false)));
    // With alpha lookup the search goes on to pic_.png and gives its 4-wide alpha-only image.
    ImagePtr alphaOnly(LoadImageFile(folder.Path("pic"), true));
    ASSERT_NE(nullptr, alphaOnly);
    EXPECT_EQ(4, alphaOnly->mWidth);

    // Clearing the fake lets the codec load, and then the 7-wide code stream is found first.
    Platform::SetJ2kLibraryFake({});
    EXPECT_TRUE(Lumo::LoadJ2kCodec());
    EXPECT_EQ(7, ImagePtr(LoadImageFile(folder.Path("pic"), false))->mWidth);
}

// Loading threads each set their own colour around their loads and never see another's.
TEST(LoadImageFile, AlphaOnlyColorBelongsToTheLoadingThread)
{
    ImageFolder folder;
    folder.Add("glow_.png", MakeFile(Kind::GreyPng, 8, 8));
    const std::string path = folder.Path("glow");
    EXPECT_EQ(0xFFFFFFu, Lumo::ImageLib::AlphaOnlyColor);

    auto load = [&path](uint32_t color, int* wrong) {
        for (int round = 0; round < 40; ++round)
        {
            // Each thread sets its colour before its load and restores white after it. The test
            // fails if the other thread's value or that reset shows in this thread's pixels.
            Lumo::ImageLib::AlphaOnlyColor = color;
            ImagePtr image(LoadImageFile(path, true));
            Lumo::ImageLib::AlphaOnlyColor = 0xFFFFFF;
            // All 64 pixels of the 8x8 image must carry this thread's colour, and a failed load
            // also counts as wrong.
            for (int i = 0; image && i < 64; ++i)
                *wrong += (image->mBits[i] & 0xFFFFFF) != color;
            *wrong += image == nullptr;
        }
    };
    int wrongA = 0, wrongB = 0;
    std::thread a(load, 0x123456u, &wrongA);
    std::thread b(load, 0xABCDEFu, &wrongB);
    a.join();
    b.join();
    EXPECT_EQ(0, wrongA);
    EXPECT_EQ(0, wrongB);
}

TEST(ReadTgaImage, ReadsOnlyUncompressed32BitTopLeftFiles)
{
    const Pixels pixels = Photo(5, 3, 7, true);
    struct TgaCase
    {
        const char* mWhat;
        std::string mBytes;
        bool mLoads;
    };
    // Tga's defaults give the one form the reader accepts: 32 bits, top-left origin, uncompressed.
    // The extra arguments set bit depth, descriptor, image type, ID and colour map, as the case
    // names show.
    const std::string good = Tga(5, 3, pixels);
    // A TGA header is 18 bytes, so the 17-byte prefix is one byte short.
    const TgaCase cases[] = {
        {"32-bit, top-left origin", good, true},
        {"with an image ID and a colour map to skip", Tga(5, 3, pixels, 32, 0x28, 2, "made by hand", 4), true},
        {"24-bit", Tga(5, 3, pixels, 24), false},
        {"bottom-up", Tga(5, 3, pixels, 32, 0x08), false},
        {"run-length encoded", Tga(5, 3, pixels, 32, 0x28, 10), false},
        {"colour-mapped", Tga(5, 3, pixels, 32, 0x28, 1), false},
        {"a header cut short", good.substr(0, 17), false},
        {"at the size limit", Tga(0x8000, 0x8000, {}), false},
        {"empty", Tga(0, 3, {}), false},
        // Pixels the file does not hold are refused before any room is made for them.
        {"a pixel cut in two", good.substr(0, good.size() - 2), false},
        {"18 bytes declaring 65535x16383", Tga(65535, 16383, {}), false},
        {"a colour map past the end", Tga(5, 3, pixels, 32, 0x28, 2, "", 4).replace(5, 2, "\xFF\xFF"), false},
    };
    for (const TgaCase& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        ImagePtr image = Decode(Lumo::ReadTgaImage, c.mBytes);
        EXPECT_EQ(c.mLoads, image != nullptr);
        // Pixels are compared only for the files that load.
        if (image && c.mLoads)
            EXPECT_TRUE(SamePixels(pixels, image.get(), 5, 3));
    }
}
} // namespace
