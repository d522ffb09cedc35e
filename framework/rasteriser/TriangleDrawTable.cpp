/*
 * Picks a fill routine for a triangle from flag bits and destination format. A 128-entry constant
 * table is built at compile time from four per-format routine sets. An atomic live table starts
 * empty: FillTriangleDrawTable copies the constants in, SetTriangleDrawEntry can replace one
 * entry, and dispatch calls whatever the live entry holds. The rectangle and band fast paths are
 * handed out only while the live entry still equals the constant one, so a replaced routine is
 * never bypassed.
 */
#include "framework/rasteriser/TriangleDrawTable.h"

#include <array>
#include <atomic>

#include "framework/rasteriser/TriangleFillRoutines.h"

namespace Lumo
{
namespace
{
// The routines of one destination format, by table offset: the two untextured ones with vertex
// colour, then offsets 16 to 31.
struct FormatRoutines
{
    // Used for untextured entries with vertex colour but no global colour; mModGlob serves the
    // same entries when the global-colour bit is also set.
    TriangleDrawRoutine mMod;
    TriangleDrawRoutine mModGlob;
    // Indexed by table offset minus 16, so its bits follow the index layout: 8 texture alpha, 4
    // vertex colour, 2 global colour, 1 bilinear.
    TriangleDrawRoutine mTextured[16];
};

constexpr FormatRoutines kRoutines8888 = {
    DrawTriangle_8888_Mod,
    DrawTriangle_8888_ModGlob,
    {DrawTriangle_8888_Tex, DrawTriangle_8888_TexBil, DrawTriangle_8888_TexGlob, DrawTriangle_8888_TexGlobBil,
     DrawTriangle_8888_TexMod, DrawTriangle_8888_TexModBil, DrawTriangle_8888_TexModGlob,
     DrawTriangle_8888_TexModGlobBil, DrawTriangle_8888_TexAlpha, DrawTriangle_8888_TexAlphaBil,
     DrawTriangle_8888_TexAlphaGlob, DrawTriangle_8888_TexAlphaGlobBil, DrawTriangle_8888_TexAlphaMod,
     DrawTriangle_8888_TexAlphaModBil, DrawTriangle_8888_TexAlphaModGlob, DrawTriangle_8888_TexAlphaModGlobBil},
};

// The 32-bit RGB block has no opaque textured routines of its own: the ARGB ones write the same
// words there, with 0xFF in the top byte.
constexpr FormatRoutines kRoutines888 = {
    DrawTriangle_888_Mod,
    DrawTriangle_888_ModGlob,
    {DrawTriangle_8888_Tex, DrawTriangle_8888_TexBil, DrawTriangle_888_TexGlob, DrawTriangle_888_TexGlobBil,
     DrawTriangle_888_TexMod, DrawTriangle_888_TexModBil, DrawTriangle_888_TexModGlob,
     DrawTriangle_888_TexModGlobBil, DrawTriangle_888_TexAlpha, DrawTriangle_888_TexAlphaBil,
     DrawTriangle_888_TexAlphaGlob, DrawTriangle_888_TexAlphaGlobBil, DrawTriangle_888_TexAlphaMod,
     DrawTriangle_888_TexAlphaModBil, DrawTriangle_888_TexAlphaModGlob, DrawTriangle_888_TexAlphaModGlobBil},
};

constexpr FormatRoutines kRoutines565 = {
    DrawTriangle_565_Mod,
    DrawTriangle_565_ModGlob,
    {DrawTriangle_565_Tex, DrawTriangle_565_TexBil, DrawTriangle_565_TexGlob, DrawTriangle_565_TexGlobBil,
     DrawTriangle_565_TexMod, DrawTriangle_565_TexModBil, DrawTriangle_565_TexModGlob,
     DrawTriangle_565_TexModGlobBil, DrawTriangle_565_TexAlpha, DrawTriangle_565_TexAlphaBil,
     DrawTriangle_565_TexAlphaGlob, DrawTriangle_565_TexAlphaGlobBil, DrawTriangle_565_TexAlphaMod,
     DrawTriangle_565_TexAlphaModBil, DrawTriangle_565_TexAlphaModGlob, DrawTriangle_565_TexAlphaModGlobBil},
};

constexpr FormatRoutines kRoutines555 = {
    DrawTriangle_555_Mod,
    DrawTriangle_555_ModGlob,
    {DrawTriangle_555_Tex, DrawTriangle_555_TexBil, DrawTriangle_555_TexGlob, DrawTriangle_555_TexGlobBil,
     DrawTriangle_555_TexMod, DrawTriangle_555_TexModBil, DrawTriangle_555_TexModGlob,
     DrawTriangle_555_TexModGlobBil, DrawTriangle_555_TexAlpha, DrawTriangle_555_TexAlphaBil,
     DrawTriangle_555_TexAlphaGlob, DrawTriangle_555_TexAlphaGlobBil, DrawTriangle_555_TexAlphaMod,
     DrawTriangle_555_TexAlphaModBil, DrawTriangle_555_TexAlphaModGlob, DrawTriangle_555_TexAlphaModGlobBil},
};

// Untextured entries look at vertex and global colour only; without vertex colour they draw
// nothing, whatever the global colour.
constexpr std::array<TriangleDrawRoutine, kTriangleDrawTableSize> BuildFilledTable()
{
    // Zero-initialised, but the loop overwrites all 128 entries.
    std::array<TriangleDrawRoutine, kTriangleDrawTableSize> table{};
    // Block order matches FormatBlock: 8888 at 0, 888 at 32, 565 at 64 and 555 at 96.
    const FormatRoutines* blocks[4] = {&kRoutines8888, &kRoutines888, &kRoutines565, &kRoutines555};
    for (int block = 0; block < 4; ++block)
    {
        for (int offset = 0; offset < 32; ++offset)
        {
            TriangleDrawRoutine routine = nullptr;
            // Untextured offsets ignore the texture-alpha and bilinear bits. For example, offset
            // 13 (8 + 4 + 1) has bit 2 clear and gets mMod, while offset 7 gets mModGlob.
            if (offset >= 16)
                routine = blocks[block]->mTextured[offset - 16];
            else if ((offset & 4) == 0)
                routine = DrawTriangle_None;
            else
                routine = (offset & 2) != 0 ? blocks[block]->mModGlob : blocks[block]->mMod;
            // For example, block 2 with offset 20 (textured + vertex colour) fills index 84 with
            // kRoutines565.mTextured[4], which is DrawTriangle_565_TexMod.
            table[block * 32 + offset] = routine;
        }
    }
    return table;
}

// Computed at compile time, so it holds its routines before any code runs and can be compared
// against the live table at any moment.
constexpr std::array<TriangleDrawRoutine, kTriangleDrawTableSize> kFilledTable = BuildFilledTable();

// Empty at start (static storage is zeroed before anything runs). Filled by the loading thread
// while the main thread may draw; every writer stores the same routine for an entry.
std::array<std::atomic<TriangleDrawRoutine>, kTriangleDrawTableSize> gTriangleDrawTable;

// Stand-ins for an entry's routine are taken only while the entry holds the table's own.
bool HoldsOwnRoutine(int index)
{
    // The bounds check runs before either array is indexed. The comparison fails before the table
    // is filled and after an entry has been replaced, unless the stored routine equals the built
    // one.
    return index >= 0 && index < kTriangleDrawTableSize &&
           gTriangleDrawTable[index].load(std::memory_order_acquire) == kFilledTable[index];
}

int FormatBlock(TrianglePixelFormat format)
{
    // Any other format value, including unknown ones, maps to block 0.
    switch (format)
    {
    case TrianglePixelFormat::Rgb888:
        return 32;
    case TrianglePixelFormat::Rgb565:
        return 64;
    case TrianglePixelFormat::Rgb555:
        return 96;
    default:
        return 0;
    }
}
} // namespace

int TriangleDrawIndex(uint8_t textured, uint8_t textureAlpha, uint8_t vertexColour, uint8_t globalColour,
                      TrianglePixelFormat format, uint8_t bilinear)
{
    // For example, textured with texture alpha, global colour, bilinear and Rgb565 gives 64 + 16 +
    // 8 + 2 + 1 = 91, which is DrawTriangle_565_TexAlphaGlobBil. The largest possible value is 96
    // + 31 = 127.
    return FormatBlock(format) + (textured ? 16 : 0) + (textureAlpha ? 8 : 0) + (vertexColour ? 4 : 0) +
           (globalColour ? 2 : 0) + (bilinear ? 1 : 0);
}

void DispatchTriangleDraw(uint8_t textured, uint8_t textureAlpha, uint8_t vertexColour, uint8_t globalColour,
                          const RasterVertex* vertices, void* destination, uint32_t pitch,
                          const RasterTexture* texture, const RasterColor* colour, TrianglePixelFormat format,
                          uint8_t bilinear)
{
    // The index is always within 0..127 by construction, so no bounds check is needed here.
    int index = TriangleDrawIndex(textured, textureAlpha, vertexColour, globalColour, format, bilinear);
    // Acquire pairs with the release stores in FillTriangleDrawTable and SetTriangleDrawEntry.
    TriangleDrawRoutine routine = gTriangleDrawTable[index].load(std::memory_order_acquire);
    // The entry is null until it is filled; the triangle is then silently not drawn.
    if (routine != nullptr)
        routine(vertices, destination, pitch, texture, colour);
}

void FillTriangleDrawTable()
{
    for (int i = 0; i < kTriangleDrawTableSize; ++i)
        gTriangleDrawTable[i].store(kFilledTable[i], std::memory_order_release);
}

void SetTriangleDrawEntry(uint8_t textured, uint8_t textureAlpha, uint8_t vertexColour, uint8_t globalColour,
                          TrianglePixelFormat format, uint8_t bilinear, TriangleDrawRoutine routine)
{
    int index = TriangleDrawIndex(textured, textureAlpha, vertexColour, globalColour, format, bilinear);
    // Stores unconditionally, so the last writer for an index wins; a routine set before
    // FillTriangleDrawTable runs is overwritten by it.
    gTriangleDrawTable[index].store(routine, std::memory_order_release);
}

TriangleDrawRoutine GetTriangleDrawEntry(int index)
{
    if (index < 0 || index >= kTriangleDrawTableSize)
        return nullptr;
    return gTriangleDrawTable[index].load(std::memory_order_acquire);
}

TexelRectRoutine GetTexelRectEntry(int index)
{
    // TexelRectRoutineFor still returns null for any offset other than 16, 18, 24 and 26.
    return HoldsOwnRoutine(index) ? TexelRectRoutineFor(index) : nullptr;
}

TriangleBandRoutine GetTriangleBandEntry(int index)
{
    if (!HoldsOwnRoutine(index))
        return nullptr;
    // Splits the index into its offset within the format block and the block number; the default
    // case is block 3, since HoldsOwnRoutine has already limited the index to 0..127.
    const int offset = index % 32;
    switch (index / 32)
    {
    case 0:
        return BandRoutine8888(offset);
    case 1:
        return BandRoutine888(offset);
    case 2:
        return BandRoutine565(offset);
    default:
        return BandRoutine555(offset);
    }
}

TriangleDrawRoutine FilledTriangleDrawEntry(int index)
{
    if (index < 0 || index >= kTriangleDrawTableSize)
        return nullptr;
    // Reads the constant table, so the result does not depend on whether the live table has been
    // filled or changed.
    return kFilledTable[index];
}
} // namespace Lumo
