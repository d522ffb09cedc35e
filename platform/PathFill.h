#pragma once

#include "platform/PixelRect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Fills outlines of straight and quadratic edges into 32-bit pixels, anti-aliased: each pixel
// row is sampled on 16 sub-rows, each sub-row's spans covered exactly across x. The movie player
// draws its shapes, strokes and bitmap fills with it.
namespace Platform
{
// A picture a fill samples: premultiplied 0xAARRGGBB pixels, row after row.
struct FillBitmap
{
    int mWidth = 0;
    int mHeight = 0;
    std::vector<uint32_t> mPixels;
};

// What a fill paints: one colour, or a bitmap seen through a mapping from pixel coordinates to
// the bitmap's own, sampled at the nearest pixel.
struct FillPaint
{
    uint32_t mColor = 0xFF000000;  // premultiplied 0xAARRGGBB, when there is no bitmap
    const FillBitmap* mBitmap = nullptr;
    double mU[3] = {1, 0, 0};  // u = mU[0] x + mU[1] y + mU[2]
    double mV[3] = {0, 1, 0};
    bool mRepeat = false;  // else the edge pixels stretch on outwards
    // A colour transform on the bitmap's samples: channel × mMul / 256 + mAdd, in A, R, G, B order.
    bool mTransformed = false;
    int mMul[4] = {256, 256, 256, 256};
    int mAdd[4] = {0, 0, 0, 0};
};

enum class FillRule
{
    EvenOdd,
    NonZero,
};

class PathFill
{
public:
    // Coordinates are pixels, x right and y down; a pixel's centre lies at +0.5.
    void AddLine(double x0, double y0, double x1, double y1);
    // A quadratic curve, cut into lines within a fortieth of a pixel.
    void AddQuad(double x0, double y0, double cx, double cy, double x1, double y1);
    // The points of a quadratic curve after its start, within a fortieth of a pixel of it.
    static void FlattenQuad(double x0, double y0, double cx, double cy, double x1, double y1,
                            std::vector<double>* points);
    // A closed polygon turned counter-clockwise, so that overlapping ones unite under NonZero.
    void AddPolygon(const std::vector<double>& xy);
    size_t EdgeCount() const { return mEdges.size(); }
    void Clear() { mEdges.clear(); }

    // Paints the outline's inside over opaque 0xFFRRGGBB pixels (rows `pitch` pixels apart),
    // within the clip, which must lie inside the pixels.
    void Fill(uint32_t* pixels, int pitch, const PixelRect& clip, FillRule rule, const FillPaint& paint);

private:
    struct Edge
    {
        float mX0, mY0, mY1, mDxDy;
        int mDir;

        static float XAt(const Edge& edge, float y) { return edge.mX0 + (y - edge.mY0) * edge.mDxDy; }
    };
    void CompositeRow(uint32_t* row, int y, int left, int from, int to, const FillPaint& paint);

    std::vector<Edge> mEdges;
    std::vector<int> mCover;      // per pixel of the row: change of coverage from the pixel before
    std::vector<int> mActive;     // edges crossing the row
    std::vector<int> mCrossings;  // x × 256 × 2, direction in the low bit
    std::vector<int> mSubRows[16];  // the crossings of each sub-row of the row
    std::vector<double> mPoints;
};
} // namespace Platform
