/*
 * Tests the particle emitter, its file writer and its manager. Parameter blocks and optional
 * chunks are written with ParticleFileWriter into the fixture's temp folder and loaded by the
 * ParticleEmitter constructor. The emitter is then driven by Update or Simulate and drawn through
 * Lumo::Graphics onto recording images, memory canvases or display images. One process-wide random
 * source feeds every spawn, so the fixture resets it before each test, and several tests replay
 * its formula to predict a particle exactly. Other tests push damaged files, huge or missing
 * numbers and many raster workers through the same path and check that loading, path following and
 * drawing stay in range and match a reference.
 */
#include "SpriteTestSupport.h"

#include "animation/ParticleEmitter.h"
#include "animation/SpriteMath.h"
#include "framework/base/types/Matrix.h"
#include "framework/base/types/Transform.h"
#include "framework/graphics/DisplayTestSupport.h"
#include "framework/rasteriser/RasterTestSupport.h"
#include "framework/rasteriser/TriangleDrawTable.h"
#include "support/FileSizeLimit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <thread>

using namespace LumoAnimation;
using SpriteTest::Solid;

namespace
{
// Emitters of files written by the particle-file writer; the random source restarts at 0 for
// every test.
class Particles : public SpriteTest::SpriteFixture
{
protected:
    // The block each test edits before building an emitter. SetUp gives rate 30, life 10 s,
    // lifetime -1, size 1, and white opaque start and end colours.
    ParticleParams mParams;

    void SetUp() override
    {
        // Resetting the shared random state makes each test's spawns repeat, whatever ran before
        // it.
        SetParticleRandomState(0);
        AddImage("spark.png", Solid(4, 4, 0xFFFFFFFF));
        mParams.mRate = 30;
        mParams.mLifeMin = mParams.mLifeMax = 10.0f;
        mParams.mLifetime = -1.0f;
        mParams.mSizeStart = mParams.mSizeEnd = 1.0f;
        mParams.mRedStart = mParams.mGreenStart = mParams.mBlueStart = mParams.mAlphaStart = 1.0f;
        mParams.mRedEnd = mParams.mGreenEnd = mParams.mBlueEnd = mParams.mAlphaEnd = 1.0f;
    }

    // Writes into the fixture's temp folder and marks the test failed if the writer cannot save.
    std::string Save(const ParticleFileWriter& writer, const std::string& name = "effect.psi")
    {
        const std::string path = mFolder / name;
        EXPECT_TRUE(writer.Save(path));
        return path;
    }
    // The default rate of 20 gives the fixed step of 0.05 s that the spawn test checks; extended
    // decides whether the chunks after the block are read.
    std::unique_ptr<ParticleEmitter> Emitter(const ParticleFileWriter& writer, bool extended = true, int rate = 20)
    {
        return std::make_unique<ParticleEmitter>(Save(writer), nullptr, rate, extended);
    }
    std::unique_ptr<ParticleEmitter> Emitter() { return Emitter(ParticleFileWriter(mParams)); }
};

std::vector<uint8_t> Int32(int32_t value)
{
    // Little-endian, as the block's rate field is checked to be: 300 becomes the bytes 2C 01 00
    // 00.
    const auto bits = static_cast<uint32_t>(value);
    return {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 24)};
}

