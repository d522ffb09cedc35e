/*
 * Lays a grid of textured vertices over the decorated sprite's current cel, places it in world
 * space, lets callers move the vertices of a working copy and draws that copy as triangles clipped
 * to the graphics clip. RebuildMesh sizes both grids to the current rows and cols. BuildMesh fills
 * the reset grid from the world transform and copies it over the working grid. SetVertex edits the
 * working grid and marks the triangle list stale. Draw rebuilds the clipped triangle list only
 * when it is stale or the clip has moved, and lets the decorated sprite draw itself until a vertex
 * has been written.
 */
#include "animation/DistortionMeshDecorator.h"

#include "animation/SpriteMath.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace LumoAnimation
{
namespace
{
// Zero position and texture coordinates with all four colour bytes at 255; it fills grids that
// have no image to build from.
const Lumo::TriangleVertex kBlankVertex{0.0f, 0.0f, 0.0f, 0.0f, 0xFFFFFFFFu};

// The point where the edge from the outside vertex p to the inside vertex q meets the line at
// coordinate `at` of the axis (x when alongX).
Lumo::TriangleVertex Intersect(const Lumo::TriangleVertex& p, const Lumo::TriangleVertex& q, float at, bool alongX)
{
    // The fraction of the way from p to q at which the edge reaches the line. ClipPass calls this
    // only for edges with one end on each side, so the difference is never zero. Example: p.mX =
    // -10, q.mX = 10 and at = 0 give t = 0.5, the midpoint in position, texture and colour.
    const float t = alongX ? (at - p.mX) / (q.mX - p.mX) : (at - p.mY) / (q.mY - p.mY);
    Lumo::TriangleVertex r;
    r.mX = p.mX + t * (q.mX - p.mX);
    r.mY = p.mY + t * (q.mY - p.mY);
    r.mU = p.mU + t * (q.mU - p.mU);
    r.mV = p.mV + t * (q.mV - p.mV);
    uint32_t color = 0;
    // Each of the four colour bytes is blended on its own and clamped to 0..255, so no channel
    // carries into its neighbour.
    for (int shift = 0; shift < 32; shift += 8)
    {
        const int pc = static_cast<int>((p.mColor >> shift) & 0xFFu);
        const int qc = static_cast<int>((q.mColor >> shift) & 0xFFu);
        const int channel = static_cast<int>(static_cast<float>(pc) + t * static_cast<float>(qc - pc));
        color |= static_cast<uint32_t>(std::min(255, std::max(0, channel))) << shift;
    }
    r.mColor = color;
    return r;
}

// One clipping pass: keeps the side of the line where coordinate * sign <= at * sign.
int ClipPass(const Lumo::TriangleVertex* in, int count, Lumo::TriangleVertex* out, float at, bool alongX, float sign)
{
    // A vertex lying exactly on the line counts as inside and is kept. With sign -1 on the left
    // edge, outside means x < left; with sign 1 on the right edge, it means x > right.
    auto outside = [&](const Lumo::TriangleVertex& v) { return ((alongX ? v.mX : v.mY) - at) * sign > 0.0f; };
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        const Lumo::TriangleVertex& current = in[i];
        const Lumo::TriangleVertex& next = in[(i + 1) % count];
        const bool currentOut = outside(current);
        const bool nextOut = outside(next);
        // Each edge current->next contributes the current vertex when that vertex is inside, and
        // the crossing point when the edge changes side.
        if (!currentOut)
            out[written++] = current;
        if (currentOut != nextOut)
            out[written++] = currentOut ? Intersect(current, next, at, alongX) : Intersect(next, current, at, alongX);
    }
    return written;
}

bool IsFinite(const Lumo::TriangleVertex& v)
{
    return std::isfinite(v.mX) && std::isfinite(v.mY) && std::isfinite(v.mU) && std::isfinite(v.mV);
}
} // namespace

