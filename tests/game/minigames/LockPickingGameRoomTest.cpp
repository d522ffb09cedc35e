/*
 * Tests the lock-picking room on a layout whose repository holds only Pin and Pick. A push clicks
 * a pin's column at y 300, then lets 24 ticks and a draw pass so the pick's wiggle runs out; Set
 * pushes until a pin holds. Tests seed the random source before entering and check the pins of
 * each seeded order, the click windows, the pick's limits, the developer-only right-button win,
 * the absence of a reload key, and survival of dropped layout parts.
 */
#include "DamagedLayoutFixture.h"

#include "animation/AnimationDisplay.h"
#include "framework/base/util/CRandom.h"
#include "game/minigames/lockpicking/LockPickingGameRoom.h"

using GameScreens::LockPickingGameRoom;

namespace
{
class LockPickingGameRoomTest : public MiniGameTest::DamagedLayoutFixture
{
protected:
    LockPickingGameRoomTest() { WriteLayout(""); }

    void WriteLayout(const std::string& without)
    {
        // without names one part to leave out of the written layout; an empty name leaves it
        // whole.
        MiniGameTest::LayoutFixture::WriteLayout("data/layouts/lockpicking_layout.xml", {"Pin", "Pick"}, {}, without);
    }

    LockPickingGameRoom* Room() { return Enter(std::make_unique<LockPickingGameRoom>()); }

    // A push of the pin; the wiggle runs out over the next draws.
    void Push(LockPickingGameRoom* room, int pin)
    {
        Click(room->GetPins()[static_cast<size_t>(pin)].mX, 300);
        // 24 ticks per push; the completion timing below counts on this.
        Step(24);
        Draw();
    }

    void Set(LockPickingGameRoom* room, int pin)
    {
        // Pushes until the pin's steps reach the number it needs, so the pin then holds.
        while (room->GetPins()[static_cast<size_t>(pin)].mSteps < room->GetPins()[static_cast<size_t>(pin)].mStepsNeeded)
            Push(room, pin);
    }
};
} // namespace

TEST_F(LockPickingGameRoomTest, PinsHoldOnlyInTheirOrder)
{
    for (uint32_t seed : {1u, 7u, 45u})
    {
        // Seeding before entering fixes the order the room draws, so each seed runs the same order
        // every time.
        Lumo::CSeedRand(seed);
        LockPickingGameRoom* room = Room();
        const auto& order = room->GetOrder();
        // Indexed by place in the order, not by pin number. The pin set k-th needs needed[k]
        // steps, rises rise[k], and has 6 - k pins in its knock-down list: six for the first, none
        // for the last.
        const int needed[] = {5, 3, 2, 3, 4, 5, 3};
        const int rise[] = {10, 16, 25, 16, 12, 10, 16};
        for (int k = 0; k < 7; ++k)
        {
            const auto& pin = room->GetPins()[static_cast<size_t>(order[static_cast<size_t>(k)])];
            EXPECT_EQ(pin.mStepsNeeded, needed[k]);
            EXPECT_EQ(pin.mRise, rise[k]);
            EXPECT_EQ(pin.mKnockDown.size(), static_cast<size_t>(6 - k));
        }
        // The last pin set first is knocked down by any other push.
        Set(room, order[6]);
        Push(room, order[0]);
        // Pushing order[0] knocked order[6] back to zero.
        EXPECT_EQ(room->GetPins()[static_cast<size_t>(order[6])].mSteps, 0);
        // A set pin pushed again drops and knocks the rest down.
        Set(room, order[0]);
        Set(room, order[1]);
        Push(room, order[0]);
        // Both the pushed pin and the pin set after it fall to zero.
        EXPECT_EQ(room->GetPins()[static_cast<size_t>(order[0])].mSteps, 0);
        EXPECT_EQ(room->GetPins()[static_cast<size_t>(order[1])].mSteps, 0);
        // In order, every pin holds; the win sound comes on the last push, the completion 251 ticks on.
        for (int pin : order)
            Set(room, pin);
        // Set in order, every pin holds and the lock opens.
        EXPECT_EQ(room->GetState(), LockPickingGameRoom::Opened);
        EXPECT_GE(Count(SOUND_MINI_GAME_OVER_WIN), 1);
        // Once opened, a push leaves the pin at its needed steps.
        Push(room, order[0]);
        EXPECT_EQ(room->GetPins()[static_cast<size_t>(order[0])].mSteps, room->GetPins()[static_cast<size_t>(order[0])].mStepsNeeded);
        const int completions = mServices.mCompletions;
        // Two pushes' worth of ticks (48) since the win.
        Step(250 - 48);
        EXPECT_EQ(mServices.mCompletions, completions);
        Step(1);
        EXPECT_EQ(mServices.mCompletions, completions + 1);
        EXPECT_EQ(room->GetState(), LockPickingGameRoom::Done);
    }
}

