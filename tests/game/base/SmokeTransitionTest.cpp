/*
 * Drives smoke transitions through a test application on a fake clock whose window is set to 1024
 * by 768 before any transition is built, since a transition takes the window's size when
 * constructed. Tick runs whole updates, each followed by the deletion queue, so a transition that
 * leaves the widget manager during an update is deleted within that tick. The checks cover the
 * phase timeline with its single midpoint call, a stage swapping screens at that midpoint,
 * agreement with a reference fluid solver, pixel-exact drawing, and windows of no area.
 */
#include "game/base/SmokeTransition.h"

#include "framework/app/TestApp.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/MemoryImage.h"
#include "framework/widgets/WidgetManager.h"
#include "game/base/Fluid.h"
#include "game/base/FluidReference.h"
#include "game/base/Stage.h"
#include "platform/ClockSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Transitions::SmokeTransition;
using Transitions::TransitionWidget;

// Counts midpoint calls; across a whole transition the count must reach exactly one and stay
// there.
struct MidpointCounter : Transitions::TransitionListener
{
    void OnTransitionMidpoint(TransitionWidget*) override { ++mCount; }
    int mCount = 0;
};

// Tells when it is deleted.
struct WatchedSmoke : SmokeTransition
{
    // Keeps a reference to the caller's flag, so the flag must outlive this object; the destructor
    // raises it when the manager finally deletes the transition.
    WatchedSmoke(Transitions::TransitionListener* listener, bool& deleted) : SmokeTransition(25, listener), mDeleted(deleted) {}
    ~WatchedSmoke() override { mDeleted = true; }
    bool& mDeleted;
};

// Logs only the names of added and removed actors; the removal code is dropped.
struct Recorder : GameTheater::StageListener
{
    void OnActorAdded(std::string name) override { mLog.push_back("added " + name); }
    void OnActorRemoved(std::string name, int code) override { mLog.push_back("removed " + name); }
    std::vector<std::string> mLog;
};

class SmokeTransitionTest : public ::testing::Test
{
protected:
    SmokeTransitionTest() : mApp(mClock)
    {
        mApp.mWidth = 1024;
        mApp.mHeight = 768;
    }
    // Empties the manager and runs the deletion queue so that nothing queued for deletion outlives
    // the application.
    ~SmokeTransitionTest() override
    {
        mApp.mWidgetManager->RemoveAllWidgets(false, false);
        mApp.ProcessDeleteQueue();
    }

    // Update ticks of the application, each with the queued deletions after it.
    void Tick(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            mApp.UpdateFrames();
            mApp.ProcessDeleteQueue();
        }
    }
    size_t TopLevelCount() const { return mApp.mWidgetManager->mWidgets.size(); }

    // Declared before mApp so it is constructed first, because the application is built with a
    // reference to it.
    Platform::FakeClock mClock{1000};
    LumoTest::TestApp mApp;
};

// The checkpoint deltas add up to updates 54, 55, 159, 160, 210, 215 and 219: covering until the
// 55th update fires the midpoint once, a hold of 105 updates, uncovering until finished at 215,
// and deletion on the 220th.
TEST_F(SmokeTransitionTest, CoversHoldsAboutASecondUncoversAndLeaves)
{
    MidpointCounter listener;
    bool deleted = false;
    auto* smoke = new WatchedSmoke(&listener, deleted);
    EXPECT_EQ(1024, smoke->mWidth);
    EXPECT_EQ(768, smoke->mHeight);
    mApp.mWidgetManager->AddWidget(smoke);

    // Updates since the last checkpoint, then what the transition shows.
    struct Checkpoint
    {
        int mUpdates, mMidpoints, mState, mAlpha;
    } checkpoints[] = {
        {54, 0, TransitionWidget::kCovering, 250},
        {1, 1, SmokeTransition::kHolding, 255},      // update 55: covered
        {104, 1, SmokeTransition::kHolding, 255},
        {1, 1, TransitionWidget::kUncovering, 255},  // the 105th update of the hold
        {50, 1, TransitionWidget::kUncovering, 5},
        {5, 1, TransitionWidget::kFinished, 0},      // the eleventh step
        {4, 1, TransitionWidget::kFinished, 0},
    };
    // A running total of updates, so each failure message names the update it happened on.
    int updates = 0;
    for (const Checkpoint& c : checkpoints)
    {
        Tick(c.mUpdates);
        updates += c.mUpdates;
        EXPECT_EQ(c.mMidpoints, listener.mCount) << "update " << updates;
        EXPECT_EQ(c.mState, smoke->mState) << "update " << updates;
        EXPECT_EQ(c.mAlpha, smoke->mAlpha) << "update " << updates;
        EXPECT_FALSE(deleted);
        // Through every phase, finished included, the transition stays alive as the manager's only
        // top-level widget.
        EXPECT_EQ(1u, TopLevelCount());
    }
    // The step after the last takes it out of the manager, which deletes it.
    Tick(1);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(0u, TopLevelCount());
    EXPECT_EQ(1, listener.mCount);
}

