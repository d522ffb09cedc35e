/*
 * Builds one widget screen of 50 panels once, shares it through TheScreen, and times the widget
 * manager against pixman on the same absolute rectangles. The timed work is the per-frame update,
 * a hit test over a fixed grid of points, a redraw after one top panel is marked dirty, and an
 * idle redraw. Screen keeps every Panel alive in mOwned while the manager and parent widgets hold
 * raw pointers. Its destructor takes the widgets out of the manager before the panels are
 * destroyed. Benchmarks run in sequence on the same screen, so dirty state left by one can reach
 * the next.
 */
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <memory>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

// A screen of 1,000 widgets as the game builds them: 50 top-level panels in a 10 x 5 grid, each
// with 3 rows of 5 buttons (three levels deep). Every widget fills its rectangle when drawn. The
// peer is pixman: a region of the same rectangles for the hit test, and a fill of the same
// rectangles for the redraw of one panel.
namespace
{
using namespace Lumo;

constexpr int kScreenW = 1024;
constexpr int kScreenH = 768;

// Panels set their geometry fields directly and draw as one solid rectangle of their own size from
// (0, 0).
class Panel : public Widget
{
public:
    Panel(int x, int y, int w, int h)
    {
        mX = x;
        mY = y;
        mWidth = w;
        mHeight = h;
    }
    void Draw(Graphics* g) override
    {
        g->SetColor(Color(40, 80, 120));
        g->FillRect(0, 0, mWidth, mHeight);
    }
};

struct Screen
{
    Screen() : mManager(nullptr), mImage(nullptr)
    {
        mImage.Create(kScreenW, kScreenH);
        mImage.GetBits();
        mManager.SetDisplayRects(Rect(0, 0, kScreenW, kScreenH), Rect(0, 0, kScreenW, kScreenH));
        mManager.mScreenImage = &mImage;
        for (int i = 0; i < 50; ++i)
        {
            // Top panels are 100 x 150 at a pitch of 102 x 152, leaving 2-pixel gaps. The last
            // column spans 918..1018 and the last row 608..758, both inside 1024 x 768.
            const int px = (i % 10) * 102;
            const int py = (i / 10) * 152;
            Panel* top = Make(px, py, 100, 150);
            mManager.AddWidget(top);
            mTops.push_back(top);
            for (int r = 0; r < 3; ++r)
            {
                // The rows sit at y = 5, 53 and 101, and the buttons at x = 2 + 17b. The fifth
                // button ends at 86, inside the row's 90.
                Panel* row = Make(5, 5 + r * 48, 90, 45);
                top->AddWidget(row);
                for (int b = 0; b < 5; ++b)
                    row->AddWidget(Make(2 + b * 17, 2, 16, 40));
            }
        }
        // One full draw leaves the screen clean, so the dirty benchmarks start from the same
        // state.
        mManager.MarkAllDirty();
        mManager.DrawScreen();
        // The probe grid steps 41 in x and 37 in y from (5, 7). That gives 25 columns and 21 rows,
        // 525 points, which land at varying offsets within panels and gaps.
        for (int y = 7; y < kScreenH; y += 37)
            for (int x = 5; x < kScreenW; x += 41)
                mPoints.emplace_back(x, y);
    }
    ~Screen() { mManager.RemoveAllWidgets(); }

    Panel* Make(int x, int y, int w, int h)
    {
        // Each panel made by Make belongs to mOwned. Callers get only a raw pointer.
        mOwned.push_back(std::make_unique<Panel>(x, y, w, h));
        return mOwned.back().get();
    }

    // The absolute rectangles of one panel's subtree, as the peer draws them.
    std::vector<pixman_rectangle16_t> SubtreeRects(Widget* top)
    {
        std::vector<pixman_rectangle16_t> rects;
        Collect(top, 0, 0, rects);
        return rects;
    }
    // Each level adds its parent's absolute origin. For example, button 4 of row 2 in panel 11 is
    // at (102 + 5 + 70, 152 + 101 + 2) = (177, 255). The 16-bit casts hold because every
    // coordinate is below 1024.
    void Collect(Widget* w, int ox, int oy, std::vector<pixman_rectangle16_t>& out)
    {
        const int x = ox + w->mX;
        const int y = oy + w->mY;
        out.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w->mWidth),
                       static_cast<uint16_t>(w->mHeight)});
        for (Widget* child : w->mWidgets)
            Collect(child, x, y, out);
    }

    std::vector<std::unique_ptr<Panel>> mOwned;
    WidgetManager mManager;
    MemoryImage mImage;
    std::vector<Panel*> mTops;
    std::vector<Point> mPoints;
};