int ClipMeshTriangle(const Lumo::TriangleVertex (&triangle)[3], float left, float top, float right, float bottom,
                     Lumo::TriangleVertex (&out)[kMaxClippedVertices])
{
    // A single non-finite coordinate rejects the whole triangle before any division by coordinate
    // differences.
    for (const Lumo::TriangleVertex& v : triangle)
    {
        if (!IsFinite(v))
            return 0;
    }
    // Each pass adds at most one vertex; the scratch lives in this call, so clipping is re-entrant.
    Lumo::TriangleVertex a[kMaxClippedVertices];
    Lumo::TriangleVertex b[kMaxClippedVertices];
    // The passes alternate between the two scratch arrays, and the last pass writes straight into
    // out. Left and right cut along x, top and bottom along y. Fewer than three vertices after a
    // pass means nothing of the triangle is left.
    int count = ClipPass(triangle, 3, a, left, true, -1.0f);
    if (count < 3)
        return 0;
    count = ClipPass(a, count, b, right, true, 1.0f);
    if (count < 3)
        return 0;
    count = ClipPass(b, count, a, top, false, -1.0f);
    if (count < 3)
        return 0;
    count = ClipPass(a, count, out, bottom, false, 1.0f);
    // Cuts between vertices of extreme size can overflow; such a polygon is no picture.
    for (int k = 0; k < count; ++k)
    {
        if (!IsFinite(out[k]))
            return 0;
    }
    return count < 3 ? 0 : count;
}

CDistortionMeshDecorator* FindMeshDecorator(CSprite* sprite)
{
    return FindDecoratorOfClass<CDistortionMeshDecorator>(sprite);
}

void CollectMeshDecorators(CSprite* sprite, std::vector<CDistortionMeshDecorator*>& list)
{
    CollectDecoratorsOfClass(sprite, list);
}

CDistortionMeshDecorator::CDistortionMeshDecorator() : CSpriteMarkDirtyDecorator(nullptr, true) {}

CDistortionMeshDecorator::CDistortionMeshDecorator(const CDistortionMeshDecorator& other)
    : CSpriteMarkDirtyDecorator(other), mRows(other.mRows), mCols(other.mCols)
{
    // Only rows and cols are copied. The grids start empty with a built size of -1, so the copy's
    // first dirty update goes through RebuildMesh and builds them for its own sprite.
    MarkDirty();
}

CDistortionMeshDecorator::~CDistortionMeshDecorator() = default;

std::string CDistortionMeshDecorator::GetDescription() { return "Distortion Mesh Decorator"; }

CSprite* CDistortionMeshDecorator::Clone(bool deep) { return CloneDecorator(*this, deep); }

int CDistortionMeshDecorator::GetRows() { return mRows; }
void CDistortionMeshDecorator::SetRows(int rows) { mRows = rows; }
int CDistortionMeshDecorator::GetCols() { return mCols; }
void CDistortionMeshDecorator::SetCols(int cols) { mCols = cols; }

bool CDistortionMeshDecorator::IsGridValid() const
{
    // The product is taken in long long, so two large sides such as 100000 x 100000 cannot
    // overflow int and slip under the limit.
    return mRows >= kMinGridSide && mCols >= kMinGridSide &&
           static_cast<long long>(mRows) * mCols <= kMaxGridVertices;
}

Lumo::Image* CDistortionMeshDecorator::GetDecoratedImage()
{
    return mDecorated != nullptr ? mDecorated->GetImage().GetImage() : nullptr;
}

int CDistortionMeshDecorator::GetVertexCount() { return static_cast<int>(mResetMesh.size()); }

Lumo::TriangleVertex CDistortionMeshDecorator::GetResetVertex(int index)
{
    // Out-of-range indices, including every index while the grid is empty, give a
    // default-constructed vertex.
    if (index < 0 || static_cast<size_t>(index) >= mResetMesh.size())
        return Lumo::TriangleVertex{};
    return mResetMesh[static_cast<size_t>(index)];
}

Lumo::TriangleVertex CDistortionMeshDecorator::GetVertex(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= mWorkingMesh.size())
        return Lumo::TriangleVertex{};
    return mWorkingMesh[static_cast<size_t>(index)];
}

void CDistortionMeshDecorator::SetVertex(int index, float x, float y, float u, float v, uint32_t color)
{
    // Writes outside the grid are ignored, and so is every write while the grid is empty.
    if (index < 0 || static_cast<size_t>(index) >= mWorkingMesh.size())
        return;
    mWorkingMesh[static_cast<size_t>(index)] = Lumo::TriangleVertex{x, y, u, v, color};
    // Stale makes the next draw rebuild its triangles; modified makes Draw use the mesh instead of
    // the decorated sprite.
    mListStale = true;
    mModified = true;
    // One mark covers the whole subtree: a shader writing every vertex walks it once per update.
    if (!mDirty)
        MarkDirty();
}

