/*
 * Checks that DrawImagePlaces leaves exactly the pixels that calling DrawImage once per place
 * leaves. For each target, case and frame, two images of the same kind get the same random
 * background, and two Graphics contexts get the same clip, translation, colour and mode. One
 * context draws the list through DrawImage in order, the other in a single DrawImagePlaces call.
 * Every pixel must then match, and more than 200 must differ from the background so that two empty
 * draws cannot pass. One seeded generator feeds sheets and backgrounds in a fixed order, so every
 * run sees the same data.
 */
#include "DisplayTestSupport.h"

#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace Lumo;

namespace
{
// A sheet of clear, soft and solid pixels; with few colours, for a palette form.
std::unique_ptr<MemoryImage> MakeSheet(std::mt19937& rng, bool opaque, bool fewColours)
{
    // Each pixel first picks one of four kinds: 0 solid, 1 clear, 2 and 3 soft. With few colours,
    // the colour is one of 16 multiples of 0x0F1F2F and a soft alpha is one of 0, 60, 120 or 180,
    // so the sheet holds few distinct values. The largest colour, 15 × 0x0F1F2F = 0xE2D3C1, still
    // stays below the alpha byte.
    auto sheet = std::make_unique<MemoryImage>(nullptr);
    sheet->Create(60, 20);
    uint32_t* bits = sheet->GetBits();
    for (int i = 0; i < 60 * 20; ++i)
    {
        const uint32_t pick = rng() % 4, colour = fewColours ? (rng() % 16) * 0x0F1F2Fu : rng() & 0xFFFFFF;
        // An opaque sheet takes 255 without drawing a number, so the generator advances less for
        // it.
        const uint32_t alpha = opaque || pick == 0 ? 255 : pick == 1 ? 0 : fewColours ? 60 * (rng() % 4) : rng() % 256;
        bits[i] = (alpha << 24) | colour;
    }
    sheet->BitsChanged();
    return sheet;
}

// Places of every narrow width and a few wide ones, overlapping, reaching past the clip and the
// destination, and one whose source lies outside the sheet (dropped).
std::vector<ImagePlace> MakePlaces()
{
    // The loop advances x by w − 2 after raising w, so places start at -3, -3, -2, 0, 3 and so on,
    // and the narrow ones overlap. Each source stays inside the 60 × 20 sheet; w = 13, for
    // example, takes (39, 3) of size 13 × 7.
    std::vector<ImagePlace> places;
    int x = -3;
    for (int w = 1; w <= 13; ++w, x += w - 2)
        places.push_back({x, 4 + w % 3, Rect(w * 3 % 40, w % 5, w, 6 + w % 4)});
    // Starts four rows above the destination; the 37 × 15 source fits the sheet.
    places.push_back({20, -4, Rect(0, 0, 37, 15)});
    // Reaches x 92 before translation, past the second frame's clip, which ends at 68.
    places.push_back({60, 9, Rect(10, 2, 32, 11)});
    places.push_back({85, 30, Rect(0, 0, 20, 20)}); // past the bottom right
    // Its source spans x 50 to 70 on a 60-wide sheet.
    places.push_back({10, 10, Rect(50, 0, 20, 5)});  // not inside the sheet
    return places;
}
} // namespace

