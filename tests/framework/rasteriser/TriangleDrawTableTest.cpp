/*
 * Checks the triangle draw table and its index. The filled table must match a hand-written grid of
 * routines, and TriangleDrawIndex must place five flag bytes and a pixel format at the expected
 * slot. The table must start empty and gain only what SetTriangleDrawEntry stores. A dispatch with
 * no texture and no vertex colour must leave the surface alone. The index cases show the layout:
 * textured adds 16, alpha 8, vertex 4, global 2 and bilinear 1, and the format picks a block of 32
 * in the order 8888, 888, 565, 555.
 */
#include <gtest/gtest.h>

#include <set>
#include <type_traits>

#include "RasterTestSupport.h"
#include "framework/rasteriser/TriangleDrawTable.h"
#include "framework/rasteriser/TriangleFillRoutines.h"

using namespace Lumo;
using namespace RasterTest;

namespace
{
// The table as written down for the four format blocks, one row per offset.
const TriangleDrawRoutine kExpected[32][4] = {
    {DrawTriangle_None, DrawTriangle_None, DrawTriangle_None, DrawTriangle_None},
    {DrawTriangle_None, DrawTriangle_None, DrawTriangle_None, DrawTriangle_None},
    {DrawTriangle_None, DrawTriangle_None, DrawTriangle_None, DrawTriangle_None},
    {DrawTriangle_None, DrawTriangle_None, DrawTriangle_None, DrawTriangle_None},
    {DrawTriangle_8888_Mod, DrawTriangle_888_Mod, DrawTriangle_565_Mod, DrawTriangle_555_Mod},
    {DrawTriangle_8888_Mod, DrawTriangle_888_Mod, DrawTriangle_565_Mod, DrawTriangle_555_Mod},
    {DrawTriangle_8888_ModGlob, DrawTriangle_888_ModGlob, DrawTriangle_565_ModGlob, DrawTriangle_555_ModGlob},
    {DrawTriangle_8888_ModGlob, DrawTriangle_888_ModGlob, DrawTriangle_565_ModGlob, DrawTriangle_555_ModGlob},
    {DrawTriangle_None, DrawTriangle_None, DrawTriangle_None, DrawTriangle_None},
    {DrawTriangle_None, DrawTriangle_None, DrawTriangle_None, DrawTriangle_None},
    {DrawTriangle_None, DrawTriangle_None, DrawTriangle_None, DrawTriangle_None},
    {DrawTriangle_None, DrawTriangle_None, DrawTriangle_None, DrawTriangle_None},
    {DrawTriangle_8888_Mod, DrawTriangle_888_Mod, DrawTriangle_565_Mod, DrawTriangle_555_Mod},
    {DrawTriangle_8888_Mod, DrawTriangle_888_Mod, DrawTriangle_565_Mod, DrawTriangle_555_Mod},
    {DrawTriangle_8888_ModGlob, DrawTriangle_888_ModGlob, DrawTriangle_565_ModGlob, DrawTriangle_555_ModGlob},
    {DrawTriangle_8888_ModGlob, DrawTriangle_888_ModGlob, DrawTriangle_565_ModGlob, DrawTriangle_555_ModGlob},
    {DrawTriangle_8888_Tex, DrawTriangle_8888_Tex, DrawTriangle_565_Tex, DrawTriangle_555_Tex},
    {DrawTriangle_8888_TexBil, DrawTriangle_8888_TexBil, DrawTriangle_565_TexBil, DrawTriangle_555_TexBil},
    {DrawTriangle_8888_TexGlob, DrawTriangle_888_TexGlob, DrawTriangle_565_TexGlob, DrawTriangle_555_TexGlob},
    {DrawTriangle_8888_TexGlobBil, DrawTriangle_888_TexGlobBil, DrawTriangle_565_TexGlobBil,
     DrawTriangle_555_TexGlobBil},
    {DrawTriangle_8888_TexMod, DrawTriangle_888_TexMod, DrawTriangle_565_TexMod, DrawTriangle_555_TexMod},
    {DrawTriangle_8888_TexModBil, DrawTriangle_888_TexModBil, DrawTriangle_565_TexModBil, DrawTriangle_555_TexModBil},
    {DrawTriangle_8888_TexModGlob, DrawTriangle_888_TexModGlob, DrawTriangle_565_TexModGlob,
     DrawTriangle_555_TexModGlob},
    {DrawTriangle_8888_TexModGlobBil, DrawTriangle_888_TexModGlobBil, DrawTriangle_565_TexModGlobBil,
     DrawTriangle_555_TexModGlobBil},
    {DrawTriangle_8888_TexAlpha, DrawTriangle_888_TexAlpha, DrawTriangle_565_TexAlpha, DrawTriangle_555_TexAlpha},
    {DrawTriangle_8888_TexAlphaBil, DrawTriangle_888_TexAlphaBil, DrawTriangle_565_TexAlphaBil,
     DrawTriangle_555_TexAlphaBil},
    {DrawTriangle_8888_TexAlphaGlob, DrawTriangle_888_TexAlphaGlob, DrawTriangle_565_TexAlphaGlob,
     DrawTriangle_555_TexAlphaGlob},
    {DrawTriangle_8888_TexAlphaGlobBil, DrawTriangle_888_TexAlphaGlobBil, DrawTriangle_565_TexAlphaGlobBil,
     DrawTriangle_555_TexAlphaGlobBil},
    {DrawTriangle_8888_TexAlphaMod, DrawTriangle_888_TexAlphaMod, DrawTriangle_565_TexAlphaMod,
     DrawTriangle_555_TexAlphaMod},
    {DrawTriangle_8888_TexAlphaModBil, DrawTriangle_888_TexAlphaModBil, DrawTriangle_565_TexAlphaModBil,
     DrawTriangle_555_TexAlphaModBil},
    {DrawTriangle_8888_TexAlphaModGlob, DrawTriangle_888_TexAlphaModGlob, DrawTriangle_565_TexAlphaModGlob,
     DrawTriangle_555_TexAlphaModGlob},
    {DrawTriangle_8888_TexAlphaModGlobBil, DrawTriangle_888_TexAlphaModGlobBil, DrawTriangle_565_TexAlphaModGlobBil,
     DrawTriangle_555_TexAlphaModGlobBil},
};

// Entry k is the format whose routines sit at indices 32k to 32k + 31.
const TrianglePixelFormat kFormats[4] = {TrianglePixelFormat::Argb8888, TrianglePixelFormat::Rgb888,
                                          TrianglePixelFormat::Rgb565, TrianglePixelFormat::Rgb555};

// Whether an opaque untextured white triangle reaches the destination through the table.
bool DrawsUntextured(TrianglePixelFormat format)
{
    // A 32-bit surface serves every format; the result only asks whether pixel (1, 1), inside the
    // triangle, is still 0.
    Surface<uint32_t> surface(8, 8, 0);
    RasterVertex corners[3] = {Corner(0, 0), Corner(8, 0), Corner(0, 8)};
    for (auto& c : corners)
        c.mA = c.mR = c.mG = c.mB = 255 << 16;
    RasterTexture texture;
    RasterColor colour{255, 255, 255, 255};
    // Textured 0, alpha 0, vertex 1, global 0 and bilinear 0 give offset 4, a Mod routine once
    // filled. The death test expects a dispatch through an empty entry to leave the surface at 0.
    DispatchTriangleDraw(0, 0, 1, 0, corners, surface.Origin(), surface.Pitch(), &texture, &colour, format, 0);
    return surface.At(1, 1) != 0;
}

// The flag and format parameters have distinct types, so swapping the format with the bilinear
// byte (as another description of the call orders them) cannot compile.
template <typename F, typename... A>
constexpr bool Callable = std::is_invocable_v<F, A...>;
// The accepted order is four flag bytes (textured, alpha, vertex, global), then the format, the
// bilinear byte and the routine.
static_assert(Callable<decltype(&SetTriangleDrawEntry), uint8_t, uint8_t, uint8_t, uint8_t, TrianglePixelFormat,
                       uint8_t, TriangleDrawRoutine>);
static_assert(!Callable<decltype(&SetTriangleDrawEntry), uint8_t, uint8_t, uint8_t, uint8_t, uint8_t,
                        TrianglePixelFormat, TriangleDrawRoutine>);
// A plain int is rejected in the format slot, so the format type does not convert implicitly from
// integers.
static_assert(!Callable<decltype(&SetTriangleDrawEntry), uint8_t, uint8_t, uint8_t, uint8_t, int, uint8_t,
                        TriangleDrawRoutine>);
} // namespace

