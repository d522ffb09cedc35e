/*
 * Turns a list of key frames into motion over time and applies it to a target object.
 * CAnimationTween keeps the ascending key times and turns a raw time into a clamped or looped
 * local time. CAnimationImageTween copies each key's values into per-channel lists through
 * AddKeyFrame and marks itself dirty. Its next Update rebuilds one linear curve per channel and a
 * sampled path, then sets the target from the segment containing the current time. Hermite-based
 * natural and closed spline builders and a matrix-backed transform sit alongside.
 */
#include "animation/CAnimationTween.h"

#include "animation/CAnimationObject.h"
#include "animation/SpriteMath.h"
#include "framework/graphics/Graphics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace LumoAnimation
{
// NaN becomes 0 and infinities become ±FLT_MAX, so the fmod in Update always gets a finite value.
float FiniteSceneTime(float time)
{
    if (std::isnan(time))
        return 0.0f;
    return std::clamp(time, -FLT_MAX, FLT_MAX);
}

// Negative times count as 0. With looping and a duration of 2, a time of 5 becomes 1, while a time
// of 4 gives 0 and is set to 2, so an exact multiple shows the last key. Without looping, any time
// past the end stops the tween. A duration of 0 leaves the time unchanged.
void CAnimationTween::Update(float time)
{
    mTime = std::max(FiniteSceneTime(time), 0.0f);
    mStopped = false;
    const float d = GetDuration();
    if (d < mTime && d > 0.0f)
    {
        if (mLoop)
        {
            // A remainder, not repeated subtraction: far past the end t - d == t in float.
            mTime = std::fmod(mTime, d);
            if (mTime <= 0.0f)
                mTime = d;
        }
        else
        {
            mStopped = true;
        }
    }
}

// Key times are expected in ascending order, so the last one is the length. The value is also
// cached in mDuration.
float CAnimationTween::GetDuration()
{
    mDuration = mKeyTimes.empty() ? 0.0f : mKeyTimes.back();
    return mDuration;
}

// With keys {0,1,3}, a time of 2 stops the scan at index 2 and gives segment 1. A time exactly at
// key 1 gives segment 0 with a parameter of 1. A time of 5 gives index 2, which has no curve
// segment, so Update's size checks skip it. Fewer than two keys always give 0.
int CAnimationTween::FindSegment(float time) const
{
    const size_t n = mKeyTimes.size();
    size_t i = 1;
    while (i < n && mKeyTimes[i] < time)
        ++i;
    return n < 2 ? 0 : static_cast<int>(i - 1);
}

// The scan covers every key, so among equal times the last wins. With keys {0,1,3}, a time of 2
// gives 1. A time before the first key gives -1.
int CAnimationTween::FindKeyAtOrBefore(float time) const
{
    int found = -1;
    for (size_t i = 0; i < mKeyTimes.size(); ++i)
    {
        if (mKeyTimes[i] <= time)
            found = static_cast<int>(i);
    }
    return found;
}

// With keys {0,1,3}, a time of 2 gives (2-1)/(3-1) = 0.5. Before the first key the result is 0 and
// from the last key on it is 1. Keys closer than 1e-7 give 0 rather than dividing by almost
// nothing.
float CAnimationTween::GetSegmentT(float time) const
{
    if (mKeyTimes.empty())
        return 0.0f;
    const size_t a = static_cast<size_t>(FindSegment(time));
    if (time < mKeyTimes[a])
        return 0.0f;
    const size_t b = a + 1;
    if (b >= mKeyTimes.size())
        return 1.0f;
    const float difference = mKeyTimes[b] - mKeyTimes[a];
    return difference > 1e-7f ? (time - mKeyTimes[a]) / difference : 0.0f;
}

// Each segment holds a start value and a change, with no square or cube term. For example, values
// {2,5,4} give {2,3,0,0} and {5,-1,0,0}.
void CAnimationTween::BuildLinearSegments(const CurveValues& v, Curve& curve)
{
    curve.clear();
    for (size_t i = 0; i + 1 < v.size(); ++i)
        curve.push_back({v[i], v[i + 1] - v[i], 0.0f, 0.0f});
}

// A single value gives one flat segment, so segment 0 exists for a lone key. An empty list gives
// no segments.
void CAnimationTween::BuildLinearCurve(const CurveValues& v, Curve& curve)
{
    if (v.size() == 1)
        curve.assign(1, {v[0], 0.0f, 0.0f, 0.0f});
    else
        BuildLinearSegments(v, curve);
}

void CAnimationTween::BuildCurve(const CurveValues& v, Curve& curve)
{
    if (v.size() < 3)
        BuildLinearCurve(v, curve);
    else
        BuildNaturalSpline(v, curve);
}

namespace
{
// The Hermite segment from v0 to v1 with the slopes d0 and d1; flat when the ends are equal.
CurveSegment HermiteSegment(float v0, float v1, float d0, float d1, bool flatWhenEqual)
{
    // Equal ends give a constant segment, so the slopes cannot add a bump between two equal keys.
    // Otherwise the four coefficients sum to v1, which is the segment's value at u = 1.
    if (flatWhenEqual && v0 == v1)
        return {v0, 0.0f, 0.0f, 0.0f};
    return {v0, d0, 3.0f * (v1 - v0) - 2.0f * d0 - d1, 2.0f * (v0 - v1) + d0 + d1};
}
} // namespace

// The key slopes D are solved from 2D0+D1 = 3(v1-v0), Di-1+4Di+Di+1 = 3(vi+1-vi-1) and Dm-1+2Dm =
// 3(vm-vm-1). The solve uses pivots g, eliminated right sides e and back substitution. For
// example, values {0,1,0} give slopes 1.5, 0 and -1.5.
void CAnimationTween::BuildNaturalSpline(const CurveValues& v, Curve& curve)
{
    curve.clear();
    const size_t n = v.size();
    if (n < 3)
        return;
    const size_t m = n - 1;
    std::vector<float> g(n), e(n), D(n);
    g[0] = 0.5f;
    for (size_t i = 1; i < m; ++i)
        g[i] = 1.0f / (4.0f - g[i - 1]);
    g[m] = 1.0f / (2.0f - g[m - 1]);
    e[0] = 3.0f * (v[1] - v[0]) * g[0];
    for (size_t i = 1; i < m; ++i)
        e[i] = (3.0f * (v[i + 1] - v[i - 1]) - e[i - 1]) * g[i];
    e[m] = (3.0f * (v[m] - v[m - 1]) - e[m - 1]) * g[m];
    D[m] = e[m];
    for (size_t i = m; i-- > 0;)
        D[i] = e[i] - g[i] * D[i + 1];
    for (size_t i = 0; i < m; ++i)
        curve.push_back(HermiteSegment(v[i], v[i + 1], D[i], D[i + 1], true));
}

// Treats the values as a closed loop, with v[m] next to v[0] at both ends of the slope system. The
// corner coefficient is carried in w, and the last row is carried in H, F and G. The result has
// one segment per value, and the last segment runs from v[m] back to v[0] with no flattening.
void CAnimationTween::BuildSplineVariant(const CurveValues& v, Curve& curve)
{
    curve.clear();
    const size_t n = v.size();
    if (n < 3)
        return;
    const size_t m = n - 1;
    std::vector<float> z(m + 1), w(m + 1), y(m + 1), D(m + 1);
    z[1] = w[1] = 0.25f;
    y[0] = 0.75f * (v[1] - v[m]);
    float H = 4.0f;
    float F = 3.0f * (v[0] - v[m - 1]);
    float G = 1.0f;
    for (size_t k = 1; k <= m - 1; ++k)
    {
        z[k + 1] = 1.0f / (4.0f - z[k]);
        w[k + 1] = -z[k + 1] * w[k];
        y[k] = z[k + 1] * (3.0f * (v[k + 1] - v[k - 1]) - y[k - 1]);
        H -= G * w[k];
        F -= G * y[k - 1];
        G = -z[k] * G;
    }
    H -= (G + 1.0f) * (z[m] + w[m]);
    y[m] = F - (G + 1.0f) * y[m - 1];
    D[m] = y[m] / H;
    D[m - 1] = y[m - 1] - (z[m] + w[m]) * D[m];
    for (size_t k = m - 1; k-- > 0;)
        D[k] = y[k] - z[k + 1] * D[k + 1] - w[k + 1] * D[m];
    for (size_t i = 0; i < m; ++i)
        curve.push_back(HermiteSegment(v[i], v[i + 1], D[i], D[i + 1], true));
    curve.push_back(HermiteSegment(v[m], v[0], D[m], D[0], false));
}

void CAnimationImageTween::BuildAuxiliaryCurve(const CurveValues& v, Curve& curve) { BuildSplineVariant(v, curve); }

// Anything that is not a CAnimationObjectState is ignored. Every list gains one entry per accepted
// key, so index i means the same key in each list. A key without an image takes the target's
// current one, so the sprite does not go blank at that key.
void CAnimationImageTween::AddKeyFrame(const AnimationKeyFrame& frame)
{
    const auto* state = dynamic_cast<const CAnimationObjectState*>(&frame);
    if (state == nullptr)
        return;
    mKeyTimes.push_back(state->GetSceneTime());
    mX.push_back(NarrowToFloat(state->mPosition.mX));
    mY.push_back(NarrowToFloat(state->mPosition.mY));
    mRotation.push_back(NarrowToFloat(state->mRotation));
    mAlpha.push_back(NarrowToFloat(state->mAlpha));
    mScaleX.push_back(NarrowToFloat(state->mScaleX));
    mScaleY.push_back(NarrowToFloat(state->mScaleY));
    mShade.push_back(NarrowToFloat(state->mShade));
    mHighlight.push_back(NarrowToFloat(state->mHighlight));
    mAdditive.push_back(state->mAdditive);
    mMirrorX.push_back(state->mMirrorX);
    mMirrorY.push_back(state->mMirrorY);
    mVisible.push_back(state->mVisible);
    mRotationCenters.push_back(state->mRotationCenter);
    const bool hasImage = state->mImage.GetImage() != nullptr || mTarget == nullptr;
    mImages.push_back(hasImage ? state->mImage : mTarget->GetImage());
    SetDirty();
}

// Curves are not cleared here. They are rebuilt from the emptied lists on the next Update, because
// the tween is marked dirty.
void CAnimationImageTween::ClearKeyFrames()
{
    for (CurveValues* values : {&mX, &mY, &mRotation, &mAlpha, &mScaleX, &mScaleY, &mShade, &mHighlight})
        values->clear();
    mAdditive.clear();
    mMirrorX.clear();
    mMirrorY.clear();
    mVisible.clear();
    mRotationCenters.clear();
    mImages.clear();
    mKeyTimes.clear();
    SetDirty();
}

void CAnimationImageTween::ClearCurves()
{
    for (Curve* curve : {&mXCurve, &mYCurve, &mRotationCurve, &mAlphaCurve, &mScaleXCurve, &mScaleYCurve,
                         &mShadeCurve, &mHighlightCurve})
        curve->clear();
    mPath.clear();
    SetDirty();
}

// The flag is cleared only after ClearCurves, which itself marks the tween dirty. Every channel is
// built linearly here. For example, 2 segments with 8 samples each give a path of 17 points, since
// each segment's start point is its predecessor's end point.
void CAnimationImageTween::RebuildCurves()
{
    ClearCurves();
    mDirty = false;
    BuildLinearCurve(mX, mXCurve);
    BuildLinearCurve(mY, mYCurve);
    BuildLinearCurve(mRotation, mRotationCurve);
    BuildLinearCurve(mAlpha, mAlphaCurve);
    BuildLinearCurve(mScaleX, mScaleXCurve);
    BuildLinearCurve(mScaleY, mScaleYCurve);
    BuildLinearCurve(mShade, mShadeCurve);
    BuildLinearCurve(mHighlight, mHighlightCurve);
    if (mXCurve.empty() || mYCurve.size() < mXCurve.size())
        return;
    const auto sample = [this](size_t s, float u) {
        return Lumo::Point(SaturateToInt(mXCurve[s].EvaluateCubic(u)), SaturateToInt(mYCurve[s].EvaluateCubic(u)));
    };
    mPath.reserve(1 + mXCurve.size() * mSamplesPerSegment);
    mPath.push_back(sample(0, 0.0f));
    for (size_t s = 0; s < mXCurve.size(); ++s)
    {
        for (int j = 1; j <= mSamplesPerSegment; ++j)
            mPath.push_back(sample(s, static_cast<float>(j) / static_cast<float>(mSamplesPerSegment)));
    }
}

namespace
{
int ClampedColour(float value) { return static_cast<int>(std::clamp(value, 0.0f, 255.0f)); }
} // namespace

// The base call settles the local time and the stop flag before any curve is read. With keys
// {0,1,3} at time 2, the curves are read at segment 1 with u = 0.5, halfway between keys 1 and 2.
void CAnimationImageTween::Update(float time)
{
    CAnimationTween::Update(time);
    if (mDirty)
        RebuildCurves();
    if (mStopped || GetDuration() < mTime)
    {
        // Past the end, position, scale and colour keep their last values, and only the rotation
        // is replayed.
        ApplyEndState();
        return;
    }
    if (mTarget == nullptr)
        return;
    const int segment = FindSegment(mTime);
    const float u = GetSegmentT(mTime);
    // A NaN parameter fails both comparisons and counts as outside.
    if (segment < 0 || !(u >= 0.0f && u <= 1.0f))
        return;
    const size_t s = static_cast<size_t>(segment);
    CAnimationObject& target = *mTarget;
    if (s < mXCurve.size() && s < mYCurve.size())
        target.SetPosition(Lumo::FPoint(mXCurve[s].EvaluateCubic(u), mYCurve[s].EvaluateCubic(u)));
    if (s < mRotationCurve.size())
        target.SetRotationRadians(mRotationCurve[s].EvaluateCubic(u));
    // The centre of the key the segment runs to: it switches one key early.
    if (s + 1 < mRotationCenters.size())
        target.SetItemRotationCenter(mRotationCenters[s + 1]);
    if (s < mScaleXCurve.size())
        target.SetXScale(mScaleXCurve[s].EvaluateCubic(u));
    if (s < mScaleYCurve.size())
        target.SetYScale(mScaleYCurve[s].EvaluateCubic(u));
    if (s < mAlphaCurve.size())
        target.SetAlpha(ClampedColour(mAlphaCurve[s].EvaluateCubic(u)));
    if (s < mShadeCurve.size())
        target.SetShade(ClampedColour(mShadeCurve[s].EvaluateCubic(u)));
    if (s < mHighlightCurve.size())
        target.SetHighlight(ClampedColour(mHighlightCurve[s].EvaluateCubic(u)));

    // Flags and the image do not interpolate: they take the key at or before the time, so they
    // switch exactly at key times. Before the first key, key 0 is used.
    int k = std::max(FindKeyAtOrBefore(mTime), 0);
    if (static_cast<size_t>(k) > mMirrorX.size())
        k = static_cast<int>(mMirrorX.size()) - 1;
    if (k < 0)
        return;
    const size_t key = static_cast<size_t>(k);
    if (key < mMirrorX.size())
        target.SetMirroredX(mMirrorX[key]);
    if (key < mMirrorY.size())
        target.SetMirroredY(mMirrorY[key]);
    if (key < mVisible.size())
        target.SetVisible(mVisible[key]);
    if (key < mAdditive.size())
        target.SetAdditive(mAdditive[key]);
    if (key < mImages.size())
        target.SetImage(mImages[key]);
}

// Each key's rotation about its own centre is replayed in order, so the target ends with the last
// key's centre and angle.
void CAnimationImageTween::ApplyEndState()
{
    if (mTarget == nullptr)
        return;
    mTarget->ResetRotateAbout();
    for (size_t i = 0; i < mRotation.size() && i < mRotationCenters.size(); ++i)
    {
        const Lumo::FPoint& centre = mRotationCenters[i];
        mTarget->RotateAbout(mRotation[i], centre.mX, centre.mY);
        mTarget->SetItemRotationCenter(centre);
        mTarget->SetRotationRadians(mRotation[i]);
    }
}

// Path points are stored as ints, so they are rounded before scaling. Screen coordinates are
// saturated to kCoordinateLimit. Each key position gets a 4-by-4 square starting 2 pixels up and
// left of it.
void CAnimationImageTween::DrawPath(Lumo::Graphics* g)
{
    if (g == nullptr)
        return;
    g->SetColor(Lumo::Color(170, 255, 170, 255));
    const auto screenX = [g](float x) { return SaturateToInt(x * g->mScaleX + g->mScaleOrigX, kCoordinateLimit); };
    const auto screenY = [g](float y) { return SaturateToInt(y * g->mScaleY + g->mScaleOrigY, kCoordinateLimit); };
    for (size_t i = 1; i < mPath.size(); ++i)
    {
        const Lumo::Point& a = mPath[i - 1];
        const Lumo::Point& b = mPath[i];
        g->DrawLine(screenX(static_cast<float>(a.mX)), screenY(static_cast<float>(a.mY)),
                    screenX(static_cast<float>(b.mX)), screenY(static_cast<float>(b.mY)));
    }
    for (size_t i = 0; i < mX.size() && i < mY.size(); ++i)
        g->FillRect(screenX(mX[i]) - 2, screenY(mY[i]) - 2, 4, 4);
}

// other's matrix multiplies this one from the left, after MakeComplex.
void CAnimationTransform::Concatenate(const Lumo::Transform& other)
{
    MakeComplex();
    Lumo::Transform copy = other;
    mMatrix = copy.GetMatrix() * mMatrix;
}

void CAnimationTransform::ConcatenateInverse(const CAnimationTransform& other)
{
    MakeComplex();
    mMatrix = other.GetInverse() * mMatrix;
}

// The full matrix is inverted through a copy, so this transform is left unchanged.
Lumo::Matrix3 CAnimationTransform::GetInverse() const
{
    Lumo::Transform copy = *this;
    return copy.GetMatrix().Inverse();
}

// The base reset does not touch mMatrix, so it is set back to identity separately.
void CAnimationTransform::Reset()
{
    Lumo::Transform::Reset();
    mMatrix.LoadIdentity();
}
} // namespace LumoAnimation
