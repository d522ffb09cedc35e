#include "GraphicsTestSupport.h"

#include "framework/base/types/Matrix.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MatrixQuad.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/rasteriser/RasterTestSupport.h"
#include "framework/rasteriser/TriangleDrawTable.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Lumo;

namespace
{
// An opaque 4 x 4 texture in one colour, and an 8 x 8 transparent destination.
struct TriangleFixture : ::testing::Test
{
    MemoryImage mTexture{nullptr};
    MemoryImage mDest{nullptr};

    void SetUp() override
    {
        FillTriangleDrawTable(); // the application fills it at start-up
        std::vector<uint32_t> red(16, 0xFFFF0000);
        mTexture.SetBits(red.data(), 4, 4, true);
        std::vector<uint32_t> clear(64, 0);
        mDest.SetBits(clear.data(), 8, 8, true);
    }

    uint32_t Pixel(int x, int y) { return mDest.GetBits()[y * 8 + x]; }
};
} // namespace

TEST_F(TriangleFixture, MatrixDrawCentresTheSourceOnThePosition)
{
    Graphics g(&mDest);
    const int changes = mDest.mChangeCount;
    g.DrawImageMatrix(&mTexture, Matrix3(), Rect(0, 0, 4, 4), 4.0f, 4.0f);
    EXPECT_TRUE(mTexture.mUsedAsSource);
    EXPECT_GT(mDest.mChangeCount, changes);
    EXPECT_EQ(Pixel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(Pixel(4, 4), 0xFFFF0000u);
    EXPECT_EQ(Pixel(0, 0), 0u);
    EXPECT_EQ(Pixel(7, 7), 0u);
}

TEST_F(TriangleFixture, TrianglesMoveWithTheTranslationAndStayInsideTheImage)
{
    // Two triangles covering a 4 x 4 square at the origin, drawn translated by (4, 4).
    TriangleVertex triangles[2][3];
    const float corners[6][4] = {{0, 0, 0, 0}, {4, 0, 1, 0}, {0, 4, 0, 1}, {4, 0, 1, 0}, {4, 4, 1, 1}, {0, 4, 0, 1}};
    for (int i = 0; i < 6; ++i)
    {
        TriangleVertex& v = triangles[i / 3][i % 3];
        v.mX = corners[i][0];
        v.mY = corners[i][1];
        v.mU = corners[i][2];
        v.mV = corners[i][3];
    }
    Graphics g(&mDest);
    g.Translate(4, 4);
    g.DrawTrianglesTex(&mTexture, triangles, 2);
    EXPECT_EQ(Pixel(5, 5), 0xFFFF0000u);
    EXPECT_EQ(Pixel(2, 2), 0u);

    // A clip reaching past the image never lets the rasteriser write outside its pixels.
    MemoryImage tiny(nullptr);
    tiny.Create(2, 2);
    tiny.BltTrianglesTex(&mTexture, triangles, 2, Rect(-50, -50, 500, 500), Color::White, 0, 0.0f, 0.0f, false);
    EXPECT_EQ(tiny.GetBits()[4], MemoryImageGuardWord);
    EXPECT_EQ(tiny.GetBits()[0], 0xFFFF0000u);

    // A texture that is not a memory image is not drawn.
    LumoTest::RecordingImage other(4, 4);
    mDest.BltTrianglesTex(&other, triangles, 2, Rect(0, 0, 8, 8), Color::White, 0, 0.0f, 0.0f, false);
    EXPECT_EQ(Pixel(0, 0), 0u);
}

// A matrix draw whose matrix moves whole pixels skips the triangles; every matrix draws what its
// two triangles draw, through either path: cels of a sheet of partial alpha onto a composed frame,
// moved, moved by half a pixel, mirrored, turned and scaled, white and tinted, inside and across
// the clip.
TEST(MemoryImageMatrixDraw, DrawsWhatItsTrianglesDraw)
{
    FillTriangleDrawTable();
    std::vector<uint32_t> sheet(30 * 14);
    for (size_t i = 0; i < sheet.size(); ++i)
        sheet[i] = static_cast<uint32_t>(i * 2654435761u) | (i % 3 == 0 ? 0xFF000000u : 0u);
    MemoryImage cels(nullptr);
    cels.SetBits(sheet.data(), 30, 14, true);
    auto matrixOf = [](int kind) {
        Matrix3 m;
        if (kind == 1)
            m.Translate(0.5f, 0.0f);
        else if (kind == 2)
            m.Scale(-1.0f, 1.0f);
        else if (kind == 3)
            m.Rotate(0.2f);
        else if (kind == 4)
            m.Scale(1.5f, 1.0f);
        return m;
    };
    const Rect clips[] = {Rect(0, 0, 40, 30), Rect(12, 8, 14, 9)};
    for (int kind = 0; kind < 5; ++kind)
        for (const Color& colour : {Color(255, 255, 255, 255), Color(120, 255, 30, 150)})
            for (const Rect& clip : clips)
                for (const float x : {20.5f, 17.0f})
                {
                    const Rect cel(15, 0, 15, 14);
                    std::vector<uint32_t> frame(40 * 30);
                    for (size_t i = 0; i < frame.size(); ++i)
                        frame[i] = static_cast<uint32_t>(i * 40503u) | 0xFF000000u;
                    MemoryImage matrixDest(nullptr), trianglesDest(nullptr);
                    matrixDest.SetBits(frame.data(), 40, 30, true);
                    trianglesDest.SetBits(frame.data(), 40, 30, true);
                    const Matrix3 m = matrixOf(kind);
                    matrixDest.BltMatrix(&cels, x, 15.0f, m, clip, colour, 0, cel, false);
                    // The same corners as two triangles, which never take the rectangle.
                    const float w = 15.0f, h = 14.0f;
                    const float corners[4][4] = {{-w / 2, -h / 2, 0.5f, 0.0f},
                                                 {w / 2, -h / 2, 1.0f, 0.0f},
                                                 {-w / 2, h / 2, 0.5f, 1.0f},
                                                 {w / 2, h / 2, 1.0f, 1.0f}};
                    TriangleVertex strip[4];
                    for (int k = 0; k < 4; ++k)
                    {
                        const Vector2 p = m.TransformPoint(corners[k][0], corners[k][1]);
                        strip[k].mX = p.mX + x - 0.5f;
                        strip[k].mY = p.mY + 15.0f - 0.5f;
                        strip[k].mU = corners[k][2];
                        strip[k].mV = corners[k][3];
                    }
                    const TriangleVertex triangles[2][3] = {{strip[0], strip[1], strip[2]},
                                                            {strip[1], strip[3], strip[2]}};
                    trianglesDest.BltTrianglesTex(&cels, triangles, 2, clip, colour, 0, 0.0f, 0.0f, false);
                    for (size_t i = 0; i < frame.size(); ++i)
                        ASSERT_EQ(trianglesDest.GetBits()[i], matrixDest.GetBits()[i])
                            << "kind " << kind << " clip " << clip.mX << " x " << x << " at " << i;
                }
}

namespace
{
// A sheet of partial alpha and a frame under it, both of varied pixels.
std::vector<uint32_t> Varied(size_t count, uint32_t step, uint32_t alpha)
{
    std::vector<uint32_t> pixels(count);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint32_t>(i * step) | (i % 3 == 0 ? alpha : 0u);
    return pixels;
}

const std::vector<RasterWorkerSettings>& BatchWorkers()
{
    // One worker, then 2 and 8 with every batch in bands of a few rows.
    static const std::vector<RasterWorkerSettings> settings = {{1, 0, 0}, {2, 0, 3}, {8, 0, 1}};
    return settings;
}
} // namespace

// Quads handed over at once draw what one matrix draw each draws, in order, on any number of
// workers: moved by whole and half pixels, turned, scaled and mirrored, overlapping, white and
// tinted, filtered or not, inside and across the clip, and all white when images are not
// colourised.
TEST(MemoryImageMatrixDraw, ABatchDrawsWhatOneCallAQuadDraws)
{
    FillTriangleDrawTable();
    const std::vector<uint32_t> sheet = Varied(30 * 14, 2654435761u, 0xFF000000u);
    MemoryImage cels(nullptr);
    cels.SetBits(sheet.data(), 30, 14, true);
    std::vector<MatrixQuad> quads;
    for (int k = 0; k < 24; ++k)
    {
        MatrixQuad q;
        if (k % 6 == 1)
            q.mMatrix.Translate(0.5f, 0.0f);
        else if (k % 6 == 2)
            q.mMatrix.Scale(-1.0f, 1.0f);
        else if (k % 6 == 3)
            q.mMatrix.Rotate(0.3f * k);
        else if (k % 6 == 4)
        {
            q.mMatrix.Rotate(-0.2f * k);
            q.mMatrix.Scale(0.4f + 0.1f * (k % 9), 0.7f);
        }
        q.mX = static_cast<float>(3 + k * 7 % 37);
        q.mY = static_cast<float>(2 + k * 5 % 27) + (k % 5 == 2 ? 0.5f : 0.0f);
        q.mColor = k % 4 == 0 ? Color(255, 255, 255) : Color(255 - k * 5, 90 + k * 3, 40, 80 + k * 7);
        quads.push_back(q);
    }
    const Rect cel(15, 0, 15, 14);
    for (const Rect& clip : {Rect(0, 0, 40, 30), Rect(9, 6, 17, 13)})
        for (const bool blend : {false, true})
            for (const bool colorize : {true, false})
            {
                const std::vector<uint32_t> frame = Varied(40 * 30, 40503u, 0xFF000000u);
                MemoryImage oneByOne(nullptr);
                oneByOne.SetBits(frame.data(), 40, 30, true);
                {
                    RasterTest::WorkerSettingsScope scope({1, 0, 0});
                    for (const MatrixQuad& q : quads)
                        oneByOne.BltMatrix(&cels, q.mX + 2.0f, q.mY - 1.0f, q.mMatrix, clip,
                                           colorize ? q.mColor : Color(255, 255, 255), 0, cel, blend);
                }
                for (const RasterWorkerSettings& settings : BatchWorkers())
                {
                    RasterTest::WorkerSettingsScope scope(settings);
                    MemoryImage batched(nullptr);
                    batched.SetBits(frame.data(), 40, 30, true);
                    batched.BltMatrices(&cels, quads.data(), static_cast<int>(quads.size()), 2.0f, -1.0f, clip,
                                        colorize, 0, cel, blend);
                    for (size_t i = 0; i < frame.size(); ++i)
                        ASSERT_EQ(oneByOne.GetBits()[i], batched.GetBits()[i])
                            << "clip " << clip.mX << ", blend " << blend << ", colourised " << colorize << ", "
                            << settings.mWorkers << " workers, at " << i;
                }
            }
}

// A mesh drawn in one call gives the pixels of one call a triangle, on any number of workers: each
// triangle keeps vertex colour unless all its corners' colours are 0.
TEST(MemoryImageTrianglesDraw, AMeshDrawsWhatOneCallATriangleDraws)
{
    FillTriangleDrawTable();
    const std::vector<uint32_t> sheet = Varied(16 * 16, 2246822519u, 0x80000000u);
    MemoryImage texture(nullptr);
    texture.SetBits(sheet.data(), 16, 16, true);
    const auto at = [](int i, int j, int k) {
        TriangleVertex v;
        v.mX = i * 6.3f + (j % 2) * 1.7f - 3.0f;
        v.mY = j * 5.1f + (i % 3) * 0.9f - 2.0f;
        v.mU = i / 7.0f;
        v.mV = j / 6.0f;
        v.mColor = k % 3 == 0 ? 0u : 0x30000000u * static_cast<uint32_t>(k % 5 + 1) + 0x0F1F2Fu * static_cast<uint32_t>(i + j);
        return v;
    };
    TriangleVertex mesh[6 * 7 * 2][3];
    int count = 0;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 7; ++i)
        {
            const TriangleVertex corners[6] = {at(i, j, count),         at(i + 1, j, count),     at(i, j + 1, count),
                                               at(i + 1, j, count + 1), at(i + 1, j + 1, count + 1), at(i, j + 1, count + 1)};
            for (int k = 0; k < 6; ++k)
                mesh[count + k / 3][k % 3] = corners[k];
            count += 2;
        }
    for (const Rect& clip : {Rect(0, 0, 40, 30), Rect(5, 3, 21, 17)})
        for (const bool blend : {false, true})
            for (const Color& colour : {Color(255, 255, 255), Color(200, 120, 255, 170)})
            {
                const std::vector<uint32_t> frame = Varied(40 * 30, 40503u, 0xFF000000u);
                MemoryImage oneByOne(nullptr);
                oneByOne.SetBits(frame.data(), 40, 30, true);
                {
                    RasterTest::WorkerSettingsScope scope({1, 0, 0});
                    for (int t = 0; t < count; ++t)
                        oneByOne.BltTrianglesTex(&texture, mesh + t, 1, clip, colour, 0, 1.5f, 0.25f, blend);
                }
                for (const RasterWorkerSettings& settings : BatchWorkers())
                {
                    RasterTest::WorkerSettingsScope scope(settings);
                    MemoryImage batched(nullptr);
                    batched.SetBits(frame.data(), 40, 30, true);
                    batched.BltTrianglesTex(&texture, mesh, count, clip, colour, 0, 1.5f, 0.25f, blend);
                    for (size_t i = 0; i < frame.size(); ++i)
                        ASSERT_EQ(oneByOne.GetBits()[i], batched.GetBits()[i])
                            << "clip " << clip.mX << ", blend " << blend << ", " << settings.mWorkers << " workers, at "
                            << i;
                }
            }
}
