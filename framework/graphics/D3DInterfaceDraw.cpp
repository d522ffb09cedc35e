// The drawing half of the 3D renderer: the scene and its states, textured and untextured draws
// as pre-transformed vertices, and polygon clipping against the clip rectangle and a texture piece.
#include "framework/base/types/Color.h"
#include "framework/base/types/Matrix.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplaySettings.h"
#include "framework/graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>

namespace Lumo
{
using Platform::Primitive;
using Platform::RenderState;
using Platform::StageState;
using Platform::TLVertex;

namespace
{
using Platform::MakeTLVertex;

// Hands back a reference to the chosen field, so the clipper can both read and compare it; any
// value other than X, Y or U selects mV.
float& Coord(TLVertex& v, ClipCoord coord)
{
    switch (coord)
    {
    case ClipCoord::X:
        return v.mX;
    case ClipCoord::Y:
        return v.mY;
    case ClipCoord::U:
        return v.mU;
    default:
        return v.mV;
    }
}

// The source rectangle cut to the image; the shift of its corner goes to the destination.
bool CutSource(const MemoryImage* theImage, const Rect& theSrcRect, Rect& theCut)
{
    // Returns false when nothing is left, so callers skip the draw. Example: a source (-5, 0, 20,
    // 10) on a 16×16 image is cut to (0, 0, 15, 10), and Blt moves the destination 5 pixels right
    // to match.
    theCut = theSrcRect.Intersection(Rect(0, 0, theImage->mWidth, theImage->mHeight));
    return theCut.mWidth > 0 && theCut.mHeight > 0;
}

// One pass of Sutherland–Hodgman clipping against a single edge. Low keeps vertices with coord >=
// bound and High keeps coord < bound. The output is rebuilt from empty, so in and out must be
// different lists; input with fewer than two vertices leaves out empty.
template <bool Low> void ClipPolygon(ClipCoord coord, float bound, D3DVertexList& in, D3DVertexList& out)
{
    out.Clear();
    const int count = in.Count();
    if (count < 2)
        return;
    auto inside = [&](TLVertex& v) { return Low ? Coord(v, coord) >= bound : Coord(v, coord) < bound; };
    // Starting from the last vertex closes the polygon, so the edge from the last vertex back to
    // the first is clipped too.
    TLVertex previous = in[count - 1];
    bool previousInside = inside(previous);
    for (int i = 0; i < count; ++i)
    {
        TLVertex current = in[i];
        const bool currentInside = inside(current);
        if (currentInside != previousInside)
        {
            // This is reached only when the two ends lie on different sides, so the divisor is
            // never zero. Example: previous x = 2, current x = 8, bound 5 gives t = 0.5 and a new
            // vertex at x = 5.
            const float t = (bound - Coord(previous, coord)) / (Coord(current, coord) - Coord(previous, coord));
            out.Add(InterpolateVertex(previous, current, t));
        }
        // The crossing point is added before the inside vertex, which keeps the output in the same
        // winding order as the input.
        if (currentInside)
            out.Add(current);
        previous = current;
        previousInside = currentInside;
    }
}
} // namespace

// Starts from a copy of a, so every field other than position, texture coordinates and diffuse
// colour comes from a.
TLVertex InterpolateVertex(const TLVertex& a, const TLVertex& b, float t)
{
    TLVertex v = a;
    v.mX = a.mX + t * (b.mX - a.mX);
    v.mY = a.mY + t * (b.mY - a.mY);
    v.mU = a.mU + t * (b.mU - a.mU);
    v.mV = a.mV + t * (b.mV - a.mV);
    // Each colour byte is blended only when the colours differ; equal colours are kept exactly,
    // with no rounding.
    if (a.mDiffuse != b.mDiffuse)
    {
        uint32_t color = 0;
        for (int shift = 0; shift < 32; shift += 8)
        {
            const int from = static_cast<int>(a.mDiffuse >> shift & 0xFF);
            const int to = static_cast<int>(b.mDiffuse >> shift & 0xFF);
            // Each 8-bit channel is interpolated on its own and truncated toward zero. Example:
            // from 0x00 to 0xFF at t = 0.5 gives 127, that is 0x7F.
            color |= static_cast<uint32_t>(static_cast<int>(from + t * (to - from)) & 0xFF) << shift;
        }
        v.mDiffuse = color;
    }
    return v;
}

void ClipPolygonLow(ClipCoord coord, float bound, D3DVertexList& in, D3DVertexList& out)
{
    ClipPolygon<true>(coord, bound, in, out);
}

void ClipPolygonHigh(ClipCoord coord, float bound, D3DVertexList& in, D3DVertexList& out)
{
    ClipPolygon<false>(coord, bound, in, out);
}

// The four passes swap list and temp, so the result ends up back in list. It keeps u and v inside
// [0, 1), and the crossing points are placed exactly on 0 or 1.
void ClipPolygonToUnitTexture(D3DVertexList& list)
{
    D3DVertexList temp;
    ClipPolygonLow(ClipCoord::U, 0.0f, list, temp);
    ClipPolygonLow(ClipCoord::V, 0.0f, temp, list);
    ClipPolygonHigh(ClipCoord::U, 1.0f, list, temp);
    ClipPolygonHigh(ClipCoord::V, 1.0f, temp, list);
}

// Clips to the half-open rectangle [x, x+w) × [y, y+h) and overwrites list with the clipped
// polygon. A fan is drawn only when at least three vertices remain.
void DrawClippedPolygon(const Rect& theClipRect, D3DVertexList& list, Platform::Device3D* theDevice)
{
    D3DVertexList temp;
    ClipPolygonLow(ClipCoord::X, static_cast<float>(theClipRect.mX), list, temp);
    ClipPolygonLow(ClipCoord::Y, static_cast<float>(theClipRect.mY), temp, list);
    ClipPolygonHigh(ClipCoord::X, static_cast<float>(theClipRect.mX + theClipRect.mWidth), list, temp);
    ClipPolygonHigh(ClipCoord::Y, static_cast<float>(theClipRect.mY + theClipRect.mHeight), temp, list);
    if (list.Count() > 2)
        D3DInterface::GotDXError(theDevice->DrawPrimitive(Primitive::TriangleFan, list.Data(), list.Count(), 0),
                                 "DrawPrimitive (Tri) 2");
}

// ---------------------------------------------------------------------------------------------
// TextureSet drawing

// Walks the source rectangle piece by piece, row by row: each part gets its texture, size,
// texture coordinates and its corner relative to the rectangle's.
template <class Visit> void TextureSet::WalkPieces(const Rect& theSrcRect, Visit visit)
{
    // The loop relies on GetPieceTexture narrowing w and h to the piece that starts at (sx, sy)
    // and filling in its texture coordinates. Each row then advances by the height of its last
    // piece.
    const int right = theSrcRect.mX + theSrcRect.mWidth, bottom = theSrcRect.mY + theSrcRect.mHeight;
    for (int sy = theSrcRect.mY; sy < bottom;)
    {
        int rowHeight = 0;
        for (int sx = theSrcRect.mX; sx < right;)
        {
            int w = right - sx, h = bottom - sy;
            float u1, v1, u2, v2;
            const Platform::Texture3DPtr texture = GetPieceTexture(sx, sy, w, h, u1, v1, u2, v2);
            visit(texture, static_cast<float>(sx - theSrcRect.mX), static_cast<float>(sy - theSrcRect.mY),
                  static_cast<float>(w), static_cast<float>(h), u1, v1, u2, v2);
            sx += w;
            rowHeight = h;
        }
        sy += rowHeight;
    }
}

// An empty source rectangle draws nothing and touches no device state.
void TextureSet::Blt(Platform::Device3D* theDevice, float x, float y, const Rect& theSrcRect, uint32_t theColor)
{
    if (theSrcRect.mWidth <= 0 || theSrcRect.mHeight <= 0)
        return;
    WalkPieces(theSrcRect, [&](const Platform::Texture3DPtr& texture, float dx, float dy, float w, float h, float u1,
                               float v1, float u2, float v2) {
        // The -0.5 shift lines texel centres up with pixel centres, as pre-transformed Direct3D
        // vertices need.
        const float left = x + dx - 0.5f, top = y + dy - 0.5f;
        // The strip order TL, BL, TR, BR yields two triangles that share the BL–TR diagonal.
        const TLVertex strip[4] = {
            MakeTLVertex(left, top, theColor, u1, v1), MakeTLVertex(left, top + h, theColor, u1, v2),
            MakeTLVertex(left + w, top, theColor, u2, v1), MakeTLVertex(left + w, top + h, theColor, u2, v2)};
        D3DInterface::GotDXError(theDevice->SetTexture(0, texture), "SetTexture gTexture");
        D3DInterface::GotDXError(theDevice->DrawPrimitive(Primitive::TriangleStrip, strip, 4, 0),
                                 "DrawPrimitive (Tri) 1");
    });
}

void TextureSet::BltTransformed(Platform::Device3D* theDevice, const Matrix3& theMatrix, const Rect& theSrcRect,
                                uint32_t theColor, const Rect* theClipRect, float x, float y, bool centred)
{
    if (theSrcRect.mWidth <= 0 || theSrcRect.mHeight <= 0)
        return;
    // When centred, local coordinates run from minus half the size to plus half the size, so the
    // matrix scales or rotates about the rectangle's centre. The half-pixel offset is applied only
    // in the uncentred case.
    const float startX = centred ? -theSrcRect.mWidth * 0.5f : 0.0f;
    const float startY = centred ? -theSrcRect.mHeight * 0.5f : 0.0f;
    const float offset = centred ? 0.0f : 0.5f;
    auto corner = [&](float lx, float ly, float u, float v) {
        const Vector2 p = theMatrix.TransformPoint(startX + lx, startY + ly);
        // The matrix maps the local point first, and (x, y) is added afterwards.
        return MakeTLVertex(p.mX + (x - offset), p.mY + (y - offset), theColor, u, v);
    };
    // Half-open test, matching DrawClippedPolygon. It is only called once theClipRect is known to
    // be non-null, thanks to the short-circuit below.
    auto inside = [&](const TLVertex& v) {
        return theClipRect->mX <= v.mX && v.mX < theClipRect->mX + theClipRect->mWidth && theClipRect->mY <= v.mY &&
               v.mY < theClipRect->mY + theClipRect->mHeight;
    };
    WalkPieces(theSrcRect, [&](const Platform::Texture3DPtr& texture, float lx, float ly, float w, float h, float u1,
                               float v1, float u2, float v2) {
        const TLVertex topLeft = corner(lx, ly, u1, v1), bottomLeft = corner(lx, ly + h, u1, v2),
                       topRight = corner(lx + w, ly, u2, v1), bottomRight = corner(lx + w, ly + h, u2, v2);
        D3DInterface::GotDXError(theDevice->SetTexture(0, texture), "SetTexture gTexture");
        // A piece whose four corners all lie inside the clip rectangle skips clipping and is drawn
        // as a plain strip.
        if (theClipRect != nullptr &&
            !(inside(topLeft) && inside(bottomLeft) && inside(topRight) && inside(bottomRight)))
        {
            D3DVertexList list;
            // The polygon goes round the quad (TL, BL, BR, TR); the strip order would cross itself
            // as a polygon.
            for (const TLVertex& v : {topLeft, bottomLeft, bottomRight, topRight})
                list.Add(v);
            DrawClippedPolygon(*theClipRect, list, theDevice);
            // This return ends only the current piece's callback; WalkPieces goes on to the next
            // piece.
            return;
        }
        const TLVertex strip[4] = {topLeft, bottomLeft, topRight, bottomRight};
        D3DInterface::GotDXError(theDevice->DrawPrimitive(Primitive::TriangleStrip, strip, 4, 0),
                                 "DrawPrimitive (Tri) 3");
    });
}

// A triangle vertex whose colour is 0 takes theColor instead. The texture coordinates are
// multiplied by mUScale and mVScale, so their integer parts pick a column and row in the piece
// grid.
void TextureSet::DrawTriangles(Platform::Device3D* theDevice, const TriangleVertex (*theVertices)[3], int theCount,
                               uint32_t theColor, float x, float y)
{
    auto vertex = [&](const TriangleVertex& t) {
        return MakeTLVertex(x + t.mX, y + t.mY, t.mColor != 0 ? t.mColor : theColor, t.mU * mUScale, t.mV * mVScale);
    };
    // With both scales at most 1 the whole image sits in piece 0. Triangles are then sent in
    // batches of 100 (300 vertices). Example: 250 triangles make draws of 100, 100 and 50. A count
    // of 0 draws nothing.
    if (mUScale <= 1.0f && mVScale <= 1.0f)
    {
        D3DInterface::GotDXError(theDevice->SetTexture(0, mPieces[0].mTexture), "SetTexture gTexture");
        constexpr int kBatch = 100;
        TLVertex batch[kBatch * 3];
        int inBatch = 0;
        for (int i = 0; i < theCount; ++i)
        {
            for (int k = 0; k < 3; ++k)
                batch[inBatch * 3 + k] = vertex(theVertices[i][k]);
            if (++inBatch == kBatch || i == theCount - 1)
            {
                D3DInterface::GotDXError(theDevice->DrawPrimitive(Primitive::TriangleList, batch, inBatch * 3, 0),
                                         "DrawPrimitive (TriList)");
                inBatch = 0;
            }
        }
        return;
    }
    // Otherwise each triangle is drawn once for every piece its texture-coordinate box touches,
    // clipped to that piece.
    const TexturePiece& first = mPieces[0];
    for (int i = 0; i < theCount; ++i)
    {
        const TLVertex corners[3] = {vertex(theVertices[i][0]), vertex(theVertices[i][1]), vertex(theVertices[i][2])};
        float lowU = mUScale, highU = 0.0f, lowV = mVScale, highV = 0.0f;
        for (const TLVertex& v : corners)
        {
            lowU = std::min(lowU, v.mU);
            highU = std::max(highU, v.mU);
            lowV = std::min(lowV, v.mV);
            highV = std::max(highV, v.mV);
        }
        // Example: u from 0.3 to 1.7 gives columns floor 0 to ceil 2, that is columns 0 and 1. The
        // range is clamped to the grid.
        const int firstColumn = std::max(static_cast<int>(std::floor(lowU)), 0);
        const int lastColumn = std::min(static_cast<int>(std::ceil(highU)), mColumns);
        const int firstRow = std::max(static_cast<int>(std::floor(lowV)), 0);
        const int lastRow = std::min(static_cast<int>(std::ceil(highV)), mRows);
        for (int row = firstRow; row < lastRow; ++row)
        {
            for (int column = firstColumn; column < lastColumn; ++column)
            {
                const TexturePiece& piece = mPieces[static_cast<size_t>(row) * mColumns + column];
                D3DVertexList list;
                for (TLVertex v : corners)
                {
                    // Moves the coordinates into the piece's own unit square.
                    v.mU -= static_cast<float>(column);
                    v.mV -= static_cast<float>(row);
                    // The last row and column may hold smaller pieces. Local coordinates measured
                    // in full-piece units are rescaled to that piece's size. Example: a first
                    // piece 256 high and a last piece 64 high turn v = 0.25 into 1.0.
                    if (row == mRows - 1)
                        v.mV *= static_cast<float>(first.mHeight) / piece.mHeight;
                    if (column == mColumns - 1)
                        v.mU *= static_cast<float>(first.mWidth) / piece.mWidth;
                    list.Add(v);
                }
                // What lies outside this piece is dropped here. Slivers with fewer than three
                // vertices are skipped below.
                ClipPolygonToUnitTexture(list);
                if (list.Count() <= 2)
                    continue;
                D3DInterface::GotDXError(theDevice->SetTexture(0, piece.mTexture), "SetTexture gTexture");
                D3DInterface::GotDXError(theDevice->DrawPrimitive(Primitive::TriangleFan, list.Data(), list.Count(), 0),
                                         "DrawPrimitive (Tri) 4");
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// D3DInterface: the scene and the draws

bool D3DInterface::PreDraw()
{
    // Nothing is drawn while the application is minimised.
    if (mDDInterface != nullptr && mDDInterface->mApp != nullptr && mDDInterface->mApp->IsSizeMinimized())
        return false;
    // With the scene already open, the states below are still set, so nothing is re-sent.
    if (mSceneBegun)
        return true;
    // A missing device or surface, or a failed render-target bind, sets gRenderTargetFailed, and
    // the draw is skipped.
    if (!mDevice || !mDrawSurface || Platform::Failed(mDevice->SetRenderTarget(mDrawSurface)))
    {
        gRenderTargetFailed = true;
        return false;
    }
    gRenderTargetFailed = false;
    // Starts the scene with the default states: source-alpha blending, point filtering, clamped
    // addressing, no depth test or write, and no culling, so either winding draws.
    mDevice->BeginScene();
    mDevice->SetRenderState(RenderState::AlphaBlendEnable, 1);
    mDevice->SetRenderState(RenderState::SrcBlend, Platform::kBlendSrcAlpha);
    mDevice->SetRenderState(RenderState::DestBlend, Platform::kBlendInvSrcAlpha);
    mDevice->SetRenderState(RenderState::Lighting, 0);
    mDevice->SetTextureStageState(0, StageState::MinFilter, Platform::kFilterPoint);
    mDevice->SetTextureStageState(0, StageState::MagFilter, Platform::kFilterPoint);
    mDevice->SetTextureStageState(0, StageState::MipFilter, Platform::kFilterPoint);
    mDevice->SetTextureStageState(0, StageState::AlphaOp, Platform::kTopModulate);
    mDevice->SetTextureStageState(0, StageState::AddressU, Platform::kAddressClamp);
    mDevice->SetTextureStageState(0, StageState::AddressV, Platform::kAddressClamp);
    mDevice->SetRenderState(RenderState::DitherEnable, 0);
    mDevice->SetRenderState(RenderState::SpecularEnable, 0);
    mDevice->SetRenderState(RenderState::ZWriteEnable, 0);
    mDevice->SetRenderState(RenderState::ZEnable, 0);
    mDevice->SetRenderState(RenderState::CullMode, Platform::kCullNone);
    mSceneBegun = true;
    // Matches the cached flag to the point filtering just set, so SetLinearFilter's early return
    // stays truthful.
    gLinearFilter = false;
    return true;
}

// After this, the next PreDraw starts a new scene and sets every default state again.
void D3DInterface::Flush()
{
    if (!mSceneBegun)
        return;
    mDevice->EndScene();
    mSceneBegun = false;
    gD3DLastError.clear();
}

// The additive mode adds the source scaled by its alpha onto the destination. Any other mode gets
// ordinary alpha blending.
void D3DInterface::SetDrawMode(int theDrawMode)
{
    mDevice->SetRenderState(RenderState::SrcBlend, Platform::kBlendSrcAlpha);
    mDevice->SetRenderState(RenderState::DestBlend,
                            theDrawMode == DrawModeAdditive ? Platform::kBlendOne : Platform::kBlendInvSrcAlpha);
}

// The last filter setting is cached in gLinearFilter to skip repeated calls to the device.
void D3DInterface::SetLinearFilter(bool linear)
{
    if (linear == gLinearFilter)
        return;
    const uint32_t filter = linear ? Platform::kFilterLinear : Platform::kFilterPoint;
    const char* context = linear ? "SetTextureStageState LINEAR" : "SetTextureStageState Point";
    for (StageState state : {StageState::MinFilter, StageState::MagFilter, StageState::MipFilter})
        GotDXError(mDevice->SetTextureStageState(0, state, filter), context);
    gLinearFilter = linear;
}

void D3DInterface::Blt(MemoryImage* theImage, float x, float y, const Rect& theSrcRect, const Color& theColor,
                       int theDrawMode, bool linear)
{
    Rect source;
    // Order matters: an empty cut skips the work before a scene is opened or a texture is created.
    if (!CutSource(theImage, theSrcRect, source) || !PreDraw() || !CreateImageTexture(theImage))
        return;
    SetDrawMode(theDrawMode);
    SetLinearFilter(linear);
    // The destination moves by whatever was cut off the source's top-left corner.
    theImage->mTextureData->Blt(mDevice.get(), x + static_cast<float>(source.mX - theSrcRect.mX),
                                y + static_cast<float>(source.mY - theSrcRect.mY), source, theColor.ToInt());
}

void D3DInterface::BltTransformed(MemoryImage* theImage, const Rect* theClipRect, const Color& theColor,
                                  int theDrawMode, const Rect& theSrcRect, const Matrix3& theMatrix, bool linear,
                                  float x, float y, bool centred)
{
    Rect source;
    if (!CutSource(theImage, theSrcRect, source) || !PreDraw() || !CreateImageTexture(theImage))
        return;
    SetDrawMode(theDrawMode);
    SetLinearFilter(linear);
    Matrix3 matrix = theMatrix;
    // The extra shift is built only when the cut changed the rectangle. Otherwise the caller's
    // matrix is used as given.
    if (source.mX != theSrcRect.mX || source.mY != theSrcRect.mY || source.mWidth != theSrcRect.mWidth ||
        source.mHeight != theSrcRect.mHeight)
    {
        // What was cut off the source still places the rest: the cut part starts where it lay.
        Matrix3 shift;
        const float cx = centred ? (source.mWidth - theSrcRect.mWidth) * 0.5f : 0.0f;
        const float cy = centred ? (source.mHeight - theSrcRect.mHeight) * 0.5f : 0.0f;
        shift.Translate(static_cast<float>(source.mX - theSrcRect.mX) - cx,
                        static_cast<float>(source.mY - theSrcRect.mY) - cy);
        matrix = theMatrix * shift;
    }
    theImage->mTextureData->BltTransformed(mDevice.get(), matrix, source, theColor.ToInt(), theClipRect, x, y, centred);
}

void D3DInterface::BltClipF(MemoryImage* theImage, float x, float y, const Rect& theSrcRect, const Rect& theClipRect,
                            const Color& theColor, int theDrawMode)
{
    // Always draws with linear filtering and uncentred, clipped to theClipRect.
    Matrix3 matrix;
    matrix.Translate(x, y);
    BltTransformed(theImage, &theClipRect, theColor, theDrawMode, theSrcRect, matrix, true);
}

void D3DInterface::BltMirror(MemoryImage* theImage, float x, float y, const Rect& theSrcRect, const Color& theColor,
                             int theDrawMode, bool linear)
{
    // Flips horizontally with no clip rectangle and no centring.
    Matrix3 matrix;
    matrix.Translate(static_cast<float>(-theSrcRect.mWidth), 0);
    matrix.Scale(-1, 1);
    matrix.Translate(x, y);
    BltTransformed(theImage, nullptr, theColor, theDrawMode, theSrcRect, matrix, linear);
}

void D3DInterface::StretchBlt(MemoryImage* theImage, const Rect& theDestRect, const Rect& theSrcRect,
                              const Rect* theClipRect, const Color& theColor, int theDrawMode, bool fastStretch,
                              bool mirror)
{
    if (theSrcRect.mWidth <= 0 || theSrcRect.mHeight <= 0)
        return;
    // The scale is the destination size over the source size. Example: 200 wide from 100 wide
    // gives 2.
    float sx = static_cast<float>(theDestRect.mWidth) / theSrcRect.mWidth;
    const float sy = static_cast<float>(theDestRect.mHeight) / theSrcRect.mHeight;
    Matrix3 matrix;
    if (mirror)
    {
        matrix.Translate(static_cast<float>(-theSrcRect.mWidth), 0);
        sx = -sx;
    }
    matrix.Scale(sx, sy);
    matrix.Translate(static_cast<float>(theDestRect.mX), static_cast<float>(theDestRect.mY));
    // fastStretch selects point filtering, otherwise linear filtering.
    BltTransformed(theImage, theClipRect, theColor, theDrawMode, theSrcRect, matrix, !fastStretch);
}

void D3DInterface::BltRotated(MemoryImage* theImage, float x, float y, const Rect* theClipRect, const Color& theColor,
                              int theDrawMode, double theRot, float theRotCenterX, float theRotCenterY,
                              const Rect& theSrcRect)
{
    // Moves the rotation centre to the origin, rotates, then moves it to (x + centre x, y + centre
    // y).
    Matrix3 matrix;
    matrix.Translate(-theRotCenterX, -theRotCenterY);
    matrix.Rotate(static_cast<float>(theRot));
    matrix.Translate(theRotCenterX + x, theRotCenterY + y);
    BltTransformed(theImage, theClipRect, theColor, theDrawMode, theSrcRect, matrix, true);
}

void D3DInterface::DrawTrianglesTex(const TriangleVertex (*theVertices)[3], int theCount, const Color& theColor,
                                    int theDrawMode, MemoryImage* theImage, float x, float y, bool linear)
{
    // A non-positive count returns before a scene is opened.
    if (theCount <= 0 || !PreDraw() || !CreateImageTexture(theImage))
        return;
    SetDrawMode(theDrawMode);
    const uint32_t color = theColor.ToInt();
    SetLinearFilter(linear);
    theImage->mTextureData->DrawTriangles(mDevice.get(), theVertices, theCount, color, x, y);
}

void D3DInterface::FillRect(const Rect& theRect, const Color& theColor, int theDrawMode)
{
    if (!PreDraw())
        return;
    SetDrawMode(theDrawMode);
    // Unbinding the texture makes the fill use the vertex colour alone.
    GotDXError(mDevice->SetTexture(0, nullptr), "SetTexture NULL");
    const uint32_t c = theColor.ToInt();
    const float x = static_cast<float>(theRect.mX) - 0.5f, y = static_cast<float>(theRect.mY) - 0.5f;
    const float w = static_cast<float>(theRect.mWidth), h = static_cast<float>(theRect.mHeight);
    const TLVertex strip[4] = {MakeTLVertex(x, y, c), MakeTLVertex(x, y + h, c), MakeTLVertex(x + w, y, c),
                               MakeTLVertex(x + w, y + h, c)};
    GotDXError(mDevice->DrawPrimitive(Primitive::TriangleStrip, strip, 4, 0), "DrawPrimitive (Rect)");
}

void D3DInterface::DrawLine(double x1, double y1, double x2, double y2, const Color& theColor, int theDrawMode)
{
    if (!PreDraw())
        return;
    SetDrawMode(theDrawMode);
    GotDXError(mDevice->SetTexture(0, nullptr), "SetTexture NULL");
    const uint32_t c = theColor.ToInt();
    const float ex = static_cast<float>(x2), ey = static_cast<float>(y2);
    // The short last segment makes the end pixel drawn.
    const TLVertex line[3] = {MakeTLVertex(static_cast<float>(x1), static_cast<float>(y1), c), MakeTLVertex(ex, ey, c),
                              MakeTLVertex(ex + 0.5f, ey + 0.5f, c)};
    GotDXError(mDevice->DrawPrimitive(Primitive::LineStrip, line, 3, 0), "DrawPrimitive (Line)");
}

void D3DInterface::FillPoly(const Point* thePoints, int theCount, const Rect* theClipRect, const Color& theColor,
                            int theDrawMode, int x, int y)
{
    // Fewer than three points cannot form a triangle fan, so nothing is drawn.
    if (theCount < 3 || !PreDraw())
        return;
    SetDrawMode(theDrawMode);
    GotDXError(mDevice->SetTexture(0, nullptr), "SetTexture NULL");
    const uint32_t c = theColor.ToInt();
    D3DVertexList list;
    for (int i = 0; i < theCount; ++i)
        list.Add(MakeTLVertex(static_cast<float>(x + thePoints[i].mX), static_cast<float>(y + thePoints[i].mY), c));
    // On the clipped path the polygon is drawn only if at least three vertices survive the
    // clipping.
    if (theClipRect != nullptr)
        DrawClippedPolygon(*theClipRect, list, mDevice.get());
    else
        GotDXError(mDevice->DrawPrimitive(Primitive::TriangleFan, list.Data(), list.Count(), 0),
                   "DrawPrimitive (FillPoly)");
}
} // namespace Lumo
