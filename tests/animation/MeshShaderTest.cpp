/*
 * Tests the mesh shaders that animate decorated sprites. Box shaders walk a box's stretch size
 * toward a target, and the shader chain runs them and fires a done callback once. The underwater
 * and water shaders sway and lift distortion-mesh vertices along a screen grid. The fixture
 * registers an 80 x 80 solid frame and a 64 x 48 gradient: AddBox wraps a frame sprite in a box
 * decorator, and the wave tests wrap the gradient in distortion meshes. Wave phases come from the
 * platform random source, so seeding it first makes the shaders and the rendered frames
 * repeatable, and Digest reduces each frame to one number.
 */
#include "SpriteTestSupport.h"

#include "animation/BoxDMeshDecorator.h"
#include "animation/DistortionMeshDecorator.h"
#include "animation/SpriteLayer.h"
#include "animation/SpriteShader.h"
#include "platform/CRandom.h"

#include <cmath>
#include <memory>

using namespace LumoAnimation;
using SpriteTest::Solid;

namespace
{
// Two pi as a float, used to rebuild the phase offsets of the water shader's first and last
// columns.
constexpr float kTwoPi = 2.0f * 3.1415927f;

// Counts its calls through a pointer into the test's own int, so the count stays readable however
// the chain keeps the callback; the int must outlive the chain.
class CountingCallback : public ShaderDoneCallback
{
public:
    explicit CountingCallback(int* calls) : mCalls(calls) {}
    void operator()() override { ++*mCalls; }

private:
    int* mCalls;
};

class MeshShaders : public SpriteTest::SpriteFixture
{
protected:
    void SetUp() override
    {
        // AddBox sets the stretch sizes to 80 by 80, the size of this image, so a box starts at
        // its picture's own size.
        AddImage("frame.png", Solid(80, 80, 0xFFFF0000));
        FakeGradient();
    }

    // A 64 x 48 picture whose every pixel differs from its neighbours, so that a shift shows.
    void FakeGradient()
    {
        // Each pixel packs red x * 4, green y * 5 and blue (x ^ y) * 8 cut to a byte. At (3, 2)
        // that is red 12, green 10 and blue 8, so a vertex shifted by even one pixel samples other
        // colours.
        SpriteTest::FakeImage image{64, 48, {}};
        for (int y = 0; y < 48; ++y)
        {
            for (int x = 0; x < 64; ++x)
                image.mPixels.push_back(0xFF000000u | static_cast<uint32_t>(x * 4) << 16 |
                                        static_cast<uint32_t>(y * 5) << 8 | static_cast<uint32_t>((x ^ y) * 8 & 0xFF));
        }
        AddImage("gradient.png", image);
    }

    // Nests a box around a new frame sprite under the given parent; the tests keep only the
    // returned pointer and never delete it themselves.
    CBoxDMeshDecorator* AddBox(CSprite* parent, const char* name)
    {
        auto* box = new CBoxDMeshDecorator;
        auto* sprite = new CSprite;
        sprite->SetName(name);
        sprite->SetImage(Image("frame.png"));
        box->SetDecorated(sprite, true);
        box->SetStretchWidth(80);
        box->SetStretchHeight(80);
        parent->AddChild(box, true);
        return box;
    }
};

// 64-bit FNV-1a over whole 32-bit pixels rather than bytes: each pixel is xored in and the hash
// multiplied by the FNV prime, so a changed pixel almost surely changes the result.
uint64_t Digest(Lumo::MemoryImage& image)
{
    uint64_t hash = 1469598103934665603ull;
    const uint32_t* bits = image.GetBits();
    for (int i = 0; i < image.mWidth * image.mHeight; ++i)
    {
        hash ^= bits[i];
        hash *= 1099511628211ull;
    }
    return hash;
}
} // namespace