std::vector<uint8_t> Bytes(std::initializer_list<std::vector<uint8_t>> parts)
{
    // Concatenates the parts in order, so damaged chunks can be spelled out field by field.
    std::vector<uint8_t> bytes;
    for (const auto& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

// Every float of the block, in file order.
std::vector<float*> FloatFields(ParticleParams& p)
{
    // 29 pointers. The round trip fills index i with i + 0.5, so direction at index 3 carries 3.5
    // and alpha variation at index 28 carries 28.5, the values checked at byte offsets 20 and 124.
    return {&p.mLifetime,      &p.mLifeMin,       &p.mLifeMax,    &p.mDirection,     &p.mSpread,
            &p.mSpeedMin,      &p.mSpeedMax,      &p.mGravityMin, &p.mGravityMax,    &p.mRadialMin,
            &p.mRadialMax,     &p.mTangentialMin, &p.mTangentialMax, &p.mSizeStart,  &p.mSizeEnd,
            &p.mSizeVariation, &p.mSpinStart,     &p.mSpinEnd,    &p.mSpinVariation, &p.mRedStart,
            &p.mGreenStart,    &p.mBlueStart,     &p.mAlphaStart, &p.mRedEnd,        &p.mGreenEnd,
            &p.mBlueEnd,       &p.mAlphaEnd,      &p.mColorVariation, &p.mAlphaVariation};
}

// A live particle at a place, white and opaque, of size 1.
void Place(ParticleEmitter& emitter, float x, float y)
{
    // Takes the next slot and raises the count directly, so no random draw or spawn rule is
    // involved; clearing the slot first drops whatever an earlier particle left in it.
    Particle& p = emitter.mParticles[static_cast<size_t>(emitter.mCount++)];
    p = Particle{};
    p.mX = x;
    p.mY = y;
    p.mSize = 1.0f;
    p.mRed = p.mGreen = p.mBlue = p.mAlpha = 1.0f;
    p.mLife = 10.0f;
}
} // namespace

TEST_F(Particles, TheRandomSourceFollowsItsFormula)
{
    SetParticleRandomState(0);
    // From state 0, one step gives 0 * 214013 + 2531011 = 2531011, whose top 16 bits are 38, so
    // the draw is 2 + 4 * 38 * 65537 / 2^32.
    EXPECT_EQ(ParticleRandom(2.0f, 6.0f), static_cast<float>(2.0 + 4.0 * (38.0 * 65537.0 / 4294967296.0)));
    EXPECT_EQ(GetParticleRandomState(), 2531011u);
    uint32_t state = 2531011u;
    // Replays the same formula a thousand times. Because 65535 * 65537 = 2^32 - 1, the factor
    // stays below 1 and a draw never reaches its upper bound.
    for (int i = 0; i < 1000; ++i)
    {
        state = state * 214013u + 2531011u;
        const double factor = (state >> 16) * 65537.0 / 4294967296.0;
        ASSERT_EQ(ParticleRandom(-1.0f, 1.0f), static_cast<float>(-1.0 + 2.0 * factor)) << i;
        ASSERT_LT(factor, 1.0);
    }
    EXPECT_NEAR(FastInverseSqrt(4.0f), 0.5f, 0.001f);
    EXPECT_NEAR(FastInverseSqrt(0.01f), 10.0f, 0.02f);
    // The product with zero stays zero only if the inverse square root of zero comes out finite.
    EXPECT_EQ(0.0f * FastInverseSqrt(0.0f), 0.0f) << "a zero vector stays zero";
}

// Emitters built on a loading thread draw while the main thread simulates: no draw is lost.
TEST_F(Particles, TheRandomSourceLosesNoDrawBetweenThreads)
{
    constexpr int Draws = 20000;
    SetParticleRandomState(5);
    // If two draws ever read the same state, one step is lost and the final state falls short of
    // the 40000 steps replayed below.
    std::thread other([] {
        for (int i = 0; i < Draws; ++i)
            ParticleRandom(0.0f, 1.0f);
    });
    for (int i = 0; i < Draws; ++i)
        ParticleRandom(0.0f, 1.0f);
    other.join();
    uint32_t state = 5;
    for (int i = 0; i < 2 * Draws; ++i)
        state = state * 214013u + 2531011u;
    EXPECT_EQ(GetParticleRandomState(), state);
}

TEST_F(Particles, SpawningCarriesTheFractionalParticle)
{
    auto emitter = Emitter();
    // 1 / 20 s, from the rate of 20 passed to the constructor.
    EXPECT_EQ(emitter->mFixedStep, 0.05f);
    EXPECT_EQ(emitter->mLifeState, ParticleEmitter::kLifeFinished) << "an emitter starts out finished";
    emitter->MoveTo(100.0f, 50.0f);
    // At rate 30 and 0.05 s a step, 1.5 particles fall due each step. The first step spawns 1 and
    // carries 0.5; the second has 2 due and brings the count to 3.
    emitter->Update(0.05f);
    EXPECT_EQ(emitter->mCount, 1);
    EXPECT_FLOAT_EQ(emitter->mCarry, 0.5f);
    emitter->Update(0.05f);
    EXPECT_EQ(emitter->mCount, 3);

    // One step for 0.12 s; the surplus 0.02 s stays.
    emitter->Update(0.12f);
    EXPECT_EQ(emitter->mCount, 4);
    EXPECT_NEAR(emitter->mStepTime, 0.02f, 1e-6f);
    EXPECT_FLOAT_EQ(emitter->mParticles[0].mAge, 0.1f);

    // Kill(false) only stops emission; Kill(true) also drops the live particles.
    emitter->Kill(false);
    emitter->Update(0.05f);
    EXPECT_EQ(emitter->mCount, 4) << "killed emitters stop emitting; particles live on";
    emitter->Kill(true);
    EXPECT_EQ(emitter->mCount, 0);
}

TEST_F(Particles, ASpawnDrawsTheRandomSourceInItsOrder)
{
    mParams.mLifeMin = 1.0f;
    mParams.mLifeMax = 3.0f;
    mParams.mSpeedMin = 1.0f;
    mParams.mSpeedMax = 2.0f;
    mParams.mGravityMin = 5.0f;
    mParams.mGravityMax = 6.0f;
    mParams.mSizeStart = 1.0f;
    mParams.mSizeEnd = 3.0f;
    mParams.mSizeVariation = 0.5f;
    mParams.mRedStart = 0.0f;
    mParams.mColorVariation = 1.0f;
    auto emitter = Emitter();
    emitter->MoveTo(10.0f, 20.0f);
    // Reseeding after construction and MoveTo means only the spawn's own draws follow from state
    // 77.
    SetParticleRandomState(77);
    emitter->Simulate(0.05f); // 1.5 particles due: one now

    SetParticleRandomState(77);
    // The replay must draw in the emitter's order, zero-width draws included, since each draw
    // advances the state whatever its range. The x term spreads the spawn along the move since the
    // last step, which is of length 0 here.
    const float life = ParticleRandom(1.0f, 3.0f);
    const float along = ParticleRandom(0.0f, 1.0f);
    const float x = 10.0f + (10.0f - 10.0f) * along + ParticleRandom(-2.0f, 2.0f);
    const float y = 20.0f + ParticleRandom(-2.0f, 2.0f);
    ParticleRandom(0.0f, 0.0f); // the spread
    const float speed = ParticleRandom(1.0f, 2.0f);
    const float gravity = ParticleRandom(5.0f, 6.0f);
    ParticleRandom(0.0f, 0.0f);
    ParticleRandom(0.0f, 0.0f);
    const float size = ParticleRandom(1.0f, 2.0f);
    ParticleRandom(0.0f, 0.0f);
    const float red = ParticleRandom(0.0f, 1.0f);

    ASSERT_EQ(emitter->mCount, 1);
    const Particle& p = emitter->mParticles[0];
    EXPECT_EQ(p.mLife, life);
    EXPECT_EQ(p.mX, x);
    EXPECT_EQ(p.mY, y);
    EXPECT_NEAR(p.mVY, -speed, 1e-6f) << "direction 0 points up the screen";
    EXPECT_EQ(p.mGravity, gravity);
    EXPECT_EQ(p.mSize, size);
    // The size grows from its drawn start to the end size 3 over the particle's life.
    EXPECT_EQ(p.mSizeRate, (3.0f - size) / life);
    EXPECT_EQ(p.mRed, red);
}

TEST_F(Particles, DirectionsTurnClockwiseFromUp)
{
    struct Case
    {
        float mDirection;
        float mVX, mVY;
    } cases[] = {{0.0f, 0.0f, -3.0f}, {1.5707964f, 3.0f, 0.0f}, {3.1415927f, 0.0f, 3.0f}, {-1.5707964f, -3.0f, 0.0f}};
    // Direction is an angle in radians, clockwise from up, with y growing down the screen. A speed
    // of 3 gives (3 sin d, -3 cos d), so pi / 2 points right as (3, 0).
    for (const Case& c : cases)
    {
        mParams.mDirection = c.mDirection;
        mParams.mSpeedMin = mParams.mSpeedMax = 3.0f;
        auto emitter = Emitter();
        emitter->MoveTo(0.0f, 0.0f);
        emitter->Simulate(0.05f);
        ASSERT_EQ(emitter->mCount, 1);
        EXPECT_NEAR(emitter->mParticles[0].mVX, c.mVX, 1e-5f) << c.mDirection;
        EXPECT_NEAR(emitter->mParticles[0].mVY, c.mVY, 1e-5f) << c.mDirection;
    }
    // Aligned: relative to the way the emitter moved (here to the right, so "up" turns right-ward).
    mParams.mDirection = 0.0f;
    mParams.mAlign = true;
    auto emitter = Emitter();
    emitter->MoveTo(0.0f, 0.0f);
    // Writing mX after MoveTo leaves the previous position at 0, a move of +10 along x from which
    // the aligned direction is taken.
    emitter->mX = 10.0f;
    emitter->Simulate(0.05f);
    EXPECT_NEAR(emitter->mParticles[0].mVX, -3.0f, 1e-5f);
}

TEST_F(Particles, ParticlesMoveAndDie)
{
    mParams.mLifeMin = mParams.mLifeMax = 0.0f;
    auto emitter = Emitter();
    emitter->MoveTo(0.0f, 0.0f);
    // At rate 30 one particle is due in the first step. Its life of 0 ends it in the second step,
    // which brings two more.
    emitter->Simulate(0.05f);
    ASSERT_EQ(emitter->mCount, 1);
    emitter->Simulate(0.05f);
    EXPECT_EQ(emitter->mCount, 2) << "life 0 dies in its first step; two new ones came";

    // Gravity adds to the vertical velocity per second; velocity moves per step.
    mParams.mLifeMin = mParams.mLifeMax = 10.0f;
    mParams.mGravityMin = mParams.mGravityMax = 2.0f;
    mParams.mRate = 20;
    auto falling = Emitter();
    falling->MoveTo(0.0f, 0.0f);
    falling->Simulate(0.05f);
    const Particle before = falling->mParticles[0];
    falling->Kill(false);
    // One Simulate of 0.5 s adds gravity 2 * 0.5 = 1 to vy and then moves y by the new vy.
    // Kill(false) stops new spawns, so slot 0 still holds the same particle.
    falling->Simulate(0.5f);
    const Particle& after = falling->mParticles[0];
    EXPECT_FLOAT_EQ(after.mVY, before.mVY + 1.0f);
    EXPECT_FLOAT_EQ(after.mY, before.mY + after.mVY);
}

TEST_F(Particles, FilesRoundTripThroughTheWriter)
{
    ParticleParams params;
    const std::vector<float*> fields = FloatFields(params);
    for (size_t i = 0; i < fields.size(); ++i)
        *fields[i] = 0.5f + static_cast<float>(i);
    params.mRate = 123456;
    params.mAlign = true;
    const std::vector<uint8_t> bytes = ParticleFileWriter(params).GetBytes();
    ASSERT_EQ(bytes.size(), kParticleBlockSize);
    // The block's layout: rate at 4, direction at 20, the align byte at 28, alpha variation at 124.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4, bytes.begin() + 8), Int32(123456));
    float direction;
    std::memcpy(&direction, &bytes[20], 4);
    EXPECT_EQ(direction, 3.5f);
    EXPECT_EQ(bytes[28], 1);
    float alphaVariation;
    std::memcpy(&alphaVariation, &bytes[124], 4);
    EXPECT_EQ(alphaVariation, 28.5f);

    // Extended false reads only the block, which must bring back every field exactly.
    ParticleEmitter emitter(Save(ParticleFileWriter(params)), nullptr, 20, false);
    ParticleParams back = emitter.mParams;
    EXPECT_EQ(back.mRate, 123456);
    EXPECT_TRUE(back.mAlign);
    const std::vector<float*> backFields = FloatFields(back);
    for (size_t i = 0; i < backFields.size(); ++i)
        EXPECT_EQ(*backFields[i], *fields[i]) << i;

    // A missing file leaves the rate at 0, so even a restart and a whole second emit nothing.
    ParticleEmitter missing(mFolder / "none.psi", nullptr, 20, true);
    EXPECT_EQ(missing.mParams.mRate, 0);
    missing.Restart();
    missing.Update(1.0f);
    EXPECT_EQ(missing.mCount, 0);
}

// The writer replaces a file whole or leaves it as it was.
TEST_F(Particles, AFailedSaveKeepsTheEarlierFile)
{
    ParticleFileWriter writer(mParams);
    writer.AddImageName("spark.png");
    const std::string written(writer.GetBytes().begin(), writer.GetBytes().end());
    ASSERT_GT(written.size(), 100u);
    // Makes folder.psi a directory with a file inside, which a save to that name must leave
    // untouched.
    mFolder.WriteFile("folder.psi/inside", "x");
    const struct
    {
        const char* what;
        const char* name;
        rlim_t fileSizeLimit;
        bool saves;
    } cases[] = {
        {"room enough", "effect.psi", RLIM_INFINITY, true},
        {"a disk full after 100 bytes", "effect.psi", 100, false},
        {"a folder in the way", "folder.psi", RLIM_INFINITY, false},
        {"a missing folder", "missing/effect.psi", RLIM_INFINITY, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mFolder.WriteFile("effect.psi", "the earlier file");
        bool saved;
        {
            // The limit lasts only for the save, so the read-back and the next case run
            // unrestricted. With a limit of 100 bytes, a write past it fails as it would on a full
            // disk.
            TestSupport::FileSizeLimit limit(c.fileSizeLimit);
            saved = writer.Save(mFolder / c.name);
        }
        EXPECT_EQ(c.saves, saved);
        // effect.psi holds either the whole new block or the earlier text, never a part of either.
        EXPECT_EQ(c.saves ? written : "the earlier file", TestSupport::TempFolder::ReadFile(mFolder / "effect.psi"));
    }
    EXPECT_EQ("x", TestSupport::TempFolder::ReadFile(mFolder / "folder.psi/inside"));
}

// A write killed before its rename left a temporary; the next write clears such leftovers of
// its own file, and nothing of a writer that still runs or of another file.
TEST_F(Particles, ASaveClearsTheTemporariesOfKilledWrites)
{
    // Temporaries are named after the target, then a process id and a counter; these two carry
    // large process ids that the test takes to be unused.
    const std::vector<std::string> stale = {"effect.psi.tmp2147483646-0", "effect.psi.tmp2147483600-17"};
    // Each of these must survive: a running process, another target, a non-numeric id, a name
    // without a counter, and one with a further suffix.
    const std::vector<std::string> kept = {"effect.psi.tmp1-4",  // pid 1 always runs
                                           "other.psi.tmp2147483646-0", "effect.psi.tmpx-1", "effect.psi.tmp2147483646",
                                           "effect.psi.tmp2147483646-0.keep"};
    for (const std::string& name : stale)
        mFolder.WriteFile(name, "half");
    for (const std::string& name : kept)
        mFolder.WriteFile(name, "half");
    ASSERT_TRUE(ParticleFileWriter(mParams).Save(mFolder / "effect.psi"));
    for (const std::string& name : stale)
        EXPECT_FALSE(std::filesystem::exists(mFolder / name)) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(std::filesystem::exists(mFolder / name)) << name;
}

TEST_F(Particles, ChunksSetTheEmitterUp)
{
    ParticleFileWriter writer(mParams);
    writer.AddAdditive(true);
    writer.AddPosition(12.5f, -3.0f);
    writer.AddBytes({9}); // an unknown tag: passed over
    writer.AddImageName("./spark.png");
    writer.AddClipPolygon({{0, 0}, {10, 0}});
    writer.AddClipPolygon({{10, 10}});
    writer.AddPath({{1, 2}, {3, 4}});
    writer.AddPathTiming(2.5f, 2);
    auto emitter = Emitter(writer);
    EXPECT_TRUE(emitter->mAdditive);
    // The position chunk sets both the current and the previous position.
    EXPECT_EQ(emitter->mX, 12.5f);
    EXPECT_EQ(emitter->mPrevY, -3.0f);
    // The leading ./ is dropped from the name, which then resolves to the 4 x 4 spark image.
    EXPECT_EQ(emitter->mImageName, "spark.png");
    ASSERT_NE(emitter->mParams.mImage, nullptr);
    EXPECT_EQ(emitter->mParams.mImage->mWidth, 4);
    // Two points plus one make three.
    EXPECT_EQ(emitter->mClipPolygon.size(), 3u) << "clip chunks append";
    EXPECT_EQ(emitter->mPath.size(), 2u);
    EXPECT_EQ(emitter->mPathDuration, 2.5f);
    EXPECT_EQ(emitter->mPathMode, 2);

    auto plain = Emitter(writer, false);
    EXPECT_FALSE(plain->mAdditive) << "chunks are read only for extended emitters";
    EXPECT_TRUE(plain->mPath.empty());
}

TEST_F(Particles, DamagedChunksAreDroppedAndNamesKeptWhole)
{
    Lumo::MemoryImage given(nullptr);
    struct Case
    {
        const char* mWhat;
        std::vector<uint8_t> mChunks;
        std::string mImageName;
        size_t mPathPoints;
        bool mImage; // the emitter's image is the one given
    } cases[] = {
        {"empty name clears the image", Bytes({{2}, Int32(0)}), "", 0, false},
        {"a name of 300 bytes is read whole, up to its zero",
         Bytes({{2}, Int32(300), std::vector<uint8_t>(270, 'a'), {0}, std::vector<uint8_t>(29, 'b'), {4}, Int32(0)}),
         std::string(270, 'a'), 0, false},
        {"a name longer than the file", Bytes({{2}, Int32(1 << 30), {'x', 'y'}}), "", 0, true},
        {"a negative count", Bytes({{4}, Int32(-1), Int32(0), Int32(0)}), "", 0, true},
        {"a point count the file cannot hold", Bytes({{4}, Int32(0x7fffffff), Int32(5), Int32(5)}), "", 0, true},
        {"a cut position", Bytes({{4}, Int32(1), Int32(7), Int32(8), {1}, Int32(0)}), "", 1, true},
        {"a cut count", Bytes({{3}, {1, 0}}), "", 0, true},
    };
    for (const Case& c : cases)
    {
        ParticleFileWriter writer(mParams);
        writer.AddBytes(c.mChunks);
        // Passing &given shows whether a name chunk replaced the image; a chunk dropped as damaged
        // leaves it in place. In the 300-byte case, the 270 a's, the zero and the 29 b's make up
        // exactly 300 bytes, so the name ends at the zero and the bytes after them start the next
        // chunk, a path of 0 points. No case sets a position, so mX stays 0.
        ParticleEmitter emitter(Save(writer), &given, 20, true);
        EXPECT_EQ(emitter.mImageName, c.mImageName) << c.mWhat;
        EXPECT_EQ(emitter.mPath.size(), c.mPathPoints) << c.mWhat;
        EXPECT_EQ(emitter.mParams.mImage == &given, c.mImage) << c.mWhat;
        EXPECT_EQ(emitter.mX, 0.0f) << c.mWhat;
    }
    // A file too short for its block keeps every parameter zero.
    const std::vector<uint8_t> whole = ParticleFileWriter(mParams).GetBytes();
    // Alpha variation alone sits at byte 124, so 100 bytes cannot hold the block; the emitter then
    // drops even the image it was given.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + 100);
    std::FILE* file = std::fopen((mFolder / "short.psi").c_str(), "wb");
    std::fwrite(cut.data(), 1, cut.size(), file);
    std::fclose(file);
    ParticleEmitter shortEmitter(mFolder / "short.psi", &given, 20, true);
    EXPECT_EQ(shortEmitter.mParams.mRate, 0);
    EXPECT_EQ(shortEmitter.mParams.mImage, nullptr);
}

TEST_F(Particles, PathsAreTravelledInTheirModes)
{
    struct Case
    {
        int mMode;
        std::vector<int> mIndexes; // after each step of one path point
        std::vector<bool> mFollowing;
    } cases[] = {
        {0, {1, 2, 2}, {true, false, false}},
        {1, {1, 0, 1, 0}, {true, true, true, true}},
        {2, {1, 2, 2, 1, 0, 0, 1}, {true, true, true, true, true, true, true}},
        {7, {0}, {false}},
    };
    // Three points over 3 s give a step of 1 s a point; after a first quarter second, each further
    // second moves one point. Mode 0 stops at the end, mode 1 returns to 0, mode 2 turns back at
    // each end, and mode 7 ends following at index 0.
    for (const Case& c : cases)
    {
        ParticleFileWriter writer(mParams);
        writer.AddPath({{0, 0}, {10, 0}, {20, 10}});
        writer.AddPathTiming(3.0f, 0); // a second per point
        auto emitter = Emitter(writer, true, 0);
        emitter->StartPath(c.mMode);
        EXPECT_EQ(emitter->mPathStep, 1.0f);
        EXPECT_TRUE(emitter->mFollowing);
        emitter->Simulate(0.25f);
        for (size_t i = 0; i < c.mIndexes.size(); ++i)
        {
            emitter->Simulate(1.0f);
            EXPECT_EQ(emitter->mPathIndex, c.mIndexes[i]) << c.mMode << " step " << i;
            EXPECT_EQ(emitter->mFollowing, c.mFollowing[i]) << c.mMode << " step " << i;
        }
    }

    // On the way: point 0, shifted towards point 1 by the share of the step gone, truncated.
    ParticleFileWriter writer(mParams);
    writer.AddPath({{0, 0}, {0, 10}});
    writer.AddPathTiming(0.0f, 1); // no duration: 0.05 s a point
    auto emitter = Emitter(writer, true, 0);
    emitter->StartPath(3);
    EXPECT_EQ(emitter->mPathMode, 1) << "mode 3 keeps the file's";
    EXPECT_EQ(emitter->mPathStep, 0.05f);
    // Setting the step and the path time by hand prepares the truncation checks below without
    // writing a new file.
    emitter->mPathStep = 1.0f;
    emitter->Simulate(0.5f);
    EXPECT_EQ(emitter->mY, 0.0f);
    emitter->mPath[1] = Lumo::Point(0, 1000);
    emitter->mPathStep = 0.001f;
    emitter->mPathTime = 0.0f;
    emitter->Simulate(0.0009f);
    EXPECT_EQ(emitter->mY, 0.0f) << "less than a pixel, truncated";
    emitter->StartPath(0);
    emitter->mPath.resize(1);
    emitter->StartPath(0);
    EXPECT_FALSE(emitter->mFollowing) << "a path of one point is not followed";
}

TEST_F(Particles, APathStepTooSmallForTheTimeEndsAtOnce)
{
    // Durations this small, 1e-44 being subnormal, are paired with elapsed times up to infinity.
    // Each pair must still leave the emitter following at a valid index below 2.
    for (float duration : {1e-30f, 1e-44f})
    {
        for (float elapsed : {1e30f, INFINITY, 5.0f})
        {
            ParticleFileWriter writer(mParams);
            writer.AddPath({{0, 0}, {5, 5}, {9, 9}});
            writer.AddPathTiming(duration, 1);
            auto emitter = Emitter(writer, true, 0);
            emitter->StartPath(3);
            emitter->Simulate(elapsed);
            emitter->Simulate(0.05f);
            EXPECT_TRUE(emitter->mFollowing);
            EXPECT_GE(emitter->mPathIndex, 0);
            EXPECT_LT(emitter->mPathIndex, 2);
        }
    }
}

TEST_F(Particles, DrawingColoursPlacesAndRestoresTheContext)
{
    auto emitter = Emitter();
    auto image = SpriteTest::MakeCanvas(4, 4, 0xFFFFFFFF);
    emitter->mParams.mImage = image.get();
    Place(*emitter, 10.0f, 20.0f);
    emitter->mParticles[0].mRed = 0.5f;
    emitter->mParticles[0].mGreen = 2.0f; // beyond the range: saturates
    emitter->mParticles[0].mBlue = NAN;
    emitter->mParticles[0].mSize = 2.0f;
    emitter->mParticles[0].mSpin = 0.5f; // turned: drawn through the matrix
    emitter->mParticles[0].mAge = 1.0f;
    emitter->mOffsetX = 5.0f;

    LumoTest::RecordingImage screen(64, 64);
    Lumo::Graphics g(&screen);
    g.SetColor(Lumo::Color(1, 2, 3, 4));
    emitter->Draw(&g);
    ASSERT_EQ(screen.mCalls.size(), 1u);
    EXPECT_EQ(screen.mCalls[0].mOp, "BltMatrix");
    EXPECT_EQ(screen.mCalls[0].mMode, Lumo::DrawModeNormal);
    // 0.5 * 255 = 127.5 truncates to 127, green 2.0 saturates at 255, the NaN blue gives 0, and
    // alpha 1 gives 255.
    EXPECT_EQ(screen.mCalls[0].mColor, Lumo::Color(127, 255, 0, 255));
    // The draw offset adds to the position: 10 + 5 = 15.
    EXPECT_FLOAT_EQ(static_cast<float>(screen.mCalls[0].mX1), 15.0f);
    // Draw restores the caller's colour and leaves colorizing off once it is done.
    EXPECT_EQ(g.GetColor(), Lumo::Color(1, 2, 3, 4));
    EXPECT_FALSE(g.GetColorizeImages());

    // Additive particles stretch through the blitters' additive path, unrotated.
    emitter->mAdditive = true;
    screen.mCalls.clear();
    emitter->Draw(&g);
    ASSERT_EQ(screen.mCalls.size(), 1u);
    EXPECT_EQ(screen.mCalls[0].mOp, "StretchBlt");
    EXPECT_EQ(screen.mCalls[0].mMode, Lumo::DrawModeAdditive);
    // Size 2 stretches the 4-pixel image to 8, centred on (15, 20): 15 - 4 = 11 and 20 - 4 = 16.
    EXPECT_EQ(screen.mCalls[0].mRect, Lumo::Rect(11, 16, 8, 8));
    EXPECT_EQ(g.GetDrawMode(), Lumo::DrawModeNormal);

    // Without an image nothing is drawn.
    emitter->mParams.mImage = nullptr;
    screen.mCalls.clear();
    emitter->Draw(&g);
    EXPECT_TRUE(screen.mCalls.empty());
}

TEST_F(Particles, NormalParticlesLandOnThePixels)
{
    auto emitter = Emitter();
    auto image = SpriteTest::MakeCanvas(4, 4, 0xFFFFFFFF);
    emitter->mParams.mImage = image.get();
    Place(*emitter, 10.0f, 10.0f);
    auto canvas = SpriteTest::MakeCanvas(32, 32);
    Lumo::Graphics g(canvas.get());
    emitter->Draw(&g);
    // A 4 x 4 image centred on (10, 10) covers pixels 8 to 11, so pixel 12 stays black.
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 8, 8), 0xFFFFFFFFu);
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 11, 11), 0xFFFFFFFFu);
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 12, 12), 0xFF000000u);
}

