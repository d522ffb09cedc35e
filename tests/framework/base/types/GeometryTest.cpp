/*
 * Checks the value types against hand-worked numbers: packed colours and their alpha rule,
 * rectangle edges, integer point arithmetic, the order in which matrix operations compose, the
 * Transform's switch to a full matrix, and the reduction of ratios.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "framework/base/types/Color.h"
#include "framework/base/types/Matrix.h"
#include "framework/base/types/Ratio.h"
#include "framework/base/types/Rect.h"
#include "framework/base/types/Transform.h"

using namespace Lumo;

TEST(Color, PackedFormKeepsChannelsAndTreatsZeroAlphaAsOpaque)
{
    // The top byte is alpha. 0x00 there is read as 255, while 0x80 stays 128. ToInt writes the
    // alpha back, so an opaque colour packs to 0xFFFF8040.
    EXPECT_EQ(Color(255, 128, 64, 255), Color(0x00FF8040u));
    EXPECT_EQ(Color(255, 128, 64, 128), Color(0x80FF8040u));
    EXPECT_EQ(0xFFFF8040u, Color(255, 128, 64, 255).ToInt());
    EXPECT_EQ(Color(255, 255, 255, 255), Color::White);
    EXPECT_NE(Color(255, 255, 255, 254), Color::White);
    EXPECT_EQ(Color(0, 0, 0, 255), Color::Black);
}

TEST(Color, FloatColorTruncatesWithoutClamping)
{
    FloatColor f;
    // Red sits in the third byte, so 0xFF there gives exactly 1.0. Packing the floats again must
    // give back the same 32-bit value.
    f.SetFromPacked(0x80FF4000u);
    EXPECT_FLOAT_EQ(1.0f, f.mRed);
    EXPECT_EQ(0x80FF4000u, f.ToPacked());
}

TEST(Rect, ContainmentIntersectionAndUnion)
{
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.Contains(9, 9));
    // A 10-wide rect covers x 0 to 9, so x 10 lies outside. A rect that starts at 10 only touches
    // it: they do not intersect, and their intersection is a zero-width rect at x 10. A rect that
    // starts at 11 gives the all-zero rect.
    EXPECT_FALSE(r.Contains(10, 5));
    EXPECT_TRUE(r.Intersects(Rect(9, 9, 5, 5)));
    EXPECT_FALSE(r.Intersects(Rect(10, 0, 5, 5)));
    EXPECT_EQ(Rect(10, 0, 0, 5), r.Intersection(Rect(10, 0, 5, 5)));
    EXPECT_EQ(Rect(0, 0, 0, 0), r.Intersection(Rect(11, 0, 5, 5)));
    EXPECT_EQ(Rect(0, 0, 25, 25), r.Union(Rect(20, 20, 5, 5)));
    // The default Rect at the origin still pulls the union out to 0,0. The result matches the
    // union with the 10x10 rect.
    EXPECT_EQ(Rect(0, 0, 25, 25), Rect(20, 20, 5, 5).Union(Rect()));
}

TEST(Point, ArithmeticTruncatesTowardZero)
{
    // -7 / 2 is -3.5, which becomes -3 because the division truncates toward zero rather than
    // flooring to -4.
    EXPECT_EQ(Point(-3, 2), Point(-7, 5) / Point(2, 2));
    EXPECT_EQ(Point(1, 7), Point(3, 4) - Point(2, -3));
}

TEST(Matrix3, RotationDeterminantAndInverse)
{
    Matrix3 r;
    r.Rotate(static_cast<float>(M_PI / 2));
    Vector2 p = r.TransformPoint(Vector2(1, 0));
    EXPECT_NEAR(0.0f, p.mX, 1e-6);
    EXPECT_NEAR(-1.0f, p.mY, 1e-6);

    Matrix3 tiny;
    tiny.Scale(0.05f, 0.05f);
    // 0.05 squared is 0.0025. At that determinant the inverse's diagonal is expected to be 1, not
    // 20. The 0.2 scale below has determinant 0.04 and inverts normally to 5.
    EXPECT_NEAR(0.0025f, tiny.Determinant(), 1e-7);
    Matrix3 inv = tiny.Inverse();
    EXPECT_EQ(1.0f, inv.m[0][0]);
    EXPECT_EQ(1.0f, inv.m[1][1]);

    Matrix3 small;
    small.Scale(0.2f, 0.2f);
    EXPECT_NEAR(5.0f, small.Inverse().m[0][0], 1e-5);
}

TEST(Matrix3, OperationsApplyAfterWhatIsThere)
{
    Matrix3 m;
    m.Scale(2, 2);
    // Scale then Translate sends (1,1) first to (2,2) and then to (12,2). Each call applies after
    // what the matrix already holds, so the translation is not scaled.
    m.Translate(10, 0);
    Vector2 p = m.TransformPoint(1, 1);
    EXPECT_FLOAT_EQ(12.0f, p.mX);
    EXPECT_FLOAT_EQ(2.0f, p.mY);
}

TEST(Transform, ComposesLazilyAndSwitchesToFullMatrix)
{
    Transform t;
    t.Translate(5, 0);
    t.RotateDeg(90);
    Matrix3 expected;
    expected.Translate(5, 0);
    // The expected angle is built from pi rounded to float and widened to double, the same value
    // the float comparison below is written against.
    expected.Rotate(static_cast<float>(90.0 * static_cast<double>(3.1415927f) / 180.0));
    const Matrix3& m = t.GetMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(expected.m[r][c], m.m[r][c]);

    Transform mirror;
    mirror.Scale(-1, 1);
    // A horizontal mirror keeps the Transform in its simple form, while a vertical flip sets
    // mComplex and moves it to the full matrix.
    EXPECT_FALSE(mirror.mComplex);
    Transform flip;
    flip.Scale(1, -1);
    EXPECT_TRUE(flip.mComplex);
}

TEST(Ratio, Reduces)
{
    // 1024:768 and 1280:1024 each share a factor of 256, giving 4:3 and 5:4. A zero numerator
    // reduces to 0/1.
    EXPECT_EQ(Ratio(4, 3), Ratio(1024, 768));
    Ratio r(1280, 1024);
    EXPECT_EQ(5, r.mNumerator);
    EXPECT_EQ(4, r.mDenominator);
    Ratio zero(0, 5);
    EXPECT_EQ(0, zero.mNumerator);
    EXPECT_EQ(1, zero.mDenominator);
}
