/*
 * Checks what Graphics hands to its destination image: the rectangles, source cuts, clips, colours
 * and modes, and which drawing operation it calls. RecordingImage draws nothing and logs each
 * call, so every test drives the context and then reads mDest.mCalls. The GraphicsContext fixture
 * supplies a fresh 100 × 80 destination, a Graphics on it and a 10 × 10 source for each test. The
 * tests cover default state, a null destination, translation rounding, clipping of fills, lines
 * and images, rejected source rectangles, mirroring, the choice of blit for a transform, image
 * boxes and the state stack.
 */
#include "GraphicsTestSupport.h"

#include "framework/base/types/Matrix.h"
#include "framework/base/types/Transform.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"

#include <gtest/gtest.h>

using namespace Lumo;
using LumoTest::DrawCall;
using LumoTest::RecordingImage;

namespace
{
const Color White(255, 255, 255, 255);

// mDest is declared before mG, so it already exists when mG takes its address; each test gets new
// instances.
class GraphicsContext : public ::testing::Test
{
protected:
    RecordingImage mDest{100, 80};
    Graphics mG{&mDest};
    RecordingImage mSource{10, 10};
};
} // namespace

// A new context clips to the whole destination, draws opaque black in normal mode, has no font and
// does not tint images.
TEST_F(GraphicsContext, NewContextState)
{
    EXPECT_EQ(mG.mDestImage, &mDest);
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 100, 80));
    EXPECT_EQ(mG.GetColor(), Color(0, 0, 0, 255));
    EXPECT_EQ(mG.GetDrawMode(), DrawModeNormal);
    EXPECT_EQ(mG.GetFont(), nullptr);
    EXPECT_FALSE(mG.GetColorizeImages());
    EXPECT_TRUE(mG.mWriteColoredString);
    EXPECT_FALSE(mG.mIs3D);
    EXPECT_EQ(mG.mScaleX, 1.0f);
    EXPECT_EQ(mG.mScaleOrigX, 0.0f);
}

// A context made without an image still has a destination object, of width 0. Its clip is
// therefore empty, each draw below must return without effect, and SetClipRect cannot widen the
// clip.
TEST(GraphicsWithoutImage, DrawsSilentlyNothing)
{
    Graphics g(nullptr);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 0, 0));
    EXPECT_EQ(g.mDestImage->mWidth, 0);
    MemoryImage source(nullptr);
    source.Create(4, 4);
    g.SetColor(White);
    g.FillRect(0, 0, 10, 10);
    g.DrawLine(0, 0, 5, 5);
    g.DrawImage(&source, 0, 0);
    g.DrawImage(nullptr, 0, 0);
    g.SetClipRect(0, 0, 50, 50);
    EXPECT_EQ(g.mClipRect, Rect(0, 0, 0, 0));
}

// The position is translation plus coordinate, truncated toward zero: 10.5 gives 10, -0.5 gives 0
// rather than -1, -1.5 gives -1 and 5.75 gives 5.
TEST_F(GraphicsContext, TranslationTruncatesTowardZero)
{
    struct Case
    {
        float mTrans;
        int mX;
        int mExpected;
    };
    for (Case c : {Case{0.5f, 10, 10}, Case{-0.5f, 0, 0}, Case{-1.5f, 0, -1}, Case{2.75f, 3, 5}})
    {
        mDest.mCalls.clear();
        mG.mTransX = c.mTrans;
        mG.mTransY = c.mTrans;
        mG.ClearClipRect();
        // The clip is set past the destination directly, bypassing SetClipRect, so a result of -1
        // is not clipped away.
        mG.mClipRect = Rect(-10, -10, 200, 200);
        mG.FillRect(c.mX, c.mX, 3, 3);
        ASSERT_EQ(mDest.mCalls.size(), 1u);
        EXPECT_EQ(mDest.mCalls[0].mRect, Rect(c.mExpected, c.mExpected, 3, 3)) << c.mTrans << " + " << c.mX;
    }
}

