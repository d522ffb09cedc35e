/*
 * Tests the distortion mesh decorator, which lays a grid of vertices over the decorated sprite's
 * current cel in screen space, and its box variant, which lays out columns and rows from a stretch
 * size and a granularity. Each mesh keeps reset vertices where the grid was built and current
 * vertices that SetVertex changes; while none differ, a plain mesh lets the sprite draw itself,
 * otherwise it draws triangles, which ClipMeshTriangle cuts into fans. The Meshes fixture
 * registers the images and reads sprites from XML.
 */
#include "SpriteTestSupport.h"

#include "animation/BoxDMeshDecorator.h"
#include "animation/DistortionMeshDecorator.h"
#include "animation/SpriteFactory.h"

#include <cmath>
#include <memory>

using namespace LumoAnimation;
using SpriteTest::Solid;

namespace
{
class Meshes : public SpriteTest::SpriteFixture
{
protected:
    void SetUp() override
    {
        AddImage("strip.png", Solid(128, 48, 0xFF00FF00)); // two 64 x 48 cels side by side
        AddImage("frame.png", Solid(80, 80, 0xFFFF0000));
        AddImage("red.png", Solid(4, 4, 0xFFFF0000));
    }

    template <typename T>
    std::unique_ptr<T> Read(const std::string& text)
    {
        std::unique_ptr<CSprite> sprite(SpriteTest::ReadSprite(text));
        auto* typed = dynamic_cast<T*>(sprite.get());
        EXPECT_NE(typed, nullptr) << text;
        // Ownership passes to the typed pointer only when the cast succeeds; otherwise the
        // expectation fails, the original pointer deletes the sprite on return and a null comes
        // back.
        if (typed != nullptr)
            sprite.release();
        return std::unique_ptr<T>(typed);
    }

    // A box over the 80 x 80 frame at the origin.
    std::unique_ptr<CBoxDMeshDecorator> Box()
    {
        return Read<CBoxDMeshDecorator>("<BoxDMeshDecorator><Sprite path=\"frame.png\"/></BoxDMeshDecorator>");
    }
};

// The frame's red, give or take the rasteriser's rounding.
bool IsRed(uint32_t pixel) { return (pixel & 0xFFF0FFFFu) == 0xFFF00000u; }

// Lists the x of each vertex in the first row, indices 0 to cols - 1, since vertices are stored
// row by row: in an 8-column box index 8 starts the second row.
std::vector<float> ColumnXs(CDistortionMeshDecorator& mesh)
{
    std::vector<float> xs;
    for (int j = 0; j < mesh.GetBuiltCols(); ++j)
        xs.push_back(mesh.GetResetVertex(j).mX);
    return xs;
}

// Same for the texture u, multiplied by scale to turn the 0 to 1 range into pixels of the source
// image, 80 for the frame.
std::vector<float> ColumnUs(CDistortionMeshDecorator& mesh, float scale)
{
    std::vector<float> us;
    for (int j = 0; j < mesh.GetBuiltCols(); ++j)
        us.push_back(mesh.GetResetVertex(j).mU * scale);
    return us;
}

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-3) << "at " << i;
}
} // namespace