// Without an application or a sprite, nothing else has filled the triangle table (each test runs in
// a process of its own): the emitter's own entries draw white and opaque particles.
TEST(ParticleDrawing, WorksBeforeAnySpriteFilledTheTable)
{
    const std::vector<uint32_t> white(16, 0xFFFFFFFFu);
    Lumo::MemoryImage image(nullptr);
    image.SetBits(white.data(), 4, 4, true);
    // An empty path loads no file, so the image is set directly.
    ParticleEmitter emitter("", &image, 20, false);
    emitter.mParams.mImage = &image;
    Place(emitter, 10.0f, 10.0f);
    Place(emitter, 20.0f, 10.0f);
    emitter.mParticles[1].mAlpha = 0.5f;
    auto canvas = SpriteTest::MakeCanvas(32, 32);
    Lumo::Graphics g(canvas.get());
    emitter.Draw(&g);
    EXPECT_EQ(SpriteTest::PixelAt(*canvas, 9, 9), 0xFFFFFFFFu);
    // The half-alpha particle at (20, 10) covers pixels 18 to 21, so pixel 19 must show some white
    // over the black.
    EXPECT_NE(SpriteTest::PixelAt(*canvas, 19, 9), 0xFF000000u);
}

// An emitter hands its turned and scaled particles over at once: the pixels are those of one
// transform call a particle, in order, on any number of workers, on a memory image and on a
// display image alike.
TEST(ParticleDrawing, ParticlesHandedOverAtOnceDrawAsOneCallEach)
{
    Lumo::FillTriangleDrawTable();
    std::vector<uint32_t> sprite(36);
    // Every fourth texel has alpha 0x60, so translucent texels are blended too; the rest are
    // opaque.
    for (size_t k = 0; k < sprite.size(); ++k)
        sprite[k] = (k % 4 == 0 ? 0x60000000u : 0xFF000000u) | static_cast<uint32_t>(k * 0x071F3Bu);
    Lumo::MemoryImage image(nullptr);
    image.SetBits(sprite.data(), 6, 6, true);
    ParticleEmitter emitter("", &image, 20, false);
    emitter.mParams.mImage = &image;
    const float levels[3] = {0.0f, 0.5f, 1.0f}; // the bytes 0, 127 and 255
    for (int k = 0; k < 150; ++k)
    {
        // k * 37 mod 47 and k * 23 mod 45 scatter the 150 particles over the 48 x 48 canvas, with
        // fractional x offsets from 0 to 0.9; k = 5 lands at (44.3, 25).
        Place(emitter, static_cast<float>(k * 37 % 47) + 0.3f * (k % 4), static_cast<float>(k * 23 % 45));
        Particle& p = emitter.mParticles[static_cast<size_t>(k)];
        p.mSize = 0.5f + 0.25f * (k % 13);
        p.mSpin = 0.1f * (k % 7) - 0.2f;
        p.mAge = 1.0f + k % 5;
        p.mRed = levels[k % 3];
        p.mGreen = levels[k / 3 % 3];
        // Blue stays 1 from Place; alpha is 1 for every fifth particle, otherwise 0.5 or 1 by
        // parity.
        p.mAlpha = k % 5 == 0 ? 1.0f : levels[k % 2 + 1];
    }
    const std::vector<uint32_t> under(48 * 48, 0xFF203040u);
    // The reference makes one DrawImageTransformF call per particle, with colorizing on, the
    // colour truncated to bytes, a rotation of age * spin and a uniform scale by size.
    const auto oneCallEach = [&](Lumo::Image& destination) {
        Lumo::Graphics g(&destination);
        g.SetColorizeImages(true);
        for (int k = 0; k < emitter.mCount; ++k)
        {
            const Particle& p = emitter.mParticles[static_cast<size_t>(k)];
            g.SetColor(Lumo::Color(static_cast<int>(p.mRed * 255.0f), static_cast<int>(p.mGreen * 255.0f),
                                   static_cast<int>(p.mBlue * 255.0f), static_cast<int>(p.mAlpha * 255.0f)));
            Lumo::Transform transform;
            transform.RotateRad(p.mAge * p.mSpin);
            transform.Scale(p.mSize, p.mSize);
            g.DrawImageTransformF(&image, transform, p.mX, p.mY);
        }
    };
    LumoTest::DisplayFixture display;
    ASSERT_EQ(display.Init(32), Lumo::RESULT_OK);
    // Builds a 48 x 48 destination in the under colour. For a display image, the bits are copied
    // in and BitsChanged is called so the image takes them up.
    const auto fresh = [&](bool onDisplay) -> std::unique_ptr<Lumo::MemoryImage> {
        if (!onDisplay)
            return SpriteTest::MakeCanvas(48, 48, under[0]);
        auto screen = std::make_unique<Lumo::DDImage>(&display.Display());
        screen->Create(48, 48);
        std::copy(under.begin(), under.end(), screen->GetBits());
        screen->BitsChanged();
        return screen;
    };
    for (const bool onDisplay : {false, true})
    {
        auto expected = fresh(onDisplay);
        {
            // The reference draws with settings {1, 0, 0} in scope; each worker count below must
            // reproduce it pixel for pixel.
            RasterTest::WorkerSettingsScope scope({1, 0, 0});
            oneCallEach(*expected);
        }
        // Guards against a reference that drew nothing, which would let every comparison pass.
        ASSERT_FALSE(std::equal(under.begin(), under.end(), expected->GetBits())) << "nothing drawn";
        for (const Lumo::RasterWorkerSettings& settings : RasterTest::WorkerCounts())
        {
            RasterTest::WorkerSettingsScope scope(settings);
            auto drawn = fresh(onDisplay);
            Lumo::Graphics g(drawn.get());
            emitter.Draw(&g);
            const uint32_t* a = expected->GetBits();
            const uint32_t* b = drawn->GetBits();
            for (size_t i = 0; i < under.size(); ++i)
                ASSERT_EQ(a[i], b[i]) << (onDisplay ? "display" : "memory") << " image, " << settings.mWorkers
                                      << " workers, at " << i;
        }
    }
}

