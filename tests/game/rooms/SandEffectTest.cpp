/*
 * Checks SandEffect, which breaks the opaque cells of a picture into grains shown near the
 * magnifier, flies them in and then plays a hint. ShowMagnifier starts a morph, each MorphSandStep
 * turns one band of it into pending grains, and Update advances the grains and returns true once
 * they have arrived. The fixture makes solid pictures through the application's picture table, and
 * the last test runs the same effect through a RoomModel until the room counts as complete.
 */
#include "RoomTestSupport.h"

#include "game/rooms/SandEffect.h"

#include <cmath>

namespace
{
using GameState::SandEffect;

class SandEffectTest : public RoomTest::RoomFixture
{
protected:
    // A solid picture from the application's images.
    Lumo::SharedImageHandle Picture(const std::string& name, int w, int h, uint32_t argb)
    {
        // Every pixel of the picture gets the one ARGB value given.
        mApp.mPictures[name] = {w, h, argb};
        return mApp.GetSharedImage(name);
    }
    // An 8 x 4 picture whose left half is clear and whose right half is opaque red.
    Lumo::SharedImageHandle HalfClear()
    {
        Lumo::SharedImageHandle handle = Picture("half", 8, 4, 0xFFFF0000u);
        Lumo::MemoryImage* image = handle.GetMemoryImage();
        // The row stride is 8, so clearing x 0..3 in each of the 4 rows makes the left half fully
        // transparent.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                image->GetBits()[y * 8 + x] = 0x00FFFFFFu;
        // Tells the image its bits were written directly.
        image->BitsChanged();
        return handle;
    }
    Lumo::SharedImageHandle Grain() { return Picture("grain", 2, 2, 0xFFFFFFFFu); }
};
TEST_F(SandEffectTest, OpaqueCellsOfThePictureBecomeGrains)
{
    for (const bool withGrain : {true, false})
    {
        SCOPED_TRACE(withGrain);
        SandEffect sand(HalfClear(), withGrain ? Grain() : Lumo::SharedImageHandle());
        sand.ShowMagnifier(500, 300);
        ASSERT_EQ(sand.GetMorphs().size(), 1u);
        // The counts fit cells the size of the 2 x 2 grain: 4 rows make 2 bands, and the 4 opaque
        // columns make 2 grains per band.
        const int bands = withGrain ? 2 : 4;
        // The clear half yields none; without a grain picture nothing would show a grain.
        const size_t perBand = withGrain ? 2u : 0u;
        for (int band = 0; band < bands; ++band)
            sand.MorphSandStep();
        // Checked only after every band has been processed.
        EXPECT_EQ(sand.GetPendingCount(), bands * perBand);
        for (const auto& grain : sand.GetPending())
        {
            EXPECT_FLOAT_EQ(grain.mColor.mRed, 1.0f);
            EXPECT_GE(grain.mX, SandEffect::kMagnifierX);  // from the right half
        }
        // One step past the last band ends the morph and empties the list.
        sand.MorphSandStep();
        EXPECT_TRUE(sand.GetMorphs().empty());
    }
}

// (512,384) is the middle of a 1024 x 768 screen; only finite coordinates are required after a
// zero and a one-frame update.
TEST_F(SandEffectTest, AGrainAtTheScreenCentreStaysANumber)
{
    SandEffect sand({}, {});
    sand.AddSandParticleAt(512, 384, Lumo::FloatColor(1, 1, 1, 1));
    sand.UpdateSand(0.0f);
    sand.UpdateSand(1.0f);
    ASSERT_EQ(sand.GetPendingCount(), 1u);
    EXPECT_TRUE(std::isfinite(sand.GetPending()[0].mX));
    EXPECT_TRUE(std::isfinite(sand.GetPending()[0].mY));
}

TEST_F(SandEffectTest, GrainsSpiralInAndTheHintPlaysOnArrivalOrAfter400Frames)
{
    SandEffect sand(HalfClear(), Grain());
    sand.ShowMagnifier(600, 200);
    bool arrived = false;
    int frames = 0;
    // The 20000-frame bound keeps a grain that never arrives from hanging the run.
    for (; frames < 20000 && !arrived; ++frames)
        arrived = sand.Update(1.0f);
    ASSERT_TRUE(arrived);
    EXPECT_EQ(sand.GetLiveCount(), 0u);
    EXPECT_EQ(sand.GetPendingCount(), 0u);

    // Nothing to fly: the animation starts by itself.
    SandEffect empty({}, {});
    empty.ShowMagnifier(100, 100);
    // The second call restarts the count, so the 400 frames are measured from here.
    empty.ShowMagnifier(100, 100);  // a second hint starts the time again
    // After 399 frames the hint is active but its time still reads -1; the 400th frame sets it to
    // 0.
    for (int i = 0; i < 399; ++i)
        empty.Update(1.0f);
    EXPECT_TRUE(empty.IsHintActive());
    EXPECT_FLOAT_EQ(empty.GetHintTime(), -1.0f);
    empty.Update(1.0f);
    EXPECT_FLOAT_EQ(empty.GetHintTime(), 0.0f);
}

TEST_F(SandEffectTest, TheLastGrainArrivingCompletesAFinishedRoom)
{
    // These are the picture names the model asks for when it shows the magnifier; without them it
    // would have no sand to fly.
    mApp.mPictures["images/Room_GUI/magnifier"] = {8, 4, 0xFFFF8040};
    mApp.mPictures["images/particles/sand_particle"] = {2, 2, 0xFFFFFFFF};
    GameState::RoomModel model;
    model.ShowMagnifier(700, 500);
    ASSERT_NE(model.GetSand(), nullptr);
    EXPECT_FALSE(model.IsComplete());
    // Bounded like the loop above, so a room that never completes fails instead of hanging.
    for (int i = 0; i < 20000 && !model.IsComplete(); ++i)
        model.UpdateFraction(1.0f);
    EXPECT_TRUE(model.IsComplete());
}
} // namespace