TEST_F(Meshes, GridLiesOverTheCurrentCelInScreenSpace)
{
    auto mesh = Read<CDistortionMeshDecorator>(
        R"(<DistortionMeshDecorator><Sprite path="strip.png" cols="2" anim_cel="1" position="100,50"/></DistortionMeshDecorator>)");
    // The default 16 by 16 grid has 256 vertices; cel 1 of the strip is 64 by 48 and centred on
    // (100, 50), so the corners are at (68, 26) and (132, 74) and u covers the right half, 0.5 to
    // 1.
    ASSERT_EQ(mesh->GetVertexCount(), 256);
    const Lumo::TriangleVertex first = mesh->GetResetVertex(0);
    const Lumo::TriangleVertex last = mesh->GetResetVertex(255);
    EXPECT_FLOAT_EQ(first.mX, 100 - 32);
    EXPECT_FLOAT_EQ(first.mY, 50 - 24);
    EXPECT_FLOAT_EQ(last.mX, 100 + 32);
    EXPECT_FLOAT_EQ(last.mY, 50 + 24);
    EXPECT_FLOAT_EQ(first.mU, 64.0f / 128);
    EXPECT_FLOAT_EQ(last.mU, 1.0f);
    EXPECT_FLOAT_EQ(first.mV, 0.0f);
    EXPECT_FLOAT_EQ(last.mV, 1.0f);
    EXPECT_EQ(first.mColor, 0xFFFFFFFFu);
    EXPECT_EQ(mesh->GetVertex(255).mX, last.mX);

    // Moving the sprite marks the mesh dirty; the next update builds the grid where it now is.
    mesh->SetPosition(0, 0, false);
    mesh->Update(1);
    EXPECT_FLOAT_EQ(mesh->GetResetVertex(0).mX, -32);
    // Outside the grid: ignored by the setter, a colour-0 vertex from the getters.
    mesh->SetVertex(256, 1, 1, 1, 1, 1);
    mesh->SetVertex(-1, 1, 1, 1, 1, 1);
    EXPECT_FALSE(mesh->IsModified());
    EXPECT_EQ(mesh->GetVertex(256).mColor, 0u);
    EXPECT_EQ(mesh->GetResetVertex(-1).mColor, 0u);
}

TEST_F(Meshes, GridsOutOfBoundsBuildNothingAndDrawTheSprite)
{
    struct Case
    {
        const char* rows;
        const char* cols;
        int vertices;
    };
    // Only 2 by 2 builds a grid here: one row, zero, negative and non-numeric counts, and large
    // counts from 1001 by 1000 up, build nothing, though the decorator is still read.
    const Case cases[] = {{"1", "16", 0},     {"16", "0", 0},       {"-5", "16", 0},
                          {"2", "2", 4},      {"1001", "1000", 0},  {"99999999999", "99999999999", 0},
                          {"nan", "16", 0},   {"65536", "65536", 0}};
    for (const Case& c : cases)
    {
        auto mesh = Read<CDistortionMeshDecorator>(std::string("<DistortionMeshDecorator rows=\"") + c.rows +
                                                   "\" cols=\"" + c.cols +
                                                   "\"><Sprite path=\"red.png\" position=\"8,8\"/></DistortionMeshDecorator>");
        ASSERT_NE(mesh, nullptr);
        mesh->Update(1);
        mesh->ResetMesh();
        EXPECT_EQ(mesh->GetVertexCount(), c.vertices) << c.rows << "x" << c.cols;
        // For the empty grids these writes fall outside and are ignored; for 2 by 2 they move all
        // four vertices to the origin.
        for (int j = 0; j < 4; ++j)
            mesh->SetVertex(j, 0, 0, 0, 0, 0xFFFFFFFF);
        auto canvas = SpriteTest::MakeCanvas(16, 16);
        Lumo::Graphics g(canvas.get());
        mesh->Draw(&g, false);
        // Only grids that built nothing are checked: the 4 by 4 red image, centred on (8, 8), is
        // drawn by the sprite itself.
        if (c.vertices == 0)
            EXPECT_EQ(SpriteTest::PixelAt(*canvas, 8, 8), 0xFFFF0000u) << c.rows << "x" << c.cols;
    }
}

