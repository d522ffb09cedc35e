/*
 * Checks RasterizeTriangleList in three ways. First, a fixture replaces all 128 draw-table entries
 * with spies that record each call's vertices, texture, colour, destination and pitch. This shows
 * how strips are walked, how float corners, texture positions and colours become fixed point,
 * which entry the texture, colour and flags choose, how clipping fans the polygon, and how
 * non-finite or runaway triangles are dropped. Second, tests without the fixture draw with the
 * filled table onto real surfaces: the clip's last row and column, a one-to-one texture copy, and
 * concurrent drawing while the table is refilled. Third, band tests compare multi-worker drawing
 * with single-worker drawing and check the pixel threshold and the worker count taken from the
 * environment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>
#include <utility>

#include "RasterTestSupport.h"
#include "framework/base/types/Color.h"
#include "framework/base/types/Rect.h"
#include "framework/rasteriser/RasterWorkers.h"
#include "framework/rasteriser/RasterizeTriangleList.h"
#include "framework/rasteriser/TriangleClipper.h"
#include "framework/rasteriser/TriangleDrawTable.h"
#include "platform/Thread.h"

using namespace Lumo;
using namespace RasterTest;

namespace
{
// What a spy saw in one call. mIndex identifies the table entry that was called.
struct Call
{
    int mIndex;
    RasterVertex mVertices[3];
    RasterTexture mTexture;
    RasterColor mColour;
    void* mDestination;
    uint32_t mPitch;
};

// Shared by all the spies. The fixture clears it in SetUp, and the tests clear it between draws.
std::vector<Call> gCalls;

template <int Index>
void Spy(const RasterVertex* vertices, void* destination, uint32_t pitch, const RasterTexture* texture,
         const RasterColor* colour)
{
    // The vertices and texture are copied, so the record holds the values passed in this call even
    // if their memory is reused later.
    gCalls.push_back({Index, {vertices[0], vertices[1], vertices[2]}, *texture, *colour, destination, pitch});
}

// Fills the table with spies. The table index is the format block times 32 plus five flag bits: 16
// textured, 8 texture alpha, 4 vertex colour, 2 global colour, 1 bilinear. For example, index 89 =
// 64 + 16 + 8 + 1 is a bilinear Rgb565 draw that takes texture alpha.
template <int... I>
void InstallSpies(std::integer_sequence<int, I...>)
{
    const TrianglePixelFormat formats[4] = {TrianglePixelFormat::Argb8888, TrianglePixelFormat::Rgb888,
                                            TrianglePixelFormat::Rgb565, TrianglePixelFormat::Rgb555};
    // Each index gets its own Spy instantiation, so a recorded mIndex tells exactly which entry
    // the rasteriser chose.
    const TriangleDrawRoutine spies[] = {Spy<I>...};
    for (int index = 0; index < 128; ++index)
    {
        int offset = index % 32;
        SetTriangleDrawEntry(offset & 16, offset & 8, offset & 4, offset & 2, formats[index / 32], offset & 1,
                             spies[index]);
    }
}

const Color kWhite(255, 255, 255);
// The clip spans -1000 to 2000 on both axes, wide enough that no test triangle in the fixture is
// cut unless a test passes its own clip.
const Rect kWide(-1000, -1000, 3000, 3000);

class RasterizeTriangleListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallSpies(std::make_integer_sequence<int, 128>());
        gCalls.clear();
    }
    // Restoring the real routines keeps later tests, which draw onto real surfaces, from calling
    // the spies.
    void TearDown() override { FillTriangleDrawTable(); }

    // The destination is a four-word buffer with a pitch of 256. The spies never write, so the
    // buffer serves only as the address the calls must pass through.
    void Draw(const std::vector<TriangleVertex>& vertices, TriangleTextureView* texture = nullptr,
              const Color& colour = kWhite, const Rect& clip = kWide, uint8_t bilinear = 0, uint8_t vertexColour = 0,
              TrianglePixelFormat format = TrianglePixelFormat::Argb8888)
    {
        RasterizeTriangleList(vertices.data(), static_cast<int>(vertices.size()), texture, colour, 0, clip, mPixels,
                              256, format, bilinear, vertexColour);
    }

    static std::pair<int32_t, int32_t> Xy(const RasterVertex& v) { return {v.mX, v.mY}; }
    // Expected corners are converted with Fixed, so comparisons are made in the rasteriser's
    // fixed-point units.
    static std::pair<int32_t, int32_t> Xy(double x, double y) { return {Fixed(x), Fixed(y)}; }

    uint32_t mPixels[4];
};
} // namespace

TEST_F(RasterizeTriangleListTest, WalksTheListAsAStrip)
{
    Draw({V(0, 0), V(10, 0), V(0, 10), V(10, 10)}); // TL, TR, BL, BR
    ASSERT_EQ(2u, gCalls.size());
    EXPECT_EQ(Xy(0, 0), Xy(gCalls[0].mVertices[0]));
    EXPECT_EQ(Xy(10, 0), Xy(gCalls[0].mVertices[1]));
    EXPECT_EQ(Xy(0, 10), Xy(gCalls[0].mVertices[2]));
    // The second triangle of a strip is taken as vertices 1, 3, 2 rather than 1, 2, 3, keeping the
    // same winding as the first.
    EXPECT_EQ(Xy(10, 0), Xy(gCalls[1].mVertices[0]));
    EXPECT_EQ(Xy(10, 10), Xy(gCalls[1].mVertices[1]));
    EXPECT_EQ(Xy(0, 10), Xy(gCalls[1].mVertices[2]));
    EXPECT_EQ(static_cast<void*>(mPixels), gCalls[0].mDestination);
    EXPECT_EQ(256u, gCalls[0].mPitch);

    gCalls.clear();
    // Five collinear vertices still make three triangles. The middle one is built from vertices 1,
    // 3 and 2 in that order.
    Draw({V(0, 0), V(1, 0), V(2, 0), V(3, 0), V(4, 0)}); // flat, but the table gets every survivor
    ASSERT_EQ(3u, gCalls.size());
    EXPECT_EQ(Xy(1, 0), Xy(gCalls[1].mVertices[0]));
    EXPECT_EQ(Xy(3, 0), Xy(gCalls[1].mVertices[1]));
    EXPECT_EQ(Xy(2, 0), Xy(gCalls[1].mVertices[2]));

    gCalls.clear();
    // Zero, one or two vertices make no triangle and call no entry.
    for (int count = 0; count < 3; ++count)
    {
        std::vector<TriangleVertex> few(static_cast<size_t>(count), V(1, 1));
        Draw(few);
    }
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(RasterizeTriangleListTest, ConvertsCornersTextureAndColours)
{
    FakeTexture texture(48, 3, 0xFF000000u);
    // The texture is 48 x 3. The third vertex's v of 2 maps to 6 texels, past the texture's last
    // row, and the expectations below show it is passed on without being limited to the texture.
    Draw({V(1.7f, 2.25f, 0.5f, 1.0f / 3, 0x80FF4020u), V(-1.3f, 5, 1, 0, 0x01020304u), V(3, -0.6f, 0.25f, 2)},
         &texture, Color(10, 20, 30, 40), kWide, 0, 1);
    ASSERT_EQ(1u, gCalls.size());
    const Call& call = gCalls[0];
    EXPECT_EQ(16 + 4 + 2, call.mIndex); // textured, vertex colour, global colour; no texture alpha
    EXPECT_EQ(static_cast<int32_t>(1.7f * 65536.0), call.mVertices[0].mX); // truncated toward zero
    // -1.3 × 65536 is -85196.8, and truncating toward zero gives -85196. Likewise -0.6 gives
    // -39321.
    EXPECT_EQ(-85196, call.mVertices[1].mX);
    EXPECT_EQ(-39321, call.mVertices[2].mY);
    EXPECT_EQ(24 << 16, call.mVertices[0].mU);
    EXPECT_EQ(static_cast<int32_t>(static_cast<double>(1.0f / 3) * 3.0 * 65536.0), call.mVertices[0].mV);
    EXPECT_EQ(6 << 16, call.mVertices[2].mV);
    // Each colour byte is shifted up 16 bits: alpha 0x80 becomes 0x800000 and blue 0x04 becomes
    // 0x040000.
    EXPECT_EQ(0x800000, call.mVertices[0].mA);
    EXPECT_EQ(0xFF0000, call.mVertices[0].mR);
    EXPECT_EQ(0x400000, call.mVertices[0].mG);
    EXPECT_EQ(0x200000, call.mVertices[0].mB);
    EXPECT_EQ(0x040000, call.mVertices[1].mB);
    EXPECT_EQ(texture.mPixels.data(), call.mTexture.mBits);
    EXPECT_EQ(48, call.mTexture.mWidth);
    EXPECT_EQ(3, call.mTexture.mHeight);
    // The texel count is 48 × 3. The maximum u and v are the last column and row, 47 and 2, in
    // fixed point.
    EXPECT_EQ(144u, call.mTexture.mTexelCount);
    EXPECT_EQ(47 << 16, call.mTexture.mMaxU);
    EXPECT_EQ(2 << 16, call.mTexture.mMaxV);
    EXPECT_EQ(11, call.mTexture.mShift);
    EXPECT_EQ(40, call.mColour.mA);
    EXPECT_EQ(10, call.mColour.mR);
    EXPECT_EQ(20, call.mColour.mG);
    EXPECT_EQ(30, call.mColour.mB);

    FakeTexture narrow(1, 5, 0xFF000000u);
    gCalls.clear();
    Draw({V(0, 0), V(4, 0), V(0, 4), V(4, 4)}, &narrow);
    ASSERT_EQ(2u, gCalls.size());
    EXPECT_EQ(16, gCalls[0].mTexture.mShift);
    EXPECT_EQ(2, narrow.mBitsCalls); // once per strip triangle
}

TEST_F(RasterizeTriangleListTest, ChoosesTheEntryFromTextureColourAndFlags)
{
    // The "holes" texture is opaque except for one clear texel, and that single texel is enough to
    // select the texture-alpha entries.
    FakeTexture opaque(4, 4, 0xFF808080u), translucent(4, 4, 0x80808080u), holes(4, 4, 0xFF808080u);
    holes.mPixels[5] = 0;
    const std::vector<TriangleVertex> triangle = {V(0, 0), V(4, 0), V(0, 4)};
    struct Case
    {
        TriangleTextureView* texture;
        Color colour;
        uint8_t bilinear, vertexColour;
        TrianglePixelFormat format;
        int index;
    };
    // For example, Rgb888 is the second block of 32, so the holes case is 32 + 16 + 8. An opaque
    // colour that is not white, (255, 255, 254), still sets the global-colour bit: 16 + 4 + 2 =
    // 22. Format 7 is outside the four blocks and lands in the first one, at index 2.
    const Case cases[] = {
        {&opaque, kWhite, 0, 0, TrianglePixelFormat::Argb8888, 16},        // flags refreshed before use
        {&translucent, kWhite, 0, 0, TrianglePixelFormat::Argb8888, 24},
        {&holes, kWhite, 0, 0, TrianglePixelFormat::Rgb888, 32 + 24},
        {&opaque, kWhite, 1, 0, TrianglePixelFormat::Rgb565, 64 + 25},     // bilinear takes texture alpha
        {&opaque, Color(255, 255, 255, 254), 0, 0, TrianglePixelFormat::Rgb555, 96 + 18},
        {&opaque, Color(255, 255, 254), 0, 1, TrianglePixelFormat::Argb8888, 22},
        {nullptr, kWhite, 1, 1, TrianglePixelFormat::Argb8888, 5},        // no texture: no texture flags
        {nullptr, Color(0, 0, 0, 0), 0, 0, static_cast<TrianglePixelFormat>(7), 2},
    };
    for (const Case& c : cases)
    {
        gCalls.clear();
        Draw(triangle, c.texture, c.colour, kWide, c.bilinear, c.vertexColour, c.format);
        ASSERT_EQ(1u, gCalls.size());
        EXPECT_EQ(c.index, gCalls[0].mIndex);
    }
    // mUpdateCalls shows the texture was asked to refresh its flags, the flags from which the
    // texture-alpha bit is read.
    EXPECT_GT(opaque.mUpdateCalls, 0);
}

TEST_F(RasterizeTriangleListTest, ClipsToTheRectangleAndFansThePolygon)
{
    // A clip of width 10 bounds corners at 0 to 9, which is why the last column stays undrawn in
    // the surface test further down.
    const Rect clip(0, 0, 10, 10); // bounds 0..9
    // Corners on the bounds pass unchanged.
    Draw({V(0, 0), V(9, 0), V(0, 9)}, nullptr, kWhite, clip);
    ASSERT_EQ(1u, gCalls.size());
    EXPECT_EQ(Xy(9, 0), Xy(gCalls[0].mVertices[1]));
    EXPECT_EQ(Xy(0, 9), Xy(gCalls[0].mVertices[2]));

    // A triangle over all four edges becomes a seven-corner polygon drawn as five fan triangles.
    TriangleVertex a = V(-4, 4), b = V(6, -6), c = V(14, 11);
    const TriangleVertex* corners[3] = {&a, &b, &c};
    ClipPolygonList polygon;
    ClipVertexPool pool;
    // The seven-corner polygon is drawn as a fan of 7 - 2 = 5 triangles.
    ASSERT_EQ(7, ClipPolygonToRect(corners, polygon, pool, 0, 9, 0, 9));
    gCalls.clear();
    Draw({a, b, c}, nullptr, kWhite, clip);
    ASSERT_EQ(5u, gCalls.size());
    for (size_t k = 0; k < gCalls.size(); ++k)
    {
        // Every fan triangle starts at the polygon's first corner, and each one's second corner is
        // the previous one's third. Together these rebuild the fan in order.
        EXPECT_EQ(Xy(gCalls[0].mVertices[0]), Xy(gCalls[k].mVertices[0]));
        if (k > 0)
            EXPECT_EQ(Xy(gCalls[k - 1].mVertices[2]), Xy(gCalls[k].mVertices[1]));
        for (const RasterVertex& v : gCalls[k].mVertices)
        {
            // A tolerance of one fixed-point unit allows for rounding where an edge is cut at a
            // bound.
            EXPECT_TRUE(v.mX >= -1 && v.mX <= Fixed(9) + 1) << v.mX;
            EXPECT_TRUE(v.mY >= -1 && v.mY <= Fixed(9) + 1) << v.mY;
        }
    }

    // Intersections interpolate texture coordinates and colour bytes, truncating the bytes.
    TriangleVertex outside = V(-10, 0, 0, 0, 0x00000000u), inside = V(10, 0, 1, 0, 0xFF8040FFu);
    ClipVertexPool onePool;
    // The cut at x = 0 lies halfway along the edge, so u is 0.5 and each colour byte is halved
    // with truncation: 0xFF becomes 0x7F, 0x80 becomes 0x40, 0x40 becomes 0x20.
    const TriangleVertex* cut = IntersectEdgeAtX(outside, inside, 0, onePool);
    ASSERT_NE(nullptr, cut);
    EXPECT_FLOAT_EQ(0.0f, cut->mX);
    EXPECT_FLOAT_EQ(0.5f, cut->mU);
    EXPECT_EQ(0x7F40207Fu, cut->mColor);

    gCalls.clear();
    // Zero-width and zero-height clips draw nothing, and neither does a triangle entirely to the
    // right of the clip.
    Draw({V(0, 0), V(9, 0), V(0, 9)}, nullptr, kWhite, Rect(0, 0, 0, 10));
    Draw({V(0, 0), V(9, 0), V(0, 9)}, nullptr, kWhite, Rect(0, 0, 10, 0));
    Draw({V(20, 0), V(29, 0), V(20, 9)}, nullptr, kWhite, clip);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(RasterizeTriangleListTest, DropsNonFiniteAndRunawayTriangles)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The NaN is the fourth vertex, so only the strip's second triangle uses it and only that
    // triangle is dropped.
    Draw({V(0, 0), V(9, 0), V(0, 9), V(nan, 5)});
    EXPECT_EQ(1u, gCalls.size()); // the first triangle only
    gCalls.clear();
    Draw({V(0, 0), V(inf, 0), V(0, 9)});
    Draw({V(0, -inf), V(9, 0), V(0, 9)});
    EXPECT_TRUE(gCalls.empty());
    // Coordinates near the float range make intersections meaningless; what survives lies inside.
    const Rect clip(0, 0, 10, 10);
    // With corners near the float range, survivors may land anywhere, but every corner must lie
    // within a quarter pixel of the clip bounds 0 to 9.
    Draw({V(-3e38f, 0), V(3e38f, 1), V(0, 3e38f)}, nullptr, kWhite, clip);
    Draw({V(-1e30f, -1e30f), V(1e30f, 5), V(5, 1e30f)}, nullptr, kWhite, clip);
    for (const Call& call : gCalls)
        for (const RasterVertex& v : call.mVertices)
        {
            EXPECT_TRUE(v.mX >= Fixed(-0.25) && v.mX <= Fixed(9.25));
            EXPECT_TRUE(v.mY >= Fixed(-0.25) && v.mY <= Fixed(9.25));
        }
}

TEST(RasterizeTriangleListDraw, ClipLeavesTheLastRowAndColumn)
{
    FillTriangleDrawTable();
    Surface<uint32_t> surface(12, 12, 0);
    TriangleVertex v[3] = {V(-5, -5, 0, 0, 0xFFFFFFFFu), V(30, -5, 0, 0, 0xFFFFFFFFu), V(-5, 30, 0, 0, 0xFFFFFFFFu)};
    // The triangle covers the whole clip, yet only pixels 0 to 8 in each direction are drawn. The
    // surface's extra two rows and columns show that nothing spills past the clip's last row and
    // column.
    RasterizeTriangleList(v, 3, nullptr, kWhite, 0, Rect(0, 0, 10, 10), surface.Origin(), surface.Pitch(),
                          TrianglePixelFormat::Argb8888, 0, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(x <= 8 && y <= 8 ? 0xFFFFFFFFu : 0u, surface.At(x, y)) << x << "," << y;
    EXPECT_TRUE(surface.GuardIntact());
}

TEST(RasterizeTriangleListDraw, MatrixStyleQuadCopiesTheTextureOneToOne)
{
    FillTriangleDrawTable();
    FakeTexture texture(5, 3);
    // Each texel has its own opaque colour, so any shifted or repeated texel shows.
    for (size_t i = 0; i < texture.mPixels.size(); ++i)
        texture.mPixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010203);
    Surface<uint32_t> surface(9, 7, 0);
    // Corners moved by -0.5 so that pixel centres sample texel centres.
    std::vector<TriangleVertex> quad = {V(1.5f, 1.5f, 0, 0), V(6.5f, 1.5f, 1, 0), V(1.5f, 4.5f, 0, 1),
                                        V(6.5f, 4.5f, 1, 1)};
    RasterizeTriangleList(quad.data(), 4, &texture, kWhite, 0, Rect(0, 0, 9, 7), surface.Origin(), surface.Pitch(),
                          TrianglePixelFormat::Argb8888, 0, 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x)
        {
            // The corners 1.5 and 6.5 cover pixels 2 to 6 across, and 1.5 to 4.5 covers pixels 2
            // to 4 down: exactly the 5 x 3 texels.
            bool inside = x >= 2 && x < 7 && y >= 2 && y < 5;
            EXPECT_EQ(inside ? texture.mPixels[(y - 2) * 5 + (x - 2)] : 0u, surface.At(x, y)) << x << "," << y;
        }
}

TEST(RasterizeTriangleListDraw, CallsMayOverlapAndTheTableMayBeFilledMeanwhile)
{
    FillTriangleDrawTable();
    // The half-alpha vertex colours blend over 300 draws, so a draw lost, doubled or done with the
    // wrong routine changes the final pixels.
    auto draw = [](Surface<uint32_t>& surface, int seed) {
        for (int i = 0; i < 300; ++i)
        {
            float s = static_cast<float>((seed + i) % 17);
            TriangleVertex v[4] = {V(-20 + s, -3, 0, 0, 0x80FF0000u), V(50, 2 + s, 0, 0, 0x8000FF00u),
                                   V(3, 60 - s, 0, 0, 0x800000FFu), V(45, 45, 0, 0, 0xFFFFFFFFu)};
            RasterizeTriangleList(v, 4, nullptr, kWhite, 0, Rect(0, 0, 32, 32), surface.Origin(), surface.Pitch(),
                                  TrianglePixelFormat::Argb8888, 0, 1);
        }
    };
    Surface<uint32_t> serialA(32, 32), serialB(32, 32), parallelA(32, 32), parallelB(32, 32);
    draw(serialA, 1);
    draw(serialB, 2);
    // Refilling the table 200 times while two threads draw must leave both threads' results equal
    // to their serial runs.
    std::thread filler([] {
        for (int i = 0; i < 200; ++i)
            FillTriangleDrawTable();
    });
    std::thread other([&] { draw(parallelB, 2); });
    draw(parallelA, 1);
    other.join();
    filler.join();
    EXPECT_EQ(serialA.Memory(), parallelA.Memory());
    EXPECT_EQ(serialB.Memory(), parallelB.Memory());
}

namespace
{
// Blended texels under vertex colours, so that a row drawn twice or missed shows.
template <typename Pixel>
std::vector<Pixel> DrawWithWorkers(const RasterWorkerSettings& settings, const std::vector<TriangleVertex>& strip,
                                   const Rect& clip, TrianglePixelFormat format)
{
    WorkerSettingsScope scope(settings);
    FakeTexture texture(4, 4);
    for (size_t k = 0; k < texture.mPixels.size(); ++k)
        texture.mPixels[k] = 0x30000000u * static_cast<uint32_t>(k % 5 + 1) + 0x102030u * static_cast<uint32_t>(k);
    Surface<Pixel> surface(64, 64, static_cast<Pixel>(0x7B3D7B3Du));
    RasterizeTriangleList(strip.data(), static_cast<int>(strip.size()), &texture, Color(250, 240, 230, 200), 0, clip,
                          surface.Origin(), surface.Pitch(), format, 1, 1);
    EXPECT_TRUE(surface.GuardIntact());
    return surface.Memory();
}

struct BandCase
{
    const char* mName;
    std::vector<TriangleVertex> mStrip;
    Rect mClip;
    int mBandRows;
};
} // namespace

TEST(RasterizeTriangleListBands, EveryRowIsDrawnOnceWhereverTheBandsFall)
{
    FillTriangleDrawTable();
    const Rect whole(0, 0, 64, 64);
    std::vector<TriangleVertex> zigzag;
    // Ten vertices alternate between rows near the top and near the bottom, so every triangle of
    // the strip spans most of the 64 rows and crosses many bands.
    for (int k = 0; k < 10; ++k)
        zigzag.push_back(V(3.0f + 6.3f * k, k % 2 ? 58.7f : 2.2f + k, (k % 3) / 2.0f, (k % 2), 0x80FFFFFFu + 0x1F0D07u * k));
    const BandCase cases[] = {
        {"bands meet inside a triangle",
         {V(2.3f, 1.6f, 0, 0, 0xC0FF8040u), V(60.2f, 9.4f, 1, 0, 0x9040FF80u), V(20.7f, 62.1f, 0, 1, 0xFF8040FFu)}, whole, 3},
        {"a triangle inside one band",
         {V(10.5f, 33.2f, 0, 0, 0xC0FF8040u), V(30.1f, 35.9f, 1, 0, 0x9040FF80u), V(15.3f, 40.4f, 0, 1, 0xFF8040FFu)}, whole, 32},
        {"clip rectangles cut bands",
         {V(-20, -10, 0, 0, 0xC0FF8040u), V(90, 5, 1, 0, 0x9040FF80u), V(10, 80, 0, 1, 0xFF8040FFu), V(70, 70, 1, 1, 0x80FFFFFFu)},
         Rect(5, 7, 41, 23), 4},
        {"a strip across bands", zigzag, whole, 7},
    };
    for (const BandCase& c : cases)
        for (int bandRows : {c.mBandRows, 1})
        {
            const std::vector<RasterWorkerSettings> counts = {{2, 0, bandRows}, {8, 0, bandRows}};
            const auto single32 = DrawWithWorkers<uint32_t>({1, 0, 0}, c.mStrip, c.mClip, TrianglePixelFormat::Argb8888);
            const auto single16 = DrawWithWorkers<uint16_t>({1, 0, 0}, c.mStrip, c.mClip, TrianglePixelFormat::Rgb565);
            for (const RasterWorkerSettings& settings : counts)
            {
                EXPECT_EQ(single32, DrawWithWorkers<uint32_t>(settings, c.mStrip, c.mClip, TrianglePixelFormat::Argb8888))
                    << c.mName << ", " << settings.mWorkers << " workers, bands of " << bandRows;
                EXPECT_EQ(single16, DrawWithWorkers<uint16_t>(settings, c.mStrip, c.mClip, TrianglePixelFormat::Rgb565))
                    << c.mName << ", " << settings.mWorkers << " workers, bands of " << bandRows;
            }
        }
}

// The calling thread asks the texture again for every triangle it draws; bands share one reading
// made before they start. A quad below the pixel threshold is drawn by the calling thread alone.
TEST(RasterizeTriangleListBands, ListsBelowThePixelThresholdStayOnTheCallingThread)
{
    FillTriangleDrawTable();
    // A quad of side s covers about s² pixels: 10² = 100 and 14² = 196 fall below the 200
    // threshold, so those quads stay on the calling thread and read the texture once per triangle
    // (2). 15² = 225 and 40² = 1600 go to bands, which share one read.
    WorkerSettingsScope scope({8, 200, 0});
    const struct
    {
        float mSize;
        int mReads;
    } cases[] = {{10.0f, 2}, {14.0f, 2}, {15.0f, 1}, {40.0f, 1}};
    for (const auto& c : cases)
    {
        FakeTexture texture(4, 4);
        Surface<uint32_t> surface(64, 64);
        const TriangleVertex quad[4] = {V(1, 1, 0, 0), V(1 + c.mSize, 1, 1, 0), V(1, 1 + c.mSize, 0, 1),
                                        V(1 + c.mSize, 1 + c.mSize, 1, 1)};
        RasterizeTriangleList(quad, 4, &texture, kWhite, 0, Rect(0, 0, 64, 64), surface.Origin(), surface.Pitch(),
                              TrianglePixelFormat::Argb8888, 0, 0);
        EXPECT_EQ(c.mReads, texture.mBitsCalls) << "quad of " << c.mSize;
    }
}

TEST(RasterizeTriangleListBands, WorkersFollowTheMachineUnlessPinned)
{
    const int machine = Platform::Thread::ProcessorCount();
    const struct
    {
        const char* mEnvironment;
        int mSetting;
        int mWorkers;
    } cases[] = {{nullptr, 0, machine}, {"3", 0, 3}, {"1", 0, 1}, {"3", 2, 2}, {"many", 0, machine}, {"-2", 0, machine}};
    for (const auto& c : cases)
    {
        // setenv and unsetenv are POSIX calls.
        if (c.mEnvironment != nullptr)
            setenv("LUMO_RASTER_WORKERS", c.mEnvironment, 1);
        else
            unsetenv("LUMO_RASTER_WORKERS");
        WorkerSettingsScope scope({c.mSetting, 0, 0});
        EXPECT_EQ(c.mWorkers, GetRasterWorkerSettings().mWorkers) << (c.mEnvironment ? c.mEnvironment : "unset");
    }
    // The variable is cleared so that tests running later see the machine's worker count.
    unsetenv("LUMO_RASTER_WORKERS");
}
