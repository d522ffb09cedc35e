// A 60-character line at 12 points, measured and drawn: by the system font, whose glyphs are
// rendered once and kept, against FreeType rendering the same glyphs on every call; and by a
// two-layer bitmap font (glyphs and a shadow layer under them), which must not allocate while
// it draws.
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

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
static_assert(sizeof("The quick brown fox jumps over the lazy dog again and again.") == 61, "60 characters");

void SysFontLine(benchmark::State& state)
{
    Lumo::SysFont font(nullptr, "DejaVu Sans", 12, Lumo::ANSI_CHARSET, false, false, false);
    Lumo::MemoryImage target(nullptr);
    target.Create(640, 40);
    Lumo::Graphics g(&target);
    g.SetFont(&font);
    g.SetColor(Lumo::Color(255, 255, 255));
    int width = 0;
    for (auto _ : state)
    {
        width += font.StringWidth(kLine);
        g.DrawString(kLine, 4, 28);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(width);
}
BENCHMARK(SysFontLine)->Unit(benchmark::kMicrosecond);

// The peer: the same face and size, every glyph loaded, hinted and rendered on every call, its
// coverage laid into a line buffer.
void FreeTypeUncachedLine(benchmark::State& state)
{
    Platform::SystemFontDesc desc;
    desc.mFamily = "DejaVu Sans";
    desc.mPixelHeight = 16;
    const std::string path = Platform::SystemFont::Open(desc)->GetFilePath();
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, path.c_str(), 0, &face) != 0)
    {
        state.SkipWithError("FreeType cannot open the face");
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, 16);
    std::vector<uint8_t> line(640 * 40);
    int width = 0;
    for (auto _ : state)
    {
        int pen = 4;
        for (char c : kLine)
        {
            if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_RENDER) != 0)
                continue;
            const FT_GlyphSlot slot = face->glyph;
            const int top = 28 - slot->bitmap_top;
            for (unsigned y = 0; y < slot->bitmap.rows; ++y)
                for (unsigned x = 0; x < slot->bitmap.width; ++x)
                {
                    const int px = pen + slot->bitmap_left + static_cast<int>(x), py = top + static_cast<int>(y);
                    if (px >= 0 && px < 640 && py >= 0 && py < 40)
                    {
                        uint8_t& dst = line[static_cast<size_t>(py) * 640 + px];
                        dst = std::max(dst, slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
                    }
                }
            pen += static_cast<int>((slot->advance.x + 32) >> 6);
        }
        width += pen;
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(width);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(FreeTypeUncachedLine)->Unit(benchmark::kMicrosecond);

// The system font's glyphs converted to a bitmap font, with a black shadow layer copied from the
// glyph layer one pixel down and right, drawn under it.
void ImageFontLine(benchmark::State& state)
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

    Lumo::MemoryImage target(nullptr);
    target.Create(640, 40);
    Lumo::Graphics g(&target);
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
    state.counters["allocations_per_line"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - allocationsBefore) /
                           static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
    benchmark::DoNotOptimize(width);
}
BENCHMARK(ImageFontLine)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
