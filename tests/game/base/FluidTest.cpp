/*
 * Checks Lumo::Fluid against the plain solver in FluidReference: whole runs must match in every
 * bit of all six grids, and each routine is checked on a 4 x 4 grid against hand-worked values and
 * against the reference. Further tests cover inputs off the grid, where the smoke sources land,
 * the triangle mesh built from the density, and how vertex alphas are held to a byte. Fluid's mU,
 * mV, mUSource, mVSource, mDensity and mDensitySource are compared with the reference's u, v, us,
 * vs, d and ds in that order.
 */
#include "game/base/Fluid.h"

#include "framework/rasteriser/TriangleVertex.h"
#include "game/base/FluidReference.h"
#include "game/base/SmokeTransition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Lumo::Fluid;

// The smoke transition's solver.
constexpr int kN = 50;
// With viscosity 0 the velocity diffusion leaves the inner cells equal to u and v, while the
// density diffusion still couples neighbours.
constexpr float kDt = 0.1f, kDiffusion = 0.0002f, kViscosity = 0.0f, kForce = 15.0f, kSource = 15000.0f;

// The first cell whose bits differ, or empty.
std::string FirstDifference(const std::vector<float>& ours, const std::vector<float>& reference)
{
    // Compares bit patterns with memcmp, so 0 and -0 count as different and identical NaNs as
    // equal, unlike ==; reference must be at least as long as ours.
    for (size_t k = 0; k < ours.size(); ++k)
        if (std::memcmp(&ours[k], &reference[k], sizeof(float)) != 0)
            return "cell " + std::to_string(k) + ": " + std::to_string(ours[k]) + " vs " + std::to_string(reference[k]);
    return "";
}

void ExpectSameBits(const Fluid& ours, const FluidReference::Fluid& reference, const std::string& when)
{
    // Source grids are compared too, since each step leaves its scratch results in them.
    EXPECT_EQ("", FirstDifference(ours.mU, reference.u)) << "u " << when;
    EXPECT_EQ("", FirstDifference(ours.mV, reference.v)) << "v " << when;
    EXPECT_EQ("", FirstDifference(ours.mUSource, reference.us)) << "u source " << when;
    EXPECT_EQ("", FirstDifference(ours.mVSource, reference.vs)) << "v source " << when;
    EXPECT_EQ("", FirstDifference(ours.mDensity, reference.d)) << "density " << when;
    EXPECT_EQ("", FirstDifference(ours.mDensitySource, reference.ds)) << "density source " << when;
}

TEST(Fluid, StepsAsTheReferenceBitForBit)
{
    Fluid ours(kN, kDt, kDiffusion, kViscosity, kForce, kSource);
    FluidReference::Fluid reference(kN, kDt, kDiffusion, kViscosity, kForce, kSource);
    // Set before the warm-up, since with width or height 0 every AddDensityAt and AddInput is
    // rejected.
    ours.mWidth = reference.width = 1024;
    ours.mHeight = reference.height = 768;
    FluidReference::WarmUp(ours, 1024, 768);
    FluidReference::WarmUp(reference, 1024, 768);
    ExpectSameBits(ours, reference, "after the warm-up");
    // The total guards against two solvers agreeing only because nothing happened.
    float total = 0;
    for (float d : ours.mDensity)
        total += d;
    EXPECT_GT(total, 1000.0f) << "the sources made smoke";

    for (int step = 1; step <= 300; ++step)
    {
        // Midway a puff of smoke and a gust, which steps with the sources set.
        if (step == 150)
        {
            // AddInput steps once at the full dt with the puff and gust set; the StepScaled that
            // follows clears them again.
            ours.AddInput(700, 300, 512, 384, true, true);
            reference.AddInput(700, 300, 512, 384, true, true);
        }
        ours.StepScaled(0.835f);
        reference.StepScaled(0.835f);
    }
    ExpectSameBits(ours, reference, "after 300 more steps");
}

