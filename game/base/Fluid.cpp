/*
 * A grid fluid drawn as smoke: each step adds the source grids, then diffuses, projects and
 * advects the velocity, and diffuses and advects the density along it, reusing the source grids as
 * scratch. Linear solves relax their fields in an anti-diagonal layout, one diagonal row at a
 * time. Drawing turns each grid point's density into a vertex alpha over a white texture; the
 * owner's mapped width and height place both the mesh and the input.
 */
#include "game/base/Fluid.h"

#include "animation/SpriteMath.h"
#include "framework/base/types/Color.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/rasteriser/TriangleDrawTable.h"
#include "framework/rasteriser/TriangleVertex.h"

#include <algorithm>

namespace Lumo
{
namespace
{
constexpr int kSweeps = 20;
constexpr int kTextureSize = 8;
} // namespace

Fluid::Fluid(int n, float dt, float diffusion, float viscosity, float force, float source)
    : mN(n), mDt(dt), mDiffusion(diffusion), mViscosity(viscosity), mForce(force), mSource(source)
{
    // Interior cells plus the one-cell border: n = 4 gives 36.
    const size_t cells = static_cast<size_t>(n + 2) * (n + 2);
    for (std::vector<float>* grid : {&mU, &mV, &mUSource, &mVSource, &mDensity, &mDensitySource})
        grid->resize(cells);
    // Rows are anti-diagonals i + j from 0 to 2n + 2, each n + 2 wide: n = 4 gives 66.
    mSkewed.resize(static_cast<size_t>(2 * n + 3) * (n + 2));
    mSkewedSource.resize(mSkewed.size());
    mCornerColors.resize(cells);
    // Two triangles for each of the (n + 1)^2 quads between grid points, the count BuildMesh
    // returns.
    mMesh = std::make_unique<TriangleVertex[][3]>(static_cast<size_t>(n + 1) * (n + 1) * 2);
    Clear();

    FillTriangleDrawTable();
    // The smoke's look comes from the corners' alpha alone.
    mTexture = std::make_unique<DDImage>();
    mTexture->Create(kTextureSize, kTextureSize);
    std::fill_n(mTexture->GetBits(), kTextureSize * kTextureSize, Color(255, 255, 255, 255).ToInt());
    mTexture->BitsChanged();
    mTexture->ForceAlphaFlags(true, true);
}

Fluid::~Fluid() = default;

void Fluid::Clear()
{
    for (std::vector<float>* grid : {&mU, &mV, &mDensity})
        std::fill(grid->begin(), grid->end(), 0.0f);
    ClearSources();
}

void Fluid::ClearSources()
{
    for (std::vector<float>* grid : {&mUSource, &mVSource, &mDensitySource})
        std::fill(grid->begin(), grid->end(), 0.0f);
}

bool Fluid::CellAt(int x, int y, int& i, int& j) const
{
    // Until the owner maps an area its width or height is 0, and no point lies on the grid.
    if (mWidth <= 0 || mHeight <= 0)
        return false;
    // Cell index from the mapped area: N = 64, width 640, x = 320 gives 33, while x = 640 gives
    // 65, off the grid.
    const float fi = static_cast<float>(mN) * x / mWidth + 1;
    const float fj = static_cast<float>(mN) * y / mHeight + 1;
    // Tested before the conversion, so that a far point never overflows it.
    const float end = static_cast<float>(mN + 1);
    if (!(fi >= 1 && fi < end && fj >= 1 && fj < end))
        return false;
    i = static_cast<int>(fi);
    j = static_cast<int>(fj);
    return true;
}

void Fluid::AddDensityAt(int x, int y)
{
    int i, j;
    if (CellAt(x, y, i, j))
        mDensitySource[Index(i, j)] = mSource;
}

void Fluid::AddInput(int px, int py, int x, int y, bool addVelocity, bool addDensity)
{
    ClearSources();
    int i, j;
    if (!CellAt(x, y, i, j))
        return;
    // Velocity is the drag distance times the force: moving from 100 to 110 with force 5 gives 50.
    if (addVelocity)
    {
        // The differences in 64 bits: far points never overflow them.
        mUSource[Index(i, j)] = static_cast<float>(static_cast<int64_t>(x) - px) * mForce;
        mVSource[Index(i, j)] = static_cast<float>(static_cast<int64_t>(y) - py) * mForce;
    }
    if (addDensity)
        mDensitySource[Index(i, j)] = mSource;
    // Velocity first, so the density is carried by the updated field.
    VelocityStep(mDt);
    DensityStep(mDt);
}

void Fluid::Step()
{
    VelocityStep(mDt);
    DensityStep(mDt);
}

void Fluid::StepScaled(float factor)
{
    // A step leaves scratch values in the source grids, so they are emptied before a step without
    // input.
    ClearSources();
    VelocityStep(mDt * factor);
    DensityStep(mDt * factor);
}

void Fluid::AddSource(float* x, const float* s, float dt) const
{
    const size_t cells = mU.size();
    for (size_t k = 0; k < cells; ++k)
        x[k] += dt * s[k];
}

void Fluid::SetBoundary(int b, float* x) const
{
    const int n = mN;
    for (int k = 1; k <= n; ++k)
    {
        // Wall cells copy their inner neighbour, negated for the velocity component normal to that
        // wall, so it cancels at the wall.
        x[Index(0, k)] = b == 1 ? -x[Index(1, k)] : x[Index(1, k)];
        x[Index(n + 1, k)] = b == 1 ? -x[Index(n, k)] : x[Index(n, k)];
        x[Index(k, 0)] = b == 2 ? -x[Index(k, 1)] : x[Index(k, 1)];
        x[Index(k, n + 1)] = b == 2 ? -x[Index(k, n)] : x[Index(k, n)];
    }
    // Corners come after the walls, since each averages two wall cells just set.
    x[Index(0, 0)] = 0.5f * (x[Index(1, 0)] + x[Index(0, 1)]);
    x[Index(0, n + 1)] = 0.5f * (x[Index(1, n + 1)] + x[Index(0, n)]);
    x[Index(n + 1, 0)] = 0.5f * (x[Index(n, 0)] + x[Index(n + 1, 1)]);
    x[Index(n + 1, n + 1)] = 0.5f * (x[Index(n, n + 1)] + x[Index(n + 1, n)]);
}

void Fluid::SetSkewedBorder(int b, float* s) const
{
    const int n = mN, w = n + 2;
    for (int k = 1; k <= n; ++k)
    {
        // Neighbours at their skewed positions: wall (0, k) sits at k * w and its neighbour (1, k)
        // at (k + 1) * w + 1.
        const float left = s[(k + 1) * w + 1], right = s[(n + k) * w + n];
        const float top = s[(k + 1) * w + k], bottom = s[(k + n) * w + k];
        s[k * w] = b == 1 ? -left : left;
        s[(n + 1 + k) * w + n + 1] = b == 1 ? -right : right;
        s[k * w + k] = b == 2 ? -top : top;
        s[(k + n + 1) * w + k] = b == 2 ? -bottom : bottom;
    }
}

// Gauss-Seidel sweeps that take i outer and j inner. A cell needs its neighbours at i - 1 and
// j - 1 from this sweep and those at i + 1 and j + 1 from the last, so the cells of one
// anti-diagonal i + j depend only on the diagonals beside it: taken diagonal by diagonal, laid out
// so that each diagonal is one row, the sweep computes the very same values, many at a time.
void Fluid::LinearSolve(int b, float* x, const float* x0, float a, float c)
{
    const int n = mN, w = n + 2;
    float* s = mSkewed.data();
    float* s0 = mSkewedSource.data();
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i)
        {
            // Cell (i, j) goes to row i + j, column i; the border cells come along as the walls'
            // values.
            s[(i + j) * w + i] = x[Index(i, j)];
            s0[(i + j) * w + i] = x0[Index(i, j)];
        }
    for (int sweep = 0; sweep < kSweeps; ++sweep)
    {
        // Interior diagonals only: n = 4, d = 6 covers i = 2 to 4, the cells (2, 4), (3, 3) and
        // (4, 2).
        for (int d = 2; d <= 2 * n; ++d)
        {
            float* __restrict cell = s + d * w;
            const float* __restrict before = cell - w;
            const float* __restrict after = cell + w;
            const float* __restrict source = s0 + d * w;
            const int last = std::min(n, d - 1);
            // Row d - 1 holds (i - 1, j) at i - 1 and (i, j - 1) at i; row d + 1 holds (i + 1, j)
            // at i + 1 and (i, j + 1) at i; the sum keeps the row-order grouping of those four.
            for (int i = std::max(1, d - n); i <= last; ++i)
                cell[i] = (source[i] + a * (((before[i - 1] + after[i + 1]) + before[i]) + after[i])) / c;
        }
        // The corners are never read by a sweep: they are set once at the end.
        SetSkewedBorder(b, s);
    }
    for (int j = 0; j < w; ++j)
        for (int i = 0; i < w; ++i)
            x[Index(i, j)] = s[(i + j) * w + i];
    SetBoundary(b, x);
}