// Menu, with transition type 0, is added at once; Game, with type 2, waits for a smoke transition
// that joins the manager beside the stage, arrives at its 55th update and, being exclusive,
// becomes the stage's only child.
TEST_F(SmokeTransitionTest, TheStageSwapsTheScreensAtTheMidpointOfATypeTwoRequest)
{
    Recorder recorder;
    Lumo::Widget menu, game;
    GameTheater::Stage stage;
    mApp.mWidgetManager->AddWidget(&stage);
    stage.SetActor("Menu", &menu, &recorder, true, 0);
    stage.SetActor("Game", &game, &recorder, true, 2);
    ASSERT_EQ(2u, TopLevelCount());
    EXPECT_NE(nullptr, dynamic_cast<SmokeTransition*>(mApp.mWidgetManager->mWidgets.back()));

    Tick(54);
    EXPECT_EQ(std::vector<std::string>{"added Menu"}, recorder.mLog);
    Tick(1);
    EXPECT_EQ((std::vector<std::string>{"added Menu", "added Game"}), recorder.mLog);
    EXPECT_EQ(std::vector<Lumo::Widget*>{&game}, std::vector<Lumo::Widget*>(stage.mWidgets.begin(), stage.mWidgets.end()));
    // The hold, eleven steps of uncovering and the step that leaves.
    Tick(105 + 55 + 4);
    EXPECT_EQ(2u, TopLevelCount());
    Tick(1);
    EXPECT_EQ(1u, TopLevelCount());
    // The stage lives on the stack, so it is taken out of the manager before this scope destroys
    // it.
    mApp.mWidgetManager->RemoveWidget(&stage);
}

// Seven updates must leave the density and u grids exactly equal, element for element, to a
// warmed-up reference fluid of the window's size stepped seven times; EXPECT_EQ on the vectors
// allows no tolerance.
TEST_F(SmokeTransitionTest, StartsTheSmokeAsTheReferenceSolverDoes)
{
    SmokeTransition smoke(25, nullptr);
    FluidReference::Fluid reference(50, 0.1f, 0.0002f, 0.0f, 15.0f, 15000.0f);
    reference.width = 1024;
    reference.height = 768;
    FluidReference::WarmUp(reference, 1024, 768);
    for (int k = 0; k < 7; ++k)
    {
        smoke.Update();
        reference.StepScaled(0.835f);
    }
    EXPECT_EQ(reference.d, smoke.GetFluid().mDensity);
    EXPECT_EQ(reference.u, smoke.GetFluid().mU);
}

// Folds every byte of every pixel, lowest byte first, into a 64-bit value by xor and then
// multiplication with wraparound, so a single changed byte changes the result.
uint64_t Digest(Lumo::MemoryImage& image)
{
    const uint32_t* pixels = image.GetBits();
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (int k = 0; k < image.mWidth * image.mHeight; ++k)
        for (int shift = 0; shift < 32; shift += 8)
        {
            hash ^= (pixels[k] >> shift) & 0xFF;
            hash *= 0x100000001B3ULL;
        }
    return hash;
}

// Every build computes the same smoke and draws the same pixels: a demo replays the same frames.
TEST_F(SmokeTransitionTest, DrawsTheSamePixelsInEveryBuild)
{
    // Update counts are cumulative: the loop carries updates across cases, advancing one
    // transition from 0 to 30, then to 55, and so on.
    struct Case
    {
        int mUpdates;
        uint64_t mDigest;
    } cases[] = {
        {0, 3416627121987279544u},     {30, 16608144111504235020u}, {55, 2146747037056805580u},
        {120, 7190663720001898936u},   {190, 15107725309589038935u},
    };
    SmokeTransition smoke(25, nullptr);
    Lumo::MemoryImage image(nullptr);
    image.Create(1024, 768);
    int updates = 0;
    for (const Case& c : cases)
    {
        for (; updates < c.mUpdates; ++updates)
            smoke.Update();
        // A picture below the veil, so the blending shows.
        uint32_t* pixels = image.GetBits();
        // Rewritten before each draw because the overlay blends into the image, so each digest
        // depends only on the smoke; red is x/4 and green y/3, so x 1023, y 767 gives 255 for
        // both.
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                pixels[y * 1024 + x] = 0xFF000000u | (x / 4) << 16 | (y / 3) << 8 | ((x ^ y) & 0xFF);
        image.BitsChanged();
        Lumo::Graphics g(&image);
        smoke.DrawOverlay(&g);
        EXPECT_EQ(c.mDigest, Digest(image)) << "after " << c.mUpdates << " updates";
    }
}

// Each size has zero area: the grids of a transition built after the size is set must hold only
// zeros, and one update and one draw must still run through.
TEST_F(SmokeTransitionTest, AWindowWithoutAnAreaNeverCrashes)
{
    for (const auto& size : {std::pair<int, int>{0, 0}, {0, 768}, {1024, 0}})
    {
        mApp.mWidth = size.first;
        mApp.mHeight = size.second;
        SmokeTransition smoke(25, nullptr);
        // No point lies on the grid: no source, no gust.
        const std::vector<float> zero(smoke.GetFluid().mDensity.size());
        EXPECT_EQ(zero, smoke.GetFluid().mDensity);
        EXPECT_EQ(zero, smoke.GetFluid().mU);
        smoke.Update();
        Lumo::MemoryImage image(nullptr);
        image.Create(64, 64);
        Lumo::Graphics g(&image);
        smoke.DrawOverlay(&g);
    }
}
} // namespace
