/*
 * Sprinkles particles over a polygon: Reset finds whether the polygon encloses area and its
 * bounding box, then builds an emitter that does not emit by itself, and each Update spawns at
 * most one particle at a random point of the box that passes the even-odd test of Inside. Spawns
 * come every 100 / rate ticks of the file's rate, so a rate of 20 spawns once per 5 ticks.
 */
#include "game/rooms/nav/HOParticleSpot.h"

#include "animation/ParticleEmitter.h"
#include "framework/base/util/MersenneTwister.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace GameState
{
namespace
{
// Random points of the box tried per particle: a thin polygon may miss them all, and then the
// particle is skipped rather than searched for without end.
constexpr int kPickAttempts = 100;
constexpr int kSimulationRate = 20;

// Twice the signed area of the polygon (closed by its last edge).
int64_t DoubleArea(const std::vector<Lumo::TPoint<int>>& polygon)
{
    int64_t sum = 0;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const Lumo::TPoint<int>& a = polygon[i];
        const Lumo::TPoint<int>& b = polygon[(i + 1) % polygon.size()];
        // Shoelace term, widened to 64 bits against overflow: the square (0,0),(2,0),(2,2),(0,2)
        // sums 0+4+4+0 = 8, twice its area of 4.
        sum += int64_t(a.mX) * b.mY - int64_t(b.mX) * a.mY;
    }
    return sum;
}
} // namespace

HOParticleSpot::HOParticleSpot(const std::vector<Lumo::TPoint<int>>& polygon, const std::string& file)
    : mFile(file), mPolygon(polygon)
{
    Reset();
}

HOParticleSpot::~HOParticleSpot() = default;

void HOParticleSpot::Reset()
{
    mActive = true;
    mTicks = 0;
    // Fewer than three points, or collinear ones with signed area 0, cannot hold a point, so
    // PickPoint is never asked.
    mHasArea = mPolygon.size() >= 3 && DoubleArea(mPolygon) != 0;
    if (!mPolygon.empty())
    {
        const auto [minX, maxX] = std::minmax_element(mPolygon.begin(), mPolygon.end(),
                                                      [](const auto& a, const auto& b) { return a.mX < b.mX; });
        const auto [minY, maxY] = std::minmax_element(mPolygon.begin(), mPolygon.end(),
                                                      [](const auto& a, const auto& b) { return a.mY < b.mY; });
        mMinX = minX->mX;
        mMaxX = maxX->mX;
        mMinY = minY->mY;
        mMaxY = maxY->mY;
    }
    // A zero-width or zero-height box would make PickPoint take a remainder by zero, so it also
    // counts as no area.
    mHasArea = mHasArea && mMaxX > mMinX && mMaxY > mMinY;
    mEmitter = std::make_unique<LumoAnimation::ParticleEmitter>(mFile, nullptr, kSimulationRate, true);
    // The spot places every particle itself.
    mEmitter->Kill(false);
}

bool HOParticleSpot::Inside(int x, int y) const
{
    bool inside = false;
    const size_t count = mPolygon.size();
    for (size_t i = 0; i < count; ++i)
    {
        const Lumo::TPoint<int>& a = mPolygon[i];
        const Lumo::TPoint<int>& b = mPolygon[(i + 1) % count];
        // Half-open on y: a horizontal edge never counts, so its division by zero is never
        // reached, and a vertex shared by two edges is crossed once.
        if ((a.mY <= y && y < b.mY) || (b.mY <= y && y < a.mY))
        {
            const double crossX = a.mX + (double(b.mX) - a.mX) * ((double(y) - a.mY) / (double(b.mY) - a.mY));
            if (x < crossX)
                inside = !inside;
        }
    }
    return inside;
}

bool HOParticleSpot::PickPoint(int& x, int& y) const
{
    const int64_t width = int64_t(mMaxX) - mMinX;
    const int64_t height = int64_t(mMaxY) - mMinY;
    for (int attempt = 0; attempt < kPickAttempts; ++attempt)
    {
        // The remainder lies in 0..width-1, so the box's right and bottom edges are never picked.
        x = static_cast<int>(mMinX + std::llabs(Lumo::GlobalRandom()) % width);
        y = static_cast<int>(mMinY + std::llabs(Lumo::GlobalRandom()) % height);
        if (Inside(x, y))
            return true;
    }
    return false;
}

void HOParticleSpot::Update(float delta)
{
    ++mTicks;
    if (!mEmitter)
        return;
    const int rate = mEmitter->mParams.mRate;
    const int interval = rate > 0 ? std::max(1, 100 / rate) : 1;
    int x = 0;
    int y = 0;
    if (mActive && rate > 0 && mHasArea && mTicks % interval == 0 && PickPoint(x, y))
        mEmitter->SpawnAt(static_cast<float>(x), static_cast<float>(y));
    // The emitter advances even when nothing spawned or the spot is inactive, so particles already
    // out keep moving.
    mEmitter->Update(delta * 0.01f);
}
} // namespace GameState
