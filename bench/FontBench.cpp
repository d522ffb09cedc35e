// A 60-character line at 12 points, measured and drawn onto an opaque 32-bit image (and measured
// alone): by the system font, and by a two-layer bitmap font of its glyphs (the glyphs and a
// shadow layer under them), neither of which may allocate while it draws; against FreeType
// glyphs rendered once and kept, blended in the colour glyph by glyph (twice for the two layers).
// Ours draw onto a software image and onto the game's display image (drawn in place in its
// surface).
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "DisplayScreen.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/media/FontData.h"
#include "framework/media/ImageFont.h"
#include "framework/media/SysFont.h"
#include "platform/SystemFont.h"

namespace
{
std::atomic<uint64_t> gAllocations{0};
} // namespace

// Counts every allocation of the process, so a benchmark can report those of its loop.
void* operator new(size_t size)
{
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace
{
const std::string kLine = "The quick brown fox jumps over the lazy dog again and again.";
void ReportAllocations(benchmark::State& state, uint64_t allocationsBefore)
{
    state.counters["allocations_per_line"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - allocationsBefore) /
                           static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
}

// Text lands on an opaque picture, as on a screen.
constexpr uint32_t kBackground = 0xFF204060u;
static_assert(sizeof("The quick brown fox jumps over the lazy dog again and again.") == 61, "60 characters");

// A software image, or the game's display image.
class Target
{
public:
    explicit Target(bool onDisplay)
    {
        if (onDisplay)
        {
            mDisplay = std::make_unique<DisplayScreen>(640, 40, kBackground);
            mImage = mDisplay->mScreen.get();
            return;
        }
        mSoftware.Create(640, 40);
        std::fill(mSoftware.GetBits(), mSoftware.GetBits() + 640 * 40, kBackground);
        mSoftware.BitsChanged();
    }
    Lumo::MemoryImage* Image() { return mImage; }

private:
    Lumo::MemoryImage mSoftware{nullptr};
    std::unique_ptr<DisplayScreen> mDisplay;
    Lumo::MemoryImage* mImage = &mSoftware;
};

void SysFontLines(benchmark::State& state, bool onDisplay)
{
    Lumo::SysFont font(nullptr, "DejaVu Sans", 12, Lumo::ANSI_CHARSET, false, false, false);
    Target target(onDisplay);
    Lumo::Graphics g(target.Image());
    g.SetFont(&font);
    g.SetColor(Lumo::Color(255, 255, 255));
    g.DrawString(kLine, 4, 28); // the glyphs are rendered once
    int width = 0;
    const uint64_t allocationsBefore = gAllocations.load();
    for (auto _ : state)
    {
        width += font.StringWidth(kLine);
        g.DrawString(kLine, 4, 28);
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, allocationsBefore);
    benchmark::DoNotOptimize(width);
}
void SysFontLine(benchmark::State& state) { SysFontLines(state, false); }
void SysFontLineDisplay(benchmark::State& state) { SysFontLines(state, true); }

// The peer: the same face and size through FreeType, as a program that keeps its glyphs would
// draw: every glyph rendered once and kept, then on every call the line measured and each glyph's
// coverage blended in the colour onto the 32-bit target, pixel by pixel.
class CachedFreeTypeFont
{
public:
    CachedFreeTypeFont()
    {
        Platform::SystemFontDesc desc;
        desc.mFamily = "DejaVu Sans";
        desc.mPixelHeight = 16;
        const std::string path = Platform::SystemFont::Open(desc)->GetFilePath();
        if (FT_Init_FreeType(&mLibrary) != 0 || FT_New_Face(mLibrary, path.c_str(), 0, &mFace) != 0)
            return;
        FT_Set_Pixel_Sizes(mFace, 0, 16);
        for (int c = 0; c < 256; ++c)
        {
            Glyph& glyph = mGlyphs[c];
            if (FT_Load_Char(mFace, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = mFace->glyph;
            glyph.mLeft = slot->bitmap_left;
            glyph.mTop = slot->bitmap_top;
            glyph.mWidth = static_cast<int>(slot->bitmap.width);
            glyph.mHeight = static_cast<int>(slot->bitmap.rows);
            glyph.mAdvance = static_cast<int>((slot->advance.x + 32) >> 6);
            for (int y = 0; y < glyph.mHeight; ++y)
                glyph.mCoverage.insert(glyph.mCoverage.end(), slot->bitmap.buffer + y * slot->bitmap.pitch,
                                       slot->bitmap.buffer + y * slot->bitmap.pitch + glyph.mWidth);
        }
        mReady = true;
    }
    ~CachedFreeTypeFont()
    {
        if (mFace)
            FT_Done_Face(mFace);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
    }
    bool Ready() const { return mReady; }

    int Width(const std::string& text) const
    {
        int width = 0;
        for (char c : text)
            width += mGlyphs[static_cast<unsigned char>(c)].mAdvance;
        return width;
    }

    // Pixels 0xAARRGGBB, the colour over the opaque target by coverage, rounded.
    void Draw(uint32_t* pixels, int width, int height, const std::string& text, int x, int baseline,
              uint32_t color) const
    {
        int pen = x;
        for (char c : text)
        {
            const Glyph& glyph = mGlyphs[static_cast<unsigned char>(c)];
            for (int gy = 0; gy < glyph.mHeight; ++gy)
            {
                const int py = baseline - glyph.mTop + gy;
                if (py < 0 || py >= height)
                    continue;
                for (int gx = 0; gx < glyph.mWidth; ++gx)
                {
                    const int px = pen + glyph.mLeft + gx;
                    const unsigned a = glyph.mCoverage[static_cast<size_t>(gy) * glyph.mWidth + gx];
                    if (a == 0 || px < 0 || px >= width)
                        continue;
                    uint32_t& d = pixels[static_cast<size_t>(py) * width + px];
                    if (a == 255)
                    {
                        d = color;
                        continue;
                    }
                    uint32_t out = 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8)
                    {
                        const unsigned mix = ((color >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a) + 128;
                        out |= (((mix + (mix >> 8)) >> 8) & 0xFF) << shift;
                    }
                    d = out;
                }
            }
            pen += glyph.mAdvance;
        }
    }

private:
    struct Glyph
    {
        int mLeft = 0, mTop = 0, mWidth = 0, mHeight = 0, mAdvance = 0;
        std::vector<uint8_t> mCoverage;
    };
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
    Glyph mGlyphs[256];
    bool mReady = false;
};

// Once in white; or, as the peer of the two-layer font, twice: a black shadow one pixel down and
// right, then the white text.
void FreeTypeCachedLines(benchmark::State& state, bool withShadow)
{
    const CachedFreeTypeFont font;
    if (!font.Ready())
    {
        state.SkipWithError("FreeType cannot open the face");
        return;
    }
    std::vector<uint32_t> target(640 * 40, kBackground);
    int width = 0;
    for (auto _ : state)
    {
        width += font.Width(kLine);
        if (withShadow)
            font.Draw(target.data(), 640, 40, kLine, 5, 29, 0xFF000000u);
        font.Draw(target.data(), 640, 40, kLine, 4, 28, 0xFFFFFFFFu);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(width);
}

// The width of the line alone: the system font's advances, and the peer's kept advances summed.
template <typename Measure>
void Widths(benchmark::State& state, Measure theMeasure)
{
    int width = theMeasure(); // the glyphs are rendered once
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(kLine.data());
        width += theMeasure();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(width);
}

void SysFontWidth(benchmark::State& state)
{
    Lumo::SysFont font(nullptr, "DejaVu Sans", 12, Lumo::ANSI_CHARSET, false, false, false);
    Widths(state, [&font] { return font.StringWidth(kLine); });
}

void FreeTypeCachedWidth(benchmark::State& state)
{
    const CachedFreeTypeFont font;
    if (!font.Ready())
    {
        state.SkipWithError("FreeType cannot open the face");
        return;
    }
    Widths(state, [&font] { return font.Width(kLine); });
}

void FreeTypeCachedLine(benchmark::State& state) { FreeTypeCachedLines(state, false); }

void FreeTypeCachedLineTwice(benchmark::State& state) { FreeTypeCachedLines(state, true); }

// The system font's glyphs converted to a bitmap font, with a black shadow layer copied from the
// glyph layer one pixel down and right, drawn under it.
void ImageFontLines(benchmark::State& state, bool onDisplay)
{
    Lumo::SysFont sysFont(nullptr, "DejaVu Sans", 12, Lumo::ANSI_CHARSET, false, false, false);
    std::unique_ptr<Lumo::ImageFont> font(sysFont.CreateImageFont());
    Lumo::FontData& data = *font->mFontData;
    data.mFontLayerList.push_back(data.mFontLayerList.front());
    Lumo::FontLayerSpec& shadow = data.mFontLayerList.back();
    shadow.mBaseOrder = -1;
    shadow.mOffset = Lumo::Point(1, 1);
    shadow.mColorMult = Lumo::Color(0, 0, 0, 255);
    font->GenerateActiveLayers();

    Target target(onDisplay);
    Lumo::Graphics g(target.Image());
    g.SetFont(font.get());
    g.SetColor(Lumo::Color(255, 255, 255));
    g.DrawString(kLine, 4, 28); // the glyph sheet builds its drawing forms once
    int width = 0;
    const uint64_t allocationsBefore = gAllocations.load();
    for (auto _ : state)
    {
        width += font->StringWidth(kLine);
        g.DrawString(kLine, 4, 28);
        benchmark::ClobberMemory();
    }
    ReportAllocations(state, allocationsBefore);
    benchmark::DoNotOptimize(width);
}
void ImageFontLine(benchmark::State& state) { ImageFontLines(state, false); }
void ImageFontLineDisplay(benchmark::State& state) { ImageFontLines(state, true); }

// Each of ours beside its peer, so that both meet the same load on the machine.
BENCHMARK(SysFontLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(FreeTypeCachedLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(SysFontLineDisplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(ImageFontLine)->Unit(benchmark::kMicrosecond);
BENCHMARK(FreeTypeCachedLineTwice)->Unit(benchmark::kMicrosecond);
BENCHMARK(ImageFontLineDisplay)->Unit(benchmark::kMicrosecond);
BENCHMARK(SysFontWidth)->Unit(benchmark::kNanosecond);
BENCHMARK(FreeTypeCachedWidth)->Unit(benchmark::kNanosecond);
} // namespace

BENCHMARK_MAIN();