// On a display image, as the game's screen is, additive particles add to what is there.
TEST(ParticleDrawing, AdditiveParticlesAddOnADisplayImage)
{
    LumoTest::DisplayFixture display;
    ASSERT_EQ(display.Init(32), Lumo::RESULT_OK);
    Lumo::DDImage screen(&display.Display());
    screen.Create(32, 32);
    std::fill_n(screen.GetBits(), 32 * 32, 0xFF202040u);
    screen.BitsChanged();
    const std::vector<uint32_t> blue(16, 0xFF000040u);
    Lumo::MemoryImage image(nullptr);
    image.SetBits(blue.data(), 4, 4, true);
    ParticleEmitter emitter("", &image, 20, false);
    emitter.mParams.mImage = &image;
    emitter.mAdditive = true;
    Place(emitter, 10.0f, 10.0f);
    Lumo::Graphics g(&screen);
    emitter.Draw(&g);
    const uint32_t* bits = screen.GetBits();
    // Red and green stay 0x20, while blue 0x40 plus the particle's 0x40 comes to about 0x80.
    EXPECT_EQ(bits[9 * 32 + 9] & 0xFFFF00, 0x202000u);
    EXPECT_NEAR(static_cast<int>(bits[9 * 32 + 9] & 0xFF), 0x80, 1) << "0x40 added to 0x40";
    // Pixel (2, 2) lies outside the particle and keeps the background.
    EXPECT_EQ(bits[2 * 32 + 2] & 0xFFFFFF, 0x202040u);
}

