#include "RoomTestSupport.h"

#include "game/base/GameResources.h"
#include "game/rooms/GameHUD.h"
#include "game/rooms/GameView.h"
#include "game/rooms/MasterGameState.h"

namespace
{
using GameScreens::GameRoom;
using GameScreens::GameView;

// The game state as the view sees it, through the state's own operations only: a current room
// the test chooses and a hint the test charges.
class FakeState : public GameState::MasterGameState
{
public:
    void Update() override { ++mUpdates; }
    bool IsHintReady() override { return mHintReady; }
    bool ConsumeHint() override
    {
        ++mConsumed;
        const bool ready = mHintReady;
        mHintReady = false;
        return ready;
    }
    GameRoom* GetCurrentRoom() override { return mRoom; }

    GameRoom* mRoom = nullptr;
    bool mHintReady = false;
    int mConsumed = 0;
    int mUpdates = 0;
};

// A room that counts the hints it is shown and fills itself with one colour.
class HintRoom : public GameRoom
{
public:
    explicit HintRoom(uint32_t rgb) : mColor(static_cast<int>(rgb >> 16), static_cast<int>((rgb >> 8) & 0xFF),
                                             static_cast<int>(rgb & 0xFF))
    {
    }
    void ShowHint() override { ++mHints; }
    void Draw(Lumo::Graphics* g) override
    {
        g->SetColor(mColor);
        g->FillRect(0, 0, mWidth, mHeight);
    }
    Lumo::Color mColor;
    int mHints = 0;
};

class GameViewTest : public RoomTest::RoomFixture
{
protected:
    GameViewTest()
    {
        mSavedSound = SOUND_NO_MORE_HINTS;
        SOUND_NO_MORE_HINTS = 61;
    }
    ~GameViewTest() override { SOUND_NO_MORE_HINTS = mSavedSound; }

    std::vector<Lumo::Widget*> Children(GameView& view) { return {view.mWidgets.begin(), view.mWidgets.end()}; }