void CDistortionMeshDecorator::RebuildMesh()
{
    Lumo::Image* image = GetDecoratedImage();
    // When both grids exist at the size already built and there is an image, only positions and
    // texture coordinates are refilled, and the arrays keep their storage.
    if (image != nullptr && !mResetMesh.empty() && !mWorkingMesh.empty() && mRows == mBuiltRows &&
        mCols == mBuiltCols)
    {
        BuildMesh();
        return;
    }
    mWorkingMesh.clear();
    mResetMesh.clear();
    mDrawList.clear();
    mListStale = true;
    // The built size is recorded even for an invalid grid. Its arrays stay empty, so nothing is
    // drawn from it.
    mBuiltRows = mRows;
    mBuiltCols = mCols;
    if (!IsGridValid())
        return;
    const size_t count = static_cast<size_t>(mRows) * static_cast<size_t>(mCols);
    // The working grid is sized even without an image, so vertex indices exist for writers. Only
    // the reset grid waits for an image.
    mWorkingMesh.assign(count, kBlankVertex);
    if (image == nullptr)
        return;
    mResetMesh.assign(count, kBlankVertex);
    // Both arrays are filled and the image exists at this point, so BuildMesh does not call back
    // into RebuildMesh.
    BuildMesh();
}

void CDistortionMeshDecorator::FillGrid(const std::vector<float>& xs, const std::vector<float>& ys,
                                        const std::vector<float>& us, const std::vector<float>& vs)
{
    // Each vertex's local position goes through the sprite's world transform. Texture coordinates
    // stay as image fractions, and every vertex takes the same world colour.
    const Lumo::Matrix3 m = GetWorldTransform();
    const uint32_t color = GetWorldColor().ToInt();
    for (size_t i = 0; i < ys.size(); ++i)
    {
        for (size_t j = 0; j < xs.size(); ++j)
        {
            const Lumo::Vector2 p = m.TransformPoint(xs[j], ys[i]);
            // Row-major: the vertex at row i, column j sits at j + i * cols, the layout that
            // ForEachMeshTriangle and vertex writers index by.
            mResetMesh[j + i * xs.size()] = Lumo::TriangleVertex{p.mX, p.mY, us[j], vs[i], color};
        }
    }
    // Overwrites everything written into the working grid, so any rebuild discards moved vertices.
    mWorkingMesh = mResetMesh;
    mListStale = true;
}

void CDistortionMeshDecorator::BuildMesh()
{
    Lumo::Image* image = GetDecoratedImage();
    // A missing grid or image routes to RebuildMesh, which reallocates and calls back here only
    // once everything exists.
    if (mResetMesh.empty() || mWorkingMesh.empty() || image == nullptr)
    {
        RebuildMesh();
        return;
    }
    // Clamped to 1 so that an empty image cannot make the texture coordinates divide by zero.
    const float width = static_cast<float>(std::max(image->mWidth, 1));
    const float height = static_cast<float>(std::max(image->mHeight, 1));
    const Lumo::Rect cel = SpriteCelRect(image, mDecorated->GetAnimCel());
    const float cw = static_cast<float>(cel.mWidth);
    const float ch = static_cast<float>(cel.mHeight);
    // The spacing between grid lines across the cel. Built sides are at least two here, because a
    // smaller grid leaves the arrays empty. Example: a 64-pixel cel with 16 columns gives 64 / 15,
    // about 4.27 pixels.
    const float sx = cw / static_cast<float>(mBuiltCols - 1);
    const float sy = ch / static_cast<float>(mBuiltRows - 1);
    std::vector<float> xs(static_cast<size_t>(mBuiltCols));
    std::vector<float> us(xs.size());
    std::vector<float> ys(static_cast<size_t>(mBuiltRows));
    std::vector<float> vs(ys.size());
    for (size_t j = 0; j < xs.size(); ++j)
    {
        // Positions run from -cw/2 to +cw/2, centred on the sprite's origin. u starts at the cel's
        // left edge and is a fraction of the whole image, so each cel of a strip maps to its own
        // part of the texture.
        xs[j] = static_cast<float>(j) * sx - cw / 2.0f;
        us[j] = (static_cast<float>(cel.mX) + static_cast<float>(j) * sx) / width;
    }
    for (size_t i = 0; i < ys.size(); ++i)
    {
        ys[i] = static_cast<float>(i) * sy - ch / 2.0f;
        vs[i] = (static_cast<float>(cel.mY) + static_cast<float>(i) * sy) / height;
    }
    FillGrid(xs, ys, us, vs);
    // Until a vertex is written again, Draw lets the decorated sprite draw itself.
    mModified = false;
}

