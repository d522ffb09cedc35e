#pragma once

#include "platform/PixelRect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Fills outlines of straight and quadratic edges into 32-bit pixels, anti-aliased. Each pixel row
// is cut into bands where edges begin or end; in a band where no two edges cross, every pixel gets
// the exact area the fill rule leaves inside it; a band where edges cross is sampled on sub-rows,
// each covered exactly across x. A row crossed only by upright edges, as the row above was, repeats
// its coverage. The movie player draws its shapes, strokes and bitmap fills with it.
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
    // A line of the given half width along the points (x, y pairs), round at its joins and ends.
    // Every stroke winds the same way, so that strokes added together unite under NonZero; a
    // line that ends where it began is a ring.
    void AddStroke(const std::vector<double>& xy, double radius);
    size_t EdgeCount() const { return mEdges.size(); }
    void Clear() { mEdges.clear(); }

    // Paints the outline's inside over opaque 0xFFRRGGBB pixels (rows `pitch` pixels apart),
    // within the clip, which must lie inside the pixels.
    void Fill(uint32_t* pixels, int pitch, const PixelRect& clip, FillRule rule, const FillPaint& paint);

    // Sets `count` pixels to one colour, at the speed of the memory.
    static void FillRow(uint32_t* pixels, size_t count, uint32_t color);

private:
    struct Edge
    {
        float mX0, mY0, mY1, mDxDy;
        int mDir;

        static float XAt(const Edge& edge, float y) { return edge.mX0 + (y - edge.mY0) * edge.mDxDy; }
    };
    // An edge across a band of a row: where it lies at the band's top, middle and bottom, or, on a
    // sub-row, where it crosses it (in mMiddle).
    struct Crossing
    {
        float mMiddle, mTop, mBottom;
        int mDir;
    };
    // An edge keyed by where it crosses the row's middle.
    struct Keyed
    {
        float mX;
        int mEdge;
    };
    // Pixels of a row that share a coverage, 1 to 255.
    struct Run
    {
        int mX, mCount;
        uint32_t mAlpha;
    };

    void StrokeSide(bool backwards, bool closed, double radius, double step);
    void Arc(double cx, double cy, double radius, double from, double sweep, double step);
    void AddOutline();
    void SortActive(size_t kept, float y);
    void CoverBand(float top, float bottom, float left, FillRule rule);
    void SampleBand(float top, float bottom, float left, FillRule rule);
    void AddSegment(float x0, float x1, float height);
    void AddStep(float x, float height);
    void Touch(int from, int to);
    uint32_t ChangedCells(int from) const;  // a bit for each of the 16 cells from there that changed
    void CollectRuns();
    void PaintRuns(uint32_t* row, int y, int left, const FillPaint& paint);

    std::vector<Edge> mEdges;
    int mWidth = 0;                 // of the clip, in pixels
    std::vector<float> mCells;      // per pixel of the row: change of coverage from the pixel before
    std::vector<uint64_t> mTouched;  // per 16 cells of the row: whether any of them changed
    std::vector<int> mActive;       // edges crossing the row, in x order
    std::vector<Keyed> mKeyed, mMerged;  // the active edges while they are sorted
    std::vector<float> mBreaks;     // where edges begin or end within the row
    std::vector<Crossing> mBand;    // as many as the active edges
    std::vector<Run> mRuns;         // as many as the cells; the row's first mRunCount
    size_t mRunCount = 0;
    std::vector<double> mPoints;
    std::vector<double> mLine;     // a stroke's points, none repeated
    std::vector<double> mOutline;  // a stroke's outline as it is built
    // Bitmap fills: the bitmap column under each pixel from mColumnsLeft on, when the mapping keeps
    // rows level, the samples of one bitmap row there, and the bitmap under its colour transform.
    std::vector<int> mColumns;
    int mColumnsLeft = 0;
    std::vector<uint32_t> mLineSamples;  // the bitmap row mLineRow under each of those pixels
    int mLineRow = -1;
    FillBitmap mTinted;
};
} // namespace Platform