TEST_F(MeshShaders, BoxShadersStepTowardsTheTargetAndRetireOnce)
{
    CSprite root;
    CBoxDMeshDecorator* box = AddBox(&root, "frame");
    box->SetStretchWidth(190);
    const float height = box->GetStretchHeight();

    // Removal hands back the shader of the owned entry; the unique_ptr keeps it alive until the
    // test ends, through the updates run by the entry that stays.
    auto* shader = new CBoxDMeshShader;
    // Speed 1 with finish on arrival: the width walks from 190 to 200, one per Update(1), and only
    // the eleventh update, which moves nothing, ends the shader.
    shader->SetTargetWidth(200, 1, true);
    EXPECT_EQ(shader->GetCurrentWidth(&root), 200.0f); // the root carries no box itself
    EXPECT_EQ(shader->GetCurrentWidth(box), 190.0f);
    int calls = 0;
    CSpriteShaderChain chain(&root);
    chain.AddShader(shader, new CountingCallback(&calls), true);
    chain.AddShader(shader, new CountingCallback(&calls), false); // one callback per shader: deleted
    // The first entry goes and its shader is the caller's now; the unowned entry and the callback stay.
    ASSERT_EQ(chain.RemoveShader(shader), shader);
    std::unique_ptr<CSpriteShader> removed(shader);
    // An address that no entry holds removes nothing and yields null.
    EXPECT_EQ(chain.RemoveShader(reinterpret_cast<CSpriteShader*>(&calls)), nullptr);
    chain.AddShader(nullptr, new CountingCallback(&calls), true); // nothing to run: not entered
    // The single entry left is the one that drives the box in the loop below.
    EXPECT_EQ(chain.GetShaderCount(), 1);
    for (int update = 1; update <= 10; ++update)
    {
        chain.Update(1);
        EXPECT_FLOAT_EQ(box->GetStretchWidth(), 190.0f + update);
    }
    // A width-only target leaves the height where it was.
    EXPECT_EQ(box->GetStretchHeight(), height);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(chain.GetShaderCount(), 1);
    chain.Update(1); // nothing moved: done, called, unlinked
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(chain.GetShaderCount(), 0);
    // Once unlinked, the entry cannot call back again, so the count stays at 1.
    chain.Update(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(MeshShaders, BoxShadersMoveWidthAndHeightTogether)
{
    CSprite root;
    CBoxDMeshDecorator* first = AddBox(&root, "a");
    CBoxDMeshDecorator* second = AddBox(first, "b");
    CBoxDMeshShader shader;
    // The distance from (80, 80) to (110, 120) is 50, so a step of 5 moves 5 * 30 / 50 = 3 in
    // width and 5 * 40 / 50 = 4 in height. Apply on the root reaches both nested boxes.
    shader.SetTargetWidth(110, 5, false);
    shader.SetTargetHeight(120, 5, false);
    shader.Apply(&root);
    // From (80, 80) towards (110, 120): a step of 5 along (3, 4) / 5.
    for (CBoxDMeshDecorator* box : {first, second})
    {
        EXPECT_FLOAT_EQ(box->GetStretchWidth(), 83);
        EXPECT_FLOAT_EQ(box->GetStretchHeight(), 84);
    }
    // Nine steps cover the remaining 45; the extra applies check that the boxes rest on the target
    // and do not overshoot.
    for (int i = 0; i < 20; ++i)
        shader.Apply(&root);
    EXPECT_EQ(first->GetStretchWidth(), 110.0f);
    EXPECT_EQ(second->GetStretchHeight(), 120.0f);
    EXPECT_FALSE(shader.IsDone()); // without finish it holds the boxes at the target

    // A negative target means zero; a target equal to the size snaps without movement.
    CBoxDMeshShader same;
    same.SetTargetWidth(110, 1, true);
    same.SetTargetHeight(120, 1, true);
    same.Apply(&root);
    // The sizes already equal the target, so the first Apply ends a finishing shader.
    EXPECT_TRUE(same.IsDone());
    CBoxDMeshShader negative;
    negative.SetTargetWidth(-4, 1, false);
    EXPECT_EQ(negative.GetTargetWidth(), 0.0f);
}

TEST_F(MeshShaders, UnderwaterBracketsFollowTheScreenGrid)
{
    CUnderwaterDMeshShader shader; // 17 breakpoints over 1024 x 768: columns every 64, rows every 48
    struct Case
    {
        float at;
        int lower;
        int upper;
        float weight;
    };
    // The exact breakpoints 0 and 64, values outside 0 to 1023, and NaN all give (0, 0, 0.5).
    // Inside, 100 sits 36 past column 1 at 64, giving weight 36/64, and 1023 sits 63 past column
    // 15 at 960.
    const Case columns[] = {{0, 0, 0, 0.5f},      {32, 0, 1, 0.5f},   {64, 0, 0, 0.5f}, {100, 1, 2, 36.0f / 64},
                            {-5, 0, 0, 0.5f},     {1023, 15, 16, 63.0f / 64}, {1024, 0, 0, 0.5f},
                            {NAN, 0, 0, 0.5f},    {5000, 0, 0, 0.5f}};
    for (const Case& c : columns)
    {
        const CUnderwaterDMeshShader::Bracket b = shader.FindColumn(c.at);
        EXPECT_EQ(b.mLower, c.lower) << c.at;
        EXPECT_EQ(b.mUpper, c.upper) << c.at;
        EXPECT_FLOAT_EQ(b.mWeight, c.weight) << c.at;
    }
    // Rows step by 48: 60 lies 12 past row 1, so the weight is 12 / 48.
    const CUnderwaterDMeshShader::Bracket row = shader.FindRow(60);
    EXPECT_EQ(row.mLower, 1);
    EXPECT_FLOAT_EQ(row.mWeight, 12.0f / 48);
}

TEST_F(MeshShaders, WavesSwayAndLiftWithinTheirBounds)
{
    // Reseeding before each constructor makes both shaders draw the same phases.
    Platform::CSeedRand(7);
    CUnderwaterDMeshShader underwater;
    Platform::CSeedRand(7);
    CWaterDMeshShader water;
    EXPECT_EQ(underwater.GetPhases(), water.GetPhases());
    for (size_t k = 0; k < water.GetPhases().size(); ++k)
    {
        // Phase k stays within 50 of k.
        EXPECT_GE(water.GetPhases()[k], -50.0f + k);
        EXPECT_LE(water.GetPhases()[k], 50.0f + k);
    }
    underwater.Update(10);
    water.Update(10);
    EXPECT_FLOAT_EQ(underwater.GetClock(), 10);
    EXPECT_FLOAT_EQ(water.GetClock(), 30); // speed 2 plus the base: three times as fast

    CSprite root;
    auto make = [&](double x, double y) {
        auto* mesh = new CDistortionMeshDecorator;
        auto* sprite = new CSprite;
        sprite->SetImage(Image("gradient.png"));
        sprite->SetPosition(x, y, false);
        mesh->SetDecorated(sprite, true);
        mesh->RebuildMesh();
        root.AddChild(mesh, true);
        return mesh;
    };
    CDistortionMeshDecorator* upper = make(300, 100);
    CDistortionMeshDecorator* lower = make(600, 700);

    // The underwater shader moves only x, by at most 1.5 pixels, and keeps each vertex's y and
    // texture u.
    underwater.Apply(&root);
    for (CDistortionMeshDecorator* mesh : {upper, lower})
    {
        for (int j = 0; j < mesh->GetVertexCount(); ++j)
        {
            const Lumo::TriangleVertex reset = mesh->GetResetVertex(j);
            const Lumo::TriangleVertex moved = mesh->GetVertex(j);
            EXPECT_LE(std::fabs(moved.mX - reset.mX), 1.5f);
            EXPECT_EQ(moved.mY, reset.mY);
            EXPECT_EQ(moved.mU, reset.mU);
        }
    }
    EXPECT_TRUE(upper->IsModified() && lower->IsModified());

    upper->ResetMesh();
    lower->ResetMesh();
    water.Apply(&root); // the first mesh only
    EXPECT_FALSE(lower->IsModified());
    ASSERT_TRUE(upper->IsModified());
    // Column 0 takes the phase offset -2 pi, column 15 +2 pi.
    const std::vector<float>& phase = water.GetPhases();
    // With 16 vertices a row, 80 and 95 are the first and last vertices of row 5.
    for (int j : {16 * 5, 16 * 5 + 15})
    {
        const Lumo::TriangleVertex reset = upper->GetResetVertex(j);
        const CUnderwaterDMeshShader::Bracket row = water.FindRow(reset.mY);
        const float b = (j % 16 == 0) ? -kTwoPi : kTwoPi;
        const float r0 = static_cast<float>(row.mLower);
        const float r1 = static_cast<float>(row.mUpper);
        // Each bracket row r lifts by sin(phase + 0.3 + offset) * r * (r / 17) * 0.5, blended by
        // the row weight; the r * r term makes rows lower on the screen rise far more.
        const float lift = std::sin(phase[row.mLower] + 0.3f + b) * r0 * (r0 / 17) * 0.5f * (1 - row.mWeight) +
                           std::sin(phase[row.mUpper] + 0.3f + b) * r1 * (r1 / 17) * 0.5f * row.mWeight;
        EXPECT_NEAR(upper->GetVertex(j).mY, reset.mY + lift, 1e-3) << j;
        EXPECT_EQ(upper->GetVertex(j).mX, reset.mX);
    }
}

TEST_F(MeshShaders, ARippledPictureIsTheSameForTheSameSeed)
{
    // Builds a fresh layer on each call, so only the seed and the number of updates decide the
    // frames.
    auto render = [this](uint32_t seed, int updates) {
        Platform::CSeedRand(seed);
        CSpriteLayer layer;
        layer.SetCameraCenter(0, 0);
        auto* mesh = new CDistortionMeshDecorator;
        auto* sprite = new CSprite;
        sprite->SetName("pic");
        sprite->SetImage(Image("gradient.png"));
        sprite->SetPosition(48, 700, false); // low on the screen, where the water lifts most
        mesh->SetDecorated(sprite, true);
        layer.GetCamera()->AddChild(mesh, true);
        layer.AddShaderByName(new CWaterDMeshShader, "pic");
        layer.AddShaderByName(new CUnderwaterDMeshShader, "pic");
        // 768 rows, the full height of the underwater grid, so the sprite placed at y 700 is on
        // the canvas.
        auto canvas = SpriteTest::MakeCanvas(96, 768);
        Lumo::Graphics g(canvas.get());
        std::vector<uint64_t> digests;
        for (int i = 0; i < updates; ++i)
        {
            layer.Update(1.5f);
            layer.Draw(&g);
            digests.push_back(Digest(*canvas));
        }
        return digests;
    };
    const std::vector<uint64_t> first = render(1, 4);
    EXPECT_EQ(render(1, 4), first);
    EXPECT_NE(render(2, 4), first);
    // The clock advances every update, so no two consecutive frames may match.
    for (size_t i = 1; i < first.size(); ++i)
        EXPECT_NE(first[i], first[i - 1]) << i;
    // Frozen: a change to the wave, the grid or the clipping shows here.
    const std::vector<uint64_t> expected = {7295253272962691385ull, 895286827976018039ull, 5269394399353184600ull,
                                           11812465316385631898ull};
    EXPECT_EQ(first, expected);
}
