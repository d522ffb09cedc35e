#pragma once

#include "framework/graphics/DDBlitFormats.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/graphics/NativeDisplay.h"

// How the display-image blitters read a source image: the native words (premultiplied colour in
// the surface's own layout, alpha on top) either one per pixel or through the palette indices.
namespace Lumo
{
namespace DDBlit
{
// The display description the source's native data is built for: the surface's own layout.
inline NativeDisplay DisplayOf(const Platform::PixelFormat& f)
{
    const Channels ch(f);
    NativeDisplay d;
    d.mRGBBits = f.mBitCount;
    d.mRedMask = static_cast<int>(f.mRedMask);
    d.mGreenMask = static_cast<int>(f.mGreenMask);
    d.mBlueMask = static_cast<int>(f.mBlueMask);
    d.mRedBits = ch.mBits[0];
    d.mGreenBits = ch.mBits[1];
    d.mBlueBits = ch.mBits[2];
    d.mRedShift = ch.mShift[0];
    d.mGreenShift = ch.mShift[1];
    d.mBlueShift = ch.mShift[2];
    return d;
}

struct DirectSource
{
    const uint32_t* mWords;
    uint32_t operator[](size_t i) const { return mWords[i]; }
#ifdef __SSE2__
    __m128i Load4(size_t i) const { return Vec::Load(mWords + i); }
    // The words at base + each of four columns.
    __m128i Gather4(size_t base, const int* c) const
    {
        const uint32_t* row = mWords + base;
        return _mm_setr_epi32(static_cast<int>(row[c[0]]), static_cast<int>(row[c[1]]), static_cast<int>(row[c[2]]),
                              static_cast<int>(row[c[3]]));
    }
    // The words at i, i + 1 and the same two one row below.
    __m128i Quad(size_t i, size_t stride) const
    {
        return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mWords + i)),
                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mWords + i + stride)));
    }
#endif
};

struct PaletteSource
{
    const uint32_t* mWords;  // one per colour-table entry
    const uint8_t* mIndices;
    uint32_t operator[](size_t i) const { return mWords[mIndices[i]]; }
#ifdef __SSE2__
    __m128i Load4(size_t i) const
    {
        const uint8_t* x = mIndices + i;
        return _mm_setr_epi32(static_cast<int>(mWords[x[0]]), static_cast<int>(mWords[x[1]]),
                              static_cast<int>(mWords[x[2]]), static_cast<int>(mWords[x[3]]));
    }
    __m128i Gather4(size_t base, const int* c) const
    {
        const uint8_t* x = mIndices + base;
        return _mm_setr_epi32(static_cast<int>(mWords[x[c[0]]]), static_cast<int>(mWords[x[c[1]]]),
                              static_cast<int>(mWords[x[c[2]]]), static_cast<int>(mWords[x[c[3]]]));
    }
    __m128i Quad(size_t i, size_t stride) const
    {
        const uint8_t* x = mIndices + i;
        return _mm_setr_epi32(static_cast<int>(mWords[x[0]]), static_cast<int>(mWords[x[1]]),
                              static_cast<int>(mWords[x[stride]]), static_cast<int>(mWords[x[stride + 1]]));
    }
#endif
};

// Calls body with the source's native words, read directly or through its palette indices.
template <typename Body>
void WithNativeSource(MemoryImage* image, NativeDisplay* display, Body&& body)
{
    const uint32_t* native = image->GetNativeAlphaData(display);
    if (image->HasPaletteForm())
        body(PaletteSource{native, image->mPaletteIndices.get()});
    else
        body(DirectSource{native});
}

// The same with the 0xAARRGGBB colours instead of native words.
template <typename Body>
void WithArgbSource(MemoryImage* image, Body&& body)
{
    if (image->HasPaletteForm())
        body(PaletteSource{image->mPalette.get(), image->mPaletteIndices.get()});
    else
        body(DirectSource{image->GetBits()});
}

// a × A / 255 for every alpha a: the source's share under a tint of alpha A.
struct TintAlpha
{
    uint32_t mScaled[256];
    explicit TintAlpha(uint32_t A)
    {
        for (uint32_t a = 0; a < 256; ++a)
            mScaled[a] = a * A / 255;
    }
    // The table of A, kept from the last call on this thread: a line of glyphs asks for one A a
    // layer, and building the table costs as much as drawing a small glyph.
    static const TintAlpha& Of(uint32_t A)
    {
        thread_local uint32_t tLast = 255;
        thread_local TintAlpha tTable(255);
        if (A != tLast)
        {
            tTable = TintAlpha(A);
            tLast = A;
        }
        return tTable;
    }
};
} // namespace DDBlit
} // namespace Lumo