TEST(TriangleDrawTable, FilledTableMatchesTheWrittenTable)
{
    FillTriangleDrawTable();
    std::set<TriangleDrawRoutine> distinct;
    for (int block = 0; block < 4; ++block)
        for (int offset = 0; offset < 32; ++offset)
        {
            // For example, block 2 (565) at offset 26 is index 90.
            int index = block * 32 + offset;
            EXPECT_EQ(kExpected[offset][block], FilledTriangleDrawEntry(index)) << "index " << index;
            // The live table after a fill must hold exactly what FilledTriangleDrawEntry reports.
            EXPECT_EQ(kExpected[offset][block], GetTriangleDrawEntry(index)) << "index " << index;
            distinct.insert(GetTriangleDrawEntry(index));
        }
    // Each format has 18 routines (Mod, ModGlob and sixteen textured ones), making 72. Less the
    // two 888 slots that reuse 8888 routines, plus DrawTriangle_None, that gives 71.
    EXPECT_EQ(71u, distinct.size());
    // Filling again must leave each entry as the first fill stored it.
    FillTriangleDrawTable(); // a second fill stores the same routines
    for (int index = 0; index < kTriangleDrawTableSize; ++index)
        EXPECT_EQ(FilledTriangleDrawEntry(index), GetTriangleDrawEntry(index));
}

