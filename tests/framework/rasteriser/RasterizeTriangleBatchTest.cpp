/*
 * Checks that RasterizeTriangleBatch, given many strips at once, leaves exactly the pixels of one
 * RasterizeTriangleList call per strip on a single worker. Each case is drawn first as the
 * one-call-a-strip reference in three pixel formats, then as a batch under several worker
 * settings, and the surfaces' memory must match. The cases cover a mesh of separate triangles with
 * mixed vertex colour, overlapping quads (turned, mirrored, or upright on whole texels), strips
 * that draw nothing, strips with corners far outside the clip, and an empty batch. Each case is
 * drawn with and without a cutting clip or filtering. Draw shares one texture and one surface
 * pattern between both ways of drawing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "RasterTestSupport.h"
#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/rasteriser/RasterWorkers.h"
#include "framework/rasteriser/RasterizeTriangleList.h"
#include "framework/rasteriser/TriangleDrawTable.h"

using namespace Lumo;
using namespace RasterTest;

namespace
{
// One strip of a batch: its vertices, the global colour, and whether vertex colours are used.
struct BatchStrip
{
    std::vector<TriangleVertex> mVertices;
    Color mColour;
    uint8_t mVertexColour;
};

// A named set of strips drawn with one clip and one filtering flag. mBilinear is shared by the
// whole batch, as RasterizeTriangleBatch takes it once.
struct BatchCase
{
    const char* mName;
    std::vector<BatchStrip> mStrips;
    Rect mClip;
    uint8_t mBilinear;
};

// Separate triangles of a wobbling grid, as a mesh hands them over: every third without vertex
// colour, one of those with all its corners' colours 0, so that it must draw without them.
std::vector<BatchStrip> BatchMesh(const Color& colour)
{
    std::vector<BatchStrip> strips;
    // Grid point (i, j) is about 9 pixels from its neighbours and wobbles by up to 2 pixels, so
    // edges are not axis-aligned. With i and j up to 7, points reach about x = 68, past the
    // 64-pixel surface. The texture position runs from 0 to 1 over the grid, and the top two
    // colour bits step through alpha 0x00, 0x40, 0x80 and 0xC0.
    const auto at = [](int i, int j) {
        return V(2.3f + i * 9.1f + std::sin(j * 0.9f) * 2.0f, 1.7f + j * 8.7f + std::cos(i * 0.7f) * 2.0f, i / 7.0f,
                 j / 7.0f, 0x40000000u * static_cast<uint32_t>((i + j) % 4) + 0x1F2F3Fu * static_cast<uint32_t>(i * 7 + j));
    };
    int k = 0;
    // Seven by seven cells, two triangles each, make 98 strips of three vertices.
    for (int j = 0; j < 7; ++j)
        for (int i = 0; i < 7; ++i)
            for (const std::vector<TriangleVertex>& t : {std::vector<TriangleVertex>{at(i, j), at(i + 1, j), at(i, j + 1)},
                                                        std::vector<TriangleVertex>{at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)}})
            {
                // The vertex-colour flag is off for every k divisible by 3. The k % 6 == 3 strips
                // are a subset of those, so zeroing their colours only matters if a path reads
                // vertex colours it was told to skip.
                BatchStrip s{t, colour, static_cast<uint8_t>(k % 3 != 0)};
                if (k % 6 == 3)
                    for (TriangleVertex& v : s.mVertices)
                        v.mColor = 0;
                strips.push_back(s);
                ++k;
            }
    return strips;
}

// Overlapping quads in their own colours, turned, scaled, upright on whole texels (4 x 4 texture)
// and mirrored, followed by strips that draw nothing.
std::vector<BatchStrip> BatchQuads()
{
    std::vector<BatchStrip> strips;
    // Centres spread over about 5 to 63 across and 4 to 64 down, with half-sizes from 3 to 28, so
    // the quads overlap and some cross the surface's edges. The texture coordinates span the whole
    // 4 x 4 texture.
    for (int k = 0; k < 40; ++k)
    {
        const float cx = 5.0f + (k * 37 % 59), cy = 4.0f + (k * 23 % 61), size = 3.0f + k % 11 * 2.5f;
        const float angle = k % 4 == 0 ? 0.0f : k * 0.61f;
        const float c = std::cos(angle) * size, s = std::sin(angle) * size;
        // On k % 7 == 5 the right-hand corners are reflected to the other side, which flips the
        // quad.
        const float mirror = k % 7 == 5 ? -1.0f : 1.0f;
        BatchStrip strip{{V(cx - c + s, cy - s - c, 0, 0, 0xFFFFFFFFu), V(cx + c * mirror + s, cy + s - c, 1, 0, 0xFFFFFFFFu),
                     V(cx - c - s, cy - s + c, 0, 1, 0xFFFFFFFFu), V(cx + c * mirror - s, cy + s + c, 1, 1, 0xFFFFFFFFu)},
                    k % 5 == 0 ? Color(255, 255, 255) : Color(255 - k * 3, 128 + k, 200, 60 + k * 4),
                    0};
        // These are the quads given angle 0 above; their corners are replaced, so their size and
        // centre go unused.
        if (k % 4 == 0)
        {
            // Upright on whole texels: one texel a pixel, texel centres on pixel centres.
            const float x = static_cast<float>(k % 50) + 0.5f, y = static_cast<float>(k * 3 % 50) + 0.5f;
            strip.mVertices = {V(x, y, 0, 0, 0xFFFFFFFFu), V(x + 4, y, 1, 0, 0xFFFFFFFFu), V(x, y + 4, 0, 1, 0xFFFFFFFFu),
                               V(x + 4, y + 4, 1, 1, 0xFFFFFFFFu)};
        }
        strips.push_back(strip);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Two vertices make no triangle.
    strips.push_back({{V(1, 1, 0, 0, 0), V(30, 2, 1, 0, 0)}, Color(255, 255, 255), 0});
    // All three vertices of this triangle have a NaN coordinate or are joined to one, so it is
    // dropped without drawing.
    strips.push_back({{V(nan, 1, 0, 0, 0), V(30, nan, 1, 0, 0), V(3, 40, 0, 1, 0)}, Color(255, 0, 0), 0});
    return strips;
}

// Strips with corners far beyond the clip, some beyond 32-bit numbers: cut by the clip in single
// precision, their pieces reach rows none of their corners' rows come near.
std::vector<BatchStrip> FarCorners(bool first)
{
    // Two sets, one for the unfiltered case and one for the filtered case. Both mix strips with
    // and without vertex colour, and strips of three, four and five vertices.
    if (first)
        return {{{V(-5.69080019f, 49.4300003f, 0.28f, 0.69f, 0xB996C8C6u), V(3694000.0f, 14.6959991f, 0.55f, 0.43f, 0x8C67C958u),
                  V(3.89699994e+09f, 20.6767998f, 0.0f, 0.77f, 0xEA6F830Bu), V(-39400.0f, 20.6851997f, 0.95f, 0.9f, 0x2349C645u)},
                 Color(104, 200, 100, 122), 0},
                {{V(68.4056015f, 51.1436005f, 0.23f, 0.36f, 0x8E60A63Bu), V(48.8755989f, 62.9204025f, 0.32f, 0.67f, 0xBFDAD280u),
                  V(-4.30300006e+09f, 4.49799987e+09f, 0.65f, 0.54f, 0x5B36B580u),
                  V(58.2416f, 73.4204025f, 0.89f, 0.08f, 0x27075684u), V(-4.15360022f, 56.7547989f, 0.07f, 0.21f, 0xEBCEE76Eu)},
                 Color(154, 200, 100, 216), 1},
                {{V(2.044e+09f, 18.2660007f, 0.06f, 0.32f, 0xB8A75069u), V(-69961.0f, 50.7151985f, 0.24f, 0.34f, 0xF909F813u),
                  V(-6.81640005f, -2.288e+09f, 0.03f, 0.09f, 0x46438AE1u), V(4.95199966f, -19992.0f, 0.42f, 0.44f, 0x63E13E3Fu)},
                 Color(118, 200, 100, 218), 1}};
    return {{{V(26.523201f, 11.5711994f, 0.98f, 0.08f, 0x48EBD77Fu), V(23213.0f, 62.3911972f, 0.5f, 0.53f, 0x66B3DB28u),
              V(30.0848007f, -33766.0f, 0.81f, 0.25f, 0xD88DB90Au), V(64.785202f, 35.7883987f, 0.5f, 0.69f, 0xAA9479C2u),
              V(4.49900032e+09f, 16.9640007f, 0.58f, 0.44f, 0xBACA85CCu)},
             Color(2, 200, 100, 49), 1},
            {{V(1.822e+09f, 2.04499994e+09f, 0.09f, 0.57f, 0x3ADD58F2u), V(41.9035988f, 31.0928001f, 0.88f, 0.49f, 0xC004ADEEu),
              V(57.6032028f, 61.2236023f, 0.48f, 0.98f, 0x5299D1BEu), V(4.42280006f, 26982.0f, 0.54f, 0.29f, 0x5B40CFCAu)},
             Color(105, 200, 100, 79), 0},
            {{V(-2.02899994e+09f, 22.5415993f, 0.28f, 0.74f, 0x6EC286BAu), V(-2990000.0f, 17.9300003f, 0.99f, 0.45f, 0x76ED9DECu),
              V(64.8860016f, -2921000.0f, 0.49f, 0.49f, 0xB5F0A52Bu)},
             Color(78, 200, 100, 253), 1},
            {{V(-0.88599968f, 1556000.0f, 0.58f, 0.61f, 0x79B7561Cu), V(-89860.0f, -1380000.0f, 0.2f, 0.05f, 0xB4121274u),
              V(4126000.0f, 3.88200013e+09f, 0.02f, 0.18f, 0x91EAFCB5u), V(72.6727982f, 2182000.0f, 0.61f, 0.81f, 0x781338E3u),
              V(-4889000.0f, -3351000.0f, 0.79f, 0.68f, 0x2472BEBEu)},
             Color(147, 200, 100, 117), 1}};
}

// Draws a case in one pixel format either as one call per strip on a single worker, or as a single
// batch under the given settings. It returns the whole surface memory for comparison. The texture
// and the surface fill are the same for both ways, so only the drawing can differ.
template <typename Pixel>
std::vector<Pixel> Draw(const BatchCase& c, TrianglePixelFormat format, const RasterWorkerSettings* batched)
{
    FakeTexture texture(4, 4);
    // Texel alphas cycle through 0x30, 0x60, 0x90, 0xC0 and 0xF0, so every texel blends and a
    // pixel drawn twice or missed changes the result.
    for (size_t k = 0; k < texture.mPixels.size(); ++k)
        texture.mPixels[k] = 0x30000000u * static_cast<uint32_t>(k % 5 + 1) + 0x102030u * static_cast<uint32_t>(k);
    // The 16-bit formats keep the low half of the fill pattern, 0x7B3D.
    Surface<Pixel> surface(64, 64, static_cast<Pixel>(0x7B3D7B3Du));
    if (batched == nullptr)
    {
        // The strips one call each on one thread, as before batches.
        WorkerSettingsScope scope({1, 0, 0});
        for (const BatchStrip& s : c.mStrips)
            RasterizeTriangleList(s.mVertices.data(), static_cast<int>(s.mVertices.size()), &texture, s.mColour, 0,
                                  c.mClip, surface.Origin(), surface.Pitch(), format, c.mBilinear, s.mVertexColour);
    }
    else
    {
        WorkerSettingsScope scope(*batched);
        // The lists hold pointers into the case's vertex vectors, which outlive the batch call.
        std::vector<TriangleBatchList> lists;
        for (const BatchStrip& s : c.mStrips)
            lists.push_back({s.mVertices.data(), static_cast<int>(s.mVertices.size()), s.mColour, s.mVertexColour});
        RasterizeTriangleBatch(lists.data(), static_cast<int>(lists.size()), &texture, c.mClip, surface.Origin(),
                               surface.Pitch(), format, c.mBilinear);
        // Bands share one reading of the texture: the batch did reach them.
        if (batched->mWorkers > 1 && batched->mMinPixels == 0 && !c.mStrips.empty())
            EXPECT_EQ(1, texture.mBitsCalls) << c.mName;
    }
    // The guard catches writes past the surface's memory, for instance from strips whose far
    // corners are cut badly.
    EXPECT_TRUE(surface.GuardIntact());
    return surface.Memory();
}
} // namespace

// A batch gives the pixels of its strips drawn one call each, on any number of workers, wherever
// the bands fall and whatever stays on the calling thread.
TEST(RasterizeTriangleBatch, DrawsThePixelsOfOneCallAStrip)
{
    FillTriangleDrawTable();
    const BatchCase cases[] = {
        {"mesh", BatchMesh(Color(255, 255, 255)), Rect(0, 0, 64, 64), 1},
        {"mesh in a colour, unfiltered", BatchMesh(Color(200, 220, 240, 180)), Rect(0, 0, 64, 64), 0},
        {"mesh cut by the clip", BatchMesh(Color(255, 255, 255)), Rect(7, 5, 40, 29), 1},
        {"quads", BatchQuads(), Rect(0, 0, 64, 64), 0},
        {"quads cut by the clip", BatchQuads(), Rect(3, 9, 50, 37), 0},
        {"quads filtered", BatchQuads(), Rect(0, 0, 64, 64), 1},
        {"no strips", {}, Rect(0, 0, 64, 64), 0},
        {"far corners", FarCorners(true), Rect(4, 6, 50, 44), 0},
        {"far corners filtered", FarCorners(false), Rect(4, 6, 50, 44), 1},
    };
    // The settings range from one worker to eight, with several band heights and with the other
    // two fields varied. Each must reproduce the reference exactly.
    const std::vector<RasterWorkerSettings> settings = {
        {1, 0, 0}, {2, 0, 5}, {8, 0, 1}, {8, 0, 0}, {8, 1000000, 0}};
    for (const BatchCase& c : cases)
    {
        // The references are drawn once per case and format, then reused for every setting. Rgb555
        // is left out here.
        const auto single8888 = Draw<uint32_t>(c, TrianglePixelFormat::Argb8888, nullptr);
        const auto single888 = Draw<uint32_t>(c, TrianglePixelFormat::Rgb888, nullptr);
        const auto single565 = Draw<uint16_t>(c, TrianglePixelFormat::Rgb565, nullptr);
        for (const RasterWorkerSettings& s : settings)
        {
            EXPECT_EQ(single8888, Draw<uint32_t>(c, TrianglePixelFormat::Argb8888, &s))
                << c.mName << ", 8888, " << s.mWorkers << " workers, bands of " << s.mBandRows;
            EXPECT_EQ(single888, Draw<uint32_t>(c, TrianglePixelFormat::Rgb888, &s))
                << c.mName << ", 888, " << s.mWorkers << " workers, bands of " << s.mBandRows;
            EXPECT_EQ(single565, Draw<uint16_t>(c, TrianglePixelFormat::Rgb565, &s))
                << c.mName << ", 565, " << s.mWorkers << " workers, bands of " << s.mBandRows;
        }
    }
}

