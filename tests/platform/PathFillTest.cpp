/*
 * Fills outlines with `PathFill` and with cairo on 64 × 64 buffers of the same background, then
 * compares them pixel by pixel. Each `Case` describes a path of move, line, quadratic and close
 * steps, or a round-ended stroke, with a fill rule and a paint colour or bitmap. `Ours` replays
 * the steps into `PathFill`, and `Cairo` replays them into a cairo context over an image surface.
 * Pixels beside an edge of cairo's picture may differ by `kEdgeTolerance`; all others must match
 * exactly. A second test fills huge and not-a-number coordinates and checks nothing lands outside
 * the clip rectangle.
 */
#include "platform/PathFill.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

// The filler against cairo filling the same outlines at the same size: within a few levels where
// an edge passes through a pixel, the same to the bit everywhere else.
namespace
{
using Platform::FillBitmap;
using Platform::FillPaint;
using Platform::FillRule;
using Platform::PathFill;

// Both buffers are square with a row stride of `kSize` pixels.
constexpr int kSize = 64;
// Opaque, and unlike every case colour, so a painted pixel is told from an untouched one.
constexpr uint32_t kBackground = 0xFF204060;
// Cairo samples a pixel's coverage on a grid of sub-rows, ours takes the exact area (sub-rows
// only where edges cross), and each cuts curves and round joins its own way, so an edge pixel
// may differ by a sixteenth of the full range.
constexpr int kEdgeTolerance = 16;

// `mV` holds the point for M and L, and the control point then end point for Q.
struct Op
{
    char mKind;  // M move, L line, Q quadratic, Z close
    // Z uses none of the values; it returns to the start of the current subpath.
    double mV[4];
};

// `mU` and `mV` map a pixel (x, y) to bitmap coordinates: u = mU[0] x + mU[1] y + mU[2], v
// likewise with `mV`.
struct Case
{
    std::string mName;
    std::vector<Op> mPath;
    FillRule mRule = FillRule::EvenOdd;
    // Cairo divides the channels by alpha before using them.
    uint32_t mColor = 0xFFE0C040;  // premultiplied
    int mBitmap = 0;               // 0 none, 1 clipped, 2 repeated
    double mU[3] = {1, 0, 0}, mV[3] = {0, 1, 0};
    // A stroke in place of the path: its points (x, y pairs) and half width.
    std::vector<double> mStroke;
    // Above zero, `Cairo` strokes instead of filling; the stroke cases have empty paths, so `Ours`
    // draws only the stroke.
    double mRadius = 0;
};

std::vector<Op> Rect(double x, double y, double w, double h)
{
    // Four corners joined and closed back to the first.
    return {{'M', {x, y}}, {'L', {x + w, y}}, {'L', {x + w, y + h}}, {'L', {x, y + h}}, {'Z', {}}};
}

// An ellipse of eight quadratic curves.
std::vector<Op> Ellipse(double cx, double cy, double rx, double ry, bool reversed = false)
{
    // A control point at r / cos(π/8) lies where the tangents at both ends of a 45° arc meet; for
    // r = 26 that is about 28.14.
    const double pi = 3.14159265358979323846, reach = 1 / std::cos(pi / 8);
    std::vector<Op> ops = {{'M', {cx + rx, cy}}};
    for (int i = 0; i < 8; ++i)
    {
        // Negating the angles traces the same ellipse the other way round, reversing its winding.
        const double sign = reversed ? -1 : 1, middle = sign * (i + 0.5) * pi / 4, end = sign * (i + 1) * pi / 4;
        ops.push_back({'Q', {cx + rx * reach * std::cos(middle), cy + ry * reach * std::sin(middle),
                             cx + rx * std::cos(end), cy + ry * std::sin(end)}});
    }
    ops.push_back({'Z', {}});
    return ops;
}

std::vector<Op> Star(double cx, double cy, double r)
{
    std::vector<Op> ops;
    for (int i = 0; i < 5; ++i)
    {
        // Each point is 144° on from the last, so the five edges cross. Even-odd leaves the middle
        // pentagon empty, while non-zero fills it.
        const double angle = -3.14159265358979 / 2 + i * 4 * 3.14159265358979 / 5;
        ops.push_back({i == 0 ? 'M' : 'L', {cx + r * std::cos(angle), cy + r * std::sin(angle)}});
    }
    ops.push_back({'Z', {}});
    return ops;
}

// One path of several subpaths, so an inner outline becomes a hole under even-odd.
std::vector<Op> Joined(std::vector<Op> a, const std::vector<Op>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

FillBitmap Checker()
{
    FillBitmap bitmap;
    bitmap.mWidth = 7;
    bitmap.mHeight = 5;
    for (int y = 0; y < bitmap.mHeight; ++y)
    {
        // Odd cells are light grey; the rest grow redder with x and bluer with y, so each cell
        // differs and a misplaced sample shows.
        for (int x = 0; x < bitmap.mWidth; ++x)
            bitmap.mPixels.push_back((x + y) % 2 ? 0xFFF0F0F0u : 0xFF000000u | static_cast<uint32_t>(x * 36) << 16 | static_cast<uint32_t>(y * 50));
    }
    return bitmap;
}

// `PathFill` takes segments with both ends given, so the current point and the subpath start are
// tracked here.
std::vector<uint32_t> Ours(const Case& c, const FillBitmap& bitmap)
{
    std::vector<uint32_t> pixels(kSize * kSize, kBackground);
    PathFill fill;
    double x = 0, y = 0, sx = 0, sy = 0;
    for (const Op& op : c.mPath)
    {
        switch (op.mKind)
        {
        case 'M': x = sx = op.mV[0], y = sy = op.mV[1]; break;
        case 'L': fill.AddLine(x, y, op.mV[0], op.mV[1]), x = op.mV[0], y = op.mV[1]; break;
        case 'Q': fill.AddQuad(x, y, op.mV[0], op.mV[1], op.mV[2], op.mV[3]), x = op.mV[2], y = op.mV[3]; break;
        // Closing adds the line back to the subpath start explicitly.
        case 'Z': fill.AddLine(x, y, sx, sy), x = sx, y = sy; break;
        }
    }
    if (c.mRadius > 0)
        fill.AddStroke(c.mStroke, c.mRadius);
    FillPaint paint;
    paint.mColor = c.mColor;
    if (c.mBitmap)
    {
        paint.mBitmap = &bitmap;
        paint.mRepeat = c.mBitmap == 2;
        std::copy(c.mU, c.mU + 3, paint.mU);
        std::copy(c.mV, c.mV + 3, paint.mV);
    }
    // The clip is the whole buffer.
    fill.Fill(pixels.data(), kSize, {0, 0, kSize, kSize}, c.mRule, paint);
    return pixels;
}

// The bitmap is a copy, because cairo wraps its pixels in a surface through a non-const pointer.
std::vector<uint32_t> Cairo(const Case& c, FillBitmap bitmap)
{
    std::vector<uint32_t> pixels(kSize * kSize, kBackground);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, kSize, kSize, kSize * 4);
    cairo_t* cr = cairo_create(surface);
    // Curves cut finer than ours, so that the reference stands nearer the true curve.
    cairo_set_tolerance(cr, 0.01);
    double x = 0, y = 0;
    for (const Op& op : c.mPath)
    {
        switch (op.mKind)
        {
        case 'M': cairo_move_to(cr, op.mV[0], op.mV[1]), x = op.mV[0], y = op.mV[1]; break;
        case 'L': cairo_line_to(cr, op.mV[0], op.mV[1]), x = op.mV[0], y = op.mV[1]; break;
        // A quadratic becomes a cubic with controls two thirds of the way from each end to its
        // control point: ends (0, 0) and (6, 0) with control (3, 3) give (2, 2) and (4, 2).
        case 'Q':
            // The same curve as a cubic.
            cairo_curve_to(cr, x + 2.0 / 3 * (op.mV[0] - x), y + 2.0 / 3 * (op.mV[1] - y),
                           op.mV[2] + 2.0 / 3 * (op.mV[0] - op.mV[2]), op.mV[3] + 2.0 / 3 * (op.mV[1] - op.mV[3]),
                           op.mV[2], op.mV[3]);
            x = op.mV[2], y = op.mV[3];
            break;
        case 'Z': cairo_close_path(cr); break;
        }
    }
    for (size_t i = 0; i + 1 < c.mStroke.size(); i += 2)
    {
        // A last point equal to the first closes the ring, so it joins round instead of ending in
        // two caps.
        const bool closing = i > 0 && i + 2 == c.mStroke.size() && c.mStroke[i] == c.mStroke[0] && c.mStroke[i + 1] == c.mStroke[1];
        if (closing)
            cairo_close_path(cr);
        else if (i == 0)
            cairo_move_to(cr, c.mStroke[i], c.mStroke[i + 1]);
        else
            cairo_line_to(cr, c.mStroke[i], c.mStroke[i + 1]);
    }
    // A zero-length segment, which the round caps turn into a dot of the stroke's radius.
    if (c.mStroke.size() == 2)
        cairo_line_to(cr, c.mStroke[0], c.mStroke[1]);  // a lone point: its round ends make a dot
    // Cairo takes the full width; the case holds half.
    cairo_set_line_width(cr, 2 * c.mRadius);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_fill_rule(cr, c.mRule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_surface_t* source = nullptr;
    if (c.mBitmap)
    {
        source = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(bitmap.mPixels.data()),
                                                     CAIRO_FORMAT_ARGB32, bitmap.mWidth, bitmap.mHeight,
                                                     bitmap.mWidth * 4);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
        cairo_matrix_t matrix;
        // The pattern matrix maps user space to pattern space: xx = mU[0], yx = mV[0], xy = mU[1],
        // yy = mV[1], x0 = mU[2], y0 = mV[2].
        cairo_matrix_init(&matrix, c.mU[0], c.mV[0], c.mU[1], c.mV[1], c.mU[2], c.mV[2]);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        // PAD stretches edge pixels outward for the clipped case; REPEAT tiles.
        cairo_pattern_set_extend(pattern, c.mBitmap == 2 ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        // Cairo holds its own reference to the source pattern, so it can be released here.
        cairo_pattern_destroy(pattern);
    }
    else
    {
        // For 0x80603010 the alpha is 128 / 255, and red becomes 0x60 / 128 = 0.75.
        const double a = (c.mColor >> 24) / 255.0;
        cairo_set_source_rgba(cr, (c.mColor >> 16 & 0xFF) / 255.0 / a, (c.mColor >> 8 & 0xFF) / 255.0 / a,
                              (c.mColor & 0xFF) / 255.0 / a, a);
    }
    if (c.mRadius > 0)
        cairo_stroke(cr);
    else
        cairo_fill(cr);
    // The context goes first, since it holds the pattern that refers to the source surface.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (source)
        cairo_surface_destroy(source);
    return pixels;
}

// The largest difference over the four 8-bit channels.
int ChannelDifference(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift : {0, 8, 16, 24})
        most = std::max(most, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
    return most;
}

// A pixel lies on an edge when cairo's picture changes anywhere in the 3 × 3 pixels around it.
bool NearEdge(const std::vector<uint32_t>& reference, const std::vector<uint32_t>& inside, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
    {
        for (int dx = -1; dx <= 1; ++dx)
        {
            // Clamping reuses border pixels for neighbours outside the image.
            const int nx = std::clamp(x + dx, 0, kSize - 1), ny = std::clamp(y + dy, 0, kSize - 1);
            // Inside a bitmap fill the picture changes everywhere: only the fill's own edge counts.
            if (inside.empty() ? reference[ny * kSize + nx] != reference[y * kSize + x]
                               : inside[ny * kSize + nx] != inside[y * kSize + x])
                return true;
        }
    }
    return false;
}

TEST(PathFill, FillsOutlinesAsCairoDoes)
{
    const FillBitmap bitmap = Checker();
    std::vector<Case> cases;
    cases.push_back({"whole-pixel rectangle", Rect(8, 10, 40, 30)});
    cases.push_back({"rectangle between pixels", Rect(8.3, 10.7, 40.45, 29.6)});
    cases.push_back({"sliver", Rect(20.2, 4, 0.35, 50)});
    cases.push_back({"diamond", {{'M', {32, 4}}, {'L', {60, 32}}, {'L', {32, 60}}, {'L', {4, 32}}, {'Z', {}}}});
    cases.push_back({"ellipse of curves", Ellipse(31.5, 30, 26, 17.3)});
    cases.push_back({"lens of two curves", {{'M', {6, 50}}, {'Q', {32, -10, 58, 50}}, {'Q', {32, 30, 6, 50}}, {'Z', {}}}});
    cases.push_back({"ring: a hole", Joined(Ellipse(32, 32, 28, 28), Ellipse(32, 32, 14, 12))});
    cases.push_back({"square with a square hole", Joined(Rect(6, 6, 50, 50), Rect(20.5, 18.25, 20, 22))});
    cases.push_back({"self-crossing star, even-odd", Star(32, 33, 29)});
    Case nonZero{"self-crossing star, non-zero", Star(32, 33, 29)};
    nonZero.mRule = FillRule::NonZero;
    cases.push_back(nonZero);
    Case united{"two circles united, non-zero", Joined(Ellipse(24, 30, 16, 16), Ellipse(40, 34, 16, 16))};
    united.mRule = FillRule::NonZero;
    cases.push_back(united);
    Case translucent{"translucent", Ellipse(30, 30, 22, 25)};
    translucent.mColor = 0x80603010;
    cases.push_back(translucent);
    Case clipped{"bitmap, scaled, edges stretched", Rect(2.5, 3.25, 58, 56)};
    clipped.mBitmap = 1;
    clipped.mU[0] = 1 / 3.0, clipped.mU[2] = -4 / 3.0;
    clipped.mV[1] = 1 / 4.0, clipped.mV[2] = -5 / 4.0;
    cases.push_back(clipped);
    Case repeated{"bitmap, turned, repeated", Ellipse(32, 32, 30, 24)};
    repeated.mBitmap = 2;
    const double turn = 0.5, scale = 0.3;
    repeated.mU[0] = scale * std::cos(turn), repeated.mU[1] = scale * std::sin(turn), repeated.mU[2] = 0.173;
    repeated.mV[0] = -scale * std::sin(turn), repeated.mV[1] = scale * std::cos(turn), repeated.mV[2] = 0.411;
    cases.push_back(repeated);

    // Strokes, round at their joins and ends: sharp and gentle turns, one turning back on itself,
    // a ring, a curve cut into lines, and a lone point.
    auto stroke = [&cases](std::string name, std::vector<double> points, double radius) {
        Case c{std::move(name), {}};
        c.mRule = FillRule::NonZero;
        c.mStroke = std::move(points);
        c.mRadius = radius;
        cases.push_back(c);
    };
    stroke("stroke: sharp and gentle turns", {6.5, 8, 50.25, 14, 12, 30.5, 20, 56, 58, 52.5}, 3.2);
    stroke("stroke: turning back on itself", {8, 20.5, 56, 20.5, 10, 21.5}, 2.6);
    stroke("stroke: thin ring", {10, 10, 54, 12, 50, 54, 12.5, 50, 10, 10}, 0.8);
    std::vector<double> curve = {6, 50};
    PathFill::FlattenQuad(6, 50, 32, -20, 58, 44, &curve);
    stroke("stroke: curve", curve, 4.5);
    stroke("stroke: a point", {30.3, 31.6}, 7);

    for (const Case& c : cases)
    {
        const std::vector<uint32_t> ours = Ours(c, bitmap);
        const std::vector<uint32_t> cairo = Cairo(c, bitmap);
        // For bitmap fills, where the fill's edge runs comes from the same outline in one colour.
        std::vector<uint32_t> outline;
        if (c.mBitmap)
        {
            Case plain = c;
            plain.mBitmap = 0;
            outline = Cairo(plain, bitmap);
        }
        int worstEdge = 0, worstInside = 0, changed = 0;
        for (int y = 0; y < kSize; ++y)
        {
            for (int x = 0; x < kSize; ++x)
            {
                const int i = y * kSize + x;
                const int difference = ChannelDifference(ours[static_cast<size_t>(i)], cairo[static_cast<size_t>(i)]);
                // Counts cairo's painted pixels, so a case that draws nothing fails instead of
                // matching trivially.
                changed += cairo[static_cast<size_t>(i)] != kBackground;
                if (NearEdge(cairo, outline, x, y))
                    worstEdge = std::max(worstEdge, difference);
                else
                    worstInside = std::max(worstInside, difference);
            }
        }
        EXPECT_GT(changed, 0) << c.mName;
        EXPECT_LE(worstEdge, kEdgeTolerance) << c.mName;
        EXPECT_EQ(worstInside, 0) << c.mName;
    }
}

TEST(PathFill, StaysInsideTheClipAndSurvivesWildInput)
{
    std::vector<uint32_t> pixels(kSize * kSize, kBackground);
    PathFill fill;
    // Far outside, huge, not a number: bounded, and nothing drawn past the clip.
    fill.AddLine(-1e30, -1e30, 1e30, 1e30);
    fill.AddLine(1e30, 1e30, -1e30, 1e30);
    fill.AddLine(-1e30, 1e30, -1e30, -1e30);
    // Endpoints that are not a number.
    fill.AddLine(std::nan(""), 3, 5, std::nan(""));
    fill.AddQuad(0, 0, 1e300, -1e300, 10, 10);
    FillPaint paint;
    paint.mColor = 0xFFFFFFFF;
    // The clip is read as left, top, right, bottom: x 10 to 29 and y 20 to 39, as the check below
    // tests.
    fill.Fill(pixels.data(), kSize, {10, 20, 30, 40}, FillRule::NonZero, paint);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            if (x < 10 || x >= 30 || y < 20 || y >= 40)
                ASSERT_EQ(pixels[static_cast<size_t>(y * kSize + x)], kBackground) << x << "," << y;
        }
    }
}
} // namespace
