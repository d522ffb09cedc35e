/*
 * Plays the hint: a picture dissolves band by band into grains that drift around the screen
 * centre, then spiral into a target point, where the hint animation plays. StartSandMorph queues a
 * picture; whenever 5 of delta gather, MorphSandStep turns one grain-high band of each queued
 * picture into pending grains. Each update SpawnSand moves a share of these into the live pool,
 * where UpdateSand pulls them in, blends their colour toward kSand and removes them within
 * kArrival. Update runs these steps and reports when the last live grain arrives.
 */
#include "game/rooms/SandEffect.h"

#include "framework/app/LumoAppBase.h"
#include "framework/base/util/CRandom.h"
#include "framework/graphics/FrameAnimation.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "game/base/GameResources.h"

#include <algorithm>
#include <cmath>

namespace GameState
{
namespace
{
const Lumo::FloatColor kSand(1.0f, 174.0f / 255.0f, 94.0f / 255.0f, 1.0f);
// Colour steps of a live grain: StepToSand takes 0.0125 of the gap each step, so after the 80th,
// 80 × 0.0125 = 1, the colour is kSand.
constexpr int kLife = 80;
constexpr float kArrival = 30.0f;

Lumo::FloatColor StepToSand(const Lumo::FloatColor& c)
{
    return {(kSand.mRed - c.mRed) * 0.0125f, (kSand.mGreen - c.mGreen) * 0.0125f, (kSand.mBlue - c.mBlue) * 0.0125f,
            (kSand.mAlpha - c.mAlpha) * 0.0125f};
}

SandParticle Grain(float x, float y, const Lumo::FloatColor& color)
{
    SandParticle grain;
    grain.mX = x;
    grain.mY = y;
    grain.mColor = color;
    grain.mStep = StepToSand(color);
    grain.mLife = kLife;
    return grain;
}

int AnimationLength(Lumo::Image* image)
{
    return image && image->mFrameAnim ? image->mFrameAnim->mTotalTime : 0;
}
} // namespace

SandEffect::SandEffect(Lumo::SharedImageHandle magnifier, Lumo::SharedImageHandle grain)
    : mMagnifier(std::move(magnifier)), mGrain(std::move(grain))
{
}

// A grain picture that is missing or empty counts as one pixel: the bands of a dissolving
// picture divide by the grain size.
int SandEffect::GrainWidth() const
{
    Lumo::Image* image = mGrain.GetImage();
    return image && image->GetWidth() > 0 ? image->GetWidth() : 1;
}

int SandEffect::GrainHeight() const
{
    Lumo::Image* image = mGrain.GetImage();
    return image && image->GetHeight() > 0 ? image->GetHeight() : 1;
}

// The negative time keeps the animation hidden until the last grain's arrival sets it to 0; a
// second hint restarts it and queues another picture beside any still dissolving.
void SandEffect::ShowMagnifier(double x, double y)
{
    mHintActive = true;
    mHintX = x;
    mHintY = y;
    mHintTime = -400.0f;
    SetSandTarget(static_cast<float>(x), static_cast<float>(y));
    StartSandMorph(mMagnifier);
}

void SandEffect::SetSandTarget(float x, float y)
{
    mTargetX = static_cast<int>(x);
    mTargetY = static_cast<int>(y);
}

void SandEffect::StartSandMorph(Lumo::SharedImageHandle image)
{
    Lumo::Image* picture = image.GetImage();
    if (!picture)
        return;
    const int height = picture->GetCelRect(0).mHeight;
    SandObjectMorph morph;
    morph.mImage = std::move(image);
    // Bands rounded up: a 50-pixel-high cel with 8-pixel grains makes 7 bands. mRemaining starts
    // at the whole height.
    morph.mRows = (height + GrainHeight() - 1) / GrainHeight();
    morph.mRemaining = height;
    mMorphs.push_back(std::move(morph));
}

bool SandEffect::Update(float delta)
{
    const bool arrived = UpdateSand(delta);
    mMorphClock += delta;
    if (mMorphClock >= 5.0f)
    {
        mMorphClock = 0.0f;
        MorphSandStep();
    }
    mSpawnClock += delta;
    if (mSpawnClock > 0.0f)
    {
        mSpawnClock = 0.0f;
        SpawnSand();
    }
    if (mHintActive)
    {
        // The animation starts by itself 400 frames after the hint even while sand still flies.
        mHintTime += 1.0f;
        // With a total time of 30 the animation shows times 0 to 30 and the hint ends on the
        // update that makes it 31.
        if (mHintTime > static_cast<float>(AnimationLength(IMAGE_HINT_ANIM)))
        {
            mHintActive = false;
            mHintTime = 0.0f;
            mHintX = mHintY = 0.0;
        }
    }
    return arrived;
}

void SandEffect::MorphSandStep()
{
    const int gw = GrainWidth();
    const int gh = GrainHeight();
    const bool makesGrains = mGrain.GetImage() != nullptr;
    for (SandObjectMorph& morph : mMorphs)
    {
        auto* image = dynamic_cast<Lumo::MemoryImage*>(morph.mImage.GetImage());
        const uint32_t* bits = image ? image->GetBits() : nullptr;
        if (!bits)
        {
            morph.mRemaining = -1;
            continue;
        }
        const Lumo::Rect cel = image->GetCelRect(0);
        const int columns = (cel.mWidth + gw - 1) / gw;
        // One band per call: band 2 with 8-pixel grains covers rows 16 to 23, clipped to the cel
        // on the last band.
        const int top = morph.mRow * gh;
        const int bottom = std::min(top + gh, cel.mHeight);
        // Without a grain picture no grain could be seen: the picture dissolves all the same.
        for (int column = 0; makesGrains && column < columns; ++column)
        {
            const int left = column * gw;
            const int right = std::min(left + gw, cel.mWidth);
            float sum[4] = {0, 0, 0, 0};
            int count = 0;
            for (int y = top; y < bottom; ++y)
            {
                for (int x = left; x < right; ++x)
                {
                    // Each pixel holds alpha in the top byte, then red, green and blue.
                    const uint32_t p = bits[static_cast<size_t>(cel.mY + y) * image->GetWidth() + cel.mX + x];
                    sum[0] += static_cast<float>((p >> 16) & 0xFF);
                    sum[1] += static_cast<float>((p >> 8) & 0xFF);
                    sum[2] += static_cast<float>(p & 0xFF);
                    sum[3] += static_cast<float>(p >> 24);
                    ++count;
                }
            }
            if (count == 0)
                continue;
            const float scale = 1.0f / (255.0f * static_cast<float>(count));
            const Lumo::FloatColor average(sum[0] * scale, sum[1] * scale, sum[2] * scale, sum[3] * scale);
            // Blocks whose average alpha is at or below the threshold make no grain, so
            // transparent margins leave no sand.
            if (average.mAlpha > 0.2509804f)
                AddSandParticleAt(static_cast<float>(left + gw / 2 - cel.mWidth / 2 + kMagnifierX),
                                  static_cast<float>(gh / 2 + top - cel.mHeight / 2 + kMagnifierY), average);
        }
        ++morph.mRow;
        morph.mOffset += gh;
        // The undissolved part shrinks by a band: a 50-pixel cel with 8-pixel grains leaves 42,
        // 34, … 2, then -6, which removes it.
        morph.mRemaining -= gh;
    }
    mMorphs.erase(std::remove_if(mMorphs.begin(), mMorphs.end(),
                                 [](const SandObjectMorph& m) { return m.mRemaining < 0 || m.mRow > m.mRows; }),
                  mMorphs.end());
}

void SandEffect::AddSandParticleAt(float x, float y, const Lumo::FloatColor& color)
{
    mPending.push_back(Grain(x, y, color));
    const double angle = static_cast<double>(Lumo::CRand());  // seeded by a demo: the sand replays
    // The raw CRand value is the angle in radians, at speed 0.75. Velocities stay index-aligned
    // with mPending, pushed and popped together.
    mVelocities.emplace_back(static_cast<float>(std::cos(angle) * 0.75), static_cast<float>(std::sin(angle) * 0.75));
}

void SandEffect::SpawnSand()
{
    // A thirtieth of the pending grains per call, at least one while any wait: 95 release 3, 20
    // release 1, newest first.
    size_t n = mPending.size() / 30;
    if (n == 0 && !mPending.empty())
        n = 1;
    for (size_t i = 0; i < n && !mPending.empty(); ++i)
    {
        const SandParticle& grain = mPending.back();
        AddSandParticle(static_cast<int>(grain.mX), static_cast<int>(grain.mY), grain.mColor);
        mPending.pop_back();
        mVelocities.pop_back();
    }
}

void SandEffect::AddSandParticle(int x, int y, const Lumo::FloatColor& color)
{
    // Live grains fill mParticles up to mLive; the array doubles when full (1, 2, 4, …), and slots
    // past mLive hold stale grains.
    if (mLive == mParticles.size())
        mParticles.resize(std::max<size_t>(mParticles.size() * 2, 1));
    mParticles[mLive++] = Grain(static_cast<float>(x), static_cast<float>(y), color);
}

void SandEffect::RemoveSandParticle(size_t index)
{
    if (index >= mLive)
        return;
    mParticles[index] = mParticles[mLive - 1];
    --mLive;
}

bool SandEffect::UpdateSand(float delta)
{
    bool arrived = false;
    for (size_t i = 0; i < mLive;)
    {
        SandParticle& p = mParticles[i];
        const float dx = p.mX - static_cast<float>(mTargetX);
        const float dy = p.mY - static_cast<float>(mTargetY);
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < kArrival)
        {
            // The index is not advanced on arrival, because RemoveSandParticle fills the slot with
            // the grain from the end.
            RemoveSandParticle(i);
            // Reported only by the call that empties the pool; the hint's time jumps to 0 so its
            // animation starts at once.
            if (mLive == 0)
            {
                arrived = true;
                if (mHintActive)
                    mHintTime = 0.0f;
            }
            continue;
        }
        // Inward 2.5 per unit of delta plus 200/d sideways: at d = 100 that is 2 sideways, at d =
        // 40 it is 5, so the path winds tighter near the target.
        p.mX = static_cast<float>(mTargetX) + dx + delta * (-dx * 2.5f / d - dy * 200.0f / (d * d));
        p.mY = static_cast<float>(mTargetY) + dy + delta * (-dy * 2.5f / d + dx * 200.0f / (d * d));
        if (p.mLife > 0)
        {
            --p.mLife;
            p.mColor.mRed += p.mStep.mRed;
            p.mColor.mGreen += p.mStep.mGreen;
            p.mColor.mBlue += p.mStep.mBlue;
            p.mColor.mAlpha += p.mStep.mAlpha;
        }
        ++i;
    }
    const int width = Lumo::gLumoApp ? Lumo::gLumoApp->mWidth : 1024;
    const int height = Lumo::gLumoApp ? Lumo::gLumoApp->mHeight : 768;
    const float cx = static_cast<float>(width / 2);
    const float cy = static_cast<float>(height / 2);
    for (size_t i = 0; i < mPending.size() && i < mVelocities.size(); ++i)
    {
        SandParticle& g = mPending[i];
        g.mX += delta * mVelocities[i].first;
        g.mY += delta * mVelocities[i].second;
        const float dx = g.mX - cx;
        const float dy = g.mY - cy;
        const float d = std::sqrt(dx * dx + dy * dy);
        // A grain right at the centre has no direction to spiral in: its velocity moves it on.
        if (d <= 0.0f)
            continue;
        // Outward 0.5 and sideways 2 per unit of delta, whatever the distance, on top of the
        // grain's own velocity.
        g.mX = cx + dx + delta * (dx * 0.5f / d - dy * 2.0f / d);
        g.mY = cy + dy + delta * (dy * 0.5f / d + dx * 2.0f / d);
    }
    return arrived;
}

