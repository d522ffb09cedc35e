/*
 * Draws seeded random scenes through each MemoryImage drawing family and folds every image after
 * each round into one 64-bit hash per family, which is then compared with a recorded value. The
 * families are normal, additive and mode-2 blits, rect fills, coverage spans, plain and
 * anti-aliased lines, stretches, and float-positioned and rotated blits. Sources come in
 * partial-alpha, opaque and palette forms, and destinations come opaque, opaque with alpha flags
 * forced on, or mixed, so that each path meets each form. All scenes draw from one mt19937 per
 * test, so a change in how many numbers any helper or round takes shifts every later scene and
 * changes the digest just as a changed pixel would.
 */
#include "framework/base/types/Color.h"
#include "framework/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

using namespace Lumo;

// Every blit path over many random scenes, folded into one digest per family. The digests were
// taken from the plain per-pixel blitters; any change to a single pixel of any path changes one,
// so faster forms of the blitters must keep them.
namespace
{
// Xors the value's four bytes into the hash one at a time, low byte first, and multiplies after
// each, so every bit of every pixel and its position in the sequence affect the result.
uint64_t Fold(uint64_t theHash, uint32_t theValue)
{
    for (int i = 0; i < 4; ++i)
    {
        theHash ^= (theValue >> (8 * i)) & 0xFF;
        theHash *= 0x100000001B3ULL;
    }
    return theHash;
}

// Reads width * height + 1 words, which relies on the image keeping one guard word right after its
// pixels; a write one past the end therefore shows in the digest.
uint64_t FoldImage(uint64_t theHash, MemoryImage& theImage)
{
    const uint32_t* p = theImage.GetBits();
    const size_t count = static_cast<size_t>(theImage.mWidth) * theImage.mHeight;
    for (size_t i = 0; i <= count; ++i) // the guard word too
        theHash = Fold(theHash, p[i]);
    return theHash;
}

// Pixels in runs of one kind (opaque, transparent, partial, anything), so that copies, skips,
// the four-pixel forms and their tails all meet edges.
std::vector<uint32_t> RunPixels(std::mt19937& rng, size_t theCount, bool theOpaque)
{
    std::vector<uint32_t> out(theCount);
    size_t i = 0;
    while (i < theCount)
    {
        // Runs are 1 to 40 pixels long. Kind 0 sets alpha to 255, kind 1 clears it to 0, kind 2
        // sets it to 1..254, and kind 3 keeps the random word whole; an opaque request makes every
        // run kind 0.
        const size_t run = 1 + rng() % 40;
        const uint32_t kind = theOpaque ? 0 : rng() % 4;
        for (size_t k = 0; k < run && i < theCount; ++k, ++i)
        {
            uint32_t p = rng();
            if (kind == 0)
                p |= 0xFF000000u;
            else if (kind == 1)
                p &= 0x00FFFFFFu;
            else if (kind == 2)
                p = (p & 0x00FFFFFFu) | ((1 + rng() % 254) << 24);
            out[i] = p;
        }
    }
    return out;
}

// A source of few colours, so that it can take the palette form.
std::vector<uint32_t> FewColours(std::mt19937& rng, size_t theCount)
{
    // Pixels are chosen from 24 colours, which keeps the distinct values few enough for Palettize
    // to succeed, as MakeSource asserts.
    std::vector<uint32_t> colours = RunPixels(rng, 24, false);
    std::vector<uint32_t> out(theCount);
    for (auto& p : out)
        p = colours[rng() % colours.size()];
    return out;
}

// A source of the given size in one of its forms: 0 partial alpha, 1 opaque, 2 palette.
void MakeSource(std::mt19937& rng, MemoryImage& theImage, int w, int h, int theForm)
{
    const size_t count = static_cast<size_t>(w) * h;
    // ASSERT_TRUE in a void helper returns only from the helper, so a failed palettize records a
    // failure while the calling round goes on.
    if (theForm == 2)
    {
        const std::vector<uint32_t> pixels = FewColours(rng, count);
        theImage.SetBits(pixels.data(), w, h, true);
        ASSERT_TRUE(theImage.Palettize());
        return;
    }
    const std::vector<uint32_t> pixels = RunPixels(rng, count, theForm == 1);
    theImage.SetBits(pixels.data(), w, h, true);
}

// A destination: 0 opaque with opaque flags, 1 opaque pixels whose flags claim alpha, 2 mixed.
void MakeDest(std::mt19937& rng, MemoryImage& theImage, int w, int h, int theForm)
{
    const std::vector<uint32_t> pixels = RunPixels(rng, static_cast<size_t>(w) * h, theForm != 2);
    theImage.SetBits(pixels.data(), w, h, true);
    // The pixels stay opaque but the flags are set to claim alpha and transparency, so the
    // destination reaches blit paths its pixels alone would not choose.
    if (theForm == 1)
        theImage.ForceAlphaFlags(true, true);
}

Color PickColour(std::mt19937& rng)
{
    auto byte = [&rng] { return static_cast<int>(rng() % 256); };
    // Two of the five choices give opaque white, so the white-only paths run often; case 2 gives a
    // grey k,k,k that is opaque half the time.
    switch (rng() % 5)
    {
    case 0:
    case 1:
        return Color(255, 255, 255, 255);
    case 2:
    {
        const int k = byte();
        return Color{k, k, k, rng() % 2 ? 255 : byte()};
    }
    case 3:
        return Color{255, 255, 255, byte()}; // a grey of 255 that is not white
    default:
        return Color{byte(), byte(), byte(), rng() % 2 ? 255 : byte()};
    }
}

void ExpectDigest(uint64_t theActual, uint64_t theExpected, const char* theFamily)
{
    // On a mismatch, prints the family name and the actual digest in hex.
    EXPECT_EQ(theActual, theExpected) << theFamily << " digest is now 0x" << std::hex << theActual;
}
} // namespace

