/*
 * Checks every draw-table routine against frozen pixel digests. DigestOf replays a seeded series
 * of random scenes: a texture, a global colour, three corners and a randomly filled surface. It
 * hands each scene to a draw callable and folds every resulting pixel into one 64-bit digest. The
 * first test calls each routine directly. The second calls each band routine once per row band
 * through the same callable shape, so both must give the same digest for the same seed. Any change
 * in how many generator values are drawn, or in their order, shifts every later scene and every
 * stored digest.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "RasterTestSupport.h"
#include "framework/rasteriser/TriangleDrawTable.h"

using namespace Lumo;
using namespace RasterTest;

// Every routine's output over a fixed set of random scenes, folded into one digest per table entry
// and compared with the digests the routines gave when their pixels were last checked by hand and
// by the twin comparison. Any change to a stored pixel, in any routine, shows up here; the scenes
// favour what speed-ups touch: long spans, axis-aligned spans, texture coordinates inside, at and
// past the texture's edges, wrapping attributes, and every alpha band.
namespace
{
constexpr int kWidth = 150;
constexpr int kHeight = 40;
constexpr int kScenes = 120;

// FNV-1a over the word's four bytes, lowest first: 0x0A0B0C0D feeds 0x0D, 0x0C, 0x0B, then 0x0A. A
// 16-bit pixel still feeds four bytes, the upper two being zero.
uint64_t Fold(uint64_t digest, uint32_t word)
{
    for (int k = 0; k < 4; ++k)
    {
        digest ^= (word >> (8 * k)) & 0xFF;
        digest *= 0x100000001B3ull;
    }
    return digest;
}

// Returns a value in low..high inclusive by reducing the generator's output modulo the range size,
// so callers must pass low <= high; Pick(random, 0, 255) is random() % 256.
int32_t Pick(std::mt19937& random, int32_t low, int32_t high)
{
    return low + static_cast<int32_t>(random() % static_cast<uint32_t>(high - low + 1));
}

// A colour channel in 16.16: mostly 0..255, sometimes pinned at the ends, rarely any 32-bit value.
int32_t Channel(std::mt19937& random)
{
    // Of eight equally likely cases, one gives 255.0, one 0.0, one the raw generator output read
    // as signed, and five a uniform value below 256.0.
    switch (random() % 8)
    {
    case 0:
        return 255 << 16;
    case 1:
        return 0;
    case 2:
        return static_cast<int32_t>(random());
    default:
        return Pick(random, 0, (256 << 16) - 1);
    }
}

// draw(corners, origin, pitch, texture, colour) draws one scene's triangle.
template <typename Pixel, typename Draw>
uint64_t DigestOf(Draw draw, uint32_t seed)
{
    // Seeding on each call makes the scenes for one seed identical in both tests, which is what
    // lets the band routines be held to the whole-triangle digests.
    std::mt19937 random(seed);
    uint64_t digest = 0xCBF29CE484222325ull;
    for (int scene = 0; scene < kScenes; ++scene)
    {
        const int tw = 1 + static_cast<int>(random() % 40), th = 1 + static_cast<int>(random() % 40);
        FakeTexture texture(tw, th);
        for (uint32_t& t : texture.mPixels)
        {
            t = random();
            // One texel in six gets an opaque top byte, one a cleared top byte, one only its top
            // four bits cleared; the other three keep the drawn value.
            switch (random() % 6)
            {
            case 0:
                t |= 0xFF000000u;
                break;
            case 1:
                t &= 0x00FFFFFFu;
                break;
            case 2:
                t &= 0x0FFFFFFFu; // around the skip threshold
                break;
            default:
                break;
            }
        }
        const RasterTexture record = texture.Record();
        // A braced list evaluates left to right, so the four components always take generator
        // values in the same order; the first is 255 in about a third of scenes.
        const RasterColor global = {random() % 3 == 0 ? 255 : Pick(random, 0, 255), Pick(random, 0, 255),
                                    Pick(random, 0, 255), Pick(random, 0, 255)};

        RasterVertex corners[3];
        // Drawn before the corners in every scene, used or not, so the values that follow stay in
        // step.
        const bool axisAligned = random() % 3 == 0;
        for (int k = 0; k < 3; ++k)
        {
            RasterVertex& c = corners[k];
            // 16.16 positions from 0 up to one unit below the surface's width or height, so every
            // corner lies on the surface.
            c.mX = Pick(random, 0, (kWidth << 16) - 1);
            c.mY = Pick(random, 0, (kHeight << 16) - 1);
            c.mA = Channel(random);
            c.mR = Channel(random);
            c.mG = Channel(random);
            c.mB = Channel(random);
            switch (random() % 4)
            {
            case 0: // anywhere, far outside included
                c.mU = static_cast<int32_t>(random());
                c.mV = static_cast<int32_t>(random());
                break;
            case 1: // a texel beyond each edge
                // From one texel before 0 to one texel past the edge: for tw = 3, -65536 to
                // 262144.
                c.mU = Pick(random, -(1 << 16), (tw + 1) << 16);
                c.mV = Pick(random, -(1 << 16), (th + 1) << 16);
                break;
            default: // inside
                c.mU = Pick(random, 0, (tw << 16) - 1);
                c.mV = Pick(random, 0, (th << 16) - 1);
                break;
            }
        }
        if (axisAligned) // v constant along every span, u across the whole texture
        {
            corners[1].mY = corners[0].mY;
            corners[1].mV = corners[0].mV;
            corners[2].mV = corners[0].mV + Pick(random, -(4 << 16), 4 << 16);
            corners[1].mU = corners[0].mU + Pick(random, -(tw << 16), tw << 16);
        }

        Surface<Pixel> surface(kWidth, kHeight);
        // Random destination pixels give blending routines varied backgrounds to read; for 16-bit
        // pixels the cast keeps the low 16 bits.
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                surface.At(x, y) = static_cast<Pixel>(random());
        draw(corners, surface.Origin(), surface.Pitch(), &record, &global);
        EXPECT_TRUE(surface.GuardIntact());
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                digest = Fold(digest, surface.At(x, y));
    }
    return digest;
}

// Frozen digests by table index: 8888, 888, 565, 555 blocks of 32.
const uint64_t kDigests[kTriangleDrawTableSize] = {
    0xe582c4bd8e1fa2aaull, 0x96ec0391e0efb1a8ull, 0x86a8d2d2698c91eaull, 0x41d861378b4ded6bull,
    0x88d42b6ae91a5420ull, 0xca65fa177475852ull, 0x28b30b8dbdf84c77ull, 0xa4fcf270945b0511ull,
    0xc97b2feed6e05276ull, 0x883ba28d24b75d14ull, 0x7d05beb8253d15b3ull, 0x3a33250290e8d8e0ull,
    0x655845530ae45c97ull, 0x5ce137bdf7b8771aull, 0x7b747ce4df435915ull, 0x24e9dee2b7d861c4ull,
    0x214691304b6cb5acull, 0xdb26e15600704fdfull, 0x54d1ed5d1c76cc00ull, 0x8d79c274b0a5d7ecull,
    0x16326cd1d824ea31ull, 0xeee91e4a9c765f15ull, 0xbb9be8ab17003715ull, 0xb6986c0f73639512ull,
    0x496e5263d424548ull, 0x3289c462686762a0ull, 0x6addde6a33116e6dull, 0x9317eccb93564423ull,
    0xf6337dcca2cd3ec0ull, 0x26100dab4823c43bull, 0x9c438d35b76f3291ull, 0xb76ad7b64af4f575ull,
    0xf99436f25f3c7ca1ull, 0x2a5c919dc052ac48ull, 0xfbfb942daed1b874ull, 0x532a8aacd84914cdull,
    0x738600ecd528da87ull, 0xe154dee7f18214eeull, 0x1d058d381a27162bull, 0xa5c14965a6d1ff0full,
    0x76cd2e1841424fd7ull, 0xb4698d5da9016a83ull, 0x1ce7ccafbfa77490ull, 0x90a103324a715804ull,
    0xe0cad867edfc8e6aull, 0xf3e81cfba3f45eb1ull, 0x823eeddd03efa783ull, 0x8c4148205bbe5674ull,
    0xf3617b1d8bb6abbcull, 0x7823d403feb378e3ull, 0x8726799c12956941ull, 0x7bbef406f11f1ee2ull,
    0xde388b77ffdb4418ull, 0x9369e2fa1c2f3dacull, 0x768df6f97c336885ull, 0xa5e205f69a1053ffull,
    0x6e12b3ab16ebad13ull, 0x4dfb93b2fba97278ull, 0x368020166ced6e0aull, 0xdd219cfbed6bc351ull,
    0x5cee91401b57279bull, 0xc50565d871f3030ull, 0xbf87646f9ba2c90eull, 0xffef94b544621c16ull,
    0xba47ac1375edc322ull, 0x5cc1c6515ab56a30ull, 0xd46857471fcfe50aull, 0xc4eb06768d443e0ull,
    0x74b301048ded0fe2ull, 0xdd4e4a8cd6328a96ull, 0xce3e81079e6ca12cull, 0x52e7dfca43ecff72ull,
    0x929d1b531081fe0dull, 0xd30788c892b18e31ull, 0x67b81589e7620affull, 0xc0a7b35e89f21975ull,
    0x4dca02aaf2fb59c5ull, 0xb99b9c4bfa9d3498ull, 0x29f054189491e7a6ull, 0x62571e3122aaaed7ull,
    0xefb0f3c48f1171d3ull, 0x6f0cdd64a90cc709ull, 0x6b32b0d3def96fa6ull, 0x3dc2eb879119e1edull,
    0x8ab4a2852b4e20e2ull, 0x2f2e99641faa27bcull, 0x8f7c68afd815fe52ull, 0xb1647ec4a18d2b8cull,
    0xee3fa665ea71a285ull, 0x6072b436d762120bull, 0x583dbf9c286f2e13ull, 0x88ae851f040c59c1ull,
    0x6c10d895f338eb72ull, 0xae081c7427cc7545ull, 0x174368e92bba1925ull, 0x23b0fca473dfe003ull,
    0xe21fca0833f63383ull, 0x104856123d8e85b9ull, 0x2c322cb7265bf824ull, 0xad6b0ef843d0ba28ull,
    0xf9974c481ec8bd77ull, 0x7dc78a508de1448bull, 0x1bed7bd7e3d22a6cull, 0xcfe0b07cd1de641dull,
    0x1613e7ead86e99cbull, 0x2aece8005e77ed73ull, 0x64f2a4fad37c4162ull, 0xfd338334cfcab515ull,
    0x294ddd8b87976214ull, 0x14a0ddbdddae8ed2ull, 0xbc83480d880cbe32ull, 0x365a72d2633a9581ull,
    0x6a800e5db89b30e3ull, 0x4032af9b7fb4c879ull, 0x45c52290902e916ull, 0x6420e3ba9cd8c346ull,
    0x118f61c26ab4a7ddull, 0x35df4be8e594ddaull, 0xbf88d70e9ca2adaaull, 0x56667274dce8ec3eull,
    0xd4309c1fe9a571e9ull, 0x602899cd7ec8f176ull, 0x71913a8eca0efffeull, 0x2f702302bfb7c2c0ull,
    0xcfc6262e20e6508cull, 0xc6e44cc3ad9f83a2ull, 0xa467021dddee87dfull, 0x29a5c98b70c933e5ull,
};
} // namespace

TEST(RoutineDigest, EveryRoutineDrawsTheFrozenPixels)
{
    // Seed 1000 + index gives each entry its own scenes, fixed from run to run.
    for (int index = 0; index < kTriangleDrawTableSize; ++index)
    {
        // Taken from FilledTriangleDrawEntry rather than the live table, so this test needs no
        // prior FillTriangleDrawTable call.
        TriangleDrawRoutine routine = FilledTriangleDrawEntry(index);
        // Indices below 64 are the 8888 and 888 blocks, drawn into 32-bit pixels; the 565 and 555
        // blocks use 16-bit pixels.
        const bool wide = index < 64;
        const uint64_t digest = wide ? DigestOf<uint32_t>(routine, 1000 + index) : DigestOf<uint16_t>(routine, 1000 + index);
        EXPECT_EQ(digest, kDigests[index]) << "table index " << index << ": 0x" << std::hex << digest << "ull";
    }
}

// Bands of one to eight rows, drawn from the bottom up, the outer two reaching past the surface:
// every row as the whole triangle draws it, wherever the band edges fall.
TEST(RoutineDigest, EveryBandTwinDrawsTheFrozenPixelsBandByBand)
{
    // The band entries are read after a fill; ASSERT_NE ends the test at the first empty one
    // instead of calling through null.
    FillTriangleDrawTable();
    for (int index = 0; index < kTriangleDrawTableSize; ++index)
    {
        const TriangleBandRoutine band = GetTriangleBandEntry(index);
        ASSERT_NE(band, nullptr) << "table index " << index;
        // Takes the same parameters as a whole-triangle routine, so DigestOf drives it with the
        // same seed and the result meets the same frozen digest.
        const auto draw = [band](const RasterVertex* corners, void* origin, uint32_t pitch, const RasterTexture* texture,
                                 const RasterColor* colour) {
            std::vector<int32_t> cuts = {INT32_MAX};
            // Heights cycle 1 to 8 from row 40 down, giving cuts INT32_MAX, 40, 39, 37, 34, 30,
            // 25, 19, 12, 4, 3, 1, INT32_MIN.
            for (int32_t row = kHeight, height = 1; row > 0; row -= height, height = height % 8 + 1)
                cuts.push_back(row);
            cuts.push_back(INT32_MIN);
            // Each call passes one band's lower cut, then its upper cut. The first band runs from
            // row 40, past the last surface row, to INT32_MAX. The last runs from row 1 down to
            // INT32_MIN.
            for (size_t k = 1; k < cuts.size(); ++k)
                band(corners, origin, pitch, texture, colour, cuts[k], cuts[k - 1]);
        };
        const uint64_t digest = index < 64 ? DigestOf<uint32_t>(draw, 1000 + index) : DigestOf<uint16_t>(draw, 1000 + index);
        EXPECT_EQ(digest, kDigests[index]) << "table index " << index;
    }
}
