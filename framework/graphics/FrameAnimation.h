#pragma once

#include <vector>

namespace Lumo
{
enum FrameAnimType
{
    FrameAnimNone = 0,
    FrameAnimOnce = 1,
    FrameAnimPingPong = 2,
    FrameAnimLoop = 3
};

// Maps a time of the caller's animation clock to the cel an image shows. Filled from the resource
// manifest, then finished with Compute.
class FrameAnimation
{
public:
    int mType = FrameAnimNone;
    int mFrameDelay = 1;
    int mFrameCount = 1;
    std::vector<int> mPerFrameDelays;
    std::vector<int> mFrameMap;
    int mTotalTime = 0;

    void SetPerFrameDelay(int theFrame, int theDelay);
    void Compute(int theCelCount, int theBeginDelay, int theEndDelay);
    int GetCel(int theTime) const;
    int FindPerFrameIndex(int theTime) const;
};
} // namespace Lumo
