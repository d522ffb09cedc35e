/*
 * Tests the software surfaces and their DirectDraw-style result codes: packing to and from pixel
 * formats, format validation, creation limits, lock pitch and busy states, keyed, stretched and
 * overlapping blits, fills, lost surfaces and the result-name table. Make, Put and Get create
 * system-memory surfaces and write and read packed pixels through Lock. They step rows by the
 * pitch the lock reports, and choose 16- or 32-bit access from the format's bit count. Each blit
 * or fill test works in raw packed values, and the format tests loop over kFormats so every layout
 * takes the same path.
 */
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace Platform;

// EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
// returns a value.
SurfacePtr Make(int w, int h, const PixelFormat& f)
{
    SurfacePtr s;
    EXPECT_EQ(Surface::Create(w, h, f, SurfaceMemory::System, s), DD_OK);
    return s;
}

// pixels holds width * height packed values in row-major order.
void Put(Surface& s, const std::vector<uint32_t>& pixels)
{
    LockedSurface l;
    ASSERT_EQ(s.Lock(l), DD_OK);
    for (int y = 0; y < l.mHeight; ++y)
        for (int x = 0; x < l.mWidth; ++x)
        {
            const uint32_t v = pixels[static_cast<size_t>(y * l.mWidth + x)];
            // Rows start a pitch apart, not width * bytes apart: a three-pixel 5-6-5 row takes 8
            // bytes, not 6.
            uint8_t* row = l.mBits + y * l.mPitch;
            if (l.mFormat.mBitCount == 16)
                reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(v);
            else
                reinterpret_cast<uint32_t*>(row)[x] = v;
        }
    // Without Unlock, later Lock, Blt and Fill calls on this surface return DDERR_SURFACEBUSY.
    s.Unlock();
}

std::vector<uint32_t> Get(Surface& s)
{
    std::vector<uint32_t> out;
    LockedSurface l;
    EXPECT_EQ(s.Lock(l), DD_OK);
    for (int y = 0; y < l.mHeight; ++y)
        for (int x = 0; x < l.mWidth; ++x)
        {
            const uint8_t* row = l.mBits + y * l.mPitch;
            // 16-bit pixels are widened to uint32, so expected vectors can hold values such as
            // 0xFFFF directly.
            out.push_back(l.mFormat.mBitCount == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                    : reinterpret_cast<const uint32_t*>(row)[x]);
        }
    s.Unlock();
    return out;
}

struct NamedFormat
{
    const char* mName;
    PixelFormat mFormat;
};

const NamedFormat kFormats[] = {
    {"5-6-5", PixelFormat::Rgb565()},  {"5-5-5", PixelFormat::Rgb555()},
    {"BGR 5-6-5", PixelFormat::Bgr565()}, {"BGR 5-5-5", PixelFormat::Bgr555()},
    {"X8R8G8B8", PixelFormat::Xrgb8888()}, {"X8B8G8R8", PixelFormat::Xbgr8888()},
};