void Fluid::Diffuse(int b, float* x, const float* x0, float rate, float dt)
{
    // dt 0.1, rate 0.0001 and N 64 give a = 0.04096 and c = 1.16384.
    const float a = dt * rate * mN * mN;
    LinearSolve(b, x, x0, a, 1 + 4 * a);
}

// Each cell on its own: any order gives the same values, so rows run along memory.
void Fluid::Advect(int b, float* d, const float* d0, const float* u, const float* v, float dt) const
{
    const int n = mN;
    const float dt0 = dt * n;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
        {
            const int k = Index(i, j);
            // Traces back along the velocity: N 64, dt 0.1, u 0.5 at i = 10 gives x = 6.8, so 0.2
            // of cell 6 and 0.8 of cell 7.
            float x = i - dt0 * u[k];
            float y = j - dt0 * v[k];
            // Clamped to 0.5..N + 0.5 so that i0 + 1 and j0 + 1 never pass the border at N + 1.
            if (x < 0.5f)
                x = 0.5f;
            if (x > n + 0.5f)
                x = n + 0.5f;
            if (y < 0.5f)
                y = 0.5f;
            if (y > n + 0.5f)
                y = n + 0.5f;
            const int i0 = static_cast<int>(x);
            const int j0 = static_cast<int>(y);
            const float s1 = x - i0;
            const float t1 = y - j0;
            d[k] = (1 - s1) * ((1 - t1) * d0[Index(i0, j0)] + t1 * d0[Index(i0, j0 + 1)]) +
                   s1 * ((1 - t1) * d0[Index(i0 + 1, j0)] + t1 * d0[Index(i0 + 1, j0 + 1)]);
        }
    SetBoundary(b, d);
}

