/*
 * Turns a time on the caller's animation clock into the cel an image shows. The type, base delay,
 * optional per-frame delays and frame map are set first. Compute then fixes the frame count, fills
 * unset delays and sums the cycle length. GetCel reads only that result: it wraps the time into
 * one cycle and finds the frame either by the fixed delay or by walking the per-frame delays
 * through FindPerFrameIndex.
 */
#include "framework/graphics/FrameAnimation.h"

#include <cstddef>

namespace Lumo
{
void FrameAnimation::SetPerFrameDelay(int theFrame, int theDelay)
{
    if (theFrame < 0)
        return;
    if (static_cast<std::size_t>(theFrame) >= mPerFrameDelays.size())
        mPerFrameDelays.resize(static_cast<std::size_t>(theFrame) + 1, 0);
    mPerFrameDelays[static_cast<std::size_t>(theFrame)] = theDelay;
}

void FrameAnimation::Compute(int theCelCount, int theBeginDelay, int theEndDelay)
{
    mFrameCount = theCelCount > 0 ? theCelCount : 1;
    if (mFrameDelay <= 0)
        mFrameDelay = 1;

    if (mType == FrameAnimPingPong && mFrameCount > 1)
    {
        // Forward through every cel, then back without repeating either end.
        mFrameMap.resize(static_cast<std::size_t>(2 * theCelCount - 2));
        std::size_t k = 0;
        for (int i = 0; i < theCelCount; ++i)
            mFrameMap[k++] = i;
        for (int i = theCelCount - 2; i >= 1; --i)
            mFrameMap[k++] = i;
    }

    if (!mFrameMap.empty())
        mFrameCount = static_cast<int>(mFrameMap.size());

    if (theBeginDelay > 0)
        SetPerFrameDelay(0, theBeginDelay);
    if (theEndDelay > 0)
        SetPerFrameDelay(mFrameCount - 1, theEndDelay);

    if (!mPerFrameDelays.empty())
    {
        // Entries past the last frame are dropped. For example, 3 frames with delay 10 and
        // per-frame delays {30} become {30,10,10}, for a total of 50.
        mPerFrameDelays.resize(static_cast<std::size_t>(mFrameCount), 0);
        mTotalTime = 0;
        for (int& delay : mPerFrameDelays)
        {
            if (delay < 1)
                delay = mFrameDelay;
            mTotalTime += delay;
        }
    }
    else
    {
        mTotalTime = mFrameCount * mFrameDelay;
    }

    if (!mFrameMap.empty())
        mFrameMap.resize(static_cast<std::size_t>(mFrameCount), 0);
}

int FrameAnimation::GetCel(int theTime) const
{
    if (mType == FrameAnimOnce && theTime >= mTotalTime)
        return mFrameMap.empty() ? mFrameCount - 1 : mFrameMap.back();

    // A record never finished by Compute has no length: it rests on its first frame.
    if (mTotalTime <= 0 || mFrameDelay <= 0 || mFrameCount <= 0)
        return mFrameMap.empty() ? 0 : mFrameMap.front();

    int t = theTime % mTotalTime;
    // C++ % keeps the sign of the time, so -30 on a 100 cycle gives -30, which is moved to 70.
    if (t < 0)
        t += mTotalTime;
    int frame;
    if (!mPerFrameDelays.empty())
        frame = FindPerFrameIndex(t);
    else
        frame = (t / mFrameDelay) % mFrameCount;

    if (!mFrameMap.empty())
    {
        // A map shorter than the cycle (never finished by Compute) rests on its last entry.
        if (static_cast<std::size_t>(frame) >= mFrameMap.size())
            return mFrameMap.back();
        return mFrameMap[static_cast<std::size_t>(frame)];
    }
    return frame;
}

int FrameAnimation::FindPerFrameIndex(int theTime) const
{
    int t = theTime;
    for (int i = 0; i < mFrameCount && static_cast<std::size_t>(i) < mPerFrameDelays.size(); ++i)
    {
        t -= mPerFrameDelays[static_cast<std::size_t>(i)];
        // With delays {30,10,10} and time 35, the count is 5 after the first delay and -5 after
        // the second, so the result is frame 1.
        if (t < 0)
            return i;
    }
    return mFrameCount - 1;
}
} // namespace Lumo
