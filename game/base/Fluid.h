#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Lumo
{
class DDImage;
class Graphics;
struct TriangleVertex;

// A stable-fluids solver on an N x N grid with a one-cell border: velocity and density, diffusion
// and pressure by Gauss-Seidel relaxation, semi-Lagrangian advection. Its density is drawn as a
// mesh of white triangles whose corners carry the smoke's strength as alpha.
//
// Every sum runs left to right and every division stays a division, and the build never fuses
// operations, so each build computes the same densities and a demo replays the same pixels.
// Everything is allocated by the constructor; stepping and drawing allocate nothing.
class Fluid
{
public:
    Fluid(int n, float dt, float diffusion, float viscosity, float force, float source);
    virtual ~Fluid();
    Fluid(const Fluid&) = delete;
    Fluid& operator=(const Fluid&) = delete;

    // All six grids to zero.
    void Clear();
    // The three source grids to zero.
    void ClearSources();
    // The density source of the cell under a screen point; a point off the grid is ignored.
    void AddDensityAt(int x, int y);
    // One impulse at the cell under (x, y), aimed from (px, py), then one step. The sources are
    // cleared first; a point off the grid stops there, without a step.
    void AddInput(int px, int py, int x, int y, bool addVelocity, bool addDensity);
    // One step with whatever the source grids hold.
    void Step();
    // Clears the sources, then one step of dt x factor.
    void StepScaled(float factor);
    // The density mesh, alpha 0..255 scaling every corner, drawn in one call.
    void Render(Graphics* g, int alpha);
    // Fills the vertex buffer as Render draws it and returns its number of triangles.
    int BuildMesh(int alpha);
    const TriangleVertex (*GetMesh() const)[3] { return mMesh.get(); }

    // The cell under a screen point; false when it lies off the grid, or no area is mapped yet.
    bool CellAt(int x, int y, int& i, int& j) const;
    int Index(int i, int j) const { return i + (mN + 2) * j; }

    // The solver's routines on grids of (N + 2)^2 floats. b picks the walls' rule: 0 density or
    // pressure, 1 horizontal velocity, 2 vertical velocity.
    void SetBoundary(int b, float* x) const;
    void LinearSolve(int b, float* x, const float* x0, float a, float c);
    void Advect(int b, float* d, const float* d0, const float* u, const float* v, float dt) const;
    void Project(float* u, float* v, float* p, float* div);

    const int mN;
    const float mDt;
    const float mDiffusion;
    const float mViscosity;
    const float mForce;
    const float mSource;
    // The screen area the grid is mapped onto; the owner sets it.
    int mWidth = 0;
    int mHeight = 0;

    std::vector<float> mU, mV;
    // Sources, and the solver's scratch fields during a step.
    std::vector<float> mUSource, mVSource;
    std::vector<float> mDensity;
    std::vector<float> mDensitySource;

private:
    void AddSource(float* x, const float* s, float dt) const;
    void Diffuse(int b, float* x, const float* x0, float rate, float dt);
    void VelocityStep(float dt);
    void DensityStep(float dt);
    // The walls of a grid laid out by anti-diagonals, corners aside.
    void SetSkewedBorder(int b, float* s) const;

    // A linear solve's fields laid out by anti-diagonals: cell (i, j) at (i + j) * (N + 2) + i.
    std::vector<float> mSkewed, mSkewedSource;
    // The white colour of every grid point with its alpha, while a mesh is built.
    std::vector<uint32_t> mCornerColors;
    std::unique_ptr<DDImage> mTexture;
    std::unique_ptr<TriangleVertex[][3]> mMesh;
};
} // namespace Lumo