// For 5-6-5, FF/80/40 keeps the top 5/6/5 bits, 1F/20/08, which pack to 0xFC08. Unpacking gives
// 0x20 → 0x80 | 0x02 = 0x82 and 0x08 → 0x40 | 0x02 = 0x42, with alpha set to FF.
TEST(PixelFormat, PacksAndUnpacksEachFormat)
{
    struct Case { PixelFormat mFormat; bool mRgbOrdered; uint32_t mPacked; uint32_t mUnpacked; };
    // 0xFF8040 packs to each format's top bits; unpacking repeats the top bits into the low ones.
    const Case cases[] = {
        {PixelFormat::Rgb565(), true, 0xFC08, 0xFFFF8242},
        {PixelFormat::Rgb555(), true, 0x7E08, 0xFFFF8442},
        {PixelFormat::Bgr565(), false, 0x441F, 0xFFFF8242},
        {PixelFormat::Bgr555(), false, 0x221F, 0xFFFF8442},
        {PixelFormat::Xrgb8888(), true, 0x00FF8040, 0xFFFF8040},
        {PixelFormat::Xbgr8888(), false, 0x004080FF, 0xFFFF8040},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.mFormat.mRedMask);
        EXPECT_TRUE(c.mFormat.IsValid());
        EXPECT_EQ(c.mFormat.IsRgbOrdered(), c.mRgbOrdered);
        EXPECT_EQ(c.mFormat.FromArgb(0x12FF8040), c.mPacked);  // alpha has no place
        EXPECT_EQ(c.mFormat.ToArgb(c.mPacked), c.mUnpacked);
        EXPECT_EQ(c.mFormat.ToArgb(c.mFormat.FromArgb(0xFFFFFFFF)), 0xFFFFFFFFu);
        // Unpacking sets alpha to FF for every format listed, so black comes back as 0xFF000000.
        EXPECT_EQ(c.mFormat.ToArgb(c.mFormat.FromArgb(0)), 0xFF000000u);
    }
}

// The rejected cases are a 24-bit and an 8-bit count, green 0x0FE0 sharing bit 11 with red 0xF800,
// a red mask in two pieces with an empty blue mask, a red mask above 16 bits, and a zero red mask.
TEST(PixelFormat, RejectsUnusableFormats)
{
    const PixelFormat bad[] = {
        {24, 0xFF0000, 0xFF00, 0xFF},      // packed 24-bit
        {8, 0xE0, 0x1C, 0x03},
        {16, 0xF800, 0x0FE0, 0x001F},      // overlapping
        {16, 0xF00F, 0x07E0, 0x0000},      // split and empty masks
        {16, 0xF8000, 0x07E0, 0x001F},     // beyond 16 bits
        {32, 0, 0xFF00, 0xFF},
    };
    for (const PixelFormat& f : bad)
        EXPECT_FALSE(f.IsValid()) << f.mBitCount << " " << std::hex << f.mRedMask;
}