// Each pin answers clicks in a window around its x: pin 0 spans 570 to 610, pin 1 starts at 611,
// and pin 6 ends at 793. The pick's x is held between 414 and 593.
TEST_F(LockPickingGameRoomTest, WindowsPickAndWiggle)
{
    LockPickingGameRoom* room = Room();
    struct Case
    {
        int mX, mPin;
    } const windows[] = {{569, -1}, {570, 0}, {605, 0}, {610, 0}, {611, 1}, {640, 1}, {631, 1},
                         {671, 2}, {773, 6}, {793, 6}, {794, -1}};
    for (const auto& c : windows)
        EXPECT_EQ(room->PinAt(c.mX), c.mPin) << c.mX;
    const int xs[] = {590, 620, 651, 681, 712, 742, 773};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(room->GetPins()[static_cast<size_t>(i)].mX, xs[i]);
    room->MouseMove(100, 0);
    EXPECT_EQ(room->GetPickX(), 414);
    room->MouseMove(900, 0);
    EXPECT_EQ(room->GetPickX(), 593);
    room->MouseMove(651, 0);
    EXPECT_EQ(room->GetHoveredPin(), 2);
    // While the pick wiggles, moves change nothing.
    Click(651, 300);
    room->MouseMove(590, 0);
    EXPECT_EQ(room->GetHoveredPin(), 2);
    // 22 ticks and a draw are enough for this wiggle to run out.
    Step(22);
    Draw();
    EXPECT_FALSE(room->IsWiggling());
    room->MouseMove(590, 0);
    EXPECT_EQ(room->GetHoveredPin(), 0);
}

// The release of the right button (button 1) completes the room only while debug keys are on, and
// twice still completes it once.
TEST_F(LockPickingGameRoomTest, TheRightButtonWinsInDeveloperModeOnly)
{
    Room();
    mRoom->MouseUpButton(600, 300, 1, 1);
    EXPECT_EQ(mServices.mCompletions, 0);
    mApp.mDebugKeysEnabled = true;
    mRoom->MouseUpButton(600, 300, 1, 1);
    mRoom->MouseUpButton(600, 300, 1, 1);
    mApp.mDebugKeysEnabled = false;
    EXPECT_EQ(mServices.mCompletions, 1);
}

// The check after the key shows the room kept its loaded display and did not read the damaged
// layout.
TEST_F(LockPickingGameRoomTest, TheRoomHasNoReloadKey)
{
    LockPickingGameRoom* room = Room();
    // A reload would read this layout, which has no game layer to draw the lock on.
    WriteLayout("GameLayer");
    mApp.mDebugKeysEnabled = true;
    room->KeyChar('r');
    mApp.mDebugKeysEnabled = false;
    EXPECT_NE(room->GetDisplay()->GetLayer("GameLayer"), nullptr);
}

// Each part is dropped in turn; the skip button must still end the room.
TEST_F(LockPickingGameRoomTest, DamagedLayoutsNeverCrashAndTheSkipButtonStillEnds)
{
    for (const std::string name : {"Pin", "Pick", "GameLayer"})
    {
        SCOPED_TRACE(name);
        WriteLayout(name);
        ClickAroundThenSkip<LockPickingGameRoom>();
    }
}