void SandEffect::ResetHint()
{
    mHintActive = false;
    mHintTime = 0.0f;
    mHintX = mHintY = 0.0;
}

void SandEffect::Draw(Lumo::Graphics* g)
{
    Lumo::GraphicsStateScope scope(g);
    // Additive and tinted by each grain's colour clamped to 0..1, live grains first, then pending;
    // without a grain picture only the pictures and the hint are drawn.
    if (Lumo::Image* grain = mGrain.GetImage())
    {
        g->SetDrawMode(Lumo::DrawModeAdditive);
        g->SetColorizeImages(true);
        const Lumo::Rect cel = grain->GetCelRect(0);
        auto draw = [&](const SandParticle& p) {
            g->SetColor(Lumo::Color(static_cast<int>(std::clamp(p.mColor.mRed, 0.0f, 1.0f) * 255),
                                    static_cast<int>(std::clamp(p.mColor.mGreen, 0.0f, 1.0f) * 255),
                                    static_cast<int>(std::clamp(p.mColor.mBlue, 0.0f, 1.0f) * 255),
                                    static_cast<int>(std::clamp(p.mColor.mAlpha, 0.0f, 1.0f) * 255)));
            g->DrawImageF(grain, p.mX - cel.mWidth / 2.0f, p.mY - cel.mHeight / 2.0f, cel);
        };
        for (size_t i = 0; i < mLive; ++i)
            draw(mParticles[i]);
        for (const SandParticle& p : mPending)
            draw(p);
        g->SetDrawMode(Lumo::DrawModeNormal);
        g->SetColorizeImages(false);
    }
    const int gh = GrainHeight();
    for (const SandObjectMorph& morph : mMorphs)
    {
        Lumo::Image* image = morph.mImage.GetImage();
        if (!image || morph.mRemaining <= 0)
            continue;
        const Lumo::Rect cel = image->GetCelRect(0);
        const Lumo::Rect part(cel.mX, cel.mY + morph.mOffset, cel.mWidth, morph.mRemaining);
        // The remaining rows keep their place: with mOffset equal to mRow × gh, the top lands at
        // kMagnifierY - H/2 + mOffset, where those rows sat in the whole picture of height H.
        const float y = kMagnifierY + gh * 0.5f * static_cast<float>(morph.mRow);
        g->DrawImageF(image, static_cast<float>(kMagnifierX) - cel.mWidth / 2.0f, y - morph.mRemaining / 2.0f, part);
    }
    Lumo::Image* hint = IMAGE_HINT_ANIM;
    if (mHintActive && mHintTime >= 0.0f && hint)
    {
        const Lumo::Rect cel = hint->GetAnimCelRect(static_cast<int>(mHintTime));
        g->DrawImage(hint, static_cast<int>(mHintX) - cel.mWidth / 2, static_cast<int>(mHintY) - cel.mHeight / 2, cel);
    }
}
} // namespace GameState
