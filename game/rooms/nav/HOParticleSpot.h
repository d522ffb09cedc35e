#pragma once

#include "framework/base/types/Rect.h"

#include <memory>
#include <string>
#include <vector>

namespace LumoAnimation
{
class ParticleEmitter;
}

namespace GameState
{
// A sparkle over a polygon (a hot spot, a button): it places the particles of a particle file
// one by one at random points inside the polygon, at the file's emission rate. Its owner draws
// the emitter. A polygon that encloses no area, an emission rate of 0 or a file that cannot be
// read spawns nothing.
class HOParticleSpot
{
public:
    static constexpr const char* kDefaultFile = "data/particles/nav_ho_scene.psi";

    explicit HOParticleSpot(const std::vector<Lumo::TPoint<int>>& polygon, const std::string& file = kDefaultFile);
    virtual ~HOParticleSpot();
    HOParticleSpot(const HOParticleSpot&) = delete;
    HOParticleSpot& operator=(const HOParticleSpot&) = delete;

    virtual void Reset();
    // delta: update ticks since the last call.
    virtual void Update(float delta);

    // The even-odd rule over the closed polygon.
    bool Inside(int x, int y) const;
    LumoAnimation::ParticleEmitter* GetEmitter() const { return mEmitter.get(); }
    bool IsActive() const { return mActive; }
    void SetActive(bool active) { mActive = active; }

private:
    // A random point of the box inside the polygon; false when none turned up.
    bool PickPoint(int& x, int& y) const;

    std::unique_ptr<LumoAnimation::ParticleEmitter> mEmitter;
    std::string mFile;
    bool mActive = true;
    std::vector<Lumo::TPoint<int>> mPolygon;
    int mMinX = 0, mMaxX = 0, mMinY = 0, mMaxY = 0;
    bool mHasArea = false;
    int mTicks = 0;
};
} // namespace GameState