void CDistortionMeshDecorator::ResetMesh()
{
    mModified = false;
    // An empty working grid means the grid was never built or failed to build, so the arrays are
    // made first.
    if (mWorkingMesh.empty())
    {
        RebuildMesh();
        return;
    }
    if (mResetMesh.empty())
    {
        // With no image there is no reset grid to copy, so the working grid goes back to blank
        // vertices.
        std::fill(mWorkingMesh.begin(), mWorkingMesh.end(), kBlankVertex);
        return;
    }
    // A pending transform change is applied first, so the copy below puts the vertices where the
    // sprite is now.
    if (mDirty)
    {
        BuildMesh();
        mDirty = false;
    }
    if (mResetMesh.size() == mWorkingMesh.size())
        mWorkingMesh = mResetMesh;
    mListStale = true;
}

void CDistortionMeshDecorator::Update(float elapsed)
{
    // The grid follows the sprite's world transform only through this rebuild, which runs before
    // the base update. The flag is cleared so that later updates skip the rebuild until the next
    // mark.
    if (mDirty)
    {
        BuildMesh();
        mDirty = false;
    }
    CSpriteMarkDirtyDecorator::Update(elapsed);
}

// Cells row by row, left to right; each cell is (A, B, C) and (C, D, B).
template <typename Emit>
static void ForEachMeshTriangle(const std::vector<Lumo::TriangleVertex>& mesh, int rows, int cols, Emit emit)
{
    // Any mismatch between the vector and the given size yields no triangles rather than reading
    // past the end. Example: a 3 x 3 grid has 2 x 2 cells and emits eight triangles.
    if (mesh.empty() || rows < 2 || cols < 2 || mesh.size() != static_cast<size_t>(rows) * static_cast<size_t>(cols))
        return;
    const size_t stride = static_cast<size_t>(cols);
    for (size_t i = 0; i + 1 < static_cast<size_t>(rows); ++i)
    {
        for (size_t j = 0; j + 1 < stride; ++j)
        {
            const Lumo::TriangleVertex& a = mesh[j + i * stride];
            const Lumo::TriangleVertex& b = mesh[j + 1 + i * stride];
            const Lumo::TriangleVertex& c = mesh[j + (i + 1) * stride];
            const Lumo::TriangleVertex& d = mesh[j + 1 + (i + 1) * stride];
            emit(Lumo::TriangleVertex{a}, b, c);
            emit(Lumo::TriangleVertex{c}, d, b);
        }
    }
}

void CDistortionMeshDecorator::BuildDrawList()
{
    // Unclipped: each cell becomes two triangles of three vertices each, in grid order.
    mDrawList.clear();
    ForEachMeshTriangle(mWorkingMesh, mBuiltRows, mBuiltCols,
                        [this](const Lumo::TriangleVertex& p, const Lumo::TriangleVertex& q,
                               const Lumo::TriangleVertex& r) {
                            mDrawList.push_back(p);
                            mDrawList.push_back(q);
                            mDrawList.push_back(r);
                        });
}

void CDistortionMeshDecorator::BuildDrawListClipped(const Lumo::Rect& clip)
{
    mDrawList.clear();
    const float left = static_cast<float>(clip.mX);
    const float top = static_cast<float>(clip.mY);
    // The sums are taken in 64 bits, so a clip near the int limit cannot wrap to a negative edge.
    const float right = static_cast<float>(static_cast<int64_t>(clip.mX) + clip.mWidth);
    const float bottom = static_cast<float>(static_cast<int64_t>(clip.mY) + clip.mHeight);
    ForEachMeshTriangle(mWorkingMesh, mBuiltRows, mBuiltCols,
                        [&](const Lumo::TriangleVertex& p, const Lumo::TriangleVertex& q,
                            const Lumo::TriangleVertex& r) {
                            const Lumo::TriangleVertex triangle[3] = {p, q, r};
                            Lumo::TriangleVertex polygon[kMaxClippedVertices];
                            const int count = ClipMeshTriangle(triangle, left, top, right, bottom, polygon);
                            // The clipped polygon is convex, so it is fanned from its first
                            // vertex: n vertices give n - 2 triangles. Five vertices give (0,1,2),
                            // (0,2,3) and (0,3,4).
                            for (int k = 2; k < count; ++k)
                            {
                                mDrawList.push_back(polygon[0]);
                                mDrawList.push_back(polygon[k - 1]);
                                mDrawList.push_back(polygon[k]);
                            }
                        });
}

