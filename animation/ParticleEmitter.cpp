/*
 * Loads particle effects from files, simulates their particles from a shared random source, draws
 * them, and keeps a managed set of emitters. A file starts with a fixed block of parameters that
 * is decoded into mParams. An extended file continues with tagged chunks that set blending,
 * position, image, clip polygon and path. Update advances an emitter either in fixed steps or by
 * the elapsed time. Each step ages and moves the particles, optionally walks the emitter along its
 * path, and spawns new particles according to the emission rate. Draw hands rotated or scaled
 * particles to the graphics in batches and draws the others one at a time, while ParticleManager
 * updates, draws and removes finished emitters.
 */
#include "animation/ParticleEmitter.h"

#include "framework/base/types/Winding.h"

#include "animation/SpriteMath.h"
#include "animation/SpriteServices.h"
#include "framework/base/pak/PakFileCalls.h"
#include "framework/base/types/Transform.h"
#include "framework/base/util/MersenneTwister.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MatrixQuad.h"
#include "framework/rasteriser/TriangleDrawTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace LumoAnimation
{
namespace
{
constexpr float kHalfPi = 1.5707964f;
// Steps of a path taken in one simulation step at most: far more than any file's path needs,
// few enough that a step too small to lower the time still ends at once.
constexpr int kMaxPathStepsPerStep = 4096;
// Particle scales beyond this draw nothing more sensible and would leave the coordinate range.
constexpr float kSizeLimit = 1024.0f;

// One random state shared by every emitter. ParticleRandom advances it with a compare-exchange
// loop, so concurrent callers each get their own step.
std::atomic<uint32_t> gRandomState{0};
std::atomic<bool> gRandomSeeded{false};

// Seeds from the global random source the first time any emitter is built. Once seeded, including
// by SetParticleRandomState, it never seeds again.
void SeedParticleRandomOnce()
{
    bool expected = false;
    if (gRandomSeeded.compare_exchange_strong(expected, true))
        gRandomState.store(static_cast<uint32_t>(Lumo::GlobalRandom()), std::memory_order_relaxed);
}

// Particles are drawn in software even before any sprite filled the triangle table. The rasteriser
// leaves out the global colour for white and the texture alpha for opaque images, so the textured
// entries with and without each are wanted, not only the one with both.
void RegisterParticleTriangleEntries()
{
    using Lumo::TrianglePixelFormat;
    // Four pixel formats, each with and without texture alpha and with and without global colour:
    // sixteen textured entries, set again whenever an emitter is constructed.
    for (TrianglePixelFormat format : {TrianglePixelFormat::Argb8888, TrianglePixelFormat::Rgb888,
                                       TrianglePixelFormat::Rgb565, TrianglePixelFormat::Rgb555})
    {
        for (uint8_t textureAlpha : {1, 0})
        {
            for (uint8_t globalColour : {1, 0})
            {
                const int index = Lumo::TriangleDrawIndex(1, textureAlpha, 0, globalColour, format, 0);
                Lumo::SetTriangleDrawEntry(1, textureAlpha, 0, globalColour, format, 0,
                                           Lumo::FilledTriangleDrawEntry(index));
            }
        }
    }
}

// Little-endian fields of the chunks, each read only when the file still holds it whole.
class ChunkReader
{
public:
    // Holds a reference to the bytes, which must outlive the reader.
    ChunkReader(const std::vector<uint8_t>& bytes, size_t position) : mBytes(bytes), mPos(position) {}

    size_t Left() const { return mBytes.size() - mPos; }
    size_t Position() const { return mPos; }
    bool Byte(uint8_t& value)
    {
        if (Left() < 1)
            return false;
        value = mBytes[mPos++];
        return true;
    }
    bool Int(int32_t& value)
    {
        if (Left() < 4)
            return false;
        uint32_t bits = 0;
        // Bytes are taken from the highest address down, so the first byte is the lowest: 01 00 00
        // 00 reads as 1.
        for (int i = 3; i >= 0; --i)
            bits = bits << 8 | mBytes[mPos + static_cast<size_t>(i)];
        mPos += 4;
        value = static_cast<int32_t>(bits);
        return true;
    }
    bool Float(float& value)
    {
        int32_t bits;
        if (!Int(bits))
            return false;
        // The four bytes are the float's bit pattern, copied rather than converted.
        std::memcpy(&value, &bits, sizeof value);
        return true;
    }
    // A count of items of itemSize bytes that the rest of the file can hold.
    bool Count(size_t itemSize, size_t& count)
    {
        int32_t n;
        // A negative count, or one whose items would run past the end, fails before anything is
        // allocated. The product is taken in 64 bits so that a huge count cannot wrap. Example:
        // with 20 bytes left, a count of 3 points (24 bytes) fails.
        if (!Int(n) || n < 0 || static_cast<uint64_t>(n) * itemSize > Left())
            return false;
        count = static_cast<size_t>(n);
        return true;
    }
    bool Points(std::vector<Lumo::Point>& points)
    {
        size_t count;
        if (!Count(8, count))
            return false;
        points.reserve(points.size() + count);
        for (size_t i = 0; i < count; ++i)
        {
            int32_t x = 0;
            int32_t y = 0;
            Int(x); // the count made sure both are there
            Int(y);
            points.emplace_back(x, y);
        }
        return true;
    }
    bool Text(std::string& text)
    {
        size_t count;
        if (!Count(1, count))
            return false;
        const auto* start = reinterpret_cast<const char*>(mBytes.data() + mPos);
        // The text stops at the first zero byte inside the field, but the position skips the whole
        // field, so padding after a shorter name is stepped over.
        text.assign(start, strnlen(start, count));
        mPos += count;
        return true;
    }

private:
    const std::vector<uint8_t>& mBytes;
    size_t mPos;
};

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    PakFile* file = PakFileOpen(path, "rb");
    if (file == nullptr)
        return false;
    uint8_t chunk[16384];
    size_t read;
    // Reads in 16 KiB pieces until a read gives nothing, appending to whatever bytes already
    // holds. A file that cannot be opened leaves bytes untouched and answers false.
    while ((read = PakFileRead(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    PakFileClose(file);
    return true;
}

// Scales a 0..1 channel to a byte and clamps it, so a value that drifted past its range during a
// particle's life still gives a valid colour.
int ColorByte(float value) { return std::min(255, std::max(0, SaturateToInt(value * 255.0f))); }

float SaneFloat(float value, float limit)
{
    // NaN becomes 0, and infinities or huge values clamp to the limit, so later conversions to int
    // stay in range.
    if (std::isnan(value))
        return 0.0f;
    return std::min(limit, std::max(-limit, value));
}
} // namespace

float ParticleRandom(float a, float b)
{
    uint32_t state = gRandomState.load(std::memory_order_relaxed);
    uint32_t next;
    do
    {
        next = state * 214013u + 2531011u;
    } while (!gRandomState.compare_exchange_weak(state, next, std::memory_order_relaxed));
    // next >> 16 is 0..65535, and 65535 x 65537 = 2^32 - 1, so the factor runs from 0 to just
    // below 1 and the result lies between a and b. Example: 32768 gives about 0.50001, the middle
    // of the range.
    const double factor = static_cast<double>(next >> 16) * 65537.0 / 4294967296.0;
    return NarrowToFloat(static_cast<double>(a) + (static_cast<double>(b) - a) * factor);
}

void SetParticleRandomState(uint32_t state)
{
    // The state is marked as seeded, so a later emitter does not overwrite a state set here, and a
    // sequence of draws can be replayed.
    gRandomSeeded.store(true);
    gRandomState.store(state);
}

uint32_t GetParticleRandomState() { return gRandomState.load(); }

float FastInverseSqrt(float x)
{
    int32_t i;
    std::memcpy(&i, &x, sizeof i);
    // A bit-level first guess at 1/sqrt(x), refined by one Newton step in the return. For x = 0
    // the result is a large finite number, so a zero offset times it gives a zero direction, not
    // NaN.
    const uint32_t bits = 0x5F3759DFu - static_cast<uint32_t>(i >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    return y * (1.5f - x * 0.4999f * y * y);
}

ParticleEmitter::ParticleEmitter(const std::string& path, Lumo::Image* image, int rate, bool extended)
    : mFixedStep(rate != 0 ? 1.0f / static_cast<float>(rate) : 0.0f)
{
    RegisterParticleTriangleEntries();
    SeedParticleRandomOnce();
    // A file that cannot be opened or is too short leaves the default parameters, and the image
    // argument is not stored.
    ReadFile(path, image, extended);
}

ParticleEmitter::~ParticleEmitter() = default;

void ParticleEmitter::ReadFile(const std::string& path, Lumo::Image* image, bool extended)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes))
        return;
    if (bytes.size() < kParticleBlockSize)
    {
        std::fprintf(stderr, "Particle file %s: %zu bytes, too short for its parameters; not read\n",
                     path.c_str(), bytes.size());
        return;
    }
    // The parameter block is decoded before the image is set, and an image chunk below can replace
    // the image passed in.
    DecodeParticleParams(bytes.data(), mParams);
    mParams.mImage = image;
    // Without the extended flag only the parameter block counts, even if chunks follow it.
    if (!extended)
        return;

    ChunkReader reader(bytes, kParticleBlockSize);
    uint8_t tag;
    // Each chunk is a one-byte tag followed by its fields. An unknown tag has no known length, so
    // only its tag byte is skipped and the next byte is read as a tag.
    while (reader.Byte(tag))
    {
        const size_t start = reader.Position() - 1;
        bool whole = true;
        switch (tag)
        {
        case ParticleChunkAdditive:
        {
            uint8_t flag;
            whole = reader.Byte(flag);
            if (whole)
                mAdditive = flag != 0;
            break;
        }
        case ParticleChunkPosition:
        {
            float x, y;
            whole = reader.Float(x) && reader.Float(y);
            if (whole)
            {
                // Previous and current position are set together, so the first spawns are not
                // spread along a line from the old position.
                mPrevX = mX = x;
                mPrevY = mY = y;
            }
            break;
        }
        case ParticleChunkImage:
        {
            std::string name;
            whole = reader.Text(name);
            if (whole)
                ApplyImageName(name);
            break;
        }
        case ParticleChunkClipPolygon:
            // Points are appended, so a second polygon or path chunk extends the first.
            whole = reader.Points(mClipPolygon);
            break;
        case ParticleChunkPath:
            whole = reader.Points(mPath);
            break;
        case ParticleChunkPathTiming:
        {
            float duration;
            int32_t mode;
            whole = reader.Float(duration) && reader.Int(mode);
            if (whole)
            {
                mPathDuration = duration;
                mPathMode = mode;
            }
            break;
        }
        default:
            break;
        }
        // A chunk that is cut short ends the reading; the chunks before it keep their effect.
        if (!whole)
        {
            std::fprintf(stderr, "Particle file %s: chunk %d at byte %zu is cut short; dropped\n", path.c_str(),
                         tag, start);
            return;
        }
    }
}

void ParticleEmitter::ApplyImageName(const std::string& name)
{
    // A leading dot drops the first two characters, so "./smoke" becomes "smoke", and a name of
    // just "." becomes empty.
    mImageName = !name.empty() && name[0] == '.' ? name.substr(std::min<size_t>(2, name.size())) : name;
    // The image is cleared first, so an empty name or a failed load leaves the emitter with
    // nothing to draw.
    mParams.mImage = nullptr;
    if (mImageName.empty())
        return;
    mImageHandle = GetSpriteSharedImage(mImageName, "", nullptr);
    if (Lumo::Image* image = mImageHandle.GetImage())
        mParams.mImage = image;
}

void ParticleEmitter::Restart()
{
    // An endless lifetime keeps its marker; any other lifetime starts counting from zero. The
    // fixed-step accumulator is cleared too.
    mLifeState = mParams.mLifetime == kLifeEndless ? kLifeEndless : 0.0f;
    mStepTime = 0.0f;
}

void ParticleEmitter::Kill(bool clear)
{
    mLifeState = kLifeFinished;
    if (clear)
        mCount = 0;
}

void ParticleEmitter::MoveTo(float x, float y)
{
    mPrevX = mX = x;
    mPrevY = mY = y;
    Restart();
}

void ParticleEmitter::StartPath(int mode)
{
    // Mode 3 keeps the current mode, so a path can restart with the mode its file gave.
    if (mode != 3)
        mPathMode = mode;
    // A path needs two points to have a segment; with fewer, following stops.
    if (mPath.size() < 2)
    {
        mFollowing = false;
        return;
    }
    // MoveTo also restarts the emitter's life.
    MoveTo(static_cast<float>(mPath[0].mX), static_cast<float>(mPath[0].mY));
    mFollowing = true;
    mPathIndex = 0;
    // The duration is shared evenly among the points: ten points over 2 seconds advance every 0.2
    // seconds. A zero or negative duration falls back to 0.05.
    const float step = mPathDuration / static_cast<float>(mPath.size());
    mPathStep = step > 0.0f ? step : 0.05f;
    mPathTime = 0.0f;
}

// At most one fixed step per call: surplus time is dropped rather than caught up.
void ParticleEmitter::Update(float elapsed)
{
    if (mFixedStep == 0.0f)
    {
        Simulate(elapsed);
        return;
    }
    mStepTime += elapsed;
    // Example: with a step of 0.02 and 0.05 elapsed, one step of 0.02 runs and the time drops to
    // 0.01, so the other 0.02 is lost.
    if (mFixedStep <= mStepTime)
    {
        Simulate(mFixedStep);
        while (mFixedStep <= mStepTime)
            mStepTime -= mFixedStep;
    }
}

void ParticleEmitter::Simulate(float dt)
{
    // Only a life state at zero or above counts toward the lifetime. When it reaches the lifetime
    // it becomes finished and spawning stops, while living particles play out.
    if (mLifeState >= 0.0f)
    {
        mLifeState += dt;
        if (mParams.mLifetime <= mLifeState)
            mLifeState = kLifeFinished;
    }
    if (mFollowing)
        StepPath(dt);

    for (int i = 0; i < mCount;)
    {
        Particle& p = mParticles[static_cast<size_t>(i)];
        p.mAge += dt;
        // A dead particle is replaced by the last one and the index stays put, so the moved
        // particle is still updated in this step. The order of the array is not kept.
        if (p.mLife <= p.mAge)
        {
            --mCount;
            p = mParticles[static_cast<size_t>(mCount)];
            continue;
        }
        const float dx = p.mX - mX;
        const float dy = p.mY - mY;
        // Radial acceleration points away from the emitter along the unit offset, and tangential
        // acceleration points at right angles to it. A particle exactly on the emitter gets
        // neither, because its unit offset is zero.
        const float k = FastInverseSqrt(dx * dx + dy * dy);
        const float nx = dx * k;
        const float ny = dy * k;
        const float ax = nx * p.mRadial - ny * p.mTangential;
        const float ay = ny * p.mRadial + nx * p.mTangential;
        p.mVX += ax * dt;
        p.mVY += ay * dt + p.mGravity * dt;
        p.mX += p.mVX;
        p.mY += p.mVY;
        p.mSpin += p.mSpinRate * dt;
        p.mSize += p.mSizeRate * dt;
        p.mRed += p.mRedRate * dt;
        p.mGreen += p.mGreenRate * dt;
        p.mBlue += p.mBlueRate * dt;
        p.mAlpha += p.mAlphaRate * dt;
        ++i;
    }

    if (mLifeState != kLifeFinished)
    {
        // The fractional part of the wanted spawns carries to the next step, so over many steps
        // the count follows rate x time: at 100 per second and 16 ms steps, 1.6 wanted spawns
        // become whole spawns now and later. A non-finite sum resets the carry.
        const float c = dt * static_cast<float>(mParams.mRate) + mCarry;
        const int n = SaturateToInt(c);
        mCarry = std::isfinite(c) ? c - static_cast<float>(n) : 0.0f;
        // Spawns beyond kMaxParticles are dropped, and their share is not carried.
        for (int i = 0; i < n && mCount < kMaxParticles; ++i)
            Spawn();
    }
    // The position is remembered after spawning, so the next step's spawns spread along the move
    // made between the two steps.
    mPrevX = mX;
    mPrevY = mY;
}

// The draws of the random source come in exactly this order: the file's effects depend on it.
void ParticleEmitter::Spawn()
{
    const ParticleParams& q = mParams;
    Particle& p = mParticles[static_cast<size_t>(mCount)];
    p.mAge = 0.0f;
    p.mLife = ParticleRandom(q.mLifeMin, q.mLifeMax);
    const float f = ParticleRandom(0.0f, 1.0f);
    // f spreads spawns along the line from the previous to the current emitter position, so a fast
    // emitter leaves a trail rather than clumps. Each spawn then gets up to 2 pixels of jitter on
    // each axis.
    p.mX = mPrevX + (mX - mPrevX) * f;
    p.mY = mPrevY + (mY - mPrevY) * f;
    p.mX += ParticleRandom(-2.0f, 2.0f);
    p.mY += ParticleRandom(-2.0f, 2.0f);
    // The angle is uniform over the spread, centred on direction - pi/2. With alignment, the angle
    // of the emitter's motion is added, so the emission turns with its heading.
    float theta = ParticleRandom(0.0f, q.mSpread) + (q.mDirection - kHalfPi) - q.mSpread / 2.0f;
    if (q.mAlign)
        theta += std::atan2(mPrevY - mY, mPrevX - mX) + kHalfPi;
    DrawMotionAndLooks(p, theta);
    ++mCount;
}

bool ParticleEmitter::SpawnAt(float x, float y)
{
    if (mCount >= kMaxParticles)
        return false;
    // Unlike Spawn, this places the particle exactly at the point and skips the interpolation and
    // jitter draws, so it takes three fewer values from the random source.
    const ParticleParams& q = mParams;
    Particle& p = mParticles[static_cast<size_t>(mCount)];
    p.mAge = 0.0f;
    p.mLife = ParticleRandom(q.mLifeMin, q.mLifeMax);
    p.mX = x;
    p.mY = y;
    DrawMotionAndLooks(p, ParticleRandom(0.0f, q.mSpread) + (q.mDirection - kHalfPi) - q.mSpread / 2.0f);
    ++mCount;
    return true;
}

void ParticleEmitter::DrawMotionAndLooks(Particle& p, float theta)
{
    const ParticleParams& q = mParams;
    const float speed = ParticleRandom(q.mSpeedMin, q.mSpeedMax);
    p.mVX = std::cos(theta) * speed;
    p.mVY = std::sin(theta) * speed;
    p.mGravity = ParticleRandom(q.mGravityMin, q.mGravityMax);
    p.mRadial = ParticleRandom(q.mRadialMin, q.mRadialMax);
    p.mTangential = ParticleRandom(q.mTangentialMin, q.mTangentialMax);
    // Each property starts at a random point between its start value and start plus variation
    // times the way to its end value. The rate then carries it from there to the end value over
    // exactly the particle's life. Example: size start 1, end 3, variation 0.5, drawn size 1.6 and
    // life 2 give a rate of 0.7 per second.
    p.mSize = ParticleRandom(q.mSizeStart, q.mSizeStart + (q.mSizeEnd - q.mSizeStart) * q.mSizeVariation);
    p.mSizeRate = (q.mSizeEnd - p.mSize) / p.mLife;
    p.mSpin = ParticleRandom(q.mSpinStart, q.mSpinStart + (q.mSpinEnd - q.mSpinStart) * q.mSpinVariation);
    p.mSpinRate = (q.mSpinEnd - p.mSpin) / p.mLife;
    p.mRed = ParticleRandom(q.mRedStart, q.mRedStart + (q.mRedEnd - q.mRedStart) * q.mColorVariation);
    p.mGreen = ParticleRandom(q.mGreenStart, q.mGreenStart + (q.mGreenEnd - q.mGreenStart) * q.mColorVariation);
    p.mBlue = ParticleRandom(q.mBlueStart, q.mBlueStart + (q.mBlueEnd - q.mBlueStart) * q.mColorVariation);
    p.mAlpha = ParticleRandom(q.mAlphaStart, q.mAlphaStart + (q.mAlphaEnd - q.mAlphaStart) * q.mAlphaVariation);
    p.mRedRate = (q.mRedEnd - p.mRed) / p.mLife;
    p.mGreenRate = (q.mGreenEnd - p.mGreen) / p.mLife;
    p.mBlueRate = (q.mBlueEnd - p.mBlue) / p.mLife;
    p.mAlphaRate = (q.mAlphaEnd - p.mAlpha) / p.mLife;
}

// The emitter sits on path point index, shifted by less than a pixel towards the next point.
void ParticleEmitter::StepPath(float dt)
{
    const int points = static_cast<int>(mPath.size());
    mPathTime += dt;
    // Each whole step of path time moves the emitter one point along. Mode 0 runs once and stops
    // on the last segment, mode 1 wraps back to the first segment, mode 2 goes to the end and
    // back, and any other mode stops following.
    for (int steps = 0; mPathStep < mPathTime; ++steps)
    {
        if (steps == kMaxPathStepsPerStep)
        {
            // After kMaxPathStepsPerStep steps, the remaining time is cut to its remainder, so a
            // huge dt or a tiny step still ends this loop. A non-finite remainder becomes zero.
            const float rest = std::fmod(mPathTime, mPathStep);
            mPathTime = std::isfinite(rest) ? rest : 0.0f;
            break;
        }
        mPathTime -= mPathStep;
        switch (mPathMode)
        {
        case 0:
            ++mPathIndex;
            if (mPathIndex >= points - 1)
                mFollowing = false;
            break;
        case 1:
            mPathIndex = (mPathIndex + 1) % (points - 1);
            break;
        case 2:
            if (!mBackwards)
            {
                ++mPathIndex;
                if (mPathIndex >= points)
                {
                    // In mode 2 the index can rest on the last point, which starts no segment, so
                    // the check below leaves the emitter where it was.
                    mPathIndex = points - 1;
                    mBackwards = true;
                }
            }
            else
            {
                --mPathIndex;
                if (mPathIndex < 0)
                {
                    mPathIndex = 0;
                    mBackwards = false;
                }
            }
            break;
        default:
            mFollowing = false;
            break;
        }
    }
    // Only a valid segment places the emitter. After mode 0 ends, or on an index that starts no
    // segment, the position stays as it was.
    if (!mFollowing || mPathIndex < 0 || mPathIndex >= points - 1)
        return;
    const Lumo::Point& from = mPath[static_cast<size_t>(mPathIndex)];
    const Lumo::Point& to = mPath[static_cast<size_t>(mPathIndex) + 1];
    // The differences are taken in 64 bits, so integer points far apart cannot overflow.
    float dx = static_cast<float>(static_cast<int64_t>(to.mX) - from.mX);
    float dy = static_cast<float>(static_cast<int64_t>(to.mY) - from.mY);
    const float k = FastInverseSqrt(dx * dx + dy * dy);
    dx *= k;
    dy *= k;
    if (mPathStep != 0.0f)
    {
        // The unit direction is scaled by the fraction of the step that has passed: halfway
        // through a step the emitter sits half a unit towards the next point.
        dx *= mPathTime / mPathStep;
        dy *= mPathTime / mPathStep;
    }
    const auto x = static_cast<float>(SaturateToInt(static_cast<double>(from.mX) + dx));
    const auto y = static_cast<float>(SaturateToInt(static_cast<double>(from.mY) + dy));
    // While the emitter is still emitting, the previous position stays where it was, so this
    // step's spawns spread along the move. A finished emitter takes the new position for both.
    mPrevX = mLifeState == kLifeFinished ? x : mX;
    mPrevY = mLifeState == kLifeFinished ? y : mY;
    mX = x;
    mY = y;
}

bool ParticleEmitter::InsideClipPolygon(int x, int y) const
{
    return Lumo::WindingContains(mClipPolygon, x, y);
}

void ParticleEmitter::Draw(Lumo::Graphics* g)
{
    Lumo::Image* image = mParams.mImage;
    if (g == nullptr || image == nullptr)
        return;
    // Only normal and additive are switched to match the emitter, and any other mode is left
    // alone. The caller's mode, colour and colorize flag come back at the end.
    const Lumo::DrawMode mode = g->GetDrawMode();
    if (mAdditive && mode == Lumo::DrawModeNormal)
        g->SetDrawMode(Lumo::DrawModeAdditive);
    else if (!mAdditive && mode == Lumo::DrawModeAdditive)
        g->SetDrawMode(Lumo::DrawModeNormal);
    g->SetColorizeImages(true);
    const Lumo::Color color = g->GetColor();
    // A clip polygon needs three points; with fewer, no clipping is done.
    const bool clipped = mClipPolygon.size() >= 3;
    const bool accelerated = IsSprite3DAccelerated();
    // Turned and scaled, a particle is drawn through its matrix, by either transform call alike:
    // those particles are handed over together, so that the rasteriser can share them out among
    // its workers. Additive ones drawn in software go one by one through the additive stretch.
    const bool batched = accelerated || !mAdditive;
    const Lumo::Rect whole(0, 0, image->mWidth, image->mHeight);
    mQuads.clear();
    const auto flush = [&] {
        // The whole image is the source rectangle for every batched quad.
        g->DrawImageMatrices(image, mQuads.data(), static_cast<int>(mQuads.size()), whole);
        mQuads.clear();
    };

    // The pixels of the next particle are asked for while this one is drawn: particles scattered
    // over the screen would otherwise wait for every row they touch.
    const float reach = static_cast<float>(std::max(image->mWidth, image->mHeight)) * 0.75f;
    auto prefetch = [&](const Particle& p) {
        const float limit = static_cast<float>(kCoordinateLimit);
        const float r = reach * SaneFloat(p.mSize, kSizeLimit) + 1.0f;
        const int x = SaturateToInt(SaneFloat(p.mX + mOffsetX, limit) - r);
        const int y = SaturateToInt(SaneFloat(p.mY + mOffsetY, limit) - r);
        const int d = SaturateToInt(2.0f * r);
        g->PrefetchRect(Lumo::Rect(x, y, d, d));
    };
    for (int i = 0; i < mCount; ++i)
    {
        const Particle& p = mParticles[static_cast<size_t>(i)];
        // Prefetching happens only on the one-by-one path; batched particles are drawn later, all
        // together.
        if (!batched && i + 1 < mCount)
            prefetch(mParticles[static_cast<size_t>(i) + 1]);
        // Damaged numbers saturate: positions within the coordinate range, sizes within reason.
        const float limit = static_cast<float>(kCoordinateLimit);
        const float px = SaneFloat(p.mX + mOffsetX, limit);
        const float py = SaneFloat(p.mY + mOffsetY, limit);
        // The test uses only the particle's centre: a particle whose centre falls outside the
        // polygon is skipped whole.
        if (clipped && !InsideClipPolygon(SaturateToInt(px), SaturateToInt(py)))
            continue;
        const Lumo::Color particleColor(ColorByte(p.mRed), ColorByte(p.mGreen), ColorByte(p.mBlue), ColorByte(p.mAlpha));
        const float size = SaneFloat(p.mSize, kSizeLimit);
        // The angle is the particle's age times its current spin value; a non-finite product turns
        // it by nothing.
        const float angle = p.mAge * p.mSpin;
        Lumo::Transform transform;
        transform.RotateRad(std::isfinite(angle) ? angle : 0.0f);
        transform.Scale(size, size);
        // Only particles whose transform is flagged complex join the batch. Any other particle
        // first flushes the pending batch, so the drawing order of all particles is kept.
        if (batched && transform.mComplex)
        {
            mQuads.push_back({transform.GetMatrix(), px, py, particleColor});
            continue;
        }
        if (!mQuads.empty())
            flush();
        g->SetColor(particleColor);
        if (accelerated)
        {
            g->DrawImageTransformF(image, transform, px, py);
        }
        else if (mAdditive)
        {
            // Additive particles go through the blitters' additive stretch, unrotated.
            const float w = static_cast<float>(image->mWidth) * size;
            const float h = static_cast<float>(image->mHeight) * size;
            g->DrawImage(image, SaturateToInt(px - w / 2.0f), SaturateToInt(py - h / 2.0f), SaturateToInt(w),
                         SaturateToInt(h));
        }
        else
        {
            g->DrawImageTransform(image, transform, px, py);
        }
    }
    if (!mQuads.empty())
        flush();

    g->SetColor(color);
    g->SetColorizeImages(false);
    g->SetDrawMode(mode);
}

ParticleManager::~ParticleManager() { DestroyAll(); }

void ParticleManager::Init(int rate)
{
    mRate = rate;
    // The emitters are destroyed and the offset is reset; the rate applies to emitters added from
    // now on.
    mEmitters.clear();
    mOffsetX = 0.0f;
    mOffsetY = 0.0f;
}

ParticleEmitter* ParticleManager::Add(const std::string& path, Lumo::Image* image)
{
    // With kMaxEmitters emitters already present, no new one is made and null is returned.
    if (static_cast<int>(mEmitters.size()) >= kMaxEmitters)
        return nullptr;
    // Every managed emitter reads the chunks of its file and uses the manager's rate. The current
    // offset is copied so it draws in step with the others.
    auto emitter = std::make_unique<ParticleEmitter>(path, image, mRate, true);
    emitter->mOffsetX = mOffsetX;
    emitter->mOffsetY = mOffsetY;
    mEmitters.push_back(std::move(emitter));
    return mEmitters.back().get();
}

ParticleEmitter* ParticleManager::CreateEmitterAt(const std::string& path, Lumo::Image* image, float x, float y)
{
    ParticleEmitter* emitter = Add(path, image);
    // MoveTo also restarts the emitter's life, so it starts emitting at the given point.
    if (emitter != nullptr)
        emitter->MoveTo(x, y);
    return emitter;
}

ParticleEmitter* ParticleManager::CreateEmitter(const std::string& path, Lumo::Image* image)
{
    ParticleEmitter* emitter = Add(path, image);
    if (emitter != nullptr)
        emitter->Restart();
    return emitter;
}

void ParticleManager::UpdateAll(float elapsed)
{
    for (size_t i = 0; i < mEmitters.size();)
    {
        ParticleEmitter& emitter = *mEmitters[i];
        emitter.Update(elapsed);
        // An emitter is removed only when it has stopped spawning and its last particle has died.
        // It is swapped with the last emitter, so the list order changes and the swapped-in
        // emitter is still updated in this pass.
        if (emitter.mLifeState == ParticleEmitter::kLifeFinished && emitter.mCount == 0)
        {
            std::swap(mEmitters[i], mEmitters.back());
            mEmitters.pop_back();
            continue;
        }
        ++i;
    }
}

void ParticleManager::DrawAll(Lumo::Graphics* g)
{
    for (auto& emitter : mEmitters)
        emitter->Draw(g);
}

void ParticleManager::SetOffset(float x, float y)
{
    mOffsetX = x;
    mOffsetY = y;
    for (auto& emitter : mEmitters)
    {
        emitter->mOffsetX = x;
        emitter->mOffsetY = y;
    }
}

void ParticleManager::SetEmissionRate(int rate)
{
    // Only existing emitters change; emitters added later take the rate from their files.
    for (auto& emitter : mEmitters)
        emitter->mParams.mRate = rate;
}

void ParticleManager::StopAll()
{
    // Without clearing, live particles play out, and UpdateAll removes each emitter once its last
    // particle dies.
    for (auto& emitter : mEmitters)
        emitter->Kill(false);
}

void ParticleManager::DestroyAll() { mEmitters.clear(); }
} // namespace LumoAnimation