TEST_F(Particles, TheClipPolygonKeepsParticlesInside)
{
    struct Case
    {
        const char* mWhat;
        std::vector<Lumo::Point> mPolygon;
        std::vector<bool> mDrawn; // for particles at (5, 5), (15, 5), (-5, -5)
    } cases[] = {
        {"a square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {true, false, false}},
        {"the square the other way round", {{0, 10}, {10, 10}, {10, 0}, {0, 0}}, {true, false, false}},
        {"two points clip nothing", {{0, 0}, {10, 0}}, {true, true, true}},
        {"corners near the int range",
         {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MAX}},
         {true, true, true}},
        {"a sliver far away", {{2147483000, 0}, {2147483647, 0}, {2147483647, 1}}, {false, false, false}},
    };
    auto image = SpriteTest::MakeCanvas(2, 2, 0xFFFFFFFF);
    for (const Case& c : cases)
    {
        // Winding in either direction must clip the same; fewer than three points clip nothing;
        // and corners at the int limits must neither overflow nor reject the particles inside.
        auto emitter = Emitter();
        emitter->mParams.mImage = image.get();
        emitter->mClipPolygon = c.mPolygon;
        Place(*emitter, 5.0f, 5.0f);
        Place(*emitter, 15.0f, 5.0f);
        Place(*emitter, -5.0f, -5.0f);
        LumoTest::RecordingImage screen(64, 64);
        Lumo::Graphics g(&screen);
        emitter->Draw(&g);
        std::vector<bool> drawn(3, false);
        for (const LumoTest::DrawCall& call : screen.mCalls)
        {
            // Calls are matched to particles by their x: below 0 is the third particle, above 10
            // the second, anything else the first.
            const int index = call.mX1 < 0 ? 2 : (call.mX1 > 10 ? 1 : 0);
            drawn[static_cast<size_t>(index)] = true;
        }
        EXPECT_EQ(drawn, c.mDrawn) << c.mWhat;
        EXPECT_EQ(emitter->mClipPolygon.size(), c.mPolygon.size()) << "the closing point is temporary";
    }
}

