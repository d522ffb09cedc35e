#pragma once

#include "framework/base/types/Matrix.h"
#include "framework/base/types/Rect.h"
#include "framework/base/types/Transform.h"
#include "framework/graphics/SharedImage.h"

#include <vector>

namespace Lumo
{
class Graphics;
}

namespace LumoAnimation
{
class AnimationKeyFrame;
class CAnimationObject;

// A NaN scene time is the start, an infinite one the far end of float's range, where a loop
// still finds its place.
float FiniteSceneTime(float time);

// One segment of a curve: a0 + u (a1 + u (a2 + u a3)) for u in [0, 1].
struct CurveSegment
{
    float a0 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float a3 = 0.0f;

    float EvaluateCubic(float u) const { return a0 + u * (a1 + u * (a2 + u * a3)); }
};
using Curve = std::vector<CurveSegment>;
using CurveValues = std::vector<float>;

// Key times, the clock with loop and stop, the segment search and the curve builders.
class CAnimationTween
{
public:
    explicit CAnimationTween(CAnimationObject* target) : mTarget(target) {}
    CAnimationTween(const CAnimationTween&) = delete;
    CAnimationTween& operator=(const CAnimationTween&) = delete;
    virtual ~CAnimationTween() = default;

    // Sets the clock: looping wraps it into (0, duration], running past the end stops.
    virtual void Update(float time);
    virtual void DrawPath(Lumo::Graphics* g) = 0;
    virtual void AddKeyFrame(const AnimationKeyFrame& frame) = 0;
    virtual void RebuildCurves() = 0;
    virtual void ClearCurves() = 0;
    virtual bool GetLoop() const { return mLoop; }
    virtual void SetLoop(bool loop) { mLoop = loop; }
    virtual bool IsStopped() const { return mStopped; }
    virtual void SetStopped(bool stopped) { mStopped = stopped; }

    // Each builder empties the curve first.
    virtual void BuildNaturalSpline(const CurveValues& v, Curve& curve);
    virtual void BuildSplineVariant(const CurveValues& v, Curve& curve);
    virtual void BuildLinearSegments(const CurveValues& v, Curve& curve);
    virtual void BuildCurve(const CurveValues& v, Curve& curve);
    virtual void BuildLinearCurve(const CurveValues& v, Curve& curve);

    // The time of the last key, 0 without keys.
    virtual float GetDuration();
    // A time on a key belongs to the segment ending there; past the last key, the last index.
    virtual int FindSegment(float time) const;
    virtual int FindKeyAtOrBefore(float time) const;
    virtual float GetSegmentT(float time) const;
    virtual void SetDirty() { mDirty = true; }

    float GetTime() const { return mTime; }
    const std::vector<float>& GetKeyTimes() const { return mKeyTimes; }

protected:
    CAnimationObject* mTarget;
    std::vector<float> mKeyTimes;
    float mTime = 0.0f;
    float mDuration = 0.0f;
    bool mLoop = false;
    bool mStopped = false;
    bool mDirty = true;
};

// Plays an object's key frames onto it: eight properties piecewise linear, the rest stepped.
class CAnimationImageTween : public CAnimationTween
{
public:
    static constexpr int kSamplesPerSegment = 48;

    explicit CAnimationImageTween(CAnimationObject* target) : CAnimationTween(target) {}

    void Update(float time) override;
    void DrawPath(Lumo::Graphics* g) override;
    // Only object states are taken.
    void AddKeyFrame(const AnimationKeyFrame& frame) override;
    void RebuildCurves() override;
    void ClearCurves() override;
    virtual void ClearKeyFrames();
    // A closed spline through the values, as BuildSplineVariant, whose last segment runs back to
    // the first value: a curve for looping motion. Nothing calls it yet.
    virtual void BuildAuxiliaryCurve(const CurveValues& v, Curve& curve);

    const std::vector<Lumo::Point>& GetPath() const { return mPath; }

private:
    void ApplyEndState();

    Curve mXCurve, mYCurve, mRotationCurve, mAlphaCurve, mScaleXCurve, mScaleYCurve, mShadeCurve, mHighlightCurve;
    std::vector<Lumo::Point> mPath;
    int mSamplesPerSegment = kSamplesPerSegment;
    CurveValues mX, mY;
    std::vector<Lumo::SharedImageHandle> mImages;
    CurveValues mRotation;
    std::vector<Lumo::FPoint> mRotationCenters;
    CurveValues mAlpha, mScaleX, mScaleY, mShade, mHighlight;
    std::vector<bool> mAdditive, mMirrorX, mMirrorY, mVisible;
};

// The transform an object accumulates from rotations about points.
class CAnimationTransform : public Lumo::Transform
{
public:
    virtual ~CAnimationTransform() = default;
    // T acts after what is already here.
    virtual void Concatenate(const Lumo::Transform& other);
    // The inverse of the other acts after what is already here, undoing it when it was the last
    // thing concatenated.
    virtual void ConcatenateInverse(const CAnimationTransform& other);
    // The matrix that undoes this one (the identity for a singular one).
    virtual Lumo::Matrix3 GetInverse() const;
    virtual void Reset();
};
} // namespace LumoAnimation
