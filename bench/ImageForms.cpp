// Every loaded image builds its derived forms once: the palette form at load, the premultiplied
// native data and the run-length tables at its first draw onto the display. Measured on a
// full-screen 1024 x 768 image; the word wrapper runs for every wrapped text of every frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/NativeDisplay.h"
#include "framework/graphics/Font.h"

namespace
{
constexpr int Width = 1024;
constexpr int Height = 768;

// Runs of transparent, partial and opaque pixels in 200 colours, like a sprite sheet.
std::vector<uint32_t> SheetPixels()
{
    std::vector<uint32_t> pixels(static_cast<size_t>(Width) * Height);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const uint32_t k = static_cast<uint32_t>((i / 37) % 200);
        const uint32_t alpha = k < 40 ? 0 : (k < 60 ? 0x80 : 0xFF);
        pixels[i] = (alpha << 24) | (k * 0x010305u);
    }
    return pixels;
}

Lumo::NativeDisplay Display565()
{
    Lumo::NativeDisplay d;
    d.mRGBBits = 16;
    d.mRedMask = 0xF800;
    d.mGreenMask = 0x07E0;
    d.mBlueMask = 0x001F;
    d.mRedBits = 5;
    d.mGreenBits = 6;
    d.mBlueBits = 5;
    d.mRedShift = 11;
    d.mGreenShift = 5;
    return d;
}

class WidthFont : public Lumo::Font
{
public:
    WidthFont()
    {
        mAscent = 12;
        mHeight = 16;
    }
    int StringWidth(const std::string& s) override { return static_cast<int>(s.size()) * 7; }
    int CharWidthKern(char, char) override { return 7; }
    Lumo::Font* Duplicate() override { return new WidthFont(*this); }
};
} // namespace

static void BM_Palettize(benchmark::State& state)
{
    const std::vector<uint32_t> pixels = SheetPixels();
    Lumo::MemoryImage image(nullptr);
    for (auto _ : state)
    {
        image.SetBits(pixels.data(), Width, Height, false);
        benchmark::DoNotOptimize(image.Palettize());
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BM_Palettize);

static void BM_NativeAlphaAndRuns565(benchmark::State& state)
{
    const std::vector<uint32_t> pixels = SheetPixels();
    Lumo::NativeDisplay display = Display565();
    Lumo::MemoryImage image(nullptr);
    image.SetBits(pixels.data(), Width, Height, true);
    for (auto _ : state)
    {
        image.BitsChanged();
        benchmark::DoNotOptimize(image.GetNativeAlphaData(&display));
        benchmark::DoNotOptimize(image.GetRLAlphaData());
        benchmark::DoNotOptimize(image.GetRLAdditiveData(&display));
    }
    state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(BM_NativeAlphaAndRuns565);

static void BM_WordWrapParagraph(benchmark::State& state)
{
    WidthFont font;
    Lumo::Graphics g(nullptr);
    g.SetFont(&font);
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "The ^FF8000^lantern^oldclr^ flickers in the hall. ";
    for (auto _ : state)
        benchmark::DoNotOptimize(g.GetWordWrappedHeight(400, text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_WordWrapParagraph);

BENCHMARK_MAIN();
