/*
 * Free routines on a square grid of n cells per side, framed by one border cell, carry out the
 * steps of a stable-fluid solver: adding sources, setting the walls, relaxing a linear system,
 * diffusing, advecting and projecting. Fluid owns six grids and chains the routines, with the
 * source grids doubling as scratch, so each step overwrites the sources and they must be set again
 * before the next. Pixel inputs map to cells through width and height, which stay 0 and reject
 * every input until the caller sets them. WarmUp drives this Fluid, or any type with the same
 * members, through a fixed opening sequence.
 */
#pragma once

// The smoke's solver written out plainly, one routine per step of its description, sweeps with
// i outer and j inner: the reference the fast solver must match bit for bit.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace FluidReference
{
struct Grid
{
    int n;
    // Row-major with stride n + 2 and i as the column: for n = 4, cell (1, 2) sits at 1 + 6 * 2 =
    // 13. Valid i and j run 0 to n + 1.
    int IX(int i, int j) const { return i + (n + 2) * j; }
};

inline void AddSource(const Grid& g, float* x, const float* s, float dt)
{
    // Runs over every cell, border included.
    for (int k = 0; k < (g.n + 2) * (g.n + 2); ++k)
        x[k] += dt * s[k];
}

inline void SetBoundary(const Grid& g, int b, float* x)
{
    const int n = g.n;
    for (int k = 1; k <= n; ++k)
    {
        // b = 1 negates across the left and right walls and b = 2 across the top and bottom; any
        // other b copies the neighbour on all four walls.
        x[g.IX(0, k)] = b == 1 ? -x[g.IX(1, k)] : x[g.IX(1, k)];
        x[g.IX(n + 1, k)] = b == 1 ? -x[g.IX(n, k)] : x[g.IX(n, k)];
        x[g.IX(k, 0)] = b == 2 ? -x[g.IX(k, 1)] : x[g.IX(k, 1)];
        x[g.IX(k, n + 1)] = b == 2 ? -x[g.IX(k, n)] : x[g.IX(k, n)];
    }
    // The corners come after the walls and average two wall cells already written; with b = 1 on a
    // grid holding 10 i + j, corner (0, 0) averages 11 and -11 to 0.
    x[g.IX(0, 0)] = 0.5f * (x[g.IX(1, 0)] + x[g.IX(0, 1)]);
    x[g.IX(0, n + 1)] = 0.5f * (x[g.IX(1, n + 1)] + x[g.IX(0, n)]);
    x[g.IX(n + 1, 0)] = 0.5f * (x[g.IX(n, 0)] + x[g.IX(n + 1, 1)]);
    x[g.IX(n + 1, n + 1)] = 0.5f * (x[g.IX(n, n + 1)] + x[g.IX(n + 1, n)]);
}

inline void LinearSolve(const Grid& g, int b, float* x, const float* x0, float a, float c)
{
    // Twenty Gauss-Seidel sweeps in place: cells (i - 1, j) and (i, j - 1) already hold this
    // sweep's values, so the i-outer, j-inner order decides every bit of the result.
    for (int k = 0; k < 20; ++k)
    {
        for (int i = 1; i <= g.n; ++i)
            for (int j = 1; j <= g.n; ++j)
                x[g.IX(i, j)] = (x0[g.IX(i, j)] + a * (x[g.IX(i - 1, j)] + x[g.IX(i + 1, j)] + x[g.IX(i, j - 1)] +
                                                       x[g.IX(i, j + 1)])) /
                                c;
        SetBoundary(g, b, x);
    }
}

inline void Diffuse(const Grid& g, int b, float* x, const float* x0, float rate, float dt)
{
    // A rate of 0 gives a = 0 and c = 1, so the inner cells become a copy of x0.
    const float a = dt * rate * g.n * g.n;
    LinearSolve(g, b, x, x0, a, 1 + 4 * a);
}

inline void Advect(const Grid& g, int b, float* d, const float* d0, const float* u, const float* v, float dt)
{
    const int n = g.n;
    // dt0 turns velocity into cells per step: with dt = 0.1 and n = 4, a velocity of 2.5 traces
    // back exactly one cell.
    const float dt0 = dt * n;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
        {
            float x = i - dt0 * u[g.IX(i, j)];
            float y = j - dt0 * v[g.IX(i, j)];
            // The clamp holds the traced point at least half a cell inside the walls, so i0 lies
            // in 0..n and i0 + 1 never passes n + 1; x stays positive, so the cast rounds down.
            x = std::min(std::max(x, 0.5f), n + 0.5f);
            y = std::min(std::max(y, 0.5f), n + 0.5f);
            const int i0 = static_cast<int>(x);
            const int j0 = static_cast<int>(y);
            const float s1 = x - i0;
            const float t1 = y - j0;
            d[g.IX(i, j)] = (1 - s1) * ((1 - t1) * d0[g.IX(i0, j0)] + t1 * d0[g.IX(i0, j0 + 1)]) +
                            s1 * ((1 - t1) * d0[g.IX(i0 + 1, j0)] + t1 * d0[g.IX(i0 + 1, j0 + 1)]);
        }
    SetBoundary(g, b, d);
}

inline void Project(const Grid& g, float* u, float* v, float* p, float* div)
{
    const int n = g.n;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
        {
            // Central differences scaled by 1 / n, the cell size; p starts at zero before the
            // Poisson solve with a = 1 and c = 4.
            div[g.IX(i, j)] =
                -0.5f * (u[g.IX(i + 1, j)] - u[g.IX(i - 1, j)] + v[g.IX(i, j + 1)] - v[g.IX(i, j - 1)]) / n;
            p[g.IX(i, j)] = 0;
        }
    SetBoundary(g, 0, div);
    SetBoundary(g, 0, p);
    LinearSolve(g, 0, p, div, 1, 4);
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
        {
            u[g.IX(i, j)] -= 0.5f * n * (p[g.IX(i + 1, j)] - p[g.IX(i - 1, j)]);
            v[g.IX(i, j)] -= 0.5f * n * (p[g.IX(i, j + 1)] - p[g.IX(i, j - 1)]);
        }
    SetBoundary(g, 1, u);
    SetBoundary(g, 2, v);
}

// The whole solver with its six grids.
struct Fluid
{
    Fluid(int n, float dt, float diffusion, float viscosity, float force, float source)
        : g{n}, dt(dt), diffusion(diffusion), viscosity(viscosity), force(force), source(source),
          u((n + 2) * (n + 2)), v(u.size()), us(u.size()), vs(u.size()), d(u.size()), ds(u.size())
    {
    }

    void ClearSources()
    {
        std::fill(us.begin(), us.end(), 0.0f);
        std::fill(vs.begin(), vs.end(), 0.0f);
        std::fill(ds.begin(), ds.end(), 0.0f);
    }

    bool CellAt(int x, int y, int& i, int& j) const
    {
        if (width == 0 || height == 0)
            return false;
        // Truncates n * x / width + 1: at n = 50 and width 1024, x = 512 gives cell 26 and x =
        // 1024 gives 51, which is rejected.
        i = static_cast<int>(static_cast<float>(g.n) * x / width + 1);
        j = static_cast<int>(static_cast<float>(g.n) * y / height + 1);
        return i >= 1 && i <= g.n && j >= 1 && j <= g.n;
    }

    void AddDensityAt(int x, int y)
    {
        int i, j;
        // Sets rather than adds, so repeated calls on one cell leave a single source value.
        if (CellAt(x, y, i, j))
            ds[g.IX(i, j)] = source;
    }

    void AddInput(int px, int py, int x, int y, bool addVelocity, bool addDensity)
    {
        // Sources are cleared before the bounds check, so an input off the grid still empties them
        // but does not step.
        ClearSources();
        int i, j;
        if (!CellAt(x, y, i, j))
            return;
        if (addVelocity)
        {
            // The velocity source is the pointer's move since (px, py), times force.
            us[g.IX(i, j)] = (x - px) * force;
            vs[g.IX(i, j)] = (y - py) * force;
        }
        if (addDensity)
            ds[g.IX(i, j)] = source;
        VelocityStep(dt);
        DensityStep(dt);
    }

    void VelocityStep(float step)
    {
        AddSource(g, u.data(), us.data(), step);
        AddSource(g, v.data(), vs.data(), step);
        // Diffusion writes into us and vs from u and v, the first projection uses u and v as
        // pressure and divergence grids, advection brings the result back into u and v, and the
        // last projection uses us and vs as scratch.
        Diffuse(g, 1, us.data(), u.data(), viscosity, step);
        Diffuse(g, 2, vs.data(), v.data(), viscosity, step);
        Project(g, us.data(), vs.data(), u.data(), v.data());
        Advect(g, 1, u.data(), us.data(), us.data(), vs.data(), step);
        Advect(g, 2, v.data(), vs.data(), us.data(), vs.data(), step);
        Project(g, u.data(), v.data(), us.data(), vs.data());
    }

    void DensityStep(float step)
    {
        AddSource(g, d.data(), ds.data(), step);
        Diffuse(g, 0, ds.data(), d.data(), diffusion, step);
        Advect(g, 0, d.data(), ds.data(), u.data(), v.data(), step);
    }

    void Step()
    {
        // Unlike StepScaled, Step keeps the sources already set, such as those from AddDensityAt.
        VelocityStep(dt);
        DensityStep(dt);
    }

    void StepScaled(float factor)
    {
        ClearSources();
        VelocityStep(dt * factor);
        DensityStep(dt * factor);
    }

    Grid g;
    float dt, diffusion, viscosity, force, source;
    int width = 0, height = 0;
    std::vector<float> u, v, us, vs, d, ds;
};

// What the smoke transition does to its fluid before it first shows, on either solver.
template <class F>
void WarmUp(F& fluid, int width, int height)
{
    fluid.ClearSources();
    // Sources sit every 128 pixels while 2 m < width / 64: at 1024 x 768 that is m in 0..7 and n
    // in 0..5, 48 points.
    for (int m = 0; 2 * m < width / 64; ++m)
        for (int n = 0; 2 * n < height / 64; ++n)
            fluid.AddDensityAt(128 * m, 128 * n);
    fluid.Step();
    // Both gusts aim at the centre cell; the second AddInput clears the first's sources, but the
    // velocity the first stepped into u and v remains. At 1024 x 768 the pulls are (512, -384) and
    // (-512, -384) times force.
    fluid.AddInput(0, height, width / 2, height / 2, true, false);
    fluid.AddInput(width, height, width / 2, height / 2, true, false);
    for (int k = 0; k < 10; ++k)
        fluid.StepScaled(1.67f);
}
} // namespace FluidReference