TEST_F(Particles, HugeAndMissingNumbersSaturateWhenDrawn)
{
    auto emitter = Emitter();
    auto image = SpriteTest::MakeCanvas(4, 4, 0xFFFFFFFF);
    emitter->mParams.mImage = image.get();
    // Each damaged number as a particle's x, size, spin and alpha; where it is drawn and how opaque.
    const float limit = static_cast<float>(LumoAnimation::kCoordinateLimit);
    const struct
    {
        float value;
        float x;
        int alpha;
        int width;  // drawn additively: the 4-pixel image times the size, which stops at 1024
    } wild[] = {
        {NAN, 0.0f, 0, 0},           {INFINITY, limit, 255, 4096}, {-INFINITY, -limit, 0, -4096},
        {3e38f, limit, 255, 4096},   {-3e38f, -limit, 0, -4096},   {1e9f, limit, 255, 4096},
    };
    // Each row sets x, size, spin and alpha to the same value. NaN draws at 0 with alpha 0,
    // infinities and values past the limit clamp to plus or minus kCoordinateLimit, and alpha
    // saturates to 255 or 0 by sign.
    for (const auto& c : wild)
    {
        Place(*emitter, c.value, 5.0f);
        Particle& p = emitter->mParticles[static_cast<size_t>(emitter->mCount - 1)];
        p.mSize = p.mSpin = p.mAlpha = c.value;
    }
    LumoTest::RecordingImage screen(64, 64);
    Lumo::Graphics recorded(&screen);
    emitter->Draw(&recorded);
    ASSERT_EQ(screen.mCalls.size(), std::size(wild));
    for (size_t i = 0; i < std::size(wild); ++i)
    {
        SCOPED_TRACE(wild[i].value);
        EXPECT_EQ(screen.mCalls[i].mOp, "BltMatrix");
        EXPECT_EQ(screen.mCalls[i].mX1, wild[i].x);
        EXPECT_EQ(screen.mCalls[i].mY1, 5.0);
        EXPECT_EQ(screen.mCalls[i].mColor.mAlpha, wild[i].alpha);
    }
    // Drawn additively each is stretched: a particle of no size or a turned-over one draws nothing.
    screen.mCalls.clear();
    emitter->mAdditive = true;
    emitter->Draw(&recorded);
    std::vector<int> widths;
    // Only positive widths draw. The size stops at 1024, so the 4-pixel image reaches at most
    // 4096, and each rect is centred on x = limit.
    for (const auto& c : wild)
        if (c.width > 0)
            widths.push_back(c.width);
    ASSERT_EQ(screen.mCalls.size(), widths.size());
    for (size_t i = 0; i < widths.size(); ++i)
    {
        EXPECT_EQ(screen.mCalls[i].mRect.mWidth, widths[i]);
        EXPECT_EQ(screen.mCalls[i].mRect.mHeight, widths[i]);
        EXPECT_EQ(screen.mCalls[i].mRect.mX, static_cast<int>(limit) - widths[i] / 2);
    }

    // The pixels too: on a software canvas, in either mode and clipped, nothing is drawn out of
    // range, and the particles live on.
    emitter->mAdditive = false;
    auto canvas = SpriteTest::MakeCanvas(32, 32);
    Lumo::Graphics g(canvas.get());
    emitter->Draw(&g);
    emitter->mAdditive = true;
    emitter->Draw(&g);
    emitter->mClipPolygon = {{0, 0}, {10, 0}, {10, 10}};
    emitter->Draw(&g);
    emitter->Simulate(0.05f);
    // No wild value ends a particle in this step, so all six remain.
    EXPECT_EQ(emitter->mCount, static_cast<int>(std::size(wild)));
}

