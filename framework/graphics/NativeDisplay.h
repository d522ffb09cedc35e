#pragma once

namespace Lumo
{
// The display's pixel format: 16 or 32 bits per pixel, each channel's mask, bit count (highest set
// bit minus lowest, plus one) and shift (lowest set bit). All 0 until the display fills them.
class NativeDisplay
{
public:
    int mRGBBits = 0;
    int mRedMask = 0;
    int mGreenMask = 0;
    int mBlueMask = 0;
    int mRedBits = 0;
    int mGreenBits = 0;
    int mBlueBits = 0;
    int mRedShift = 0;
    int mGreenShift = 0;
    int mBlueShift = 0;

    virtual ~NativeDisplay() = default;
};
} // namespace Lumo