// The context's clip is in destination pixels, the vertices are not yet translated: the clip is
// taken back by the translation, which the drawing adds to every vertex.
void CDistortionMeshDecorator::RefreshDrawList(Lumo::Graphics* g)
{
    // Example: a clip starting at x = 100 with a translation of 40 becomes 60 in vertex
    // coordinates. Width and height carry over unchanged.
    const Lumo::Rect clip(SaturateToInt(g->mClipRect.mX - static_cast<double>(g->mTransX), kCoordinateLimit),
                          SaturateToInt(g->mClipRect.mY - static_cast<double>(g->mTransY), kCoordinateLimit),
                          g->mClipRect.mWidth, g->mClipRect.mHeight);
    // Rebuilt only when a vertex changed or the clip moved; otherwise the last list is drawn
    // again.
    if (!mListStale && clip == mListClip)
        return;
    BuildDrawListClipped(clip);
    mListStale = false;
    mListClip = clip;
}

void CDistortionMeshDecorator::DrawMeshTriangles(Lumo::Graphics* g, Lumo::Image* image)
{
    // The draw list is a flat run of vertices grouped in threes, so it is viewed as triangles and
    // its size is divided by three.
    g->DrawTrianglesTex(image, reinterpret_cast<const Lumo::TriangleVertex(*)[3]>(mDrawList.data()),
                        static_cast<int>(mDrawList.size() / 3));
}

void CDistortionMeshDecorator::Draw(Lumo::Graphics* g, bool outline)
{
    RefreshDrawList(g);
    Lumo::Image* image = GetDecoratedImage();
    // The mesh is drawn only when a vertex was written, at least one whole triangle survived
    // clipping, and there is an image.
    if (!mModified || mDrawList.size() <= 2 || image == nullptr)
    {
        if (mDecorated)
            mDecorated->Draw(g, outline);
        return;
    }
    // Everything up to the children runs inside one saved state, so the additive mode set here
    // ends at the final PopState.
    g->PushState();
    if (GetAdditive())
        g->SetDrawMode(Lumo::DrawModeAdditive);
    DrawMeshTriangles(g, image);
    // The highlight pass repeats the same triangles under the state that PushHighlightState
    // pushed, which is popped right after.
    if (PushHighlightState(g))
    {
        DrawMeshTriangles(g, image);
        g->PopState();
    }
    if (outline)
        DrawOutline(g, Lumo::Color(170, 170, 255));
    if (mDebugMesh)
        DrawDebugMesh(g);
    DrawChildren(g, outline);
    g->PopState();
}

void CDistortionMeshDecorator::DrawDebugMesh(Lumo::Graphics* g)
{
    for (const Lumo::TriangleVertex& v : mDrawList)
    {
        Lumo::Color color(v.mColor);
        // A colour whose top byte is zero is drawn with alpha 255, so its dot still shows. Each
        // vertex becomes a 2 x 2 square around its position.
        if (v.mColor < 0x1000000u)
            color.mAlpha = 255;
        g->SetColor(color);
        g->FillRect(SaturateToInt(v.mX - 1.0f, kCoordinateLimit), SaturateToInt(v.mY - 1.0f, kCoordinateLimit), 2, 2);
    }
}

void CDistortionMeshDecorator::ReadMeshBody(Lumo::XMLParser* parser, Lumo::XMLItem* element,
                                            const std::function<void()>& afterRead)
{
    mDebugMesh = HasXMLAttribute(element, "debug_mesh");
    CSpriteMarkDirtyDecorator::ReadAttributes(parser, element);
    if (afterRead)
        afterRead();
    RebuildMesh();
    MarkDirty();
}

void CDistortionMeshDecorator::ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    // Without an element nothing is read, and the grid stays as it was.
    if (element == nullptr)
        return;
    // rows and cols are stored before ReadMeshBody, so its rebuild already uses them.
    if (const std::string* rows = FindXMLAttribute(element, "rows"))
        SetRows(ParseSpriteInt(*rows));
    if (const std::string* cols = FindXMLAttribute(element, "cols"))
        SetCols(ParseSpriteInt(*cols));
    ReadMeshBody(parser, element, nullptr);
}

void CDistortionMeshDecorator::WriteElement(Lumo::XMLWriter* writer)
{
    writer->StartElement("CDistortionMeshDecorator");
    // 16 is the member default, so only other sizes are written, and a default grid round-trips
    // with no attributes.
    if (mRows != 16)
        writer->WriteAttributeInt("rows", mRows);
    if (mCols != 16)
        writer->WriteAttributeInt("cols", mCols);
    CSpriteMarkDirtyDecorator::WriteElement(writer);
    writer->StopElement();
}
} // namespace LumoAnimation