// A 4 x 4 grid with cell (i, j) at 10 i + j on every cell, border included.
class FluidRoutines : public ::testing::Test
{
protected:
    static constexpr int kSmall = 4;
    // The 4 x 4 interior plus its one-cell border: 36 cells.
    static constexpr int kCells = (kSmall + 2) * (kSmall + 2);
    using Grid = std::vector<float>;

    // Each cell holds 10 i + j, so any value read back names its source cell: 23 came from (2, 3).
    static Grid Numbered()
    {
        Grid x(kCells);
        for (int j = 0; j < kSmall + 2; ++j)
            for (int i = 0; i < kSmall + 2; ++i)
                x[i + (kSmall + 2) * j] = 10.0f * i + j;
        return x;
    }
    static Grid Filled(float value) { return Grid(kCells, value); }
    // The inner 4 x 4 cells, row j = 1 first.
    static Grid Inner(const Grid& x)
    {
        Grid inner;
        for (int j = 1; j <= kSmall; ++j)
            for (int i = 1; i <= kSmall; ++i)
                inner.push_back(x[i + (kSmall + 2) * j]);
        return inner;
    }

    // Same argument order as the reference Fluid: n = 4, dt = 0.1, the rest 0; the routines take
    // dt and b as arguments.
    Fluid mFluid{kSmall, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f};
    FluidReference::Grid mReference{kSmall};
};

TEST_F(FluidRoutines, TheWallsCopyOrMirrorAndTheCornersAverage)
{
    // Rows j = 0..5, columns i = 0..5.
    struct Case
    {
        // With b = 0 row j = 0 copies row 1 and corner (0, 0) averages 11 and 11; with b = 1 the
        // left wall holds -11 beside 11, so that corner becomes 0.
        int mB;
        Grid mExpected;
    } cases[] = {
        {0, {11, 11, 21, 31, 41, 41, /**/ 11, 11, 21, 31, 41, 41, /**/ 12, 12, 22, 32, 42, 42,
             /**/ 13, 13, 23, 33, 43, 43, /**/ 14, 14, 24, 34, 44, 44, /**/ 14, 14, 24, 34, 44, 44}},
        {1, {0, 11, 21, 31, 41, 0, /**/ -11, 11, 21, 31, 41, -41, /**/ -12, 12, 22, 32, 42, -42,
             /**/ -13, 13, 23, 33, 43, -43, /**/ -14, 14, 24, 34, 44, -44, /**/ 0, 14, 24, 34, 44, 0}},
        {2, {0, -11, -21, -31, -41, 0, /**/ 11, 11, 21, 31, 41, 41, /**/ 12, 12, 22, 32, 42, 42,
             /**/ 13, 13, 23, 33, 43, 43, /**/ 14, 14, 24, 34, 44, 44, /**/ 0, -14, -24, -34, -44, 0}},
    };
    for (const Case& c : cases)
    {
        Grid ours = Numbered(), reference = Numbered();
        mFluid.SetBoundary(c.mB, ours.data());
        FluidReference::SetBoundary(mReference, c.mB, reference.data());
        EXPECT_EQ(c.mExpected, ours) << "b = " << c.mB;
        EXPECT_EQ(c.mExpected, reference) << "b = " << c.mB;
    }
}

