#pragma once

#include "animation/ParticleFile.h"
#include "framework/base/types/Rect.h"
#include "framework/graphics/SharedImage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class Graphics;
struct MatrixQuad;
}

namespace LumoAnimation
{
// One point sprite: position, velocity per step, accelerations, and spin, size and colour with
// their rates per second.
struct Particle
{
    float mX, mY;
    float mVX, mVY;
    float mGravity, mRadial, mTangential;
    float mSpin, mSpinRate;
    float mSize, mSizeRate;
    float mRed, mGreen, mBlue, mAlpha;
    float mRedRate, mGreenRate, mBlueRate, mAlphaRate;
    float mAge, mLife;
};

// The process-wide particle random source: a linear congruential state, seeded once by the first
// emitter. Emitters may be built on a loading thread while the main thread simulates, so the
// state is atomic; one thread alone sees the plain sequence.
float ParticleRandom(float a, float b);
// Sets the state, as the first emitter would have seeded it (tests, recorded demos).
void SetParticleRandomState(uint32_t state);
uint32_t GetParticleRandomState();
// One Newton step from the classic bit-level first guess; 0 gives a huge value.
float FastInverseSqrt(float x);

// An emitter of particles described by a particle file: spawns at its position (along the way it
// moved during the step), moves them by simple physics, and draws them through the drawing
// context. A plain record: its users read and set its fields directly.
class ParticleEmitter
{
public:
    static constexpr int kMaxParticles = 500;
    static constexpr float kLifeEndless = -1.0f;
    static constexpr float kLifeFinished = -2.0f;

    // A missing file leaves every parameter zero: the emitter emits nothing. Chunks after the
    // block are read when extended is set. rate is simulation steps per second (0: one step per
    // update, whatever its length).
    ParticleEmitter(const std::string& path, Lumo::Image* image, int rate, bool extended);
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;
    ~ParticleEmitter();

    void Restart();
    void Kill(bool clear);
    void MoveTo(float x, float y);
    // Mode 0 once, 1 loop, 2 back and forth; 3 keeps the file's mode.
    void StartPath(int mode);
    void Update(float elapsed);
    void Simulate(float dt);
    void Draw(Lumo::Graphics* g);
    // One particle at exactly that point, drawn from the emitter's parameters as its own
    // emission draws them, without its position jitter or its motion alignment (sparkles that
    // place their own particles). False, adding none, when the emitter is full.
    bool SpawnAt(float x, float y);

    ParticleParams mParams;
    Lumo::SharedImageHandle mImageHandle;
    std::vector<Lumo::Point> mClipPolygon;
    std::vector<Lumo::Point> mPath;
    bool mAdditive = false;
    std::string mImageName;
    int mPathMode = 0;
    float mPathDuration = 0.0f;
    float mPathTime = 0.0f;
    float mPathStep = 0.0f;
    bool mFollowing = false;
    int mPathIndex = 0;
    bool mBackwards = false;
    float mFixedStep = 0.0f;
    float mStepTime = 0.0f;
    float mLifeState = kLifeFinished;
    float mCarry = 0.0f;
    float mPrevX = 0.0f;
    float mPrevY = 0.0f;
    float mX = 0.0f;
    float mY = 0.0f;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    int mCount = 0;
    std::array<Particle, kMaxParticles> mParticles{};

private:
    // The particles a draw hands over at once, kept so that drawing allocates nothing.
    std::vector<Lumo::MatrixQuad> mQuads;

    void ReadFile(const std::string& path, Lumo::Image* image, bool extended);
    void ApplyImageName(const std::string& name);
    void Spawn();
    // Life and position set: direction, speed, accelerations, size, spin and colour.
    void DrawMotionAndLooks(Particle& p, float theta);
    void StepPath(float dt);
    // Nonzero winding of the point against the clip polygon closed by its first point.
    bool InsideClipPolygon(int x, int y) const;
};

// A set of at most 100 emitters that share a simulation rate and an offset; emitters that have
// finished and hold no particles go.
class ParticleManager
{
public:
    static constexpr int kMaxEmitters = 100;

    ParticleManager() = default;
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;
    ~ParticleManager();

    void Init(int rate);
    // Null when the manager is full. The manager owns the emitter.
    ParticleEmitter* CreateEmitterAt(const std::string& path, Lumo::Image* image, float x, float y);
    ParticleEmitter* CreateEmitter(const std::string& path, Lumo::Image* image);
    void UpdateAll(float elapsed);
    void DrawAll(Lumo::Graphics* g);
    void SetOffset(float x, float y);
    void SetEmissionRate(int rate);
    void StopAll();
    void DestroyAll();

    int GetCount() const { return static_cast<int>(mEmitters.size()); }
    ParticleEmitter* GetEmitter(int index) { return mEmitters[static_cast<size_t>(index)].get(); }

private:
    ParticleEmitter* Add(const std::string& path, Lumo::Image* image);

    int mRate = 0;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    std::vector<std::unique_ptr<ParticleEmitter>> mEmitters;
};
} // namespace LumoAnimation
