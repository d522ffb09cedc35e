#pragma once

#include "animation/SpriteDecorator.h"
#include "framework/base/types/Rect.h"
#include "framework/rasteriser/TriangleVertex.h"

#include <functional>
#include <string>
#include <vector>

namespace LumoAnimation
{
// Draws the decorated sprite's current cel through a rows x cols grid of screen-space vertices
// that shaders move. An untouched copy (the reset mesh) lies beside the drawn one (the working
// mesh); while no shader wrote the working mesh since the last build or reset, the decorated
// sprite draws itself the ordinary way.
class CDistortionMeshDecorator : public CSpriteMarkDirtyDecorator
{
public:
    // Grids outside these bounds build no mesh and draw the decorated sprite: the spacing divides
    // by rows - 1 and cols - 1, and a damaged layout must not allocate without limit.
    static constexpr int kMinGridSide = 2;
    static constexpr long long kMaxGridVertices = 1000000;

    CDistortionMeshDecorator();
    // Takes rows and cols only; Clone gives the copy its decorated sprite.
    CDistortionMeshDecorator(const CDistortionMeshDecorator& other);
    ~CDistortionMeshDecorator() override;

    void ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element) override;
    void WriteElement(Lumo::XMLWriter* writer) override;
    CSprite* Clone(bool deep) override;
    void Draw(Lumo::Graphics* g, bool outline) override;
    void Update(float elapsed) override;
    std::string GetDescription() override;

    virtual int GetRows();
    // Stores the value only; the arrays follow at the next RebuildMesh.
    virtual void SetRows(int rows);
    virtual int GetCols();
    virtual void SetCols(int cols);
    virtual void RebuildMesh();
    virtual void ResetMesh();
    virtual void BuildMesh();
    virtual int GetVertexCount();
    virtual Lumo::TriangleVertex GetResetVertex(int index);
    virtual Lumo::TriangleVertex GetVertex(int index);
    virtual void SetVertex(int index, float x, float y, float u, float v, uint32_t color);
    virtual void BuildDrawList();
    virtual void BuildDrawListClipped(const Lumo::Rect& clip);
    virtual void DrawDebugMesh(Lumo::Graphics* g);

    // The columns of the grid as allocated (shaders index vertices by it).
    int GetBuiltCols() const { return mBuiltCols; }
    bool IsModified() const { return mModified; }
    bool GetDebugMesh() const { return mDebugMesh; }
    const std::vector<Lumo::TriangleVertex>& GetDrawList() const { return mDrawList; }

protected:
    int mRows = 16;
    int mCols = 16;
    // Both hold mBuiltRows x mBuiltCols vertices or nothing.
    std::vector<Lumo::TriangleVertex> mResetMesh;
    std::vector<Lumo::TriangleVertex> mWorkingMesh;
    int mBuiltRows = -1;
    int mBuiltCols = -1;
    std::vector<Lumo::TriangleVertex> mDrawList;
    Lumo::Rect mListClip;
    bool mListStale = true;
    bool mModified = false;
    bool mDebugMesh = false;

    // debug_mesh (presence counts, whatever the value), then the decorated sprite, then
    // afterRead, then the grid is rebuilt and marked for the next update.
    void ReadMeshBody(Lumo::XMLParser* parser, Lumo::XMLItem* element, const std::function<void()>& afterRead);
    // The decorated sprite's image, or null.
    Lumo::Image* GetDecoratedImage();
    bool IsGridValid() const;
    // Step 1 of drawing: the clipped list for the context's clip, rebuilt only when stale.
    void RefreshDrawList(Lumo::Graphics* g);
    void DrawMeshTriangles(Lumo::Graphics* g, Lumo::Image* image);
    // Builds the reset grid from per-column and per-row local positions and texture fractions.
    void FillGrid(const std::vector<float>& xs, const std::vector<float>& ys, const std::vector<float>& us,
                  const std::vector<float>& vs);
};

// The most vertices a triangle clipped to a rectangle can have.
constexpr int kMaxClippedVertices = 7;

// Clips the triangle to the rectangle [left, right] x [top, bottom] (Sutherland-Hodgman, four
// passes: left, right, top, bottom) and writes the polygon to out; answers its vertex count, 0 when
// fewer than three remain or a vertex is not finite.
int ClipMeshTriangle(const Lumo::TriangleVertex (&triangle)[3], float left, float top, float right, float bottom,
                     Lumo::TriangleVertex (&out)[kMaxClippedVertices]);

// The first mesh decorator along the sprite's chain of decorators, or null.
CDistortionMeshDecorator* FindMeshDecorator(CSprite* sprite);
// That decorator for the sprite and every sprite below it, in pre-order.
void CollectMeshDecorators(CSprite* sprite, std::vector<CDistortionMeshDecorator*>& list);
} // namespace LumoAnimation