// A series drawn as one draws what DrawImage draws place by place: onto software images (opaque
// or not) and 16- and 32-bit display images, for every colour path, both modes, palette and
// plain sources, clipped and translated.
TEST(Graphics, DrawImagePlacesDrawsWhatDrawImageDrawsOneByOne)
{
    struct Case
    {
        Color mColor;
        DrawMode mMode;
        bool mOpaqueSheet;
        bool mPalette;
    };
    const Case cases[] = {
        {Color(255, 255, 255), DrawModeNormal, false, false}, {Color(0, 0, 0), DrawModeNormal, false, false},
        {Color(0, 0, 0, 120), DrawModeNormal, false, false},  {Color(90, 90, 90, 200), DrawModeNormal, false, true},
        {Color(200, 40, 10, 180), DrawModeNormal, false, false}, {Color(255, 255, 255), DrawModeNormal, true, false},
        {Color(255, 255, 255), DrawModeAdditive, false, false}, {Color(30, 200, 90, 255), DrawModeAdditive, true, true},
    };
    struct Frame
    {
        Rect mClip;
        int mTransX, mTransY;
    };
    const Frame frames[] = {{Rect(0, 0, 100, 40), 0, 0}, {Rect(7, 5, 61, 23), 3, -2}};
    std::mt19937 rng(52);
    for (const int target : {0, -1, 16, 32}) // display bits; 0 an opaque software image, -1 a translucent one
        for (const Case& c : cases)
            for (const Frame& frame : frames)
            {
                // Each combination gets a fresh fixture, sheet and background, so no drawing
                // carries over between them.
                LumoTest::DisplayFixture fixture;
                // Software targets never initialise the display; only the 16- and 32-bit targets
                // need it for DDImage.
                if (target > 0)
                    ASSERT_EQ(fixture.Init(target), RESULT_OK);
                std::unique_ptr<MemoryImage> sheet = MakeSheet(rng, c.mOpaqueSheet, c.mPalette);
                // Palette cases use the few-colour sheet, and Palettize must succeed for the
                // palette path to be exercised.
                if (c.mPalette)
                    ASSERT_TRUE(sheet->Palettize());
                auto makeImage = [&]() -> std::unique_ptr<MemoryImage> {
                    if (target > 0)
                        return std::make_unique<DDImage>(&fixture.Display());
                    return std::make_unique<MemoryImage>(nullptr);
                };
                std::unique_ptr<MemoryImage> series = makeImage(), single = makeImage();
                // For target -1, every seventh pixel (i % 7 == 3) gets alpha 0x80, so that
                // software image is translucent; all other pixels are opaque. Both images receive
                // this same vector.
                const std::vector<uint32_t> background = [&] {
                    std::vector<uint32_t> pixels(100 * 40);
                    for (size_t i = 0; i < pixels.size(); ++i)
                        pixels[i] = (target == -1 && i % 7 == 3 ? 0x80000000u : 0xFF000000u) | (rng() & 0xFFFFFF);
                    return pixels;
                }();
                for (MemoryImage* image : {series.get(), single.get()})
                {
                    image->Create(100, 40);
                    std::copy(background.begin(), background.end(), image->GetBits());
                    image->BitsChanged();
                    image->UpdateAlphaFlags();
                }
                Graphics g(series.get()), h(single.get());
                for (Graphics* context : {&g, &h})
                {
                    context->SetClipRect(frame.mClip);
                    context->Translate(frame.mTransX, frame.mTransY);
                    context->SetColorizeImages(true);
                    context->SetColor(c.mColor);
                    context->SetDrawMode(c.mMode);
                }
                std::vector<ImagePlace> places = MakePlaces();
                // h draws each place with DrawImage, giving the reference that the series drawn by
                // g must match.
                for (const ImagePlace& place : places)
                    h.DrawImage(sheet.get(), place.mX, place.mY, place.mSrcRect);
                g.DrawImagePlaces(sheet.get(), places.data(), static_cast<int>(places.size()));

                const uint32_t* a = series->GetBits();
                const uint32_t* b = single->GetBits();
                int drawn = 0;
                for (int i = 0; i < 100 * 40; ++i)
                {
                    // Every pixel must match; the message gives x and y as i % 100 and i / 100.
                    ASSERT_EQ(b[i], a[i]) << "case " << (&c - cases) << " frame " << (&frame - frames) << " target "
                                          << target << " at " << i % 100 << "," << i / 100;
                    drawn += a[i] != background[i];
                }
                // A pixel counts as drawn when it differs from the background; the lower bound
                // rules out both paths drawing nothing.
                EXPECT_GT(drawn, 200) << "case " << (&c - cases) << " target " << target;
            }
}
