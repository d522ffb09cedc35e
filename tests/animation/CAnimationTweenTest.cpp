/*
 * Checks the tween that turns an object's key frames into per-frame state: how its clock wraps,
 * stops and handles non-finite times, how a time maps to a segment and key, how values blend, step
 * and clamp, what its curve builders produce, how transforms compose and how the sampled path is
 * drawn. Most tests fill mKeyFrames, call SyncTween to rebuild the tween from them, then call
 * UpdateTween, which moves the tween and applies its state to the object.
 */
#include "AnimationObjectTestSupport.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace
{
using AnimationObjectTest::ObjectFixture;
using LumoAnimation::CAnimationObject;
using LumoAnimation::CAnimationObjectState;
using LumoAnimation::Curve;

// Builds a key with only its scene time and position set; every other field keeps the state's
// defaults unless a test overrides it.
CAnimationObjectState Key(float time, double x, double y)
{
    CAnimationObjectState key;
    key.mSceneTime = time;
    key.mPosition = Lumo::FPoint(x, y);
    return key;
}

// Compares a cubic segment's four coefficients within 1e-5; a0 is the value at u = 0, and at u = 1
// the segment gives their sum, e.g. 0 + 0.5 + 0.75 - 0.25 = 1 for the second natural-spline
// segment below.
void ExpectSegment(const LumoAnimation::CurveSegment& s, float a0, float a1, float a2, float a3)
{
    EXPECT_NEAR(a0, s.a0, 1e-5f);
    EXPECT_NEAR(a1, s.a1, 1e-5f);
    EXPECT_NEAR(a2, s.a2, 1e-5f);
    EXPECT_NEAR(a3, s.a3, 1e-5f);
}

TEST(AnimationTween, ClockWrapsStopsAndNeverHangsOrGoesNaN)
{
    CAnimationObject object;
    object.mKeyFrames = {Key(0, 0, 0), Key(2, 10, 0)};
    object.SyncTween();
    LumoAnimation::CAnimationImageTween& tween = *object.mTween;

    struct Case
    {
        bool loop;
        float t;
        float time;
        bool stopped;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The two keys give a duration of 2. Looped, 5 wraps to 1 and negative times hold at 0;
    // unlooped, a time past the end is kept as given and stops the tween, NaN and minus infinity
    // become 0, and plus infinity becomes FLT_MAX.
    const Case cases[] = {
        {true, 4.0f, 2.0f, false}, // an exact multiple lands on the end, not the start
        {true, 5.0f, 1.0f, false},
        {true, 2.0f, 2.0f, false},
        {true, -1.0f, 0.0f, false},
        {false, 3.0f, 3.0f, true},
        {false, 2.0f, 2.0f, false},
        {false, std::nanf(""), 0.0f, false},
        {false, -inf, 0.0f, false},
        {false, inf, FLT_MAX, true},
    };
    // Update takes an absolute time rather than a step: after 5 wraps to 1, passing 2 gives 2, not
    // 3, and a later in-range time clears the stopped flag that 3 set.
    for (const Case& c : cases)
    {
        tween.SetLoop(c.loop);
        tween.Update(c.t);
        EXPECT_EQ(c.time, tween.GetTime()) << c.t << " loop " << c.loop;
        EXPECT_EQ(c.stopped, tween.IsStopped()) << c.t << " loop " << c.loop;
    }

    // Far past the end t - d == t in float: the remainder still ends in (0, d].
    tween.SetLoop(true);
    for (const float t : {1e30f, inf, 16777218.0f})
    {
        object.UpdateTween(t);
        EXPECT_GT(tween.GetTime(), 0.0f) << t;
        EXPECT_LE(tween.GetTime(), 2.0f) << t;
        EXPECT_TRUE(std::isfinite(object.mPosition.mX)) << t;
        EXPECT_TRUE(std::isfinite(object.GetSceneTime())) << t;
    }
    // NaN sends the clock back to 0, which puts the object on the first key's x of 0.
    object.UpdateTween(std::nanf(""));
    EXPECT_EQ(0.0f, object.GetSceneTime());
    EXPECT_EQ(0.0, object.mPosition.mX);

    // Without keys there is no duration: nothing wraps or stops.
    CAnimationObject empty;
    // The tween exists without SyncTween, so it can be driven with no keys; the 5 is stored
    // unchanged.
    empty.mTween->Update(5.0f);
    EXPECT_FALSE(empty.mTween->IsStopped());
    EXPECT_EQ(5.0f, empty.mTween->GetTime());
}

TEST(AnimationTween, SegmentSearchSkipsZeroLengthSegments)
{
    CAnimationObject object;
    object.mKeyFrames = {Key(0, 0, 0), Key(1, 10, 0), Key(1, 50, 0), Key(2, 60, 0)};
    object.SyncTween();
    const LumoAnimation::CAnimationImageTween& tween = *object.mTween;
    struct Case
    {
        float t;
        int segment;
        int keyAtOrBefore;
        float u;
    };
    // Segment i runs from key i to key i + 1, so segment 1, from time 1 to 1, is never returned.
    // At t = 1 the segment is still 0 at u = 1 while the key at or before is key 2, the later of
    // the pair; before the first key the key index is -1, and past the last the segment is the
    // last key's index with u = 1.
    const Case cases[] = {
        {-1.0f, 0, -1, 0.0f}, {0.0f, 0, 0, 0.0f}, {0.5f, 0, 0, 0.5f}, {1.0f, 0, 2, 1.0f},
        {1.5f, 2, 2, 0.5f},   {2.0f, 2, 3, 1.0f}, {3.0f, 3, 3, 1.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.segment, tween.FindSegment(c.t)) << c.t;
        EXPECT_EQ(c.keyAtOrBefore, tween.FindKeyAtOrBefore(c.t)) << c.t;
        EXPECT_FLOAT_EQ(c.u, tween.GetSegmentT(c.t)) << c.t;
    }

    // On the shared time the first of the two shows; just after it the second.
    object.UpdateTween(1.0f);
    EXPECT_EQ(10.0, object.mPosition.mX);
    object.UpdateTween(1.001f);
    // 1.001 is u = 0.001 into segment 2, which runs from 50 to 60: 50 + 0.001 · 10 = 50.01.
    EXPECT_NEAR(50.01, object.mPosition.mX, 1e-3);
}

TEST(AnimationTween, InterpolatesClampsAndStepsTheKeys)
{
    CAnimationObject object;
    CAnimationObjectState a = Key(1, 0, 100);
    a.mAlpha = -50;
    a.mShade = 250;
    a.mHighlight = 0;
    a.mRotation = 0.0;
    a.mScaleX = 1.0;
    a.mRotationCenter = Lumo::FPoint(1, 1);
    a.mMirrorX = true;
    CAnimationObjectState b = Key(2, 100, 200);
    b.mAlpha = 300;
    b.mShade = 255;
    b.mHighlight = 100;
    b.mRotation = 1.0;
    b.mScaleX = 3.0;
    b.mRotationCenter = Lumo::FPoint(2, 2);
    b.mVisible = false;
    b.mAdditive = true;
    CAnimationObjectState c = Key(3, 100, 200);
    c.mRotationCenter = Lumo::FPoint(3, 3);
    object.mKeyFrames = {a, b, c};
    object.SyncTween();

    // Before the first key: the first key's values.
    object.UpdateTween(0.0f);
    EXPECT_EQ(Lumo::FPoint(0, 100), object.mPosition);
    EXPECT_EQ(0, object.GetAlpha());
    EXPECT_TRUE(object.isMirroredX()); // a negative key index becomes 0

    // 1.94 is u = 0.94 from a at time 1 to b at time 2, and the values match a straight-line
    // blend: x 0 + 0.94 · 100 = 94, scale 1 + 0.94 · 2 = 2.88, shade 250 + 0.94 · 5 = 254.7, alpha
    // -50 + 0.94 · 350 = 279 before clamping.
    object.UpdateTween(1.94f);
    EXPECT_NEAR(94.0, object.mPosition.mX, 1e-4);
    EXPECT_NEAR(194.0, object.mPosition.mY, 1e-4);
    EXPECT_NEAR(0.94, object.mRotation, 1e-6);
    EXPECT_NEAR(2.88, object.mScaleX, 1e-5);
    EXPECT_EQ(254, object.GetShade()); // 254.7, truncated
    EXPECT_EQ(255, object.GetAlpha()); // clamped
    EXPECT_EQ(94, object.GetHighlight());
    EXPECT_EQ(Lumo::FPoint(2, 2), object.mRotationCenter); // the centre of the next key, early
    EXPECT_TRUE(object.isMirroredX());                      // flags step with the key at or before
    EXPECT_TRUE(object.isVisible());
    EXPECT_FALSE(object.GetAdditive());

    object.UpdateTween(2.5f);
    EXPECT_EQ(Lumo::FPoint(3, 3), object.mRotationCenter);
    EXPECT_FALSE(object.isMirroredX());
    EXPECT_FALSE(object.isVisible());
    EXPECT_TRUE(object.GetAdditive());
    EXPECT_FALSE(object.IsAnimationFinished());

    // Past the end: the end state turns about every key's centre and takes the last rotation;
    // the rest stays as the last evaluation left it.
    object.SetPosition(Lumo::FPoint(7, 7));
    object.UpdateTween(4.0f);
    EXPECT_TRUE(object.IsAnimationFinished());
    EXPECT_EQ(3, object.GetRotateAboutCount());
    EXPECT_EQ(0.0, object.mRotation);
    EXPECT_EQ(Lumo::FPoint(3, 3), object.mRotationCenter);
    EXPECT_EQ(Lumo::FPoint(7, 7), object.mPosition);
    object.RestartAnimation();
    EXPECT_FALSE(object.IsAnimationFinished());
    EXPECT_EQ(0.0f, object.GetSceneTime());
}

TEST(AnimationTween, ASingleKeyShowsAtItsTimeAndOnlyTheEndStateAfter)
{
    CAnimationObject object;
    CAnimationObjectState only = Key(0, 30, 40);
    only.mRotation = 0.5;
    object.mKeyFrames = {only};
    object.SyncTween();
    object.UpdateTween(0.0f);
    EXPECT_EQ(Lumo::FPoint(30, 40), object.mPosition);
    object.SetPosition(Lumo::FPoint(1, 1));
    // Past the single key only the end state applies: the position set just before stays, the
    // key's rotation is taken and it turns once about its centre.
    object.UpdateTween(1.0f);
    EXPECT_EQ(Lumo::FPoint(1, 1), object.mPosition);
    EXPECT_EQ(0.5f, object.GetRotationRadians());
    EXPECT_EQ(1, object.GetRotateAboutCount());
    EXPECT_EQ(49u, object.mTween->GetPath().size());
}

TEST(AnimationTween, CurveBuildersMatchHandComputedCoefficients)
{
    CAnimationObject object;
    LumoAnimation::CAnimationImageTween& tween = *object.mTween;
    // The curve starts with a leftover segment, so each builder is seen to replace the contents
    // rather than append.
    Curve curve = {{9, 9, 9, 9}};

    tween.BuildLinearCurve({}, curve);
    EXPECT_TRUE(curve.empty());
    tween.BuildLinearCurve({4}, curve);
    ASSERT_EQ(1u, curve.size());
    ExpectSegment(curve[0], 4, 0, 0, 0);
    tween.BuildCurve({1, 3}, curve);
    ASSERT_EQ(1u, curve.size());
    ExpectSegment(curve[0], 1, 2, 0, 0);
    tween.BuildLinearSegments({5}, curve);
    EXPECT_TRUE(curve.empty());

    // Natural spline through 0, 0, 1: slopes -0.25, 0.5, 1.25; equal ends make a flat segment.
    tween.BuildCurve({0, 0, 1}, curve);
    ASSERT_EQ(2u, curve.size());
    ExpectSegment(curve[0], 0, 0, 0, 0);
    ExpectSegment(curve[1], 0, 0.5f, 0.75f, -0.25f);
    EXPECT_NEAR(1.0f, curve[1].EvaluateCubic(1.0f), 1e-6f);
    tween.BuildNaturalSpline({1, 2}, curve);
    EXPECT_TRUE(curve.empty());

    // Closed spline through 0, 1, 0 and back: slopes 1, 0, -1 (D[i-1] + 4 D[i] + D[i+1] =
    // 3 (v[i+1] - v[i-1]) around the loop); the closing segment is cubic even between equal ends.
    tween.BuildSplineVariant({0, 1, 0}, curve);
    ASSERT_EQ(3u, curve.size());
    ExpectSegment(curve[0], 0, 1, 1, -1);
    ExpectSegment(curve[1], 1, 0, -2, 1);
    ExpectSegment(curve[2], 0, -1, 1, 0);
    tween.BuildAuxiliaryCurve({0, 1, 0}, curve);
    EXPECT_EQ(3u, curve.size());
}

TEST(AnimationTween, TransformConcatenatesAfterWhatIsThereAndInverts)
{
    LumoAnimation::CAnimationTransform t;
    Lumo::Transform move;
    move.Translate(10, 0);
    Lumo::Transform turn;
    turn.RotateRad(static_cast<float>(M_PI / 2));
    t.Concatenate(move);
    t.Concatenate(turn); // the turn acts after the move
    // With the move first and the turn after, the origin goes to (10, 0) and is then turned, which
    // is what the turn alone does to (10, 0).
    const Lumo::Vector2 p = t.GetMatrix().TransformPoint(0, 0);
    Lumo::Matrix3 turnOnly = turn.GetMatrix();
    const Lumo::Vector2 expected = turnOnly.TransformPoint(10, 0);
    EXPECT_NEAR(expected.mX, p.mX, 1e-4f);
    EXPECT_NEAR(expected.mY, p.mY, 1e-4f);

    const Lumo::Vector2 back = t.GetInverse().TransformPoint(p);
    EXPECT_NEAR(0.0f, back.mX, 1e-4f);
    EXPECT_NEAR(0.0f, back.mY, 1e-4f);

    LumoAnimation::CAnimationTransform undo;
    undo.Concatenate(turn);
    // Concatenating the inverse of the turn removes it, leaving only the move, so the origin lands
    // at (10, 0).
    t.ConcatenateInverse(undo);
    const Lumo::Vector2 moved = t.GetMatrix().TransformPoint(0, 0);
    EXPECT_NEAR(10.0f, moved.mX, 1e-4f);
    EXPECT_NEAR(0.0f, moved.mY, 1e-4f);

    t.Reset();
    const Lumo::Vector2 same = t.GetMatrix().TransformPoint(3, 4);
    EXPECT_EQ(3.0f, same.mX);
    EXPECT_EQ(4.0f, same.mY);
}

TEST_F(ObjectFixture, PathIsSampledAndDrawnWithItsKeys)
{
    CAnimationObject object;
    object.mKeyFrames = {Key(0, 0, 0), Key(1, 48, 96)};
    object.SyncTween();
    const std::vector<Lumo::Point>& path = object.mTween->GetPath();
    // The path holds 49 integer points spread evenly from the first key to the last, each step a
    // 48th of the way: the second point is (48 / 48, 96 / 48) = (1, 2).
    ASSERT_EQ(49u, path.size());
    EXPECT_EQ(Lumo::Point(0, 0), path.front());
    EXPECT_EQ(Lumo::Point(1, 2), path[1]);
    EXPECT_EQ(Lumo::Point(48, 96), path.back());

    auto canvas = SpriteTest::MakeCanvas(120, 120);
    Lumo::Graphics g(canvas.get());
    g.SetScale(1, 1, 10, 10); // drawn at the context's scale origin
    object.mTween->DrawPath(&g);
    // The path's middle point, (24, 48), lies on the drawn line, offset by the scale origin of 10.
    EXPECT_GE(SpriteTest::PixelAt(*canvas, 10 + 24, 10 + 48) & 0xFF00u, 0xF000u); // on the line
    EXPECT_EQ(0xFFAAFFAAu, SpriteTest::PixelAt(*canvas, 10 - 2, 10 - 2)); // a key's square
    EXPECT_EQ(0xFF000000u, SpriteTest::PixelAt(*canvas, 100, 10));
}
} // namespace
