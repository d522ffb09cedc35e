#include "platform/Device3D.h"

#include "platform/RendererProbe.h"
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace Platform
{
int TextureBytesPerTexel(int format)
{
    switch (format)
    {
    case kTextureA8R8G8B8:
        return 4;
    case kTextureA4R4G4B4:
    case kTextureR5G6B5:
        return 2;
    case kTexturePalette8:
        return 1;
    default:
        return 0;
    }
}

Palette3D::Palette3D(const uint32_t* entries) { std::memcpy(mEntries, entries, sizeof(mEntries)); }

void Palette3D::GetEntries(uint32_t* entries) const { std::memcpy(entries, mEntries, sizeof(mEntries)); }

Texture3D::Texture3D(int width, int height, int format)
    : mWidth(width), mHeight(height), mFormat(format), mPitch(width * TextureBytesPerTexel(format)),
      mTexels(new uint8_t[static_cast<size_t>(mPitch) * static_cast<size_t>(height)]())
{
}

Texture3D::~Texture3D() = default;

Result Texture3D::Lock(LockedTexture& locked)
{
    if (mLocked)
        return DDERR_SURFACEBUSY;
    mLocked = true;
    locked = LockedTexture{mTexels.get(), mPitch, mWidth, mHeight, mFormat};
    return DD_OK;
}

Result Texture3D::Unlock()
{
    if (!mLocked)
        return DDERR_NOTLOCKED;
    mLocked = false;
    ++mVersion;
    return DD_OK;
}

Result Texture3D::SetPalette(const Palette3DPtr& palette)
{
    if (mFormat != kTexturePalette8)
        return DDERR_INVALIDPIXELFORMAT;
    mPalette = palette;
    ++mVersion;
    return DD_OK;
}

uint32_t Texture3D::TexelArgb(int x, int y) const
{
    const uint8_t* row = mTexels.get() + static_cast<ptrdiff_t>(y) * mPitch;
    switch (mFormat)
    {
    case kTextureA8R8G8B8:
        return reinterpret_cast<const uint32_t*>(row)[x];
    case kTextureA4R4G4B4: {
        const uint32_t p = reinterpret_cast<const uint16_t*>(row)[x];
        return ((p >> 12) * 17u) << 24 | ((p >> 8 & 0xF) * 17u) << 16 | ((p >> 4 & 0xF) * 17u) << 8 | (p & 0xF) * 17u;
    }
    case kTextureR5G6B5: {
        const uint32_t p = reinterpret_cast<const uint16_t*>(row)[x];
        const uint32_t r = p >> 11, g = p >> 5 & 0x3F, b = p & 0x1F;
        return 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
    }
    case kTexturePalette8: {
        if (!mPalette)
            return 0;
        const uint32_t e = mPalette->Entries()[row[x]];
        return (e & 0xFF00FF00u) | (e & 0xFF) << 16 | (e >> 16 & 0xFF);
    }
    default:
        return 0;
    }
}

namespace
{
constexpr Result D3DERR_SCENE_NOT_IN_SCENE = MakeDisplayResult(761);
constexpr Result D3DERR_SCENE_IN_SCENE = MakeDisplayResult(760);

// SDL 2.26's software renderer overflows inside SDL_RenderGeometry and writes outside the
// target when a textured triangle's doubled area in pixels times its texture's larger side
// reaches about 2^29 (a 1024 x 768 screen quad of a 700-texel texture). Triangles are halved
// along their longest edge below a quarter of that; the mapping is affine, so the halves draw
// the same pixels.
constexpr double kMaxAreaTimesTexels = 1 << 27;

// The renderer the textures belong to; textures that outlive it find it gone.
struct RendererHandle
{
    SDL_Renderer* mRenderer = nullptr;
    bool mOwned = false;
    // A window's renderer (not owned) may go with its window or a switch to the window's surface;
    // its textures went with it.
    std::weak_ptr<void> mWindowRenderer;
    bool Alive() const { return mRenderer != nullptr && (mOwned || !mWindowRenderer.expired()); }
    ~RendererHandle()
    {
        if (mOwned && mRenderer != nullptr)
            SDL_DestroyRenderer(mRenderer);
    }
};

class SdlTexture3D : public Texture3D
{
public:
    using Texture3D::Texture3D;
    ~SdlTexture3D() override
    {
        if (auto handle = mHandle.lock())
            if (mTexture != nullptr && handle->Alive())
                SDL_DestroyTexture(mTexture);
    }

    // The SDL texture of the handle's renderer with the texels uploaded; null on failure.
    SDL_Texture* Prepare(const std::shared_ptr<RendererHandle>& handle)
    {
        if (mHandle.lock() != handle)
        {
            mTexture = nullptr;
            mUploaded = 0;
            mHandle = handle;
        }
        if (mTexture == nullptr)
            mTexture = SDL_CreateTexture(handle->mRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         Width(), Height());
        if (mTexture == nullptr)
            return nullptr;
        if (mUploaded != Version())
        {
            std::vector<uint32_t> argb(static_cast<size_t>(Width()) * Height());
            for (int y = 0; y < Height(); ++y)
                for (int x = 0; x < Width(); ++x)
                    argb[static_cast<size_t>(y) * Width() + x] = TexelArgb(x, y);
            SDL_UpdateTexture(mTexture, nullptr, argb.data(), Width() * 4);
            mUploaded = Version();
        }
        return mTexture;
    }

private:
    std::weak_ptr<RendererHandle> mHandle;
    SDL_Texture* mTexture = nullptr;
    uint32_t mUploaded = 0;
};

Uint32 SdlFormatOf(const PixelFormat& format)
{
    return SDL_MasksToPixelFormatEnum(format.mBitCount, format.mRedMask, format.mGreenMask, format.mBlueMask, 0);
}

SDL_Vertex ToSdl(const TLVertex& v, float centre, bool opaque)
{
    SDL_Vertex s;
    s.position = {v.mX + centre, v.mY + centre};
    s.color = {static_cast<Uint8>(v.mDiffuse >> 16), static_cast<Uint8>(v.mDiffuse >> 8),
               static_cast<Uint8>(v.mDiffuse), static_cast<Uint8>(opaque ? 255 : v.mDiffuse >> 24)};
    // SDL refuses texture coordinates outside 0 to 1; the textures clamp at their edges anyway,
    // and coordinates cut by the clipper may stray past 1 by a rounding.
    s.tex_coord = {std::min(std::max(v.mU, 0.0f), 1.0f), std::min(std::max(v.mV, 0.0f), 1.0f)};
    return s;
}

SDL_Vertex Midpoint(const SDL_Vertex& a, const SDL_Vertex& b)
{
    SDL_Vertex m;
    m.position = {(a.position.x + b.position.x) * 0.5f, (a.position.y + b.position.y) * 0.5f};
    m.tex_coord = {(a.tex_coord.x + b.tex_coord.x) * 0.5f, (a.tex_coord.y + b.tex_coord.y) * 0.5f};
    m.color = {static_cast<Uint8>((a.color.r + b.color.r) / 2), static_cast<Uint8>((a.color.g + b.color.g) / 2),
               static_cast<Uint8>((a.color.b + b.color.b) / 2), static_cast<Uint8>((a.color.a + b.color.a) / 2)};
    return m;
}

// Appends the triangle, halved until SDL can draw its pieces safely.
void AppendTriangle(std::vector<SDL_Vertex>& out, const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c,
                    int texels, int depth = 0)
{
    for (const SDL_Vertex* v : {&a, &b, &c})
        if (!std::isfinite(v->position.x) || !std::isfinite(v->position.y))
            return;
    const double area2 = std::fabs(static_cast<double>(b.position.x - a.position.x) * (c.position.y - a.position.y) -
                                   static_cast<double>(c.position.x - a.position.x) * (b.position.y - a.position.y));
    if (texels == 0 || area2 * texels < kMaxAreaTimesTexels || depth > 24)
    {
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
        return;
    }
    auto length2 = [](const SDL_Vertex& p, const SDL_Vertex& q) {
        const float dx = p.position.x - q.position.x, dy = p.position.y - q.position.y;
        return dx * dx + dy * dy;
    };
    const float ab = length2(a, b), bc = length2(b, c), ca = length2(c, a);
    if (ab >= bc && ab >= ca)
    {
        const SDL_Vertex m = Midpoint(a, b);
        AppendTriangle(out, a, m, c, texels, depth + 1);
        AppendTriangle(out, m, b, c, texels, depth + 1);
    }
    else if (bc >= ca)
    {
        const SDL_Vertex m = Midpoint(b, c);
        AppendTriangle(out, a, b, m, texels, depth + 1);
        AppendTriangle(out, a, m, c, texels, depth + 1);
    }
    else
    {
        const SDL_Vertex m = Midpoint(c, a);
        AppendTriangle(out, a, b, m, texels, depth + 1);
        AppendTriangle(out, m, b, c, texels, depth + 1);
    }
}

// Where SDL lacks a blend: ONE/ONE draws as SDL's additive blend, which scales the source by its
// alpha first, so the two agree for opaque sources (the only ones the game draws additively
// with ONE); anything else unknown blends normally.
SDL_BlendMode BlendModeOf(bool enabled, uint32_t source, uint32_t dest)
{
    if (!enabled)
        return SDL_BLENDMODE_NONE;
    if (dest == kBlendOne && (source == kBlendSrcAlpha || source == kBlendOne))
        return SDL_BLENDMODE_ADD;
    return SDL_BLENDMODE_BLEND;
}

// One device over an SDL renderer. The software form owns a software renderer on the target
// surface's memory; the window form draws with the window's renderer into a target texture and
// reads the scene back into the surface at its end.
class SdlDevice3D : public Device3D
{
public:
    explicit SdlDevice3D(Window* window) : mWindow(window)
    {
        if (window != nullptr)
            mWindowLife = window->Life();
    }
    ~SdlDevice3D() override { ReleaseTarget(); }

    Result GetCaps(Device3DCaps& caps) override
    {
        caps = Device3DCaps();
        caps.mMinTextureWidth = caps.mMinTextureHeight = 1;
        caps.mMaxTextureWidth = caps.mMaxTextureHeight = 2048;
        SDL_RendererInfo info;
        if (mHandle && mHandle->Alive() && SDL_GetRendererInfo(mHandle->mRenderer, &info) == 0 &&
            info.max_texture_width > 0)
        {
            caps.mMaxTextureWidth = info.max_texture_width;
            caps.mMaxTextureHeight = info.max_texture_height;
        }
        // Palettes are expanded by the layer, alpha included.
        caps.mTextureCaps = kTextureCapsAlphaPalette;
        return DD_OK;
    }

    Result EnumTextureFormats(std::vector<int>& formats) override
    {
        formats = {kTextureA8R8G8B8, kTextureA4R4G4B4, kTextureR5G6B5, kTexturePalette8};
        return DD_OK;
    }

    Result GetAdapterIdentity(AdapterIdentity& identity) override
    {
        identity = AdapterIdentity();
        // The window-less device draws into memory for programs and tests without a screen; a
        // window's renderer is judged by what rasterises behind it. Until the window has one, a
        // hidden window elsewhere is asked (see AskRenderer), so that neither the program's
        // window nor the program takes an OpenGL context (and a software rasteriser's threads
        // and memory) when the answer is no.
        RendererAnswer answer;
        if (mWindow != nullptr)
        {
            Window* window = LiveWindow();
            if (window == nullptr || !window->HasRenderer())
                answer = AskRenderer();
            else
                answer = DescribeRenderer(window->Renderer());
        }
        else
        {
            answer.mSoftware = false;
        }
        identity.mSoftware = answer.mSoftware;
        identity.mDriver = answer.mName;
        identity.mDescription = "SDL renderer " + answer.mName;
        if (!answer.mGlRenderer.empty())
            identity.mDescription += " (" + answer.mGlRenderer + ")";
        // A stable digest of the description stands for the adapter's GUID.
        uint64_t h1 = 0xcbf29ce484222325ull, h2 = 0x84222325cbf29ce4ull;
        for (unsigned char c : identity.mDescription)
        {
            h1 = (h1 ^ c) * 0x100000001b3ull;
            h2 = (h2 ^ c) * 0x100000001b3ull + 1;
        }
        for (int i = 0; i < 8; ++i)
        {
            identity.mGuid[i] = static_cast<uint8_t>(h1 >> (8 * i));
            identity.mGuid[8 + i] = static_cast<uint8_t>(h2 >> (8 * i));
        }
        return DD_OK;
    }

    Result GetAvailableVidMem(uint32_t&, uint32_t&) override { return DDERR_UNSUPPORTED; }

    Result SetRenderTarget(const SurfacePtr& target) override
    {
        if (!target)
            return DDERR_INVALIDPARAMS;
        if (target == mTarget)
            return DD_OK;
        ReleaseTarget();
        const Uint32 format = SdlFormatOf(target->Format());
        if (format == SDL_PIXELFORMAT_UNKNOWN)
            return DDERR_INVALIDPIXELFORMAT;
        auto handle = std::make_shared<RendererHandle>();
        if (mWindow == nullptr)
        {
            // The surface's memory stays where it is for the surface's life, which the device shares.
            LockedSurface locked;
            if (Failed(target->Lock(locked)))
                return DDERR_SURFACEBUSY;
            target->Unlock();
            mSdlTarget = SDL_CreateRGBSurfaceWithFormatFrom(locked.mBits, locked.mWidth, locked.mHeight,
                                                            locked.mFormat.mBitCount, locked.mPitch, format);
            if (mSdlTarget != nullptr)
                handle->mRenderer = SDL_CreateSoftwareRenderer(mSdlTarget);
            handle->mOwned = true;
        }
        else
        {
            Window* window = LiveWindow();
            handle->mRenderer = window != nullptr ? window->Renderer() : nullptr;
            if (window != nullptr)
                handle->mWindowRenderer = window->RendererLife();
            if (handle->mRenderer != nullptr)
            {
                mTargetTexture = SDL_CreateTexture(handle->mRenderer, format, SDL_TEXTUREACCESS_TARGET, target->Width(),
                                                   target->Height());
                mMirror = SDL_CreateTexture(handle->mRenderer, format, SDL_TEXTUREACCESS_STREAMING, target->Width(),
                                            target->Height());
            }
            if (mTargetTexture == nullptr || mMirror == nullptr)
                handle->mRenderer = nullptr;
        }
        if (handle->mRenderer == nullptr)
        {
            ReleaseTarget();
            return DDERR_GENERIC;
        }
        mHandle = handle;
        mTarget = target;
        mFormat = format;
        return DD_OK;
    }

    const SurfacePtr& GetRenderTarget() const override { return mTarget; }
    Result LockRenderTarget(LockedSurface& locked) override
    {
        return mTarget ? mTarget->Lock(locked) : DDERR_NOTINITIALIZED;
    }
    Result UnlockRenderTarget() override { return mTarget ? mTarget->Unlock() : DDERR_NOTINITIALIZED; }

    Result SetViewport(int, int, int, int) override { return mHandle ? DD_OK : DDERR_NOTINITIALIZED; }

    Result CreateTexture(int width, int height, int format, Texture3DPtr& texture) override
    {
        texture.reset();
        if (width < 1 || height < 1 || TextureBytesPerTexel(format) == 0)
            return DDERR_INVALIDPARAMS;
        texture = std::make_shared<SdlTexture3D>(width, height, format);
        return DD_OK;
    }

    Result CreatePalette(const uint32_t* entries, Palette3DPtr& palette) override
    {
        palette = std::make_shared<Palette3D>(entries);
        return DD_OK;
    }

    Result BeginScene() override
    {
        if (!mHandle)
            return DDERR_NOTINITIALIZED;
        if (!mHandle->Alive())
            return DDERR_SURFACELOST;
        if (mInScene)
            return D3DERR_SCENE_IN_SCENE;
        if (mWindow != nullptr)
        {
            // The surface may have changed between scenes (the cursor is drawn into it).
            LockedSurface locked;
            if (Failed(mTarget->Lock(locked)))
                return DDERR_SURFACEBUSY;
            SDL_UpdateTexture(mMirror, nullptr, locked.mBits, locked.mPitch);
            mTarget->Unlock();
            if (SDL_SetRenderTarget(mHandle->mRenderer, mTargetTexture) != 0)
                return DDERR_GENERIC;
            SDL_SetTextureBlendMode(mMirror, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(mHandle->mRenderer, mMirror, nullptr, nullptr);
        }
        mInScene = true;
        return DD_OK;
    }

    Result EndScene() override
    {
        if (!mInScene)
            return D3DERR_SCENE_NOT_IN_SCENE;
        mInScene = false;
        if (!mHandle->Alive())
            return DDERR_SURFACELOST;
        SDL_RenderFlush(mHandle->mRenderer);
        if (mWindow == nullptr)
            return DD_OK;
        LockedSurface locked;
        Result result = mTarget->Lock(locked);
        if (!Failed(result))
        {
            if (SDL_RenderReadPixels(mHandle->mRenderer, nullptr, mFormat, locked.mBits, locked.mPitch) != 0)
                result = DDERR_GENERIC;
            mTarget->Unlock();
        }
        SDL_SetRenderTarget(mHandle->mRenderer, nullptr);
        return result;
    }

    Result Clear(uint32_t argb) override
    {
        const bool wasInScene = mInScene;
        if (!wasInScene && Failed(BeginScene()))
            return DDERR_NOTINITIALIZED;
        SDL_SetRenderDrawColor(mHandle->mRenderer, argb >> 16 & 0xFF, argb >> 8 & 0xFF, argb & 0xFF, argb >> 24);
        SDL_RenderClear(mHandle->mRenderer);
        return wasInScene ? DD_OK : EndScene();
    }

    Result SetRenderState(RenderState state, uint32_t value) override
    {
        switch (state)
        {
        case RenderState::AlphaBlendEnable:
            mBlendEnabled = value != 0;
            break;
        case RenderState::SrcBlend:
            mSrcBlend = value;
            break;
        case RenderState::DestBlend:
            mDestBlend = value;
            break;
        default:
            break; // no depth, lighting, dithering or culling here: screen triangles are drawn either way
        }
        return DD_OK;
    }

    Result SetTextureStageState(int stage, StageState state, uint32_t value) override
    {
        if (stage != 0)
            return DD_OK;
        if (state == StageState::AlphaOp)
            mAlphaOp = value;
        else if (state == StageState::MagFilter)
            mLinear = value == kFilterLinear;
        return DD_OK;
    }

    Result SetTexture(int stage, const Texture3DPtr& texture) override
    {
        if (stage == 0)
            mTexture = texture;
        return DD_OK;
    }

    Result DrawPrimitive(Primitive type, const TLVertex* vertices, int count, uint32_t) override
    {
        if (!mInScene)
            return D3DERR_SCENE_NOT_IN_SCENE;
        if (!mHandle->Alive())
            return DDERR_SURFACELOST;
        SDL_Renderer* renderer = mHandle->mRenderer;
        const SDL_BlendMode blend = BlendModeOf(mBlendEnabled, mSrcBlend, mDestBlend);
        if (type == Primitive::LineStrip)
        {
            if (count < 2)
                return DD_OK;
            std::vector<SDL_FPoint> points(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                points[i] = {vertices[i].mX + PixelCentre(), vertices[i].mY + PixelCentre()};
            const uint32_t c = vertices[0].mDiffuse;
            SDL_SetRenderDrawBlendMode(renderer, blend);
            SDL_SetRenderDrawColor(renderer, c >> 16 & 0xFF, c >> 8 & 0xFF, c & 0xFF, c >> 24);
            return SDL_RenderDrawLinesF(renderer, points.data(), count) == 0 ? DD_OK : DDERR_GENERIC;
        }

        if (type == Primitive::TriangleStrip && count == 4 && DrawRectangle(vertices, blend))
            return DD_OK;

        SDL_Texture* texture = nullptr;
        int texels = 0;
        if (mTexture)
        {
            texture = static_cast<SdlTexture3D&>(*mTexture).Prepare(mHandle);
            if (texture == nullptr)
                return DDERR_GENERIC;
            // SDL's software renderer samples the nearest texel whatever the filter asks.
            SDL_SetTextureScaleMode(texture, mLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
            SDL_SetTextureBlendMode(texture, blend);
            texels = std::max(mTexture->Width(), mTexture->Height());
        }
        else
        {
            SDL_SetRenderDrawBlendMode(renderer, blend);
        }
        // Without a modulating alpha stage the texture's alpha is used as it is.
        const bool opaqueDiffuse = texture != nullptr && mAlphaOp == kTopSelectArg1;
        std::vector<SDL_Vertex>& out = mScratch;
        out.clear();
        auto v = [&](int i) { return ToSdl(vertices[i], PixelCentre(), opaqueDiffuse); };
        for (int i = 2; i < count; ++i)
        {
            if (type == Primitive::TriangleList)
            {
                if (i % 3 == 2)
                    AppendTriangle(out, v(i - 2), v(i - 1), v(i), texels);
            }
            else if (type == Primitive::TriangleStrip)
                AppendTriangle(out, v(i - 2), v(i - 1), v(i), texels);
            else
                AppendTriangle(out, v(0), v(i - 1), v(i), texels);
        }
        if (out.empty())
            return DD_OK;
        return SDL_RenderGeometry(renderer, texture, out.data(), static_cast<int>(out.size()), nullptr, 0) == 0
                   ? DD_OK
                   : DDERR_GENERIC;
    }

private:
    // An axis-aligned strip (top-left, bottom-left, top-right, bottom-right) of one colour is a
    // rectangle fill or, textured with whole texels, a copy (mirrored as the texture runs): SDL's
    // rectangle paths place pixels exactly where its software triangle rasteriser and its own
    // quad detection do not (see PixelCentre). False when the strip is anything else.
    bool DrawRectangle(const TLVertex* v, SDL_BlendMode blend)
    {
        const uint32_t colour = v[0].mDiffuse;
        for (int i = 1; i < 4; ++i)
            if (v[i].mDiffuse != colour)
                return false;
        // Transformed corners carry rounding: a 256th of a pixel still counts as aligned.
        auto same = [](float a, float b) { return std::fabs(a - b) < 1.0f / 256; };
        if (!same(v[0].mX, v[1].mX) || !same(v[2].mX, v[3].mX) || !same(v[0].mY, v[2].mY) || !same(v[1].mY, v[3].mY) ||
            same(v[2].mX, v[0].mX) || same(v[1].mY, v[0].mY))
            return false;
        SDL_Renderer* renderer = mHandle->mRenderer;
        // Rectangle edges are pixel edges in SDL: half a pixel after Direct3D's.
        const float left = std::min(v[0].mX, v[2].mX), top = std::min(v[0].mY, v[1].mY);
        const SDL_FRect dest{left + 0.5f, top + 0.5f, std::fabs(v[2].mX - v[0].mX), std::fabs(v[1].mY - v[0].mY)};
        const Uint8 r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
        const Uint8 a = static_cast<Uint8>(colour >> 24);
        if (!mTexture)
        {
            SDL_SetRenderDrawBlendMode(renderer, blend);
            SDL_SetRenderDrawColor(renderer, r, g, b, a);
            SDL_RenderFillRectF(renderer, &dest);
            return true;
        }
        if (v[0].mU != v[1].mU || v[2].mU != v[3].mU || v[0].mV != v[2].mV || v[1].mV != v[3].mV ||
            v[2].mU == v[0].mU || v[1].mV == v[0].mV)
            return false;
        const float w = static_cast<float>(mTexture->Width()), h = static_cast<float>(mTexture->Height());
        const float x0 = std::min(v[0].mU, v[2].mU) * w, x1 = std::max(v[0].mU, v[2].mU) * w;
        const float y0 = std::min(v[0].mV, v[1].mV) * h, y1 = std::max(v[0].mV, v[1].mV) * h;
        const SDL_Rect source{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                              static_cast<int>(y1 - y0)};
        if (source.x != x0 || source.y != y0 || source.w != x1 - x0 || source.h != y1 - y0)
            return false; // not whole texels
        SDL_Texture* texture = static_cast<SdlTexture3D&>(*mTexture).Prepare(mHandle);
        if (texture == nullptr)
            return false;
        int flip = SDL_FLIP_NONE;
        if ((v[2].mX - v[0].mX) * (v[2].mU - v[0].mU) < 0)
            flip |= SDL_FLIP_HORIZONTAL;
        if ((v[1].mY - v[0].mY) * (v[1].mV - v[0].mV) < 0)
            flip |= SDL_FLIP_VERTICAL;
        SDL_SetTextureScaleMode(texture, mLinear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(texture, blend);
        SDL_SetTextureColorMod(texture, r, g, b);
        SDL_SetTextureAlphaMod(texture, mAlphaOp == kTopSelectArg1 ? 255 : a);
        SDL_RenderCopyExF(renderer, texture, &source, &dest, 0.0, nullptr, static_cast<SDL_RendererFlip>(flip));
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        return true;
    }

    // Where SDL puts the pixel centre Direct3D 7 puts on whole coordinates. The GPU renderers
    // follow SDL's rule (centres half a pixel further). The software rasteriser of SDL 2.26
    // samples at whole coordinates, so texels land where Direct3D puts them only with the
    // coordinates as they are; its span bounds then drop the last row of a triangle whose bottom
    // lies on a half pixel, which is why rectangles take SDL's exact rectangle paths instead.
    float PixelCentre() const { return mWindow != nullptr ? 0.5f : 0.0f; }

    Window* LiveWindow() const { return mWindow != nullptr && !mWindowLife.expired() ? mWindow : nullptr; }

    void ReleaseTarget()
    {
        if (mInScene)
            EndScene();
        // Textures of a renderer that is gone went with it.
        if (mHandle && mHandle->Alive() && !mHandle->mOwned)
        {
            if (mTargetTexture != nullptr)
                SDL_DestroyTexture(mTargetTexture);
            if (mMirror != nullptr)
                SDL_DestroyTexture(mMirror);
        }
        mHandle.reset();
        mTargetTexture = mMirror = nullptr;
        if (mSdlTarget != nullptr)
            SDL_FreeSurface(mSdlTarget);
        mSdlTarget = nullptr;
        mTarget.reset();
    }

    Window* mWindow;
    std::weak_ptr<Window*> mWindowLife;
    std::shared_ptr<RendererHandle> mHandle;
    SurfacePtr mTarget;
    Uint32 mFormat = SDL_PIXELFORMAT_UNKNOWN;
    SDL_Surface* mSdlTarget = nullptr;
    SDL_Texture* mTargetTexture = nullptr;
    SDL_Texture* mMirror = nullptr;
    Texture3DPtr mTexture;
    std::vector<SDL_Vertex> mScratch; // the triangles of the last draw, kept for its room
    bool mInScene = false;
    bool mBlendEnabled = false;
    uint32_t mSrcBlend = kBlendOne;
    uint32_t mDestBlend = kBlendZero;
    uint32_t mAlphaOp = kTopSelectArg1;
    bool mLinear = false;
};
} // namespace

bool IsSoftwareRasteriser(const std::string& glRenderer)
{
    std::string lower(glRenderer);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software", "lavapipe"})
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

Result CreateSoftwareDevice3D(std::unique_ptr<Device3D>& device)
{
    device = std::make_unique<SdlDevice3D>(nullptr);
    return DD_OK;
}

Result CreateWindowDevice3D(Window& window, std::unique_ptr<Device3D>& device)
{
    device.reset();
    if (!window.IsOpen())
        return DDERR_GENERIC;
    // The window's renderer is made when the device first draws (see GetAdapterIdentity).
    device = std::make_unique<SdlDevice3D>(&window);
    return DD_OK;
}
} // namespace Platform