TEST_F(Meshes, AnUntouchedMeshLetsTheSpriteDrawItself)
{
    auto mesh = Read<CDistortionMeshDecorator>(
        R"(<DistortionMeshDecorator><Sprite path="strip.png" cols="2" position="32,24"/></DistortionMeshDecorator>)");
    SpriteTest::RecordingImage recorder;
    Lumo::Graphics g(&recorder);
    mesh->Draw(&g, false);
    EXPECT_EQ(recorder.mCalls.size(), 1u);

    const Lumo::TriangleVertex v = mesh->GetVertex(17);
    mesh->SetVertex(17, v.mX + 1, v.mY, v.mU, v.mV, v.mColor);
    EXPECT_TRUE(mesh->IsModified());
    mesh->Draw(&g, false);
    EXPECT_EQ(recorder.mCalls.size(), 1u); // drawn as triangles, not through the sprite
    // A 16 by 16 grid has 15 by 15 cells of two triangles with three vertices each: 1350 entries
    // in the draw list.
    EXPECT_EQ(mesh->GetDrawList().size(), 15u * 15u * 2u * 3u);

    // ResetMesh copies the reset vertices back and clears the modified flag, so the sprite draws
    // again and records a second call.
    mesh->ResetMesh();
    EXPECT_FALSE(mesh->IsModified());
    EXPECT_EQ(mesh->GetVertex(17).mX, v.mX);
    mesh->Draw(&g, false);
    EXPECT_EQ(recorder.mCalls.size(), 2u);

    // Without an image there is no grid: the decorated sprite and its children draw as ever.
    auto bare = Read<CDistortionMeshDecorator>(
        R"(<DistortionMeshDecorator><Sprite><Sprite path="red.png"/></Sprite></DistortionMeshDecorator>)");
    EXPECT_EQ(bare->GetVertexCount(), 0);
    bare->Draw(&g, false);
    EXPECT_EQ(recorder.mCalls.size(), 3u);
}

TEST_F(Meshes, ADisplacedMeshDrawsThePictureWhereTheVerticesAre)
{
    auto mesh = Read<CDistortionMeshDecorator>(
        R"(<DistortionMeshDecorator rows="2" cols="2"><Sprite path="frame.png" position="40,40"/></DistortionMeshDecorator>)");
    // In a 2 by 2 grid the four vertices are the corners of the 80 by 80 frame centred on (40,
    // 40); moving each 20 right puts the picture from x 20 to 100, which the four probes bracket.
    for (int j = 0; j < 4; ++j)
    {
        const Lumo::TriangleVertex v = mesh->GetVertex(j);
        mesh->SetVertex(j, v.mX + 20, v.mY, v.mU, v.mV, v.mColor);
    }
    auto canvas = SpriteTest::MakeCanvas(120, 80);
    Lumo::Graphics g(canvas.get());
    mesh->Draw(&g, false);
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 10, 40), 0xFF000000u);
    EXPECT_TRUE(IsRed(SpriteTest::PixelAt(*canvas, 30, 40)));
    EXPECT_TRUE(IsRed(SpriteTest::PixelAt(*canvas, 95, 40)));
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 105, 40), 0xFF000000u);

    // In a translated context the clip is taken back by the translation: a picture that starts
    // left of the origin and is moved right shows from the destination's edge.
    for (int j = 0; j < 4; ++j)
    {
        const Lumo::TriangleVertex v = mesh->GetResetVertex(j);
        mesh->SetVertex(j, v.mX - 30, v.mY, v.mU, v.mV, v.mColor);
    }
    auto shifted = SpriteTest::MakeCanvas(120, 80);
    Lumo::Graphics gs(shifted.get());
    gs.Translate(20, 0);
    mesh->Draw(&gs, false);
    EXPECT_TRUE(IsRed(SpriteTest::PixelAt(*shifted, 1, 40)));
    EXPECT_TRUE(IsRed(SpriteTest::PixelAt(*shifted, 65, 40)));
    EXPECT_EQ(SpriteTest::PixelAt(*shifted, 75, 40), 0xFF000000u);
}