// Clip rectangles are given in translated coordinates and then cut to the destination. (-10, -10,
// 50, 50) moved by 5 becomes (-5, -5, 50, 50) and keeps (0, 0, 45, 45). (90, 70) becomes (95, 75)
// and keeps only 5 × 5.
TEST_F(GraphicsContext, ClippingOnlyWithinTheDestination)
{
    mG.Translate(5, 5);
    mG.SetClipRect(-10, -10, 50, 50);
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 45, 45));
    mG.SetClipRect(Rect(90, 70, 50, 50));
    EXPECT_EQ(mG.mClipRect, Rect(95, 75, 5, 5));

    mG.SetClipRect(0, 0, 40, 40);
    // ClipRect intersects with the current clip: columns 5 to 45 and 15 to 115 leave 15 to 45, a
    // width of 30.
    mG.ClipRect(10, 10, 100, 100);
    EXPECT_EQ(mG.mClipRect, Rect(15, 15, 30, 30));
    mG.ClipRect(Rect(200, 200, 5, 5)); // no overlap
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 0, 0));
    mG.ClearClipRect();
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 100, 80));
}

TEST_F(GraphicsContext, FillAndOutline)
{
    mG.SetColor(Color(1, 2, 3, 0));
    mG.FillRect(0, 0, 5, 5);
    mG.DrawRect(0, 0, 5, 5);
    EXPECT_TRUE(mDest.mCalls.empty()); // alpha 0 draws nothing

    mG.SetColor(Color(1, 2, 3, 200));
    mG.SetDrawMode(DrawModeAdditive);
    // 95 + 10 runs past the 100-wide destination, leaving 5 columns.
    mG.FillRect(Rect(95, 0, 10, 10));
    mG.FillRect(200, 0, 10, 10); // outside: the image still gets the empty rectangle
    ASSERT_EQ(mDest.mCalls.size(), 2u);
    EXPECT_EQ(mDest.mCalls[0].mRect, Rect(95, 0, 5, 10));
    EXPECT_EQ(mDest.mCalls[0].mColor, Color(1, 2, 3, 200));
    EXPECT_EQ(mDest.mCalls[0].mMode, DrawModeAdditive);
    EXPECT_EQ(mDest.mCalls[1].mRect, Rect(0, 0, 0, 0));

    // Inside the clip one outline call; clipped by one pixel on the right, four fills.
    mDest.mCalls.clear();
    mG.SetDrawMode(DrawModeNormal);
    mG.DrawRect(0, 0, 9, 9);
    ASSERT_EQ(mDest.mCalls.size(), 1u);
    EXPECT_EQ(mDest.mCalls[0].mOp, "DrawRect");
    EXPECT_EQ(mDest.mCalls[0].mRect, Rect(0, 0, 9, 9));

    mDest.mCalls.clear();
    // The outline's bottom edge lands on row 9, and its left edge fills rows 1 to 8 between top
    // and bottom. With the clip ending at column 8, the right edge's fill is cut to width 0 yet is
    // still passed on.
    mG.SetClipRect(0, 0, 9, 10);
    mG.DrawRect(0, 0, 9, 9);
    auto fills = mDest.Calls("FillRect");
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(mDest.mCalls.size(), 4u);
    EXPECT_EQ(fills[0].mRect, Rect(0, 0, 9, 1));
    EXPECT_EQ(fills[1].mRect, Rect(0, 9, 9, 1));
    EXPECT_EQ(fills[2].mRect, Rect(0, 1, 1, 8));
    EXPECT_EQ(fills[3].mRect.mWidth, 0); // the right edge falls outside
}