TEST_F(FluidRoutines, AdvectionTracesBackAndStopsHalfACellInsideTheWalls)
{
    // dt N = 0.4: a velocity of 2.5 traces back one cell, 100 far beyond the wall.
    struct Case
    {
        float mU, mV;
        Grid mInner;
    } cases[] = {
        {0, 0, {11, 21, 31, 41, /**/ 12, 22, 32, 42, /**/ 13, 23, 33, 43, /**/ 14, 24, 34, 44}},
        // The first column traces back onto the wall and is held half a cell inside it.
        {2.5f, 0, {6, 11, 21, 31, /**/ 7, 12, 22, 32, /**/ 8, 13, 23, 33, /**/ 9, 14, 24, 34}},
        // Held at x = 0.5: halfway between the wall and the first column.
        {100, 0, {6, 6, 6, 6, /**/ 7, 7, 7, 7, /**/ 8, 8, 8, 8, /**/ 9, 9, 9, 9}},
        // Held at x = N + 0.5.
        {-100, 0, {46, 46, 46, 46, /**/ 47, 47, 47, 47, /**/ 48, 48, 48, 48, /**/ 49, 49, 49, 49}},
        // Held at y = 0.5.
        {0, 100, {10.5f, 20.5f, 30.5f, 40.5f, /**/ 10.5f, 20.5f, 30.5f, 40.5f, /**/ 10.5f, 20.5f, 30.5f, 40.5f,
                  /**/ 10.5f, 20.5f, 30.5f, 40.5f}},
    };
    // For u = 2.5, x = i - 1: column 1 traces to 0, is held at 0.5 and averages d0(0, j) = j with
    // d0(1, j) = 10 + j, giving 6 on row 1; u = -100 holds x at 4.5, averaging 40 + j and 50 + j
    // to 46.
    const Grid d0 = Numbered();
    for (const Case& c : cases)
    {
        const Grid u = Filled(c.mU), v = Filled(c.mV);
        // Starting from -1 shows every inner cell is written; the border is checked only against
        // the reference.
        Grid ours = Filled(-1), reference = Filled(-1);
        mFluid.Advect(0, ours.data(), d0.data(), u.data(), v.data(), 0.1f);
        FluidReference::Advect(mReference, 0, reference.data(), d0.data(), u.data(), v.data(), 0.1f);
        EXPECT_EQ(c.mInner, Inner(ours)) << c.mU << ", " << c.mV;
        EXPECT_EQ(ours, reference) << c.mU << ", " << c.mV;
    }
}

TEST_F(FluidRoutines, ALinearSolveWithoutCouplingDividesTheSource)
{
    struct Case
    {
        float mA, mC, mStart;
        Grid mInner;
    } cases[] = {
        // No coupling: whatever the start, the source divided by c.
        {0, 1, 1e6f, Inner(Numbered())},
        {0, 2, -3, {5.5f, 10.5f, 15.5f, 20.5f, /**/ 6, 11, 16, 21, /**/ 6.5f, 11.5f, 16.5f, 21.5f,
                    /**/ 7, 12, 17, 22}},
    };
    // With a = 0 each sweep sets a cell to x0 / c: c = 2 turns cell (1, 1) = 11 into 5.5 whatever
    // the start.
    const Grid x0 = Numbered();
    for (const Case& c : cases)
    {
        Grid ours = Filled(c.mStart), reference = Filled(c.mStart);
        mFluid.LinearSolve(1, ours.data(), x0.data(), c.mA, c.mC);
        FluidReference::LinearSolve(mReference, 1, reference.data(), x0.data(), c.mA, c.mC);
        EXPECT_EQ(c.mInner, Inner(ours)) << c.mA << ", " << c.mC;
        EXPECT_EQ(ours, reference) << c.mA << ", " << c.mC;
    }
    // A uniform field with a matching source is a fixed point of the coupled sweep: (7 + 4 * 7) / 5.
    Grid uniform = Filled(7), ours = Filled(7);
    // b = 0 copies the uniform border and the corners average 7 with 7, so the border stays 7 as
    // well.
    mFluid.LinearSolve(0, ours.data(), uniform.data(), 1, 5);
    EXPECT_EQ(uniform, ours);
}