// A zero or negative size, an invalid format and a width of 20000 each fail, and the out surface
// stays empty throughout.
TEST(Surface, CreationErrorsAndLockPitch)
{
    SurfacePtr s;
    EXPECT_EQ(Surface::Create(0, 4, PixelFormat::Rgb565(), SurfaceMemory::System, s), DDERR_INVALIDPARAMS);
    EXPECT_EQ(Surface::Create(4, -1, PixelFormat::Rgb565(), SurfaceMemory::System, s), DDERR_INVALIDPARAMS);
    EXPECT_EQ(Surface::Create(4, 4, PixelFormat{24, 0xFF0000, 0xFF00, 0xFF}, SurfaceMemory::System, s),
              DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(Surface::Create(20000, 4, PixelFormat::Rgb565(), SurfaceMemory::System, s), DDERR_TOOBIGSIZE);
    EXPECT_FALSE(s);

    struct Case { PixelFormat mFormat; int mWidth; int mPitch; };
    // The pitch rounds width * bytes up to a multiple of four: 3 * 2 = 6 becomes 8, and 1 * 2 = 2
    // becomes 4.
    const Case cases[] = {{PixelFormat::Rgb565(), 3, 8}, {PixelFormat::Rgb565(), 4, 8},
                          {PixelFormat::Rgb555(), 1, 4}, {PixelFormat::Xrgb8888(), 3, 12}};
    for (const Case& c : cases)
    {
        SurfacePtr surface = Make(c.mWidth, 2, c.mFormat);
        LockedSurface l;
        ASSERT_EQ(surface->Lock(l), DD_OK);
        EXPECT_EQ(l.mPitch, c.mPitch);
        EXPECT_EQ(l.mWidth, c.mWidth);
        EXPECT_EQ(l.mHeight, 2);
        EXPECT_EQ(l.mFormat, c.mFormat);
        EXPECT_EQ(l.mBits[0], 0);  // starts black
        LockedSurface again;
        // While the surface is locked, a second Lock, a Blt and a Fill all report busy; a second
        // Unlock reports NOTLOCKED.
        EXPECT_EQ(surface->Lock(again), DDERR_SURFACEBUSY);
        EXPECT_EQ(surface->Blt(nullptr, surface.get(), nullptr, 0), DDERR_SURFACEBUSY);
        EXPECT_EQ(surface->Fill(nullptr, 0), DDERR_SURFACEBUSY);
        EXPECT_EQ(surface->Unlock(), DD_OK);
        EXPECT_EQ(surface->Unlock(), DDERR_NOTLOCKED);
    }
}

// Rects are left, top, right, bottom with exclusive right and bottom edges, so {1, 1, 4, 3} is a
// 3x2 area matching the source. Pixels equal to the key leave the background showing.
TEST(Surface, KeyedCopyInEachFormat)
{
    for (const NamedFormat& nf : kFormats)
    {
        SCOPED_TRACE(nf.mName);
        const PixelFormat& f = nf.mFormat;
        const uint32_t key = f.FromArgb(0xFF00FF);
        const uint32_t a = f.FromArgb(0xFF0000), b = f.FromArgb(0x00FF00), bg = f.FromArgb(0x202020);
        SurfacePtr src = Make(3, 2, f);
        SurfacePtr dst = Make(5, 3, f);
        Put(*src, {a, key, b, key, a, key});
        ASSERT_EQ(dst->Fill(nullptr, bg), DD_OK);
        src->SetColorKey(key, key);
        const PixelRect at{1, 1, 4, 3};
        ASSERT_EQ(dst->Blt(&at, src.get(), nullptr, BLT_KEYSRC), DD_OK);
        EXPECT_EQ(Get(*dst), (std::vector<uint32_t>{bg, bg, bg, bg, bg,   //
                                                    bg, a, bg, b, bg,     //
                                                    bg, bg, a, bg, bg}));
        // Without the flag the key is copied like any colour.
        ASSERT_EQ(dst->Blt(&at, src.get(), nullptr, 0), DD_OK);
        // Index 7 is row 1, column 2, which receives source pixel (1, 0), the key.
        EXPECT_EQ(Get(*dst)[7], key);
    }
}

// A key of 0x001F matches 0x801F, and 0x0000FF matches 0xAB0000FF, so nothing is copied and each
// destination stays 0.
TEST(Surface, ColorKeyIgnoresUnusedBitsAndTakesRanges)
{
    // 5-5-5: the top bit is not colour; X8R8G8B8: the top byte is not.
    struct Case { PixelFormat mFormat; uint32_t mKey; uint32_t mPixel; };
    const Case cases[] = {{PixelFormat::Rgb555(), 0x001F, 0x801F}, {PixelFormat::Xrgb8888(), 0x0000FF, 0xAB0000FF}};
    for (const Case& c : cases)
    {
        SurfacePtr src = Make(1, 1, c.mFormat);
        SurfacePtr dst = Make(1, 1, c.mFormat);
        Put(*src, {c.mPixel});
        src->SetColorKey(c.mKey, c.mKey);
        ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, BLT_KEYSRC), DD_OK);
        EXPECT_EQ(Get(*dst)[0], 0u);
    }
    const PixelFormat f = PixelFormat::Xrgb8888();
    SurfacePtr src = Make(4, 1, f);
    SurfacePtr dst = Make(4, 1, f);
    Put(*src, {0x101010, 0x181818, 0x202020, 0x102010});
    // Pixel 0x102010 is copied because its green channel, 0x20, lies outside the range, even
    // though its other channels fall inside it.
    src->SetColorKey(0x101010, 0x1F1F1F);  // every channel from 0x10 to 0x1F
    ASSERT_EQ(dst->Fill(nullptr, 0x777777), DD_OK);
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, BLT_KEYSRC), DD_OK);
    EXPECT_EQ(Get(*dst), (std::vector<uint32_t>{0x777777, 0x777777, 0x202020, 0x102010}));
    uint32_t low = 0, high = 0;
    EXPECT_TRUE(src->GetColorKey(low, high));
    // Once the key is cleared, GetColorKey returns false and BLT_KEYSRC copies every pixel.
    src->ClearColorKey();
    EXPECT_FALSE(src->GetColorKey(low, high));
    ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, BLT_KEYSRC), DD_OK);  // no key: plain copy
    EXPECT_EQ(Get(*dst)[0], 0x101010u);
}

