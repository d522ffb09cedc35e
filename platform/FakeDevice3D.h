#pragma once

#include "platform/Device3D.h"

#include <string>
#include <vector>

// A 3D device for tests: it draws nothing, records every call as a line of text and every draw
// with its vertices, reports the caps, formats and identity it is given, and fails the chosen
// call (by name, its n-th occurrence) with the chosen result.
namespace Platform
{
class FakeDevice3D : public Device3D
{
public:
    struct Draw
    {
        Primitive mType;
        std::vector<TLVertex> mVertices;
        Texture3D* mTexture;
    };

    Device3DCaps mCaps;
    std::vector<int> mFormats{kTextureA8R8G8B8, kTextureA4R4G4B4, kTextureR5G6B5, kTexturePalette8};
    AdapterIdentity mIdentity;
    Result mVidMemResult = DDERR_UNSUPPORTED;
    uint32_t mVidMemTotal = 0;
    int mTargetBits = 0; // reported by LockRenderTarget in place of the surface's (0: the surface's)

    std::string mFailCall;   // e.g. "DrawPrimitive", "SetTexture", "Lock Texture", "CreateTexture"
    int mFailOccurrence = 0; // 0: the first call of that name; -1: every one
    Result mFailResult = DDERR_GENERIC;

    std::vector<std::string> mCalls;
    std::vector<Draw> mDraws;
    int mTexturesCreated = 0;
    int mTextureLocks = 0;

    FakeDevice3D();

    Result GetCaps(Device3DCaps& caps) override;
    Result EnumTextureFormats(std::vector<int>& formats) override;
    Result GetAdapterIdentity(AdapterIdentity& identity) override;
    Result GetAvailableVidMem(uint32_t& total, uint32_t& free) override;
    Result SetRenderTarget(const SurfacePtr& target) override;
    const SurfacePtr& GetRenderTarget() const override { return mTarget; }
    Result LockRenderTarget(LockedSurface& locked) override;
    Result UnlockRenderTarget() override;
    Result SetViewport(int x, int y, int width, int height) override;
    Result CreateTexture(int width, int height, int format, Texture3DPtr& texture) override;
    Result CreatePalette(const uint32_t* entries, Palette3DPtr& palette) override;
    Result BeginScene() override;
    Result EndScene() override;
    Result Clear(uint32_t argb) override;
    Result SetRenderState(RenderState state, uint32_t value) override;
    Result SetTextureStageState(int stage, StageState state, uint32_t value) override;
    Result SetTexture(int stage, const Texture3DPtr& texture) override;
    Result DrawPrimitive(Primitive type, const TLVertex* vertices, int count, uint32_t flags) override;

    // Records the call and answers with the planned failure when it is the chosen one.
    Result Call(const std::string& name, const std::string& detail = std::string());
    // The recorded calls whose line starts with the prefix.
    int CountCalls(const std::string& prefix) const;

private:
    SurfacePtr mTarget;
    Texture3D* mTexture = nullptr;
    int mSeen = 0;
};
} // namespace Platform
