/*
 * Checks FrameScaler, which resizes a 32-bit pixel frame with blending between neighbouring
 * pixels, and ChangedRects, which finds the parts of a frame that differ from the previous one.
 * SetGeometry fixes the source and destination sizes; Scale then fills any destination rectangle
 * from the source, and DestOf maps a changed source rectangle to the destination area it can
 * affect. The tests check that redrawing only that area gives the same pixels as scaling the whole
 * frame again, and that ChangedRects covers every changed pixel.
 */
#include "platform/FrameScaler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
using Platform::ChangedRects;
using Platform::FrameScaler;
using Platform::PixelRect;

// Fills the output with a marker value first, so any pixel that Scale fails to write shows up as a
// mismatch.
std::vector<uint32_t> Scaled(const FrameScaler& scaler, const std::vector<uint32_t>& source, int sourceWidth)
{
    std::vector<uint32_t> dest(static_cast<size_t>(scaler.DestWidth()) * scaler.DestHeight(), 0xDEADBEEFu);
    scaler.Scale(source.data(), sourceWidth, dest.data(), scaler.DestWidth(),
                 PixelRect{0, 0, scaler.DestWidth(), scaler.DestHeight()});
    return dest;
}

// Rectangles are half-open: the right and bottom edges lie outside.
bool Inside(const PixelRect& r, int x, int y)
{
    return x >= r.mLeft && x < r.mRight && y >= r.mTop && y < r.mBottom;
}

TEST(FrameScaler, MixesNeighboursAndKeepsEdges)
{
    // Black and white doubled: the outer pixels keep their colour, the inner ones mix a quarter
    // and three quarters; the same size copies.
    FrameScaler scaler;
    scaler.SetGeometry(2, 1, 4, 1);
    // For 2 to 4 pixels the inner outputs weigh the two inputs one quarter and three quarters: 255
    // × 0.25 = 63.75 gives 0x3F and 255 × 0.75 = 191.25 gives 0xBF, so fractions are dropped.
    const std::vector<uint32_t> dest = Scaled(scaler, {0x000000, 0xFFFFFF}, 2);
    EXPECT_EQ(dest[0], 0x000000u);
    EXPECT_EQ(dest[1], 0x3F3F3Fu);
    EXPECT_EQ(dest[2], 0xBFBFBFu);
    EXPECT_EQ(dest[3], 0xFFFFFFu);

    scaler.SetGeometry(3, 2, 3, 2);
    ASSERT_TRUE(scaler.IsIdentity());
    const std::vector<uint32_t> same{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(Scaled(scaler, same, 3), same);
}

TEST(FrameScaler, APartRedrawnAloneMatchesTheWholeAndCoversEveryPixelAChangeReaches)
{
    // Sizes as the game meets them (a 4:3 picture grown into a desktop, shrunk into a small
    // window) in miniature, with a changed block anywhere.
    struct Case
    {
        int mSourceWidth, mSourceHeight, mDestWidth, mDestHeight;
        PixelRect mChange;
    } cases[] = {
        {64, 48, 80, 60, {10, 7, 19, 13}}, {64, 48, 80, 60, {0, 0, 1, 1}}, {64, 48, 80, 60, {63, 47, 64, 48}},
        {64, 48, 40, 30, {20, 20, 30, 22}}, {64, 48, 64, 48, {5, 5, 9, 6}}, {50, 30, 151, 91, {49, 0, 50, 30}},
    };
    // A fixed seed keeps the random frames, and any failure, the same from run to run.
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.mSourceWidth << "x" << c.mSourceHeight << " -> " << c.mDestWidth << "x"
                                        << c.mDestHeight << " change at " << c.mChange.mLeft << "," << c.mChange.mTop);
        FrameScaler scaler;
        scaler.SetGeometry(c.mSourceWidth, c.mSourceHeight, c.mDestWidth, c.mDestHeight);
        std::vector<uint32_t> before(static_cast<size_t>(c.mSourceWidth) * c.mSourceHeight);
        for (uint32_t& pixel : before)
            pixel = random() & 0xFFFFFF;
        std::vector<uint32_t> after = before;
        // XOR with 0x808080 flips the top bit of each channel, so every pixel in the block really
        // changes.
        for (int y = c.mChange.mTop; y < c.mChange.mBottom; ++y)
            for (int x = c.mChange.mLeft; x < c.mChange.mRight; ++x)
                after[static_cast<size_t>(y) * c.mSourceWidth + x] ^= 0x808080;

        const std::vector<uint32_t> whole = Scaled(scaler, before, c.mSourceWidth);
        const std::vector<uint32_t> wholeAfter = Scaled(scaler, after, c.mSourceWidth);
        // The patch starts from the old output and rescales only the area DestOf gives; matching
        // the full rescale shows that the area is large enough and that Scale reads neighbours
        // outside the rectangle it writes.
        const PixelRect reach = scaler.DestOf(c.mChange);
        std::vector<uint32_t> patched = whole;
        scaler.Scale(after.data(), c.mSourceWidth, patched.data(), c.mDestWidth, reach);
        EXPECT_EQ(patched, wholeAfter);
        // Every destination pixel that differs between the old and new frames must lie in that
        // area, so no change can be left out of the redraw.
        for (int y = 0; y < c.mDestHeight; ++y)
            for (int x = 0; x < c.mDestWidth; ++x)
                if (whole[static_cast<size_t>(y) * c.mDestWidth + x] != wholeAfter[static_cast<size_t>(y) * c.mDestWidth + x])
                    ASSERT_TRUE(Inside(reach, x, y)) << x << "," << y;
    }
}

TEST(ChangedRects, CoverEveryChangedPixelAndNothingWhenAlike)
{
    constexpr int kWidth = 100, kHeight = 70;
    for (int bytes : {4, 2})
    {
        // Each row has 8 bytes of padding past its pixels, for both 4- and 2-byte pixels.
        const int pitch = kWidth * bytes + 8;  // rows with padding, which is never compared
        std::vector<uint8_t> before(static_cast<size_t>(pitch) * kHeight, 0x11);
        std::vector<uint8_t> after = before;
        EXPECT_TRUE(ChangedRects(before.data(), after.data(), kWidth, kHeight, pitch, bytes).empty());
        // This byte is in row 3 past the last pixel, so a change there must yield no rectangle.
        after[static_cast<size_t>(pitch) * 3 + kWidth * bytes + 2] = 0x55;  // padding only
        EXPECT_TRUE(ChangedRects(before.data(), after.data(), kWidth, kHeight, pitch, bytes).empty());

        const std::pair<int, int> changed[] = {{0, 0}, {99, 69}, {50, 17}, {51, 18}, {3, 40}};
        for (const auto& p : changed)
            after[static_cast<size_t>(p.second) * pitch + static_cast<size_t>(p.first) * bytes + bytes - 1] ^= 0xFF;
        const std::vector<PixelRect> rects = ChangedRects(before.data(), after.data(), kWidth, kHeight, pitch, bytes);
        int area = 0;
        for (const PixelRect& r : rects)
            area += r.Width() * r.Height();
        // The summed area must stay below a quarter of the 100 × 70 frame (1750 pixels), so the
        // result is a few small rectangles, not one box over all five changes.
        EXPECT_LT(area, kWidth * kHeight / 4) << bytes;  // a few small parts, not the frame
        for (const auto& p : changed)
        {
            bool covered = false;
            for (const PixelRect& r : rects)
                covered = covered || Inside(r, p.first, p.second);
            EXPECT_TRUE(covered) << bytes << " bytes: " << p.first << "," << p.second;
        }
    }
}
} // namespace