// Pixels 1 to 6 are raw values that fit every format, so the expected vectors stay the same for
// all of them.
TEST(Surface, StretchesWithTheNearestPixelInEachFormat)
{
    for (const NamedFormat& nf : kFormats)
    {
        SCOPED_TRACE(nf.mName);
        const PixelFormat& f = nf.mFormat;
        SurfacePtr src = Make(3, 2, f);
        Put(*src, {1, 2, 3, 4, 5, 6});
        // Up 3x2 -> 5x4: columns step 0.6 from the left edge (0 0 1 1 2), rows 0.5 (0 0 1 1).
        SurfacePtr up = Make(5, 4, f);
        ASSERT_EQ(up->Blt(nullptr, src.get(), nullptr, 0), DD_OK);
        EXPECT_EQ(Get(*up), (std::vector<uint32_t>{1, 1, 2, 2, 3, 1, 1, 2, 2, 3, 4, 4, 5, 5, 6, 4, 4, 5, 5, 6}));
        // Down 3x2 -> 2x1 inside a larger surface: columns 0 and 1 (step 1.5), row 0.
        SurfacePtr down = Make(4, 2, f);
        const PixelRect d{1, 1, 3, 2};
        ASSERT_EQ(down->Blt(&d, src.get(), nullptr, 0), DD_OK);
        // The 2x1 result lands at row 1, columns 1 and 2.
        EXPECT_EQ(Get(*down), (std::vector<uint32_t>{0, 0, 0, 0, 0, 1, 2, 0}));
        // A part of the source, doubled, with its key left out.
        src->SetColorKey(5, 5);
        // Doubling to 4x2 gives 5 5 6 6 on each row, and the keyed 5s leave the fill value of 9.
        const PixelRect part{1, 1, 3, 2};  // 5 6
        SurfacePtr keyed = Make(4, 2, f);
        ASSERT_EQ(keyed->Fill(nullptr, 9), DD_OK);
        ASSERT_EQ(keyed->Blt(nullptr, src.get(), &part, BLT_KEYSRC), DD_OK);
        EXPECT_EQ(Get(*keyed), (std::vector<uint32_t>{9, 9, 6, 6, 9, 9, 6, 6}));
    }
}

// Shifting right by one within the same row gives 1 1 2 3 4, so each source pixel is read before
// it is overwritten. Shifting back left gives 1 2 3 4 4.
TEST(Surface, OverlappingBlitWithinOneSurface)
{
    SurfacePtr s = Make(5, 1, PixelFormat::Rgb565());
    Put(*s, {1, 2, 3, 4, 0});
    const PixelRect from{0, 0, 4, 1}, to{1, 0, 5, 1};
    ASSERT_EQ(s->Blt(&to, s.get(), &from, 0), DD_OK);
    EXPECT_EQ(Get(*s), (std::vector<uint32_t>{1, 1, 2, 3, 4}));
    ASSERT_EQ(s->Blt(&from, s.get(), &to, 0), DD_OK);
    EXPECT_EQ(Get(*s), (std::vector<uint32_t>{1, 2, 3, 4, 4}));
}