TEST(TriangleDrawTable, IndexFromFlagsAndFormat)
{
    struct Case
    {
        uint8_t textured, alpha, vertex, global, bilinear;
        TrianglePixelFormat format;
        int index;
    };
    // Traced: (1, 1, 0, 1, 0) is 16 + 8 + 2 = 26, and Rgb565 adds 64 to give 90; 0x80 in all five
    // bytes with Rgb555 reaches 96 + 31 = 127.
    const Case cases[] = {
        {0, 0, 0, 0, 0, TrianglePixelFormat::Argb8888, 0},
        {1, 1, 0, 1, 0, TrianglePixelFormat::Argb8888, 26},
        {1, 1, 0, 1, 0, TrianglePixelFormat::Rgb888, 58},
        {1, 1, 0, 1, 0, TrianglePixelFormat::Rgb565, 90},
        {1, 1, 0, 1, 0, TrianglePixelFormat::Rgb555, 122},
        {0x80, 0x80, 0x80, 0x80, 0x80, TrianglePixelFormat::Rgb555, 127}, // any non-zero byte is on
        {1, 0, 1, 0, 1, static_cast<TrianglePixelFormat>(0), 21},         // unknown codes draw as ARGB
        {1, 0, 1, 0, 1, static_cast<TrianglePixelFormat>(1), 21},
        {0, 0, 1, 1, 0, static_cast<TrianglePixelFormat>(0x8888), 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, TriangleDrawIndex(c.textured, c.alpha, c.vertex, c.global, c.format, c.bilinear));
}

// Each run of a death test starts a fresh process, so these see the table as the program starts.
TEST(TriangleDrawTableDeathTest, EmptyUntilFilledThenParticleEntriesAlone)
{
    // The threadsafe style re-runs the test binary for the child, so the statement sees the table
    // before anything has filled it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            for (int i = 0; i < kTriangleDrawTableSize; ++i)
                ok = ok && GetTriangleDrawEntry(i) == nullptr;
            for (TrianglePixelFormat format : kFormats)
                ok = ok && !DrawsUntextured(format);
            // What the particle emitter stores, in its order.
            SetTriangleDrawEntry(1, 1, 0, 1, TrianglePixelFormat::Argb8888, 0, DrawTriangle_8888_TexAlphaGlob);
            SetTriangleDrawEntry(1, 1, 0, 1, TrianglePixelFormat::Rgb888, 0, DrawTriangle_888_TexAlphaGlob);
            SetTriangleDrawEntry(1, 1, 0, 1, TrianglePixelFormat::Rgb565, 0, DrawTriangle_565_TexAlphaGlob);
            SetTriangleDrawEntry(1, 1, 0, 1, TrianglePixelFormat::Rgb555, 0, DrawTriangle_555_TexAlphaGlob);
            for (int i = 0; i < kTriangleDrawTableSize; ++i)
            {
                // Offset 26 of each block: 26, 26 + 32, 26 + 64 and 26 + 96.
                bool particle = i == 26 || i == 58 || i == 90 || i == 122;
                // Each particle entry must equal the routine a full fill puts there, and every
                // other entry must still be null.
                ok = ok && (GetTriangleDrawEntry(i) == (particle ? FilledTriangleDrawEntry(i) : nullptr));
            }
            ok = ok && !DrawsUntextured(TrianglePixelFormat::Argb8888);
            FillTriangleDrawTable();
            ok = ok && DrawsUntextured(TrianglePixelFormat::Argb8888);
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(TriangleDrawTable, UntexturedWithoutVertexColourDrawsNothingInAnyFormat)
{
    // Filled first, so the entries reached here hold DrawTriangle_None rather than null.
    FillTriangleDrawTable();
    for (TrianglePixelFormat format : kFormats)
        for (uint8_t global : {0, 1})
        {
            // The sentinel value must survive the draw unchanged.
            Surface<uint32_t> surface(8, 8, 0x12345678u);
            RasterVertex corners[3] = {Corner(0, 0), Corner(8, 0), Corner(0, 8)};
            RasterTexture texture;
            RasterColor colour{128, 255, 0, 0};
            // Textured 0, alpha 1, vertex 0, global 0 or 1, and bilinear 1 give offsets 9 and 11
            // in each block, both DrawTriangle_None in the grid.
            DispatchTriangleDraw(0, 1, 0, global, corners, surface.Origin(), surface.Pitch(), &texture, &colour, format,
                                 1);
            EXPECT_EQ(0x12345678u, surface.At(1, 1));
        }
}
