#pragma once

#include "framework/app/LumoAppBase.h"
#include "framework/graphics/D3DInterface.h"
#include "framework/graphics/DDInterface.h"
#include "framework/graphics/DisplayDevice.h"
#include "framework/graphics/MemoryImage.h"
#include "platform/FakeDevice3D.h"

#include <functional>
#include <memory>

namespace LumoTest
{
// A headless display whose 3D devices are fakes, set up by the test before each is handed out.
class FakeDisplay3D : public Lumo::HeadlessDisplayDevice
{
public:
    using HeadlessDisplayDevice::HeadlessDisplayDevice;

    Platform::Result Create3DDevice(std::unique_ptr<Platform::Device3D>& device) override
    {
        auto fake = std::make_unique<Platform::FakeDevice3D>();
        if (mSetup)
            mSetup(*fake);
        mFake = fake.get();
        device = std::move(fake);
        return Platform::DD_OK;
    }

    std::function<void(Platform::FakeDevice3D&)> mSetup;
    Platform::FakeDevice3D* mFake = nullptr;
};

// An application whose display starts in 3D on a fake device (or, with useFake false, on SDL's
// software renderer drawing into the headless display's memory).
class Display3DFixture
{
public:
    explicit Display3DFixture(std::function<void(Platform::FakeDevice3D&)> setup = nullptr, bool useFake = true,
                              int width = 64, int height = 48)
    {
        mApp.mWidth = width;
        mApp.mHeight = height;
        mApp.mDDInterface = std::make_unique<Lumo::DDInterface>(&mApp);
        if (useFake)
        {
            auto device = std::make_unique<FakeDisplay3D>();
            device->mSetup = std::move(setup);
            mDevice = device.get();
            Display().SetDevice(std::move(device));
        }
        else
        {
            Display().SetDevice(std::make_unique<Lumo::HeadlessDisplayDevice>());
        }
        Display().mIs3D = true;
    }
    ~Display3DFixture() { mApp.mDDInterface.reset(); }

    int Init() { return Display().Init(nullptr, true); }
    Lumo::DDInterface& Display() { return *mApp.mDDInterface; }
    Lumo::D3DInterface& Renderer() { return *Display().mD3DInterface; }
    Platform::FakeDevice3D& Fake() { return *mDevice->mFake; }

    Lumo::LumoAppBase mApp;
    FakeDisplay3D* mDevice = nullptr;
};

// An image of the application (which drops its textures with it), filled by a generator of (x, y).
inline std::unique_ptr<Lumo::MemoryImage> MakeImage(Lumo::ImageHost* host, int width, int height,
                                                    const std::function<uint32_t(int, int)>& pixel)
{
    auto image = std::make_unique<Lumo::MemoryImage>(host);
    image->Create(width, height);
    uint32_t* bits = image->GetBits();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits[y * width + x] = pixel(x, y);
    image->BitsChanged();
    return image;
}
} // namespace LumoTest