// outside passes the right edge (5 > 4), negative starts at -1, and empty has zero width. A
// different format or a null source is also refused before any copy. The valid fill touches only
// the top-left 2x2.
TEST(Surface, RejectsBadBlitsAndFills)
{
    SurfacePtr a = Make(4, 4, PixelFormat::Rgb565());
    SurfacePtr b = Make(4, 4, PixelFormat::Rgb565());
    SurfacePtr other = Make(4, 4, PixelFormat::Rgb555());
    const PixelRect outside{2, 2, 5, 4}, negative{-1, 0, 2, 2}, empty{1, 1, 1, 3}, inside{0, 0, 2, 2};
    EXPECT_EQ(a->Blt(&outside, b.get(), &inside, 0), DDERR_INVALIDRECT);
    EXPECT_EQ(a->Blt(&inside, b.get(), &negative, 0), DDERR_INVALIDRECT);
    EXPECT_EQ(a->Blt(&empty, b.get(), nullptr, 0), DDERR_INVALIDRECT);
    EXPECT_EQ(a->Blt(nullptr, other.get(), nullptr, 0), DDERR_INVALIDPIXELFORMAT);
    EXPECT_EQ(a->Blt(nullptr, nullptr, nullptr, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(a->Fill(&outside, 1), DDERR_INVALIDRECT);
    ASSERT_EQ(a->Fill(&inside, 0xFFFF), DD_OK);
    EXPECT_EQ(Get(*a), (std::vector<uint32_t>{0xFFFF, 0xFFFF, 0, 0, 0xFFFF, 0xFFFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A lost surface refuses Lock, Fill and use as either blit source or destination, until Restore
// returns DD_OK.
TEST(Surface, LostSurfacesRefuseWorkUntilRestored)
{
    SurfacePtr a = Make(2, 2, PixelFormat::Xrgb8888());
    SurfacePtr b = Make(2, 2, PixelFormat::Xrgb8888());
    b->MarkLost();
    LockedSurface l;
    EXPECT_EQ(b->Lock(l), DDERR_SURFACELOST);
    EXPECT_EQ(a->Blt(nullptr, b.get(), nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(b->Blt(nullptr, a.get(), nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(b->Fill(nullptr, 0), DDERR_SURFACELOST);
    EXPECT_EQ(b->Restore(), DD_OK);
    EXPECT_EQ(b->Lock(l), DD_OK);
    b->Unlock();
}

TEST(SurfaceResult, NamesAndCodes)
{
    EXPECT_EQ(static_cast<uint32_t>(DDERR_SURFACELOST), 0x887601C2u);
    EXPECT_EQ(static_cast<uint32_t>(DDERR_INVALIDPIXELFORMAT), 0x88760091u);
    EXPECT_TRUE(Failed(DDERR_WASSTILLDRAWING));
    EXPECT_FALSE(Failed(DD_OK));
    struct Case { uint32_t mCode; const char* mName; };
    // Codes outside the table map to null, including 0x88780096, which differs from
    // DDERR_INVALIDRECT only in the facility byte.
    const Case cases[] = {
        {0, "DD_OK"}, {0x887601C2u, "DDERR_SURFACELOST"}, {0x88760091u, "DDERR_INVALIDPIXELFORMAT"},
        {0x8876021Cu, "DDERR_WASSTILLDRAWING"}, {0x80070057u, "DDERR_INVALIDPARAMS"},
        {0x8007000Eu, "DDERR_OUTOFMEMORY"}, {0x80004005u, "DDERR_GENERIC"}, {0x88760096u, "DDERR_INVALIDRECT"},
        {0x887601AEu, "DDERR_SURFACEBUSY"}, {0x88760248u, "DDERR_NOTLOCKED"},
        {0x80004003u, nullptr}, {0x88760001u, nullptr}, {0x88780096u, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.mCode);
        const char* name = SurfaceResultName(static_cast<Result>(c.mCode));
        if (c.mName == nullptr)
            EXPECT_EQ(name, nullptr);
        else
            EXPECT_STREQ(name, c.mName);
    }
}
} // namespace
