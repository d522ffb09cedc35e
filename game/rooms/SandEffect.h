#pragma once

#include "framework/base/types/Color.h"
#include "framework/graphics/SharedImage.h"

#include <deque>
#include <utility>
#include <vector>

namespace Lumo
{
class Graphics;
class Image;
} // namespace Lumo

namespace GameState
{
// One grain of sand: where it is, its colour and the step that turns it sand-coloured.
class SandParticle
{
public:
    virtual ~SandParticle() = default;

    float mX = 0.0f;
    float mY = 0.0f;
    Lumo::FloatColor mColor;
    Lumo::FloatColor mStep;
    int mLife = 0;
};

// A picture dissolving into grains, one band of rows at a time.
class SandObjectMorph
{
public:
    virtual ~SandObjectMorph() = default;

    Lumo::SharedImageHandle mImage;
    int mRows = 0;
    int mRow = 0;
    int mOffset = 0;
    int mRemaining = 0;
};

// The hint: the magnifier dissolves into sand that bursts around the screen centre, spirals into
// the hinted item, and then the hint animation plays there.
class SandEffect
{
public:
    // The magnifier picture and the grain picture; without a grain picture the magnifier dissolves
    // in bands a pixel high and makes no grains.
    SandEffect(Lumo::SharedImageHandle magnifier, Lumo::SharedImageHandle grain);

    void ShowMagnifier(double x, double y);
    void SetSandTarget(float x, float y);
    void StartSandMorph(Lumo::SharedImageHandle image);
    // One frame; true when the last live grain arrived at the target this frame.
    bool Update(float delta);
    void MorphSandStep();
    void AddSandParticleAt(float x, float y, const Lumo::FloatColor& color);
    void SpawnSand();
    void AddSandParticle(int x, int y, const Lumo::FloatColor& color);
    void RemoveSandParticle(size_t index);
    // True when the last live grain arrived.
    bool UpdateSand(float delta);
    void Draw(Lumo::Graphics* g);
    // Clears the hint, not the sand.
    void ResetHint();

    bool IsHintActive() const { return mHintActive; }
    float GetHintTime() const { return mHintTime; }
    size_t GetLiveCount() const { return mLive; }
    size_t GetPendingCount() const { return mPending.size(); }
    const std::vector<SandParticle>& GetParticles() const { return mParticles; }
    const std::deque<SandParticle>& GetPending() const { return mPending; }
    const std::vector<SandObjectMorph>& GetMorphs() const { return mMorphs; }
    int GrainWidth() const;
    int GrainHeight() const;

    static constexpr int kMagnifierX = 59;
    static constexpr int kMagnifierY = 699;

private:
    Lumo::SharedImageHandle mMagnifier;
    Lumo::SharedImageHandle mGrain;
    std::vector<SandParticle> mParticles = std::vector<SandParticle>(128);
    size_t mLive = 0;
    std::deque<SandParticle> mPending;
    std::deque<std::pair<float, float>> mVelocities;
    int mTargetX = 860;
    int mTargetY = 626;
    std::vector<SandObjectMorph> mMorphs;
    float mMorphClock = 0.0f;
    float mSpawnClock = 0.0f;
    bool mHintActive = false;
    float mHintTime = 0.0f;
    double mHintX = 0.0;
    double mHintY = 0.0;
};
} // namespace GameState
