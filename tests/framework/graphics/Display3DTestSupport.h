/*
 * Helpers for testing the 3D display path: display devices that hand out fake or renamed 3D
 * devices, a fixture that builds an application whose display starts in 3D, and a function that
 * fills an image pixel by pixel. The fixture installs a FakeDisplay3D, whose setup callback runs
 * on each fake before the display receives it, and keeps a raw pointer so a test can reach the
 * latest fake through Fake(). NamedDevice3D forwards every call to the software renderer except
 * the adapter identity, so the display's adapter checks see whatever name and software flag a test
 * picks.
 */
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

    // Each call makes a new fake, lets the test configure it, records it and hands it over. The
    // caller owns the device, so mFake points at the most recent one only while it lives.
    Platform::Result Create3DDevice(std::unique_ptr<Platform::Device3D>& device) override
    {
        auto fake = std::make_unique<Platform::FakeDevice3D>();
        if (mSetup)
            mSetup(*fake);
        mFake = fake.get();
        device = std::move(fake);
        return Platform::DD_OK;
    }

    // When empty, each fake is handed out unchanged.
    std::function<void(Platform::FakeDevice3D&)> mSetup;
    Platform::FakeDevice3D* mFake = nullptr;
};

// SDL's software renderer under another adapter's name: a test can make it count as hardware.
class NamedDevice3D : public Platform::Device3D
{
public:
    // The inner device is the software renderer from CreateSoftwareDevice3D. software defaults to
    // false, so the device reports itself as hardware.
    explicit NamedDevice3D(std::string description, bool software = false)
        : mDescription(std::move(description)), mSoftware(software)
    {
        Platform::CreateSoftwareDevice3D(mInner);
    }
    // This is the one call not forwarded: the identity is reset, then given the chosen description
    // and software flag.
    Platform::Result GetAdapterIdentity(Platform::AdapterIdentity& identity) override
    {
        identity = Platform::AdapterIdentity();
        identity.mDescription = mDescription;
        identity.mDriver = "named";
        identity.mGuid[0] = 7;
        identity.mSoftware = mSoftware;
        return Platform::DD_OK;
    }
    // From here on every call passes straight to the inner software device, so drawing behaves
    // exactly as the software renderer's does.
    Platform::Result GetCaps(Platform::Device3DCaps& caps) override { return mInner->GetCaps(caps); }
    Platform::Result EnumTextureFormats(std::vector<int>& formats) override
    {
        return mInner->EnumTextureFormats(formats);
    }
    Platform::Result GetAvailableVidMem(uint32_t& total, uint32_t& free) override
    {
        return mInner->GetAvailableVidMem(total, free);
    }
    Platform::Result SetRenderTarget(const Platform::SurfacePtr& target) override
    {
        return mInner->SetRenderTarget(target);
    }
    const Platform::SurfacePtr& GetRenderTarget() const override { return mInner->GetRenderTarget(); }
    Platform::Result LockRenderTarget(Platform::LockedSurface& locked) override
    {
        return mInner->LockRenderTarget(locked);
    }
    Platform::Result UnlockRenderTarget() override { return mInner->UnlockRenderTarget(); }
    Platform::Result SetViewport(int x, int y, int w, int h) override { return mInner->SetViewport(x, y, w, h); }
    Platform::Result CreateTexture(int w, int h, int format, Platform::Texture3DPtr& texture) override
    {
        return mInner->CreateTexture(w, h, format, texture);
    }
    Platform::Result CreatePalette(const uint32_t* entries, Platform::Palette3DPtr& palette) override
    {
        return mInner->CreatePalette(entries, palette);
    }
    Platform::Result BeginScene() override { return mInner->BeginScene(); }
    Platform::Result EndScene() override { return mInner->EndScene(); }
    Platform::Result Clear(uint32_t argb) override { return mInner->Clear(argb); }
    Platform::Result SetRenderState(Platform::RenderState state, uint32_t value) override
    {
        return mInner->SetRenderState(state, value);
    }
    Platform::Result SetTextureStageState(int stage, Platform::StageState state, uint32_t value) override
    {
        return mInner->SetTextureStageState(stage, state, value);
    }
    Platform::Result SetTexture(int stage, const Platform::Texture3DPtr& texture) override
    {
        return mInner->SetTexture(stage, texture);
    }
    Platform::Result DrawPrimitive(Platform::Primitive type, const Platform::TLVertex* v, int count,
                                   uint32_t flags) override
    {
        return mInner->DrawPrimitive(type, v, count, flags);
    }

private:
    std::unique_ptr<Platform::Device3D> mInner;
    std::string mDescription;
    bool mSoftware;
};

// A headless display whose 3D devices are the software renderer named as a hardware adapter.
class HardwareNamedDisplay : public Lumo::HeadlessDisplayDevice
{
public:
    using HeadlessDisplayDevice::HeadlessDisplayDevice;
    // Each time the display asks, this returns a fresh NamedDevice3D with a hardware adapter's
    // description and the software flag left false.
    Platform::Result Create3DDevice(std::unique_ptr<Platform::Device3D>& device) override
    {
        device = std::make_unique<NamedDevice3D>("SDL renderer opengl (Radeon)");
        return Platform::DD_OK;
    }
};

// An application whose display starts in 3D on a fake device (or, with useFake false, on SDL's
// software renderer drawing into the headless display's memory).
class Display3DFixture
{
public:
    // setup runs on each fake device. It is ignored when useFake is false, and mDevice then stays
    // null.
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
        // Set before Init, so the display is initialized for 3D from the start.
        Display().mIs3D = true;
    }
    // The display is released first, while the rest of the application is still intact.
    ~Display3DFixture() { mApp.mDDInterface.reset(); }

    int Init() { return Display().Init(nullptr, true); }
    Lumo::DDInterface& Display() { return *mApp.mDDInterface; }
    // Renderer() dereferences mD3DInterface, and Fake() dereferences mDevice and the latest fake,
    // with no null checks. Renderer() needs a display that has made its D3DInterface, and Fake()
    // needs useFake and a device that has been handed out.
    Lumo::D3DInterface& Renderer() { return *Display().mD3DInterface; }
    Platform::FakeDevice3D& Fake() { return *mDevice->mFake; }

    Lumo::LumoAppBase mApp;
    FakeDisplay3D* mDevice = nullptr;
};

// An image of the application (which drops its textures with it), filled by a generator of (x, y).
inline std::unique_ptr<Lumo::MemoryImage> MakeImage(Lumo::ImageHost* host, int width, int height,
                                                    const std::function<uint32_t(int, int)>& pixel)
{
    // Passing the application as host ties the image to it. Pixels are written row-major at y *
    // width + x, and BitsChanged runs only after every pixel is set.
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