Screen& TheScreen()
{
    // The screen is built on first use, after which every benchmark shares it.
    static Screen sScreen;
    return sScreen;
}

void BM_UpdateFrame(benchmark::State& state)
{
    Screen& s = TheScreen();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.mManager.UpdateFrame());
}
BENCHMARK(BM_UpdateFrame);

void BM_HitTest(benchmark::State& state)
{
    Screen& s = TheScreen();
    size_t i = 0;
    for (auto _ : state)
    {
        // Successive iterations cycle through the 525 points.
        const Point& p = s.mPoints[i++ % s.mPoints.size()];
        benchmark::DoNotOptimize(s.mManager.GetWidgetAt(p.mX, p.mY));
    }
}
BENCHMARK(BM_HitTest);

void BM_Peer_PixmanRegionContainsPoint(benchmark::State& state)
{
    Screen& s = TheScreen();
    std::vector<pixman_box32_t> boxes;
    for (Panel* top : s.mTops)
        for (const pixman_rectangle16_t& r : s.SubtreeRects(top))
            boxes.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
    pixman_region32_t region;
    // The region merges all 950 boxes. A lookup answers only whether a point is covered, not which
    // widget covers it.
    pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
    size_t i = 0;
    for (auto _ : state)
    {
        const Point& p = s.mPoints[i++ % s.mPoints.size()];
        pixman_box32_t box;
        benchmark::DoNotOptimize(pixman_region32_contains_point(&region, p.mX, p.mY, &box));
    }
    pixman_region32_fini(&region);
}
BENCHMARK(BM_Peer_PixmanRegionContainsPoint);

void BM_DrawScreenOneDirty(benchmark::State& state)
{
    Screen& s = TheScreen();
    size_t i = 0;
    for (auto _ : state)
    {
        // One top panel is dirtied per iteration, cycling through all 50, so each DrawScreen has
        // one subtree of 19 widgets to redraw.
        s.mTops[i++ % s.mTops.size()]->MarkDirty();
        benchmark::DoNotOptimize(s.mManager.DrawScreen());
    }
}
BENCHMARK(BM_DrawScreenOneDirty);

void BM_Peer_PixmanFillOnePanel(benchmark::State& state)
{
    Screen& s = TheScreen();
    // The destination shares the screen image's pixels, read as 32-bit pixels at a stride of 1024
    // * 4 bytes.
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_x8r8g8b8, kScreenW, kScreenH,
                                                    reinterpret_cast<uint32_t*>(s.mImage.GetBits()), kScreenW * 4);
    std::vector<std::vector<pixman_rectangle16_t>> panels;
    for (Panel* top : s.mTops)
        panels.push_back(s.SubtreeRects(top));
    // These are Panel's colour (40, 80, 120) widened by 257 per channel, for example 0x28 * 257 =
    // 0x2828.
    const pixman_color_t colour{0x2828, 0x5050, 0x7878, 0xFFFF};
    size_t i = 0;
    for (auto _ : state)
    {
        const auto& rects = panels[i++ % panels.size()];
        // SRC fills the 19 overlapping rectangles of one panel's subtree, the same area a
        // one-dirty redraw repaints.
        pixman_image_fill_rectangles(PIXMAN_OP_SRC, dest, &colour, static_cast<int>(rects.size()), rects.data());
    }
    pixman_image_unref(dest);
}
BENCHMARK(BM_Peer_PixmanFillOnePanel);

void BM_DrawScreenIdle(benchmark::State& state)
{
    Screen& s = TheScreen();
    // One draw before timing clears dirty marks left by earlier benchmarks, so the loop measures a
    // screen with nothing to redraw.
    s.mManager.DrawScreen();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.mManager.DrawScreen());
}
BENCHMARK(BM_DrawScreenIdle);
} // namespace

BENCHMARK_MAIN();