    FakeState mState;
    HintRoom mRed{0xC00000};
    HintRoom mGreen{0x00C000};
    int mSavedSound = 0;
};

TEST_F(GameViewTest, ANewViewFadesOutSwitchesAtTheDarkestAndFadesIn)
{
    mState.mRoom = &mRed;
    GameView view(&mState);
    Manager().AddWidget(&view);
    EXPECT_TRUE(view.IsFading());
    std::vector<int> values;
    std::vector<size_t> children;
    std::vector<uint32_t> pixels;
    for (int tick = 1; tick <= 75; ++tick)
    {
        Step();
        if (tick % 5 == 0)
        {
            // The screen shows a step only when the view asks to be redrawn.
            EXPECT_TRUE(view.mDirty) << tick;
            values.push_back(view.GetFadeValue());
            children.push_back(view.mWidgets.size());
            pixels.push_back(At(Draw(), 10, 10));
        }
    }
    EXPECT_EQ((std::vector<int>{45, 90, 135, 180, 225, 270, 270, 225, 180, 135, 90, 45, 0, -45, -45}), values);
    // The room and the HUD above it come at the darkest.
    EXPECT_EQ((std::vector<size_t>{0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 2, 2}), children);
    // The veil's alpha is the value held to 0..255: the red room shows through as it brightens.
    EXPECT_EQ(0u, pixels[6]);
    EXPECT_EQ(0u, pixels[5]);
    EXPECT_NEAR(0xC0 * (255 - 225) / 255, static_cast<int>(pixels[7] >> 16), 1);
    EXPECT_EQ(0xC00000u, pixels[13]);
    EXPECT_FALSE(view.IsFading());
    EXPECT_EQ(-1, view.GetFadeTarget());
    EXPECT_EQ(75, mState.mUpdates);
    Manager().RemoveWidget(&view);
    EXPECT_EQ(Children(view), std::vector<Lumo::Widget*>{view.GetHUD()});  // the room stays its owner's
}

TEST_F(GameViewTest, AFadeAskedWhileTheViewBrightensDarkensAgainAndSwitches)
{
    mState.mRoom = &mRed;
    GameView view(&mState);
    Manager().AddWidget(&view);
    Step(45);  // brightening
    ASSERT_TRUE(view.IsFading());
    ASSERT_FALSE(view.IsFadingOut());
    ASSERT_EQ((std::vector<Lumo::Widget*>{&mRed, view.GetHUD()}), Children(view));
    mState.mRoom = &mGreen;
    view.StartFade(0, false);
    EXPECT_TRUE(view.IsFadingOut());
    int ticks = 0;
    while (Children(view) != std::vector<Lumo::Widget*>{&mGreen, view.GetHUD()} && ticks < 200)
    {
        Step();
        ++ticks;
    }
    EXPECT_EQ((std::vector<Lumo::Widget*>{&mGreen, view.GetHUD()}), Children(view));
    EXPECT_EQ(270, view.GetFadeValue());
    Step(40);
    EXPECT_FALSE(view.IsFading());
    EXPECT_EQ(0x00C000u, At(Draw(), 10, 10));
    Manager().RemoveWidget(&view);
}

TEST_F(GameViewTest, AHintIsSpentOnlyWhenChargedAndARoomIsThere)
{
    GameView view(&mState);
    view.UseHint();  // neither charged nor a room
    mState.mRoom = &mRed;
    view.UseHint();  // a room, no charge
    EXPECT_EQ(0, mState.mConsumed);
    EXPECT_EQ(0, mRed.mHints);
    mState.mHintReady = true;
    mState.mRoom = nullptr;
    view.UseHint();  // charged, no room: the charge stays
    EXPECT_EQ(0, mState.mConsumed);
    EXPECT_TRUE(mState.mHintReady);
    EXPECT_EQ((std::vector<int>{61, 61, 61}), mApp.mSamples);
    mState.mRoom = &mRed;
    view.UseHint();
    EXPECT_EQ(1, mState.mConsumed);
    EXPECT_EQ(1, mRed.mHints);
    EXPECT_EQ(3u, mApp.mSamples.size());
}

TEST_F(GameViewTest, SwitchingWithoutARoomLeavesNoChildAndTheViewNeverDeletesTheRoom)
{
    {
        GameView view(&mState);
        mState.mRoom = &mRed;
        view.SwitchRoom();
        EXPECT_EQ((std::vector<Lumo::Widget*>{&mRed, view.GetHUD()}), Children(view));
        mState.mRoom = nullptr;
        view.SwitchRoom();
        EXPECT_EQ(Children(view), std::vector<Lumo::Widget*>{view.GetHUD()});
        mState.mRoom = &mGreen;
        view.SwitchRoom();
        // The drawer is the list's listener and the inventory's, which a state let go forgets.
        EXPECT_NE(nullptr, view.SetHUDHOList(nullptr));
        EXPECT_NE(nullptr, mState.GetInventory().GetListener());
        view.SetGameState(nullptr);
        EXPECT_EQ(nullptr, mState.GetInventory().GetListener());
        EXPECT_TRUE(view.IsFading());
        view.UseHint();
    }
    EXPECT_EQ(nullptr, mGreen.mParent);  // taken out, not deleted, with the view
}

// An exclusive screen above the view (a movie) takes the view off the stage, and with it the room;
// put back, the view shows the current room under the HUD again.
TEST_F(GameViewTest, PutBackOnTheStageTheViewShowsTheCurrentRoomAgain)
{
    GameView view(&mState);
    mState.mRoom = &mRed;
    Manager().AddWidget(&view);
    Step(75);
    ASSERT_FALSE(view.IsFading());
    Manager().RemoveWidget(&view);
    EXPECT_EQ(Children(view), std::vector<Lumo::Widget*>{view.GetHUD()});
    Manager().AddWidget(&view);
    EXPECT_EQ((std::vector<Lumo::Widget*>{&mRed, view.GetHUD()}), Children(view));
    // Without a current room it stays as it was.
    Manager().RemoveWidget(&view);
    mState.mRoom = nullptr;
    Manager().AddWidget(&view);
    EXPECT_EQ(Children(view), std::vector<Lumo::Widget*>{view.GetHUD()});
    Manager().RemoveWidget(&view);
}

// The paused room's screen is presented once and then rests as an unchanging menu does, though
// the room, what lies in it and the HUD beside it ask to be drawn every tick: once a second the
// frame is shown again, no more. Marking everything dirty (focus, a restored window, a mode
// switch) draws it again, and once the game goes on every tick is drawn again.
TEST_F(GameViewTest, APauseScreenIsPresentedOnceAndThenRestsUntilTheGameGoesOn)
{
    LumoTest::BoxFont font;
    Lumo::Font* const savedFont = FONT_PROFILE_LARGE;
    FONT_PROFILE_LARGE = &font;
    GameRoom room;
    LumoTest::BusyWidget inRoom;
    room.AddWidget(&inRoom);
    mState.mRoom = &room;
    GameView view(&mState);
    LumoTest::BusyWidget besideRoom;
    view.AddWidget(&besideRoom);
    Manager().AddWidget(&view);
    Lumo::MemoryImage screen(nullptr);
    screen.Create(1024, 768);
    Manager().mScreenImage = &screen;
    mApp.mLoaded = true;
    auto presentsWithin = [&](uint32_t ms) {
        const int before = mApp.mDrawCount;
        const uint32_t until = mClock.TickCount() + ms;
        while (Platform::TickDiff(mClock.TickCount(), until) > 0)
            mApp.UpdateAppStep();
        return mApp.mDrawCount - before;
    };
    EXPECT_GE(presentsWithin(1000), 90) << "playing, every tick is drawn";

    room.SetPaused(true);
    EXPECT_LE(presentsWithin(2000), 3);
    EXPECT_EQ(screen.GetBits()[100 * 1024 + 100] & 0xFFFFFFu, 0u) << "the pause screen";
    Manager().MarkAllDirty();
    EXPECT_EQ(presentsWithin(10), 1);
    EXPECT_LE(presentsWithin(2000), 2);

    room.SetPaused(false);
    EXPECT_GE(presentsWithin(1000), 90);
    room.RemoveWidget(&inRoom);
    view.RemoveWidget(&besideRoom);
    Manager().RemoveWidget(&view);
    Manager().mScreenImage = nullptr;
    FONT_PROFILE_LARGE = savedFont;
}
} // namespace
