#pragma once

#include "game/base/TransitionWidget.h"

#include <memory>

namespace Lumo
{
class Fluid;
}

namespace Transitions
{
// Covers the window with a black veil over which white smoke swirls, holds the cover for about a
// second after the midpoint and uncovers it again. The smoke moves on every update, whatever the
// state, and is drawn over the veil as the fluid's density mesh.
class SmokeTransition : public TransitionWidget
{
public:
    // The cover's state between the midpoint and uncovering.
    static constexpr int kHolding = 3;

    // The fluid is mapped onto the application's window and already in motion.
    SmokeTransition(int step, TransitionListener* listener);
    ~SmokeTransition() override;

    void Update() override;
    void Draw(Lumo::Graphics* g) override;
    void DrawOverlay(Lumo::Graphics* g) override;

    // The smoke's sources: the points (128 m, 128 n) with 2m < width / 64 and 2n < height / 64.
    static void AddSmokeSources(Lumo::Fluid& fluid, int width, int height);

    Lumo::Fluid& GetFluid() { return *mFluid; }

private:
    std::unique_ptr<Lumo::Fluid> mFluid;
};
} // namespace Transitions
