/*
 * Key frames hold named sprite states at a time, and sequences are lists of key frames searched
 * from either end. A key frame can set its states on a tree outright. It can also plan one step
 * per target it shares with the next key frame and run that plan at a fraction, interpolating
 * rotation, alpha, scale, shades, cel and position. Sequences find the key frames around a time.
 * They also make reversed copies for ping-pong play, and copies that start with a key frame
 * captured from the tree for blending in.
 */
#include "animation/AnimationSequence.h"

#include "animation/Sprite.h"
#include "animation/SpriteMath.h"
#include "framework/base/util/StringUtils.h"

namespace LumoAnimation
{
namespace
{
// a + (b - a) x f over the low 8 bits of two colour factors or cels, truncated toward zero.
int LerpByte(int from, int to, float fraction)
{
    // Only the low byte takes part. Example: 10 to 20 at 0.25 gives 12.5, which becomes 12.
    const double a = from & 0xff;
    const double b = to & 0xff;
    return SaturateToInt(a + (b - a) * static_cast<double>(fraction));
}

float LerpFloat(double from, double to, float fraction)
{
    // Computed in double, then narrowed to float.
    return NarrowToFloat(from + (to - from) * static_cast<double>(fraction));
}
} // namespace

CAnimationKeyFrame::CAnimationKeyFrame(float time) : mTime(time) {}

CAnimationKeyFrame::CAnimationKeyFrame(CSprite* root, float time) : mTime(time) { Capture(root); }

void CAnimationKeyFrame::AddFrame(const CSpriteState& state) { mFrames.push_back(state); }

bool CAnimationKeyFrame::HasAttribute(Lumo::XMLItem* element, const std::string& name)
{
    return HasXMLAttribute(element, name);
}

void CAnimationKeyFrame::RebuildIndex()
{
    // The index is rebuilt when its size differs from the frame count. When names repeat, the last
    // frame of a name is the one indexed.
    if (mTargetIndex.size() == mFrames.size())
        return;
    mTargetIndex.clear();
    for (const CSpriteState& frame : mFrames)
        mTargetIndex[frame.mName] = frame;
}

void CAnimationKeyFrame::ApplyStates(CSprite* root)
{
    ApplyStatesWith([root](const std::string& name) { return FindSprite(root, name); });
}

void CAnimationKeyFrame::ApplyStatesWith(const TargetFinder& find)
{
    RebuildIndex();
    // Frames are applied in list order, so with repeated names the last state lands.
    for (const CSpriteState& frame : mFrames)
    {
        if (CSprite* sprite = find(frame.mName))
            sprite->CopyStateFrom(&frame);
    }
}

void CAnimationKeyFrame::Apply(CSprite* root, CAnimationKeyFrame& next, float fraction)
{
    // A one-shot plan, built against the tree and dropped after a single run.
    std::vector<TargetStep> plan;
    PlanSteps(next, [root](const std::string& name) { return FindSprite(root, name); }, plan);
    RunPlan(plan, fraction);
}

void CAnimationKeyFrame::PlanSteps(CAnimationKeyFrame& next, const TargetFinder& find, std::vector<TargetStep>& plan)
{
    RebuildIndex();
    next.RebuildIndex();
    plan.clear();
    // One step per indexed name found in the tree. A name absent from next gets a null mTo, and
    // RunPlan then holds its state.
    for (const auto& entry : mTargetIndex)
    {
        CSprite* sprite = find(entry.first);
        if (sprite == nullptr)
            continue;
        const auto to = next.mTargetIndex.find(entry.first);
        // Steps point into both key frames' index maps, so a plan stays usable only while neither
        // key frame is changed or reassigned; CAnimation drops its plan whenever it resamples the
        // pair.
        plan.push_back(TargetStep{sprite, &entry.second, to != next.mTargetIndex.end() ? &to->second : nullptr});
    }
}

// Only the interpolated fields change; the rest follow when a key frame becomes current.
void CAnimationKeyFrame::RunPlan(const std::vector<TargetStep>& plan, float f)
{
    for (const TargetStep& step : plan)
    {
        CSprite* sprite = step.mSprite;
        const CSpriteState& a = *step.mFrom;
        if (step.mTo == nullptr)
        {
            sprite->CopyStateFrom(&a);
            continue;
        }
        const CSpriteState& b = *step.mTo;
        sprite->SetRotationRadians(LerpFloat(a.mRotation, b.mRotation, f));
        // Masking keeps the colour factors within a byte; the cel is not masked.
        sprite->SetAlpha(LerpByte(a.mAlpha, b.mAlpha, f) & 0xff);
        sprite->SetScaleX(LerpFloat(a.mScaleX, b.mScaleX, f));
        sprite->SetScaleY(LerpFloat(a.mScaleY, b.mScaleY, f));
        sprite->SetShade(LerpByte(a.mShade, b.mShade, f) & 0xff);
        sprite->SetHighlight(LerpByte(a.mHighlight, b.mHighlight, f) & 0xff);
        sprite->SetRShade(LerpByte(a.mRShade, b.mRShade, f) & 0xff);
        sprite->SetGShade(LerpByte(a.mGShade, b.mGShade, f) & 0xff);
        sprite->SetBShade(LerpByte(a.mBShade, b.mBShade, f) & 0xff);
        sprite->SetAnimCel(LerpByte(a.mAnimCel, b.mAnimCel, f));
        const Lumo::FPoint p = LerpPoint(a.mPosition.mX, a.mPosition.mY, b.mPosition.mX, b.mPosition.mY, f);
        sprite->SetPosition(p.mX, p.mY, false);
    }
}

// In single precision, as the positions were stored.
Lumo::FPoint CAnimationKeyFrame::LerpPoint(double x0, double y0, double x1, double y1, float fraction)
{
    const float ax = NarrowToFloat(x0);
    const float ay = NarrowToFloat(y0);
    const float bx = NarrowToFloat(x1);
    const float by = NarrowToFloat(y1);
    return Lumo::FPoint(ax + (bx - ax) * fraction, ay + (by - ay) * fraction);
}

void CAnimationKeyFrame::Capture(CSprite* sprite)
{
    if (sprite == nullptr)
        return;
    // The frame records the sprite beneath any decorators, while the walk goes on through the
    // decorated sprite's children.
    if (CSprite* undecorated = GetUndecoratedSprite(sprite))
        AddFrame(*undecorated);
    const int count = sprite->GetChildCount();
    for (int i = 0; i < count; ++i)
        Capture(sprite->GetChild(i));
}

bool CAnimationSequence::GetNextKeyFrame(CAnimationKeyFrame& out, float t)
{
    for (CAnimationKeyFrame& keyFrame : mKeyFrames)
    {
        // A key frame exactly at t counts as previous, not next. With key frames at 0, 1 and 2 and
        // t = 1, previous is 1 and next is 2.
        if (keyFrame.GetTime() > t)
        {
            out = keyFrame;
            return true;
        }
    }
    return false;
}

bool CAnimationSequence::GetPreviousKeyFrame(CAnimationKeyFrame& out, float t)
{
    for (auto it = mKeyFrames.rbegin(); it != mKeyFrames.rend(); ++it)
    {
        if (it->GetTime() <= t)
        {
            out = *it;
            return true;
        }
    }
    return false;
}

bool CAnimationSequence::IsLooping()
{
    // The sequence loops when its last key frame's directive is !loop, in any case.
    return !mKeyFrames.empty() && Lumo::ToLowerCase(mKeyFrames.back().GetDirective()) == "!loop";
}

// Key frames before time 0 (a blend-in's) have no place in the reversed run.
CAnimationSequence CAnimationSequence::MakeReversed(float t)
{
    CAnimationSequence reversed;
    reversed.mName = mName;
    const float last = mKeyFrames.empty() ? 0.0f : mKeyFrames.back().GetTime();
    for (auto it = mKeyFrames.rbegin(); it != mKeyFrames.rend(); ++it)
    {
        // The negated test also skips NaN times.
        if (!(it->GetTime() >= 0.0f))
            continue;
        CAnimationKeyFrame copy = *it;
        // Example: key frames at 0, 1 and 2, reversed at t = 2.03, get times 2.03, 3.03 and 4.03
        // and hold the states of 2, 1 and 0.
        copy.SetTime((last - it->GetTime()) + t);
        reversed.mKeyFrames.push_back(copy);
    }
    if (!reversed.mKeyFrames.empty())
    {
        // The new first key frame is the old last one, carrying the end directive. That directive
        // is cleared there and set on the new last key frame, replacing whatever that frame had.
        reversed.mKeyFrames.front().SetDirective("");
        if (!mKeyFrames.empty())
            reversed.mKeyFrames.back().SetDirective(mKeyFrames.back().GetDirective());
    }
    return reversed;
}

CAnimationSequence CAnimationSequence::MakeBlendIn(CSprite* root, float duration)
{
    // Durations that are zero, negative or NaN return the sequence unchanged.
    if (!(duration > 0.0f))
        return *this;
    CAnimationSequence blended;
    blended.mName = mName;
    blended.mKeyFrames.reserve(mKeyFrames.size() + 1);
    // The captured pose at -duration lets local time starting at -duration move the tree from
    // where it stands to the sequence's first key frame.
    blended.mKeyFrames.emplace_back(root, -duration);
    blended.mKeyFrames.insert(blended.mKeyFrames.end(), mKeyFrames.begin(), mKeyFrames.end());
    return blended;
}

void CAnimationSequence::AddKeyFrame(const CAnimationKeyFrame& keyFrame) { mKeyFrames.push_back(keyFrame); }

bool CAnimationSequence::HasAttribute(Lumo::XMLItem* element, const std::string& name)
{
    return HasXMLAttribute(element, name);
}
} // namespace LumoAnimation