// ClipLine moves both ends in place to the last pixels inside the clip and returns false when
// nothing remains. A clip of width 4 ends at pixel 3, so -5 to 5 on row 3 becomes 0 to 3. Likewise
// 5,5 to 15,15 in a 10-wide clip ends at 9,9, and a zero-width clip draws nothing.
TEST_F(GraphicsContext, LinesAreClippedToTheLastPixelInside)
{
    struct Case
    {
        Rect mClip;
        double mX1, mY1, mX2, mY2;
        bool mDrawn;
        double mEX1, mEY1, mEX2, mEY2;
    };
    const Case cases[] = {
        {Rect(0, 0, 4, 4), -5, 3, 5, 3, true, 0, 3, 3, 3},
        {Rect(0, 0, 4, 4), -5, 1, -1, 2, false, 0, 0, 0, 0},
        {Rect(0, 0, 4, 4), 1, 3.5, 1, 9, false, 0, 0, 0, 0}, // its upper end rounds up to the bottom
        {Rect(0, 0, 10, 10), 2, 2, 5, 7, true, 2, 2, 5, 7},
        {Rect(0, 0, 10, 10), 5, 5, 15, 15, true, 5, 5, 9, 9},
        {Rect(0, 0, 10, 10), 3, -3, 3, 20, true, 3, 0, 3, 9},
        {Rect(2, 2, 0, 5), 1, 3, 6, 3, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        mG.mClipRect = c.mClip;
        double x1 = c.mX1, y1 = c.mY1, x2 = c.mX2, y2 = c.mY2;
        ASSERT_EQ(mG.ClipLine(x1, y1, x2, y2), c.mDrawn) << c.mX1 << "," << c.mY1 << " " << c.mX2 << "," << c.mY2;
        if (c.mDrawn)
        {
            EXPECT_DOUBLE_EQ(x1, c.mEX1);
            EXPECT_DOUBLE_EQ(y1, c.mEY1);
            EXPECT_DOUBLE_EQ(x2, c.mEX2);
            EXPECT_DOUBLE_EQ(y2, c.mEY2);
        }
    }

    // The line is drawn even in a colour of alpha 0; the image decides.
    mG.ClearClipRect();
    mG.Translate(1, 2);
    mG.SetColor(Color(9, 9, 9, 0));
    mG.DrawLine(0, 0, 10, 0);
    mG.DrawLine(-50, -50, -40, -50);
    ASSERT_EQ(mDest.mCalls.size(), 1u);
    EXPECT_EQ(mDest.mCalls[0].mOp, "DrawLine");
    EXPECT_DOUBLE_EQ(mDest.mCalls[0].mX1, 1);
    EXPECT_DOUBLE_EQ(mDest.mCalls[0].mY2, 2);
    EXPECT_DOUBLE_EQ(mDest.mCalls[0].mX2, 11);
}

// Translate(-3, 2) puts the first image at x -3, so three columns are cut from both destination
// and source: (0, 2, 7, 10) is drawn from (3, 0, 7, 10). The second image starts at -1 and loses
// one column of its 6-wide source at (4, 5), giving (5, 5, 5, 5).
TEST_F(GraphicsContext, ImagesAreClippedWithTheirSource)
{
    mG.Translate(-3, 2);
    mG.DrawImage(&mSource, 0, 0);
    mG.DrawImage(&mSource, 2, 0, Rect(4, 5, 6, 5));
    mG.DrawImage(&mSource, 500, 0); // outside
    ASSERT_EQ(mDest.mCalls.size(), 2u);
    EXPECT_EQ(mDest.mCalls[0].mRect, Rect(0, 2, 7, 10));
    EXPECT_EQ(mDest.mCalls[0].mSrc, Rect(3, 0, 7, 10));
    EXPECT_EQ(mDest.mCalls[0].mSource, &mSource);
    EXPECT_EQ(mDest.mCalls[1].mRect, Rect(0, 2, 5, 5));
    EXPECT_EQ(mDest.mCalls[1].mSrc, Rect(5, 5, 5, 5));
}

TEST_F(GraphicsContext, SourceRectanglesOutsideTheImageDrawNothing)
{
    // One pixel too wide, too high, or before the image (a frame map naming a cel that does not
    // exist): nothing is drawn, not a clipped part.
    const Rect bad[] = {Rect(0, 0, 11, 10), Rect(1, 0, 10, 10), Rect(0, 5, 10, 6), Rect(-10, 0, 10, 10),
                        Rect(0, -5, 5, 5), Rect(0, 0, -1, 5)};
    Matrix3 identity;
    // Each bad rectangle goes through every entry point that takes a source, and none of them may
    // reach the image.
    for (const Rect& s : bad)
    {
        mG.DrawImage(&mSource, 0, 0, s);
        mG.DrawImage(&mSource, Rect(0, 0, 20, 20), s);
        mG.DrawImageF(&mSource, 0.0f, 0.0f, s);
        mG.DrawImageMirror(&mSource, 0, 0, s, true);
        mG.DrawImageMirror(&mSource, Rect(0, 0, 20, 20), s, true);
        mG.DrawImageRotatedF(&mSource, 0.0f, 0.0f, 1.0, 0.0f, 0.0f, &s);
        mG.DrawImageMatrix(&mSource, identity, s, 0.0f, 0.0f);
    }
    // Stretching into or from nothing would divide by the empty size.
    mG.DrawImage(&mSource, Rect(0, 0, 0, 20), Rect(0, 0, 10, 10));
    mG.DrawImage(&mSource, Rect(0, 0, 20, 20), Rect(0, 0, 0, 10));
    mG.DrawImage(&mSource, 0, 0, 20, -1);
    EXPECT_TRUE(mDest.mCalls.empty());

    // A 20 × 10 sheet in two columns: cel 1 is inside the grid and draws once, while -1 and 5 give
    // rectangles that are rejected like those above.
    Image cels;
    cels.mWidth = 20;
    cels.mHeight = 10;
    cels.mCelCols = 2;
    mG.DrawImage(&cels, 0, 0, cels.GetCelRect(5)); // below the grid
    mG.DrawImage(&cels, 0, 0, cels.GetCelRect(-1));
    EXPECT_TRUE(mDest.mCalls.empty());
    mG.DrawImage(&cels, 0, 0, cels.GetCelRect(1));
    EXPECT_EQ(mDest.mCalls.size(), 1u);
}

// With colorize off, the image receives White whatever colour is set; with it on, the set colour
// passes through along with the mode.
TEST_F(GraphicsContext, ImageColourAndModes)
{
    mG.SetColor(Color(10, 20, 30, 40));
    mG.SetDrawMode(DrawModeAdditive);
    mG.DrawImage(&mSource, 0, 0);
    mG.SetColorizeImages(true);
    mG.DrawImage(&mSource, 0, 0);
    ASSERT_EQ(mDest.mCalls.size(), 2u);
    EXPECT_EQ(mDest.mCalls[0].mColor, White);
    EXPECT_EQ(mDest.mCalls[1].mColor, Color(10, 20, 30, 40));
    EXPECT_EQ(mDest.mCalls[1].mMode, DrawModeAdditive);
}

// A mirrored cut comes from the opposite side of the source. At x -3, the three columns lost on
// the left of the destination are the source's right three, leaving (0, 0, 7, 10). At 95, only
// five columns fit, and they are taken from the source's right half (5, 0, 5, 10).
TEST_F(GraphicsContext, MirroredDrawsTakeTheCutFromTheOtherSide)
{
    struct Case
    {
        int mX;
        Rect mDest;
        Rect mSrc;
    };
    for (Case c : {Case{-3, Rect(0, 0, 7, 10), Rect(0, 0, 7, 10)}, Case{95, Rect(95, 0, 5, 10), Rect(5, 0, 5, 10)},
                   Case{20, Rect(20, 0, 10, 10), Rect(0, 0, 10, 10)}})
    {
        mDest.mCalls.clear();
        mG.DrawImageMirror(&mSource, c.mX, 0, Rect(0, 0, 10, 10), true);
        ASSERT_EQ(mDest.mCalls.size(), 1u);
        EXPECT_EQ(mDest.mCalls[0].mOp, "BltMirror");
        EXPECT_EQ(mDest.mCalls[0].mRect, c.mDest) << c.mX;
        EXPECT_EQ(mDest.mCalls[0].mSrc, c.mSrc) << c.mX;
    }
    mDest.mCalls.clear();
    mG.DrawImageMirror(&mSource, 0, 0, Rect(0, 0, 10, 10), false);
    EXPECT_EQ(mDest.mCalls[0].mOp, "Blt");
}

// With Translate(4, 6), the clip (0, 0, 50, 50) becomes (4, 6, 50, 50), and each of the six calls
// must carry it. Positions are shifted by the translation: the stretch lands at (5, 8), BltF at
// 5.5, 8.25 and the matrix draw at x 11, while the rotation centre stays at 3. SetFastStretch
// shows as the stretch's flag and SetLinearBlend as the matrix draw's.
TEST_F(GraphicsContext, ClippingOperationsGetTheClipAndSwitches)
{
    mG.Translate(4, 6);
    mG.SetClipRect(0, 0, 50, 50);
    mG.SetFastStretch(true);
    mG.SetLinearBlend(true);
    mG.DrawImage(&mSource, 1, 2, 30, 40);
    mG.DrawImageMirror(&mSource, Rect(1, 2, 30, 40), Rect(0, 0, 5, 5));
    mG.DrawImageF(&mSource, 1.5f, 2.25f, Rect(0, 0, 5, 5));
    mG.DrawImageRotated(&mSource, 1, 2, 0.5, 3, 4);
    mG.DrawImageMatrix(&mSource, Matrix3(), Rect(1, 1, 2, 2), 7.0f, 8.0f);
    TriangleVertex triangle[1][3];
    mG.DrawTrianglesTex(&mSource, triangle, 1);

    const Rect clip(4, 6, 50, 50);
    ASSERT_EQ(mDest.mCalls.size(), 6u);
    for (const DrawCall& call : mDest.mCalls)
        EXPECT_EQ(call.mClip, clip) << call.mOp;

    EXPECT_EQ(mDest.mCalls[0].mOp, "StretchBlt");
    EXPECT_EQ(mDest.mCalls[0].mRect, Rect(5, 8, 30, 40));
    EXPECT_EQ(mDest.mCalls[0].mSrc, Rect(0, 0, 10, 10));
    EXPECT_TRUE(mDest.mCalls[0].mFlag);
    EXPECT_EQ(mDest.mCalls[1].mOp, "StretchBltMirror");
    EXPECT_EQ(mDest.mCalls[2].mOp, "BltF");
    EXPECT_FLOAT_EQ(static_cast<float>(mDest.mCalls[2].mX1), 5.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(mDest.mCalls[2].mY1), 8.25f);
    EXPECT_EQ(mDest.mCalls[3].mOp, "BltRotated");
    EXPECT_EQ(mDest.mCalls[3].mSrc, Rect(0, 0, 10, 10));
    EXPECT_FLOAT_EQ(static_cast<float>(mDest.mCalls[3].mX2), 3.0f); // the centre is not translated
    EXPECT_EQ(mDest.mCalls[4].mOp, "BltMatrix");
    EXPECT_FLOAT_EQ(static_cast<float>(mDest.mCalls[4].mX1), 11.0f);
    EXPECT_TRUE(mDest.mCalls[4].mFlag);
    EXPECT_EQ(mDest.mCalls[5].mOp, "BltTrianglesTex");
    EXPECT_FLOAT_EQ(static_cast<float>(mDest.mCalls[5].mX1), 4.0f); // the translation travels as offset
    EXPECT_FLOAT_EQ(static_cast<float>(mDest.mCalls[5].mY1), 6.0f);
}

// A pure translation gives Blt, a negative x scale gives BltMirror, a uniform scale gives
// StretchBlt, a rotation gives BltRotated, and a rotation with uneven scale gives BltMatrix. The
// 10 × 10 image is centred on the transform's origin: 20 + 3 − 5 = 18 and 20 + 4 − 5 = 19.
TEST_F(GraphicsContext, TransformsChooseTheBlit)
{
    Transform plain;
    plain.Translate(3.0f, 4.0f);
    Transform mirrored;
    mirrored.Scale(-1.0f, 1.0f);
    mirrored.Translate(3.0f, 4.0f);

    mG.DrawImageTransform(&mSource, plain, 20.0f, 20.0f);
    mG.DrawImageTransform(&mSource, mirrored, 20.0f, 20.0f);
    ASSERT_EQ(mDest.mCalls.size(), 2u);
    EXPECT_EQ(mDest.mCalls[0].mOp, "Blt");
    EXPECT_EQ(mDest.mCalls[1].mOp, "BltMirror");
    // The mirrored image lands where the unmirrored one does: centred on the origin.
    EXPECT_EQ(mDest.mCalls[0].mRect, Rect(18, 19, 10, 10));
    EXPECT_EQ(mDest.mCalls[1].mRect, mDest.mCalls[0].mRect);

    mDest.mCalls.clear();
    Transform doubled;
    doubled.Scale(2.0f, 2.0f);
    // Doubled, the image is 20 × 20 around (50, 40), so it starts at (40, 30).
    mG.DrawImageTransformF(&mSource, doubled, 50.0f, 40.0f);
    ASSERT_EQ(mDest.mCalls.size(), 1u);
    EXPECT_EQ(mDest.mCalls[0].mOp, "StretchBlt");
    EXPECT_EQ(mDest.mCalls[0].mRect, Rect(40, 30, 20, 20));

    mDest.mCalls.clear();
    Transform rotated;
    rotated.RotateRad(1.0f);
    // The 4 × 6 cut is centred at its middle, 2 across; the position 28.5, 27.5 is half a pixel
    // past 30 − 2 and 30 − 3.
    mG.DrawImageTransformF(&mSource, rotated, Rect(0, 0, 4, 6), 30.0f, 30.0f);
    ASSERT_EQ(mDest.mCalls.size(), 1u);
    EXPECT_EQ(mDest.mCalls[0].mOp, "BltRotated");
    EXPECT_FLOAT_EQ(static_cast<float>(mDest.mCalls[0].mX1), 28.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(mDest.mCalls[0].mY1), 27.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(mDest.mCalls[0].mX2), 2.0f);
    EXPECT_EQ(mDest.mCalls[0].mSrc, Rect(0, 0, 4, 6));

    mDest.mCalls.clear();
    Transform complex;
    complex.RotateRad(0.5f);
    complex.Scale(2.0f, 1.0f);
    mG.DrawImageTransform(&mSource, complex, 0.0f, 0.0f);
    ASSERT_EQ(mDest.mCalls.size(), 1u);
    EXPECT_EQ(mDest.mCalls[0].mOp, "BltMatrix");
}

// A 3 × 3 source in a 5 × 5 box: each destination pixel is one 1 × 1 Blt, so there are 25 calls.
// Each source row or column is 0 at the near edge, 2 at the far edge and 1 between.
TEST_F(GraphicsContext, ImageBoxTilesEveryPixelOnce)
{
    RecordingImage box(3, 3);
    mG.DrawImageBox(Rect(10, 10, 5, 5), &box);
    int covered[5][5] = {};
    for (const DrawCall& call : mDest.mCalls)
    {
        ASSERT_EQ(call.mOp, "Blt");
        ASSERT_EQ(call.mRect.mWidth, 1);
        ASSERT_EQ(call.mRect.mHeight, 1);
        ++covered[call.mRect.mY - 10][call.mRect.mX - 10];
        // Corners, edges and centre come from their third of the source.
        const int x = call.mRect.mX - 10;
        const int y = call.mRect.mY - 10;
        EXPECT_EQ(call.mSrc.mX, x == 0 ? 0 : x == 4 ? 2 : 1);
        EXPECT_EQ(call.mSrc.mY, y == 0 ? 0 : y == 4 ? 2 : 1);
    }
    for (auto& row : covered)
        for (int count : row)
            EXPECT_EQ(count, 1);
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 100, 80)); // the caller's clip is unchanged

    // Smaller than two corners: all four corners are still drawn.
    mDest.mCalls.clear();
    // Only the four corner blits are expected here, with nothing for the edges or the centre.
    mG.DrawImageBox(Rect(0, 0, 3, 3), Rect(20, 20, 1, 1), &box);
    EXPECT_EQ(mDest.mCalls.size(), 4u);
}

