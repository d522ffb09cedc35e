/*
 * Stands in for a 3D device in tests, logging each call as text through Call and optionally
 * failing one chosen call by name. Draws keep copies of their vertices and the texture set at
 * stage 0, and a render target is stored only after SetRenderTarget succeeds. Textures it creates
 * report their own locks and unlocks back through the same Call, so the log and the planned
 * failure cover them too.
 */
#include "platform/FakeDevice3D.h"

#include <cstdio>

namespace Platform
{
namespace
{
// The texture keeps a reference to its device, so the device must outlive every texture it made.
class FakeTexture3D : public Texture3D
{
public:
    FakeTexture3D(FakeDevice3D& device, int width, int height, int format)
        : Texture3D(width, height, format), mDevice(device)
    {
    }
    Result Lock(LockedTexture& locked) override
    {
        // The lock count rises even when the planned failure refuses the lock.
        ++mDevice.mTextureLocks;
        const Result result = mDevice.Call("Lock Texture");
        return Failed(result) ? result : Texture3D::Lock(locked);
    }
    Result Unlock() override
    {
        const Result result = mDevice.Call("Texture Unlock");
        // The base unlock always runs, so a planned failure here still leaves the texture
        // unlocked; the planned failure takes precedence in the result.
        const Result unlocked = Texture3D::Unlock();
        return Failed(result) ? result : unlocked;
    }

private:
    FakeDevice3D& mDevice;
};
} // namespace

FakeDevice3D::FakeDevice3D()
{
    // Default caps allow textures from 1 to 1024 pixels per side with an aspect ratio of at most
    // 8.
    mCaps.mMinTextureWidth = mCaps.mMinTextureHeight = 1;
    mCaps.mMaxTextureWidth = mCaps.mMaxTextureHeight = 1024;
    mCaps.mMaxTextureAspectRatio = 8;
    mCaps.mTextureCaps = kTextureCapsAlphaPalette;
    mIdentity.mDriver = "fake";
    mIdentity.mDescription = "Fake Hardware Renderer";
    mIdentity.mGuid[0] = 0x42;
}

// The log line is the name alone when no detail is given, e.g. "BeginScene", or else the name, a
// space and the detail, e.g. "Clear FF000000".
Result FakeDevice3D::Call(const std::string& name, const std::string& detail)
{
    mCalls.push_back(detail.empty() ? name : name + " " + detail);
    if (name != mFailCall)
        return DD_OK;
    // The counter counts only calls of the failing name and is never reset, e.g. with occurrence 1
    // the second such call fails and the first and third succeed.
    const int index = mSeen++;
    return mFailOccurrence < 0 || index == mFailOccurrence ? mFailResult : DD_OK;
}

// Matching is by prefix, so "SetTexture" also counts "SetTextureStageState" lines, and an empty
// prefix counts every call.
int FakeDevice3D::CountCalls(const std::string& prefix) const
{
    int count = 0;
    for (const std::string& call : mCalls)
        count += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

Result FakeDevice3D::GetCaps(Device3DCaps& caps)
{
    caps = mCaps;
    return Call("GetCaps");
}

Result FakeDevice3D::EnumTextureFormats(std::vector<int>& formats)
{
    formats = mFormats;
    return Call("EnumTextureFormats");
}

Result FakeDevice3D::GetAdapterIdentity(AdapterIdentity& identity)
{
    identity = mIdentity;
    return Call("GetAdapterIdentity");
}

Result FakeDevice3D::GetAvailableVidMem(uint32_t& total, uint32_t& free)
{
    total = free = mVidMemTotal;
    // The planned failure is logged but not returned; the result is always mVidMemResult, and
    // total and free both report mVidMemTotal.
    Call("GetAvailableVidMem");
    return mVidMemResult;
}

Result FakeDevice3D::SetRenderTarget(const SurfacePtr& target)
{
    const Result result = Call("SetRenderTarget");
    if (!Failed(result))
        mTarget = target;
    return result;
}

Result FakeDevice3D::LockRenderTarget(LockedSurface& locked)
{
    Result result = Call("LockRenderTarget");
    if (Failed(result))
        return result;
    // The planned failure is checked before the target, so it wins even when no target is set.
    if (!mTarget)
        return DDERR_NOTINITIALIZED;
    result = mTarget->Lock(locked);
    // The override applies after the lock, whatever its result.
    if (mTargetBits != 0)
        locked.mFormat.mBitCount = mTargetBits;
    return result;
}

// The planned failure is logged but ignored; only a missing target or the surface's unlock decides
// the result.
Result FakeDevice3D::UnlockRenderTarget()
{
    Call("UnlockRenderTarget");
    return mTarget ? mTarget->Unlock() : DDERR_NOTINITIALIZED;
}

Result FakeDevice3D::SetViewport(int x, int y, int width, int height)
{
    char detail[64];
    std::snprintf(detail, sizeof(detail), "%d %d %d %d", x, y, width, height);
    return Call("SetViewport", detail);
}

Result FakeDevice3D::CreateTexture(int width, int height, int format, Texture3DPtr& texture)
{
    // The output is cleared first, so any failure leaves it empty.
    texture.reset();
    char detail[64];
    std::snprintf(detail, sizeof(detail), "%dx%d %d", width, height, format);
    const Result result = Call("CreateTexture", detail);
    if (Failed(result))
        return result;
    // Only successful creations count.
    ++mTexturesCreated;
    texture = std::make_shared<FakeTexture3D>(*this, width, height, format);
    return DD_OK;
}

Result FakeDevice3D::CreatePalette(const uint32_t* entries, Palette3DPtr& palette)
{
    palette.reset();
    const Result result = Call("CreatePalette");
    if (!Failed(result))
        palette = std::make_shared<Palette3D>(entries);
    return result;
}

Result FakeDevice3D::BeginScene() { return Call("BeginScene"); }

Result FakeDevice3D::EndScene() { return Call("EndScene"); }

Result FakeDevice3D::Clear(uint32_t argb)
{
    char detail[16];
    std::snprintf(detail, sizeof(detail), "%08X", argb);
    return Call("Clear", detail);
}

Result FakeDevice3D::SetRenderState(RenderState state, uint32_t value)
{
    char detail[32];
    std::snprintf(detail, sizeof(detail), "%d %u", static_cast<int>(state), value);
    return Call("SetRenderState", detail);
}

Result FakeDevice3D::SetTextureStageState(int stage, StageState state, uint32_t value)
{
    char detail[48];
    std::snprintf(detail, sizeof(detail), "%d %d %u", stage, static_cast<int>(state), value);
    return Call("SetTextureStageState", detail);
}

Result FakeDevice3D::SetTexture(int stage, const Texture3DPtr& texture)
{
    const Result result = Call("SetTexture", texture ? "texture" : "none");
    // The stage 0 texture is remembered even when the call fails, as a raw pointer used by later
    // draws.
    if (stage == 0)
        mTexture = texture.get();
    return result;
}

// The flags are ignored; the vertices are copied only when the draw succeeds.
Result FakeDevice3D::DrawPrimitive(Primitive type, const TLVertex* vertices, int count, uint32_t)
{
    char detail[32];
    std::snprintf(detail, sizeof(detail), "%d %d", static_cast<int>(type), count);
    const Result result = Call("DrawPrimitive", detail);
    if (!Failed(result))
        mDraws.push_back(Draw{type, std::vector<TLVertex>(vertices, vertices + count), mTexture});
    return result;
}
} // namespace Platform