TEST(MemoryImageBlitDigest, NormalAndAdditiveBlits)
{
    std::mt19937 rng(20261214);
    // The hash is carried through every round in order, so the final value depends on all of them.
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (int round = 0; round < 600; ++round)
    {
        const int dw = 8 + static_cast<int>(rng() % 90), dh = 1 + static_cast<int>(rng() % 40);
        const int sw = 1 + static_cast<int>(rng() % 80), sh = 1 + static_cast<int>(rng() % 30);
        MemoryImage dest(nullptr), source(nullptr);
        MakeDest(rng, dest, dw, dh, static_cast<int>(rng() % 3));
        MakeSource(rng, source, sw, sh, static_cast<int>(rng() % 3));
        const Color colour = PickColour(rng);
        // Mode is 2 in about one round in nine and otherwise 0 or 1; the second draw happens only
        // when the first is not a multiple of 9.
        const int mode = rng() % 9 == 0 ? 2 : static_cast<int>(rng() % 2);
        // For dw = 8, x runs from -5 to 12. The source rect may start at -2 and reach past the
        // source, so both images get clipped.
        const int x = static_cast<int>(rng() % (dw + 10)) - 5, y = static_cast<int>(rng() % (dh + 6)) - 3;
        const Rect src{static_cast<int>(rng() % (sw + 4)) - 2, static_cast<int>(rng() % (sh + 4)) - 2,
                       1 + static_cast<int>(rng() % (sw + 4)), 1 + static_cast<int>(rng() % (sh + 4))};
        dest.Blt(&source, x, y, src, colour, mode);
        // A second blit onto the result, as frames are composed.
        dest.Blt(&source, x / 2, y + 1, Rect(0, 0, sw, sh), colour, mode);
        hash = FoldImage(hash, dest);
    }
    ExpectDigest(hash, 0x1be51ea341866ec4ULL, "blit");
}

TEST(MemoryImageBlitDigest, FillsAndLines)
{
    std::mt19937 rng(77);
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (int round = 0; round < 300; ++round)
    {
        const int w = 4 + static_cast<int>(rng() % 60), h = 4 + static_cast<int>(rng() % 40);
        MemoryImage dest(nullptr);
        MakeDest(rng, dest, w, h, static_cast<int>(rng() % 3));
        const Color colour = PickColour(rng);
        const int mode = static_cast<int>(rng() % 3);
        // Coordinates come in steps of 1/32 from -6 up to (n * 40 + 399) / 32 - 6; for n = 4 that
        // is 559 / 32 - 6, about 11.47, past the image.
        auto coord = [&rng](int n) { return static_cast<double>(rng() % (n * 40 + 400)) / 32.0 - 6.0; };
        // round % 4 picks the kind, so each of the four gets 75 of the 300 rounds.
        switch (round % 4)
        {
        case 0:
            // The rect can start two pixels before the image and can have zero width or height.
            dest.FillRect(Rect{static_cast<int>(rng() % w) - 2, static_cast<int>(rng() % h) - 2,
                               static_cast<int>(rng() % w), static_cast<int>(rng() % h)},
                          colour, mode);
            break;
        case 1:
        {
            // The coverage map is w by h and placed at (0, 0), covering the whole image; each span
            // is row, start x (which can be -2) and width.
            std::vector<uint8_t> cover(static_cast<size_t>(w) * h);
            for (auto& c : cover)
                c = static_cast<uint8_t>(rng());
            std::vector<ScanLineSpan> spans;
            for (int i = 0; i < 8; ++i)
                spans.push_back(ScanLineSpan{static_cast<int>(rng() % h), static_cast<int>(rng() % w) - 2,
                                             static_cast<int>(rng() % w)});
            dest.FillScanLinesWithCoverage(spans.data(), static_cast<int>(spans.size()), colour, mode, cover.data(), 0,
                                           0, w, h);
            break;
        }
        case 2:
        {
            const double ends[4] = {coord(w), coord(h), coord(w), coord(h)};
            dest.DrawLine(ends[0], ends[1], ends[2], ends[3], colour, mode);
            break;
        }
        default:
        {
            const double ends[4] = {coord(w), coord(h), coord(w), coord(h)};
            dest.DrawLineAA(ends[0], ends[1], ends[2], ends[3], colour, mode);
            break;
        }
        }
        hash = FoldImage(hash, dest);
    }
    ExpectDigest(hash, 0x9d269eb83d86547aULL, "fill and line");
}