// PushState saves clip, translation, colour, font, mode, colorize, scale, mWriteColoredString and
// destination. PopState restores the most recent save and does nothing when no save is left.
// GraphicsStateScope pushes on entry and pops on leaving its block.
TEST_F(GraphicsContext, SavedStatesComeBackExactly)
{
    LumoTest::FixedFont fixedFont;
    Font* font = &fixedFont;
    mG.PopState(); // nothing saved: nothing changes
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 100, 80));

    mG.SetColor(Color(1, 2, 3, 4));
    mG.PushState();
    mG.Translate(7, 8);
    mG.ClipRect(0, 0, 20, 20);
    mG.SetColor(Color::White);
    mG.SetFont(font);
    mG.SetDrawMode(DrawModeAdditive);
    mG.SetColorizeImages(true);
    mG.SetScale(2.0f, 3.0f, 4.0f, 5.0f);
    mG.mWriteColoredString = false;
    {
        GraphicsStateScope scope(&mG);
        mG.Translate(100, 100);
        mG.SetColor(Color(9, 9, 9));
    }
    EXPECT_EQ(mG.mTransX, 7.0f);
    EXPECT_EQ(mG.GetColor(), Color::White);
    EXPECT_EQ(mG.mScaleY, 3.0f);

    // A copied context keeps the current clip and font but starts with an empty stack; the copy
    // made by Create keeps the translation too.
    Graphics copy(mG);
    EXPECT_TRUE(copy.mStateStack.empty());
    EXPECT_EQ(copy.mClipRect, Rect(7, 8, 20, 20));
    EXPECT_EQ(copy.GetFont(), font);
    std::unique_ptr<Graphics> heap(mG.Create());
    EXPECT_EQ(heap->mTransY, 8.0f);

    mG.PopState();
    EXPECT_EQ(mG.mTransX, 0.0f);
    EXPECT_EQ(mG.mTransY, 0.0f);
    EXPECT_EQ(mG.mClipRect, Rect(0, 0, 100, 80));
    EXPECT_EQ(mG.GetColor(), Color(1, 2, 3, 4));
    EXPECT_EQ(mG.GetFont(), nullptr);
    EXPECT_EQ(mG.GetDrawMode(), DrawModeNormal);
    EXPECT_FALSE(mG.GetColorizeImages());
    EXPECT_EQ(mG.mScaleX, 1.0f);
    EXPECT_TRUE(mG.mWriteColoredString);
    EXPECT_TRUE(mG.mStateStack.empty());

    // A popped state brings its destination back as well.
    RecordingImage other(5, 5);
    mG.PushState();
    mG.mDestImage = &other;
    mG.PopState();
    EXPECT_EQ(mG.mDestImage, &mDest);
}