TEST(Fluid, AnInputOffTheGridChangesNothingAndDoesNotStep)
{
    struct Case
    {
        int mWidth, mHeight, mX, mY;
    } cases[] = {
        {1024, 768, -1, 100},     {1024, 768, 1024, 100},     {1024, 768, 100, 768}, {1024, 768, 100, -1},
        {1024, 768, INT_MAX, 0},  {1024, 768, INT_MIN, 0},    {1024, 768, 0, INT_MAX},
        // An area not mapped yet has no cells.
        {0, 768, 100, 100},       {1024, 0, 100, 100},        {0, 0, 0, 0},
    };
    Fluid fluid(kN, kDt, kDiffusion, kViscosity, kForce, kSource);
    fluid.mWidth = 1024;
    fluid.mHeight = 768;
    // The warm-up leaves nonzero velocity and density, so any stray step would show in the
    // comparisons.
    FluidReference::WarmUp(fluid, 1024, 768);
    const std::vector<float> u = fluid.mU, v = fluid.mV, density = fluid.mDensity;
    const std::vector<float> zero(u.size());
    for (const Case& c : cases)
    {
        fluid.mWidth = c.mWidth;
        fluid.mHeight = c.mHeight;
        // The previous position is half the current one, so an accepted input would add velocity;
        // both calls must be rejected.
        fluid.AddInput(c.mX / 2, c.mY / 2, c.mX, c.mY, true, true);
        fluid.AddDensityAt(c.mX, c.mY);
        EXPECT_EQ("", FirstDifference(fluid.mU, u)) << c.mX << ", " << c.mY << " on " << c.mWidth << "x" << c.mHeight;
        EXPECT_EQ("", FirstDifference(fluid.mV, v)) << c.mX << ", " << c.mY;
        EXPECT_EQ("", FirstDifference(fluid.mDensity, density)) << c.mX << ", " << c.mY;
        // AddInput clears the sources before rejecting, so whatever the warm-up's last step left
        // in them must be gone.
        EXPECT_EQ(zero, fluid.mUSource);
        EXPECT_EQ(zero, fluid.mDensitySource);
    }
}

TEST(Fluid, TheSmokeSourcesLieOnMultiplesOf128WithinTheWindow)
{
    struct Case
    {
        int mWidth, mHeight, mCount;
    } cases[] = {
        {1024, 768, 48}, {800, 600, 30}, {1280, 1024, 80}, {1000, 700, 40}, {127, 127, 1}, {63, 600, 0},
    };
    for (const Case& c : cases)
    {
        Fluid fluid(kN, kDt, kDiffusion, kViscosity, kForce, kSource);
        fluid.mWidth = c.mWidth;
        fluid.mHeight = c.mHeight;
        Transitions::SmokeTransition::AddSmokeSources(fluid, c.mWidth, c.mHeight);
        const auto& s = fluid.mDensitySource;
        // The expected counts match WarmUp's spacing: at 800 x 600, 800 / 64 = 12 allows six
        // columns and 600 / 64 = 9 five rows, 30 points; 63 / 64 = 0 allows none.
        EXPECT_EQ(c.mCount, std::count(s.begin(), s.end(), kSource)) << c.mWidth << "x" << c.mHeight;
        // Every other cell must be exactly 0: each point sets the source once, never spread or
        // summed.
        EXPECT_EQ(s.size() - c.mCount, std::count(s.begin(), s.end(), 0.0f)) << c.mWidth << "x" << c.mHeight;
    }
    // At 1024 x 768 the points land on these columns and rows of cells.
    Fluid fluid(kN, kDt, kDiffusion, kViscosity, kForce, kSource);
    fluid.mWidth = 1024;
    fluid.mHeight = 768;
    Transitions::SmokeTransition::AddSmokeSources(fluid, 1024, 768);
    // By the reference CellAt mapping, column m lands on 6.25 m + 1 truncated, so m = 2 gives 13;
    // rows use 8.33 n + 1, so n = 2 gives 17.
    for (int i : {1, 7, 13, 19, 26, 32, 38, 44})
        for (int j : {1, 9, 17, 26, 34, 42})
            EXPECT_EQ(kSource, fluid.mDensitySource[fluid.Index(i, j)]) << i << ", " << j;
}