TEST(MeshClipping, TrianglesBecomeFansInsideTheRectangle)
{
    auto vertex = [](float x, float y) { return Lumo::TriangleVertex{x, y, x / 10, y / 10, 0xFF000000u}; };
    struct Case
    {
        Lumo::TriangleVertex triangle[3];
        int count;
    };
    // Each triangle is clipped to the 10 by 10 square at the origin and the count is the number of
    // fan vertices written to out; u and v are x and y over 10 so the linear cut can be checked.
    // Non-finite inputs and cuts whose arithmetic overflows yield no vertices.
    const Case cases[] = {
        {{vertex(1, 1), vertex(9, 1), vertex(5, 9)}, 3},       // inside
        {{vertex(11, 1), vertex(19, 1), vertex(15, 9)}, 0},    // wholly right of it
        {{vertex(-5, -5), vertex(-1, -9), vertex(-2, 30)}, 0}, // left, though spanning its height
        {{vertex(-5, 5), vertex(5, 5), vertex(5, 8)}, 4},      // one corner cut
        {{vertex(-3, -4), vertex(12, 5), vertex(7, 16)}, 7},   // every side cut
        {{vertex(0, 0), vertex(10, 0), vertex(0, 10)}, 3},     // on the edges counts as inside
        {{vertex(NAN, 1), vertex(9, 1), vertex(5, 9)}, 0},
        {{vertex(INFINITY, 1), vertex(9, 1), vertex(5, 9)}, 0},
        {{vertex(-3e38f, 5), vertex(3e38f, 5), vertex(5, 3e38f)}, 0}, // cuts that overflow
    };
    for (const Case& c : cases)
    {
        Lumo::TriangleVertex out[kMaxClippedVertices];
        const int count = ClipMeshTriangle(c.triangle, 0, 0, 10, 10, out);
        EXPECT_EQ(count, c.count) << c.triangle[0].mX << "," << c.triangle[0].mY;
        for (int k = 0; k < count; ++k)
        {
            EXPECT_TRUE(out[k].mX >= -1e-4f && out[k].mX <= 10.0001f && out[k].mY >= -1e-4f && out[k].mY <= 10.0001f);
            // Texture coordinates follow the position: the cut is linear.
            EXPECT_NEAR(out[k].mU, out[k].mX / 10, 1e-5);
            EXPECT_NEAR(out[k].mV, out[k].mY / 10, 1e-5);
        }
    }

    // Colours are cut channel by channel, truncated.
    const Lumo::TriangleVertex triangle[3] = {{-10, 0, 0, 0, 0xFF000000u}, {10, 0, 0, 0, 0x00FFFFFFu},
                                              {10, 10, 0, 0, 0x00FFFFFFu}};
    Lumo::TriangleVertex out[kMaxClippedVertices];
    // The edge from (-10, 0) to (10, 0) crosses x = 0 halfway, so each channel blends 0xFF with
    // 0x00 to 127.5 and truncates to 0x7F; the other vertices are (10, 0), (10, 10) and (0, 5),
    // where the long edge meets x = 0.
    ASSERT_EQ(ClipMeshTriangle(triangle, 0, 0, 10, 10, out), 4);
    bool found = false;
    for (const Lumo::TriangleVertex& v : out)
        found = found || (v.mX == 0 && v.mY == 0 && v.mColor == 0x7F7F7F7Fu);
    EXPECT_TRUE(found);
}

TEST_F(Meshes, ClippedDrawListsKeepOnlyWhatTheClipShows)
{
    auto mesh = Read<CDistortionMeshDecorator>(
        R"(<DistortionMeshDecorator rows="3" cols="3"><Sprite path="frame.png" position="0,0"/></DistortionMeshDecorator>)");
    // A 3 by 3 grid over the 80 by 80 frame at the origin has four cells split by the lines x = 0
    // and y = 0; unclipped, that is eight triangles of three vertices.
    mesh->BuildDrawList();
    EXPECT_EQ(mesh->GetDrawList().size(), 8u * 3u);
    // Right of the middle line: the left cells fall away; in each right cell the triangle with one
    // corner on the line stays a triangle, the one with two becomes a fan of two.
    mesh->BuildDrawListClipped(Lumo::Rect(1, -100, 200, 200));
    EXPECT_EQ(mesh->GetDrawList().size(), 6u * 3u);
    mesh->BuildDrawListClipped(Lumo::Rect(500, 500, 10, 10));
    EXPECT_TRUE(mesh->GetDrawList().empty());
    mesh->BuildDrawListClipped(Lumo::Rect(-10, -10, 20, 20)); // a window in the middle of all four cells
    for (const Lumo::TriangleVertex& v : mesh->GetDrawList())
        EXPECT_TRUE(v.mX >= -10 && v.mX <= 10 && v.mY >= -10 && v.mY <= 10);
    // Fans are written out as separate triangles, so the list stays a multiple of three whatever
    // the clip.
    EXPECT_EQ(mesh->GetDrawList().size() % 3, 0u);
}

