// One 1024x768 frame of each sample movie, part way through, drawn by our movie player and, for
// reference, by cairo filling and stroking the same shapes (the same edges, fill rule, bitmaps
// sampled at the nearest pixel, colours) into the same pixels. Target: ours ahead of cairo and
// under 4 ms a frame.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/MovieFile.h"
#include "platform/MoviePlayer.h"
#include "tools/SampleMovies.h"

namespace
{
// Frame size for both renderers. Rows are packed with no gap, so kWidth also serves as the row
// length: kWidth pixels for Render, kWidth * 4 bytes for cairo.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// The movie moved on to the frame about two thirds through, where every part of it shows.
std::unique_ptr<Platform::MoviePlayer> PlayerAt(const std::vector<uint8_t>& bytes)
{
    Platform::Movie movie;
    Platform::ReadMovie(bytes.data(), bytes.size(), &movie);
    // The multiply comes before the divide, so short movies still move on. A 10-frame movie gives
    // 20 / 3 = 6 Advance calls; 2 / 3 taken first would be 0.
    const int frames = movie.mHeader.mFrameCount * 2 / 3;
    auto player = std::make_unique<Platform::MoviePlayer>(std::move(movie));
    for (int i = 0; i < frames; ++i)
        player->Advance();
    return player;
}

std::vector<uint8_t> Sample(int which)
{
    // 0 picks HarbourIntro and any other value picks EndCredits, matching the capture arguments 0
    // and 1 below.
    return which == 0 ? SampleMovies::HarbourIntro() : SampleMovies::EndCredits();
}

void RunOurs(benchmark::State& state, int which)
{
    // The player is built and advanced before the timed loop, so only Render is measured.
    auto player = PlayerAt(Sample(which));
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state)
    {
        // The rectangle covers all 1024 x 768 pixels, so the whole frame is drawn each iteration.
        player->Render(pixels.data(), kWidth, kHeight, kWidth, {0, 0, kWidth, kHeight});
        benchmark::DoNotOptimize(pixels.data());
    }
}

// Takes the byte at the given shift and scales it to cairo's 0..1 range. For 0xFF336699 at shift
// 8, 0x66 = 102 gives 0.4.
double Channel(uint32_t argb, int shift)
{
    return (argb >> shift & 0xFF) / 255.0;
}