void Fluid::Project(float* u, float* v, float* p, float* div)
{
    const int n = mN, w = n + 2;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
        {
            const int k = Index(i, j);
            // Central differences of the velocity: k ± 1 are the i neighbours, k ± w the j
            // neighbours.
            div[k] = -0.5f * (u[k + 1] - u[k - 1] + v[k + w] - v[k - w]) / n;
            p[k] = 0;
        }
    SetBoundary(0, div);
    SetBoundary(0, p);
    // With a = 1 and c = 4, each sweep sets p to the mean of its neighbours plus div / 4.
    LinearSolve(0, p, div, 1, 4);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
        {
            const int k = Index(i, j);
            u[k] -= 0.5f * n * (p[k + 1] - p[k - 1]);
            v[k] -= 0.5f * n * (p[k + w] - p[k - w]);
        }
    SetBoundary(1, u);
    SetBoundary(2, v);
}

void Fluid::VelocityStep(float dt)
{
    float* u = mU.data();
    float* v = mV.data();
    float* us = mUSource.data();
    float* vs = mVSource.data();
    // The source grids take the diffused velocity and then serve as scratch for the second
    // projection, while u and v are scratch for the first; mU and mV end with the new velocity.
    AddSource(u, us, dt);
    AddSource(v, vs, dt);
    Diffuse(1, us, u, mViscosity, dt);
    Diffuse(2, vs, v, mViscosity, dt);
    Project(us, vs, u, v);
    Advect(1, u, us, us, vs, dt);
    Advect(2, v, vs, us, vs, dt);
    Project(u, v, us, vs);
}

void Fluid::DensityStep(float dt)
{
    float* d = mDensity.data();
    float* ds = mDensitySource.data();
    // Density diffuses into the source grid, then advects back along the velocity just stepped.
    AddSource(d, ds, dt);
    Diffuse(0, ds, d, mDiffusion, dt);
    Advect(0, d, ds, mU.data(), mV.data(), dt);
}

int Fluid::BuildMesh(int alpha)
{
    const int n = mN;
    const float a = std::min(std::max(alpha / 255.0f, 0.0f), 1.0f);
    const float cw = static_cast<float>(mWidth) / n;
    const float ch = static_cast<float>(mHeight) / n;
    // Every grid point's colour once; the cells share their corners.
    for (size_t k = 0; k < mCornerColors.size(); ++k)
    {
        // Corner alpha is a * density, floored at 0: alpha 255 and density 100 give 100.
        const int strength = std::max(0, LumoAnimation::SaturateToInt(a * mDensity[k], 255));
        mCornerColors[k] = Color(255, 255, 255, strength).ToInt();
    }
    const uint32_t* colors = mCornerColors.data();
    TriangleVertex(*t)[3] = mMesh.get();
    for (int i = 0; i <= n; ++i)
    {
        const float x0 = i * cw;
        const float x1 = x0 + cw;
        // Quad (i, j) spans grid points i..i + 1 and j..j + 1, so the last quads use the border
        // points; t moves on by two triangles per quad.
        for (int j = 0; j <= n; ++j, t += 2)
        {
            const float y0 = j * ch;
            const float y1 = y0 + ch;
            const uint32_t c00 = colors[Index(i, j)];
            const uint32_t c10 = colors[Index(i + 1, j)];
            const uint32_t c01 = colors[Index(i, j + 1)];
            const uint32_t c11 = colors[Index(i + 1, j + 1)];
            t[0][0] = {x0, y0, 0, 0, c00};
            t[0][1] = {x1, y0, 1, 0, c10};
            t[0][2] = {x0, y1, 0, 1, c01};
            // The second triangle shares the (x1, y0)-(x0, y1) diagonal, and texture coordinates
            // span the whole 8 x 8 texture.
            t[1][0] = {x0, y1, 0, 1, c01};
            t[1][1] = {x1, y0, 1, 0, c10};
            t[1][2] = {x1, y1, 1, 1, c11};
        }
    }
    // n = 4 gives 50 triangles, the mesh's full size.
    return 2 * (n + 1) * (n + 1);
}

void Fluid::Render(Graphics* g, int alpha)
{
    const int count = BuildMesh(alpha);
    g->DrawTrianglesTex(mTexture.get(), mMesh.get(), count);
}
} // namespace Lumo