TEST_F(Meshes, ElementsReadAndWriteTheGridSize)
{
    auto mesh = Read<CDistortionMeshDecorator>(
        R"(<DistortionMeshDecorator rows="20" debug_mesh="false"><Sprite name="pic" path="frame.png"/></DistortionMeshDecorator>)");
    EXPECT_EQ(mesh->GetRows(), 20);
    EXPECT_EQ(mesh->GetCols(), 16);
    EXPECT_EQ(mesh->GetVertexCount(), 320);
    EXPECT_TRUE(mesh->GetDebugMesh());
    EXPECT_EQ(mesh->GetDescription(), "Distortion Mesh Decorator");

    const std::string written = SpriteTest::WriteSprite(mesh.get(), mFolder);
    // Only the rows attribute is written; cols and debug_mesh are left out, and reading the
    // written element back restores the rows, the decorated sprite's name and the 320-vertex grid.
    EXPECT_NE(written.find("<CDistortionMeshDecorator rows=\"20\">"), std::string::npos) << written;
    EXPECT_EQ(written.find("cols="), std::string::npos) << written;
    EXPECT_EQ(written.find("debug_mesh"), std::string::npos) << written;
    auto back = Read<CDistortionMeshDecorator>(written.substr(written.find("<CDistortionMeshDecorator")));
    EXPECT_EQ(back->GetRows(), 20);
    EXPECT_EQ(back->GetName(), "pic");
    EXPECT_EQ(back->GetVertexCount(), 320);

    std::unique_ptr<CSprite> clone(mesh->Clone(true));
    auto* cloned = dynamic_cast<CDistortionMeshDecorator*>(clone.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->GetRows(), 20);
    // The clone gets its own decorated sprite and builds its own grid on its first update.
    EXPECT_NE(cloned->GetDecorated(), mesh->GetDecorated());
    cloned->Update(1);
    EXPECT_EQ(cloned->GetVertexCount(), 320);
}

TEST_F(Meshes, BoxGridsKeepTheirBorderStripsAtPixelSize)
{
    std::unique_ptr<CSprite> made(CreateSprite("BoxDMeshDecorator"));
    auto* fresh = dynamic_cast<CBoxDMeshDecorator*>(made.get());
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetGranularity(), 3);
    EXPECT_EQ(fresh->GetRows(), 8);
    EXPECT_EQ(fresh->GetCols(), 8);

    auto box = Box();
    EXPECT_EQ(box->GetStretchWidth(), 80.0f);
    EXPECT_EQ(box->GetStretchHeight(), 80.0f);
    ExpectNear(ColumnXs(*box), {-40, -25, -15, -5, 5, 15, 25, 40});
    ExpectNear(ColumnUs(*box, 80), {0, 10, 25, 35, 45, 55, 70, 80});

    box->SetStretchWidth(200);
    EXPECT_EQ(box->GetGranularity(), 3);
    // Stretching to 200 keeps granularity 3; the inner columns spread 25 apart instead of 10, the
    // outer strips grow from 15 to 37.5, and columns 1 and 2 now share u 25/80.
    ExpectNear(ColumnXs(*box), {-100, -62.5f, -37.5f, -12.5f, 12.5f, 37.5f, 62.5f, 100});
    EXPECT_FLOAT_EQ(box->GetResetVertex(1).mU, 25.0f / 80);
    EXPECT_FLOAT_EQ(box->GetResetVertex(2).mU, 25.0f / 80);
    // Rows are untouched by the width.
    EXPECT_FLOAT_EQ(box->GetResetVertex(8).mY, -25);
}