// Rebuilds one draw item in cairo. Each fill style becomes its own path, filled even-odd with a
// colour or a bitmap. Each line style is then stroked over the fills, all through the item's
// matrix and colour transform.
void CairoShape(cairo_t* cr, const Platform::MoviePlayer& player, const Platform::MovieDrawItem& item)
{
    const Platform::MovieShape& shape = *item.mShape;
    const Platform::MovieMatrix& m = item.mMatrix;
    // The affine map is x' = a*x + c*y + tx and y' = b*x + d*y + ty. This is the same order
    // cairo_matrix_init takes (xx=a, yx=b, xy=c, yy=d).
    auto x = [&m](double px, double py) { return m.mA * px + m.mC * py + m.mTx; };
    auto y = [&m](double px, double py) { return m.mB * px + m.mD * py + m.mTy; };
    // Each edge in the direction that keeps the style on its right, chained where they meet.
    auto path = [&](auto belongs) {
        cairo_new_path(cr);
        // The pen starts far outside any coordinate, so the first kept edge always begins with a
        // move_to.
        double atX = 1e300, atY = 1e300;
        for (const Platform::MovieEdge& e : shape.mEdges)
        {
            // belongs gives 1 to keep the edge as stored, -1 to reverse it, and 0 to skip it.
            const int side = belongs(e);
            if (side == 0)
                continue;
            double x0 = x(e.mX0, e.mY0), y0 = y(e.mX0, e.mY0), x1 = x(e.mX1, e.mY1), y1 = y(e.mX1, e.mY1);
            if (side < 0)
                std::swap(x0, x1), std::swap(y0, y1);
            // An edge that starts at exactly the transformed point where the last one ended
            // continues the subpath; any gap starts a new one.
            if (x0 != atX || y0 != atY)
                cairo_move_to(cr, x0, y0);
            if (e.mCurve)
            {
                const double cx = x(e.mCx, e.mCy), cy = y(e.mCx, e.mCy);
                // Raises the quadratic to a cubic: each cubic control point lies 2/3 of the way
                // from an end toward the quadratic control point. With x0=0, cx=30 and x1=60, the
                // controls are at 20 and 40.
                cairo_curve_to(cr, x0 + 2.0 / 3 * (cx - x0), y0 + 2.0 / 3 * (cy - y0), x1 + 2.0 / 3 * (cx - x1),
                               y1 + 2.0 / 3 * (cy - y1), x1, y1);
            }
            else
                cairo_line_to(cr, x1, y1);
            atX = x1, atY = y1;
        }
    };
    // Style numbers are 1-based, and edge style 0 matches no loop value.
    for (int style = 1; style <= static_cast<int>(shape.mFills.size()); ++style)
    {
        path([style](const Platform::MovieEdge& e) {
            // Edges with the same style on both sides bound nothing and are skipped. An edge with
            // fill0=2 and fill1=1 is kept for style 1 and reversed for style 2.
            return e.mFill0 == e.mFill1 ? 0 : e.mFill1 == style ? 1 : e.mFill0 == style ? -1 : 0;
        });
        const Platform::MovieFillStyle& fill = shape.mFills[static_cast<size_t>(style - 1)];
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        if (!fill.mBitmap)
        {
            // Applies the item's colour transform to the style colour, giving ARGB with alpha in
            // the top byte.
            const uint32_t c = item.mColor.Apply(fill.mColor);
            cairo_set_source_rgba(cr, Channel(c, 16), Channel(c, 8), Channel(c, 0), Channel(c, 24));
            cairo_fill(cr);
            continue;
        }
        // A bitmap id with no bitmap skips the style. The path built for it is discarded by the
        // next cairo_new_path.
        const Platform::FillBitmap* bitmap = player.Bitmap(fill.mBitmapId);
        if (!bitmap)
            continue;
        // Wraps the bitmap's pixels in place, with a stride of width * 4 bytes.
        cairo_surface_t* source = cairo_image_surface_create_for_data(
            reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap->mPixels.data())), CAIRO_FORMAT_ARGB32,
            bitmap->mWidth, bitmap->mHeight, bitmap->mWidth * 4);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(source);
        // Maps the bitmap into frame space: the fill matrix first, then the item's. It is inverted
        // because a cairo pattern matrix maps user space to pattern space.
        const Platform::MovieMatrix t = fill.mMatrix.Then(m);
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, t.mA, t.mB, t.mC, t.mD, t.mTx, t.mTy);
        cairo_matrix_invert(&matrix);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
        // Repeat tiles the bitmap; pad stretches its edge pixels outward.
        cairo_pattern_set_extend(pattern, fill.mRepeat ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(source);
    }
    // The square root of the absolute determinant gives the matrix's average scale. Scales of 2 in
    // x and 0.5 in y give 1, which leaves the widths unchanged; a uniform scale of 3 gives 3.
    const double scale = std::sqrt(std::fabs(m.mA * m.mD - m.mB * m.mC));
    for (int style = 1; style <= static_cast<int>(shape.mLines.size()); ++style)
    {
        path([style](const Platform::MovieEdge& e) { return e.mLine == style ? 1 : 0; });
        const Platform::MovieLineStyle& line = shape.mLines[static_cast<size_t>(style - 1)];
        const uint32_t c = item.mColor.Apply(line.mColor);
        cairo_set_source_rgba(cr, Channel(c, 16), Channel(c, 8), Channel(c, 0), Channel(c, 24));
        // Strokes are never thinner than one pixel.
        cairo_set_line_width(cr, std::max(1.0, line.mWidth * scale));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
}

void RunCairo(benchmark::State& state, int which)
{
    auto player = PlayerAt(Sample(which));
    // Forces the top byte to 0xFF so the backdrop paint is opaque.
    const uint32_t background = 0xFF000000u | player->GetMovie().mBackground;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                   CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state)
    {
        // The same work as ours: the frame's shapes are gathered each time, then drawn.
        const std::vector<Platform::MovieDrawItem> items = player->DrawItems(kWidth, kHeight);
        // Repainting the background first stops the previous iteration's frame from showing
        // through.
        cairo_set_source_rgb(cr, Channel(background, 16), Channel(background, 8), Channel(background, 0));
        cairo_paint(cr);
        for (const Platform::MovieDrawItem& item : items)
            CairoShape(cr, *player, item);
        // Makes sure cairo's drawing has reached the pixels before DoNotOptimize.
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(pixels.data());
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
} // namespace

// Each movie is run by our player and by cairo, with times in milliseconds.
BENCHMARK_CAPTURE(RunOurs, HarbourIntro, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunCairo, HarbourIntro, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunOurs, EndCredits, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunCairo, EndCredits, 1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