TEST(Fluid, TheMeshCoversTheAreaAndOneCellBeyondWithTheCornersDensities)
{
    Fluid fluid(4, kDt, kDiffusion, kViscosity, kForce, kSource);
    fluid.mWidth = 100;
    fluid.mHeight = 80;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i)
            fluid.mDensity[fluid.Index(i, j)] = 10.0f * i + j;
    // Two triangles for each of 5 x 5 cells, one more per side than the 4 x 4 interior.
    ASSERT_EQ(50, fluid.BuildMesh(255));
    const auto vertex = [&](int triangle, int corner) { return fluid.GetMesh()[triangle][corner]; };
    // Alpha is the top byte of the colour; the alphas 12, 22, 13 and 13, 22, 23 show triangle 14
    // takes corners (1, 2), (2, 2), (1, 3) and triangle 15 takes (1, 3), (2, 2), (2, 3).
    const auto alpha = [&](int triangle, int corner) { return vertex(triangle, corner).mColor >> 24; };
    // The cells run i outer, j inner: cell (1, 2) is the eighth, its triangles 14 and 15.
    EXPECT_EQ((std::vector<uint32_t>{12, 22, 13, 13, 22, 23}),
              (std::vector<uint32_t>{alpha(14, 0), alpha(14, 1), alpha(14, 2), alpha(15, 0), alpha(15, 1),
                                     alpha(15, 2)}));
    EXPECT_EQ(0x00FFFFFFu, vertex(14, 0).mColor & 0x00FFFFFFu);
    const Lumo::TriangleVertex& first = vertex(14, 0);
    // With 25-pixel columns and 20-pixel rows, corner (1, 2) lies at (25, 40); the last vertex,
    // corner (5, 5), lies at (125, 100), one cell beyond the 100 x 80 area.
    EXPECT_EQ((std::vector<float>{25, 40, 0, 0}), (std::vector<float>{first.mX, first.mY, first.mU, first.mV}));
    const Lumo::TriangleVertex& last = vertex(49, 2);
    EXPECT_EQ((std::vector<float>{125, 100, 1, 1}), (std::vector<float>{last.mX, last.mY, last.mU, last.mV}));
}

TEST(Fluid, VertexAlphasStayWithinAByteWhateverTheDensity)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        // In the cases, 100 at alpha 128 gives 50 and 100.9 truncates to 100; huge or infinite
        // densities stop at 255 unless alpha is 0, negative or NaN densities give 0, alpha 300
        // still tops out at 255 and -5 gives 0.
        float mDensity;
        int mAlpha;
        uint32_t mExpected;
    } cases[] = {
        {1e30f, 255, 255}, {1500, 255, 255}, {inf, 255, 255},  {100.9f, 255, 100}, {100, 128, 50},
        {-1e30f, 255, 0},  {-0.5f, 255, 0},  {-inf, 255, 0},   {std::nanf(""), 255, 0},
        {1e30f, 0, 0},     {inf, 0, 0},      {1e30f, 300, 255}, {100, -5, 0},
    };
    Fluid fluid(kN, kDt, kDiffusion, kViscosity, kForce, kSource);
    fluid.mWidth = 1024;
    fluid.mHeight = 768;
    for (const Case& c : cases)
    {
        std::fill(fluid.mDensity.begin(), fluid.mDensity.end(), c.mDensity);
        const int count = fluid.BuildMesh(c.mAlpha);
        bool all = true;
        // The density is uniform, so every vertex of every triangle must carry the same byte.
        for (int t = 0; t < count; ++t)
            for (int k = 0; k < 3; ++k)
                all = all && fluid.GetMesh()[t][k].mColor == ((c.mExpected << 24) | 0xFFFFFFu);
        EXPECT_TRUE(all) << c.mDensity << " at " << c.mAlpha;
    }
}
} // namespace