TEST_F(Particles, TheManagerHoldsAHundredAndLetsFinishedOnesGo)
{
    ParticleFileWriter writer(mParams);
    writer.AddPosition(7.0f, 8.0f);
    const std::string path = Save(writer);
    ParticleManager manager;
    manager.Init(20);
    manager.SetOffset(3.0f, 4.0f);
    ParticleEmitter* first = manager.CreateEmitter(path, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->mX, 7.0f) << "created in place: the file's position";
    EXPECT_EQ(first->mLifeState, ParticleEmitter::kLifeEndless);
    EXPECT_EQ(first->mOffsetX, 3.0f);
    ParticleEmitter* second = manager.CreateEmitterAt(path, nullptr, 50.0f, 60.0f);
    EXPECT_EQ(second->mY, 60.0f);
    // Slots 2 to 99 fill the manager's 100; after that, a create of either kind returns null.
    for (int i = 2; i < 100; ++i)
        ASSERT_NE(manager.CreateEmitterAt(path, nullptr, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(manager.CreateEmitterAt(path, nullptr, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(manager.CreateEmitter(path, nullptr), nullptr);

    // At rate 0 nothing is emitted, yet endless emitters are kept.
    manager.SetEmissionRate(0);
    manager.UpdateAll(0.05f);
    EXPECT_EQ(manager.GetCount(), 100) << "endless emitters stay";
    manager.SetEmissionRate(20);
    manager.UpdateAll(0.05f);
    manager.StopAll();
    ParticleEmitter* last = manager.GetEmitter(99);
    first->Kill(true);
    manager.UpdateAll(0.05f);
    EXPECT_EQ(manager.GetCount(), 99);
    // Removing slot 0 moves the last emitter into it rather than shifting the rest.
    EXPECT_EQ(manager.GetEmitter(0), last) << "the last emitter takes the place of one that went";
    manager.DestroyAll();
    EXPECT_EQ(manager.GetCount(), 0);
}

// Seeded damage to a complete particle file: every variant loads, runs its path and draws.
TEST_F(Particles, MutatedFilesNeverCrash)
{
    mParams.mSpeedMin = 1.0f;
    mParams.mSpeedMax = 3.0f;
    mParams.mRadialMin = -2.0f;
    mParams.mRadialMax = 2.0f;
    ParticleFileWriter writer(mParams);
    writer.AddAdditive(false);
    writer.AddImageName("spark.png");
    writer.AddClipPolygon({{0, 0}, {60, 0}, {60, 60}, {0, 60}});
    writer.AddPath({{5, 5}, {50, 10}, {30, 50}});
    writer.AddPathTiming(1.0f, 1);
    const std::vector<uint8_t> original = writer.GetBytes();
    // The fixed seed 134 makes the 300 damaged files the same on every run.
    std::mt19937 random(134);
    auto canvas = SpriteTest::MakeCanvas(64, 64);
    for (int round = 0; round < 300; ++round)
    {
        std::vector<uint8_t> bytes = original;
        const int edits = 1 + static_cast<int>(random() % 6);
        for (int e = 0; e < edits; ++e)
        {
            const size_t at = random() % bytes.size();
            // Three chances in five overwrite a byte, one flips its top bit, and one cuts the file
            // at that position. A cut keeps at least one byte, so the next position's modulo never
            // divides by zero.
            const unsigned op = random() % 5;
            const uint8_t value = static_cast<uint8_t>(random());
            if (op <= 2)
                bytes[at] = value;
            else if (op == 3)
                bytes[at] = static_cast<uint8_t>(bytes[at] ^ 0x80);
            else
                bytes.resize(std::max<size_t>(at, 1));
        }
        std::FILE* file = std::fopen((mFolder / "mutated.psi").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        ParticleEmitter emitter(mFolder / "mutated.psi", nullptr, 20, true);
        // Mode 3 keeps the path mode read from the file.
        emitter.StartPath(3);
        emitter.Restart();
        Lumo::Graphics g(canvas.get());
        // 40 ticks of 0.05 s with a draw on every tenth: four draws per file.
        for (int tick = 0; tick < 40; ++tick)
        {
            emitter.Update(0.05f);
            if (tick % 10 == 0)
                emitter.Draw(&g);
        }
    }
}
