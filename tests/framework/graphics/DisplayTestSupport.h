#pragma once

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace LumoTest
{
// An application with a display on a scripted headless device.
class DisplayFixture
{
public:
    explicit DisplayFixture(Lumo::HeadlessDisplayParams params = Lumo::HeadlessDisplayParams())
    {
        mApp.mWidth = 64;
        mApp.mHeight = 48;
        mApp.mDDInterface = std::make_unique<Lumo::DDInterface>(&mApp);
        auto device = std::make_unique<Lumo::HeadlessDisplayDevice>(std::move(params));
        mDevice = device.get();
        Display().SetDevice(std::move(device));
    }
    ~DisplayFixture() { mApp.mDDInterface.reset(); }

    Lumo::DDInterface& Display() { return *mApp.mDDInterface; }
    // Full screen at the given depth (16 or 32), or windowed on the desktop's depth (0).
    int Init(int bits)
    {
        if (bits == 0)
            return Display().Init(nullptr, true);
        mApp.mColorDepth = bits;
        return Display().Init(nullptr, false);
    }

    Lumo::LumoAppBase mApp;
    Lumo::HeadlessDisplayDevice* mDevice = nullptr;
};

// The colour bits of a pixel (32-bit blitters may leave the unused byte set).
inline uint32_t PixelAt(Platform::Surface& surface, int x, int y)
{
    Platform::LockedSurface locked;
    if (Platform::Failed(surface.Lock(locked)))
        return 0xDEADBEEF;
    const uint8_t* row = locked.mBits + static_cast<ptrdiff_t>(y) * locked.mPitch;
    const uint32_t value = locked.mFormat.mBitCount == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                           : reinterpret_cast<const uint32_t*>(row)[x];
    surface.Unlock();
    return value & locked.mFormat.ColorMask();
}
} // namespace LumoTest