TEST_F(Meshes, BoxGranularityFollowsTheStretch)
{
    auto box = Box();
    // Granularity is held between 3 and 8 in these cases, and cols = 2 · granularity + 2: 8 gives
    // 18 columns and 18 · 18 vertices, 5 gives 12, 3 gives 8.
    box->SetGranularity(12);
    EXPECT_EQ(box->GetGranularity(), 8);
    EXPECT_EQ(box->GetVertexCount(), 18 * 18);
    box->SetGranularity(1);
    EXPECT_EQ(box->GetGranularity(), 3);

    box->SetGranularity(5);
    EXPECT_EQ(box->GetCols(), 12);
    // FitsStretchWidth accepts zero and negative widths without changing granularity, rejects 10
    // at granularity 5, and accepts 20 by lowering granularity to 4.
    EXPECT_TRUE(box->FitsStretchWidth(0));
    EXPECT_TRUE(box->FitsStretchWidth(-3));
    EXPECT_EQ(box->GetGranularity(), 5);
    EXPECT_FALSE(box->FitsStretchWidth(10));
    EXPECT_EQ(box->GetGranularity(), 5);
    EXPECT_TRUE(box->FitsStretchWidth(20));
    EXPECT_EQ(box->GetGranularity(), 4);
    box->SetStretchWidth(10);
    EXPECT_EQ(box->GetGranularity(), 8);
    EXPECT_EQ(box->GetStretchWidth(), 10.0f);

    // Damaged sizes never reach the grid as non-finite numbers.
    for (float bad : {NAN, INFINITY, -INFINITY})
    {
        // NaN and infinite heights are stored as -1, and the last vertex's y stays finite.
        box->SetStretchHeight(bad);
        EXPECT_EQ(box->GetStretchHeight(), -1.0f);
        EXPECT_TRUE(std::isfinite(box->GetResetVertex(box->GetVertexCount() - 1).mY));
    }
}

TEST_F(Meshes, BoxElementsReadWriteAndDraw)
{
    auto box = Read<CBoxDMeshDecorator>(
        R"(<BoxDMeshDecorator granularity="4" stretch_width="120" debug_mesh=""><Sprite name="frame" path="frame.png" position="100,60"/></BoxDMeshDecorator>)");
    EXPECT_EQ(box->GetGranularity(), 4);
    EXPECT_EQ(box->GetStretchWidth(), 120.0f);
    // The unset height comes from the 80-high frame, while the width is the given 120.
    EXPECT_EQ(box->GetStretchHeight(), 80.0f);
    EXPECT_EQ(box->GetDescription(), "Box DMesh Decorator");
    const std::vector<Lumo::FPoint> corners = box->GetCornerPolygon();
    ASSERT_EQ(corners.size(), 5u);
    EXPECT_EQ(corners[0], Lumo::FPoint(-60, -40)); // the parent's transform: none here
    EXPECT_EQ(corners[2], Lumo::FPoint(60, 40));

    const std::string written = SpriteTest::WriteSprite(box.get(), mFolder);
    EXPECT_NE(written.find("<CBoxDMeshDecorator granularity=\"4\" stretch_width=\"120"), std::string::npos) << written;
    EXPECT_EQ(written.find("stretch_height"), std::string::npos) << written;
    auto back = Read<CBoxDMeshDecorator>(written.substr(written.find("<CBoxDMeshDecorator")));
    EXPECT_EQ(back->GetStretchWidth(), 120.0f);
    EXPECT_EQ(back->GetGranularity(), 4);

    // A box draws through its triangles even when untouched: 120 wide around x = 100.
    auto canvas = SpriteTest::MakeCanvas(200, 120);
    Lumo::Graphics g(canvas.get());
    back->Draw(&g, false);
    // Centred on x = 100 and 120 wide, the box spans 40 to 160: 45 and 155 fall inside, 35
    // outside.
    EXPECT_TRUE(IsRed(SpriteTest::PixelAt(*canvas, 45, 60)));
    EXPECT_TRUE(IsRed(SpriteTest::PixelAt(*canvas, 155, 60)));
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 35, 60), 0xFF000000u);

    // Without an image: no grid, no corners, the decorated sprite's children still draw.
    auto bare = Read<CBoxDMeshDecorator>(
        R"(<BoxDMeshDecorator><Sprite path="missing.png"><Sprite path="red.png" position="5,5"/></Sprite></BoxDMeshDecorator>)");
    // missing.png is never registered, so there is no image and the grid stays empty, yet the
    // child red.png still draws at (5, 5).
    EXPECT_EQ(bare->GetVertexCount(), 0);
    EXPECT_TRUE(bare->GetCornerPolygon().empty());
    auto small = SpriteTest::MakeCanvas(16, 16);
    Lumo::Graphics gs(small.get());
    bare->Draw(&gs, false);
    EXPECT_EQ(SpriteTest::PixelAt(*small, 5, 5), 0xFFFF0000u);
}