TEST(MemoryImageBlitDigest, Stretches)
{
    std::mt19937 rng(4242);
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (int round = 0; round < 400; ++round)
    {
        const int dw = 8 + static_cast<int>(rng() % 90), dh = 4 + static_cast<int>(rng() % 60);
        const int sw = 1 + static_cast<int>(rng() % 50), sh = 1 + static_cast<int>(rng() % 40);
        MemoryImage dest(nullptr), source(nullptr);
        MakeDest(rng, dest, dw, dh, static_cast<int>(rng() % 3));
        MakeSource(rng, source, sw, sh, static_cast<int>(rng() % 3));
        // Three rounds in four stretch with opaque white; the mode is always 0.
        const Color colour = rng() % 4 == 0 ? PickColour(rng) : Color(255, 255, 255, 255);
        // The destination rect can start 4 pixels outside and be up to 20 larger than the image,
        // and the source rect can overhang one pixel on each side. The clip is either the whole
        // image or a random rect that can start off the image or be empty.
        const Rect to{static_cast<int>(rng() % dw) - 4, static_cast<int>(rng() % dh) - 4,
                      1 + static_cast<int>(rng() % (dw + 20)), 1 + static_cast<int>(rng() % (dh + 20))};
        const Rect from{static_cast<int>(rng() % (sw + 2)) - 1, static_cast<int>(rng() % (sh + 2)) - 1,
                        1 + static_cast<int>(rng() % (sw + 2)), 1 + static_cast<int>(rng() % (sh + 2))};
        const Rect clip = rng() % 2 ? Rect(0, 0, dw, dh)
                                    : Rect{static_cast<int>(rng() % dw) - 3, static_cast<int>(rng() % dh) - 3,
                                           static_cast<int>(rng() % dw), static_cast<int>(rng() % dh)};
        dest.StretchBlt(&source, to, from, clip, colour, 0, rng() % 2 == 0);
        hash = FoldImage(hash, dest);
    }
    ExpectDigest(hash, 0x6e334c84cd176001ULL, "stretch");
}

TEST(MemoryImageBlitDigest, RotatedBlits)
{
    std::mt19937 rng(9001);
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (int round = 0; round < 400; ++round)
    {
        const int dw = 8 + static_cast<int>(rng() % 70), dh = 8 + static_cast<int>(rng() % 50);
        const int sw = 2 + static_cast<int>(rng() % 40), sh = 2 + static_cast<int>(rng() % 40);
        MemoryImage dest(nullptr), source(nullptr);
        MakeDest(rng, dest, dw, dh, static_cast<int>(rng() % 3));
        MakeSource(rng, source, sw, sh, static_cast<int>(rng() % 3));
        const Color colour = PickColour(rng);
        const int mode = static_cast<int>(rng() % 3);
        // Positions come in steps of 1/64 from -16 to just under n, so sub-pixel offsets and
        // starts well off the image both occur.
        auto position = [&rng](int n) { return static_cast<float>(rng() % (n * 64 + 1024)) / 64.0f - 16.0f; };
        const float x = position(dw), y = position(dh);
        // The source rect starts at -1, 0 or 1 and is sw or sw - 1 wide, so it can overhang the
        // source by a pixel.
        const Rect src{static_cast<int>(rng() % 3) - 1, static_cast<int>(rng() % 3) - 1, sw - static_cast<int>(rng() % 2),
                       sh - static_cast<int>(rng() % 2)};
        const Rect clip = rng() % 2 ? Rect(0, 0, dw, dh)
                                    : Rect{static_cast<int>(rng() % dw) - 3, static_cast<int>(rng() % dh) - 3,
                                           static_cast<int>(rng() % dw), static_cast<int>(rng() % dh)};
        // One round in five places the source at a float position without rotating it; the rest
        // rotate it.
        if (round % 5 == 0)
        {
            dest.BltF(&source, x, y, src, clip, colour, mode);
        }
        else
        {
            const double angles[] = {0.0, 0.5235987755982988, -0.3, 1.5707963267948966, 3.14159, -2.2, 4.0};
            // A third of the angles come from the fixed list; the rest come from 0 to 99999 /
            // 15000, about 6.67. The centre lies inside the source in quarter-pixel steps.
            const double angle = rng() % 3 == 0 ? angles[rng() % 7] : static_cast<double>(rng() % 100000) / 15000.0;
            const float cx = static_cast<float>(rng() % (sw * 4)) / 4.0f, cy = static_cast<float>(rng() % (sh * 4)) / 4.0f;
            dest.BltRotated(&source, x, y, src, clip, colour, mode, angle, cx, cy);
        }
        hash = FoldImage(hash, dest);
    }
    ExpectDigest(hash, 0x72260f0067d15ab9ULL, "rotated");
}
