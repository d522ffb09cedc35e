/*
 * Tests the frame that every mini-game shares, through ProbeRoom, a room with no game of its own
 * that counts its setups, its game ticks and the clicks that reach its game. The fixture registers
 * three plain pictures and writes a probe layout with a story overlay in the repository, a
 * background, a custom game layer and a mouse layer; Probe enters a fresh room on it. Tests cover
 * the save path and file, the HUD and music calls on entry, the intro and the pause holding back
 * clicks and clocks, the hint fade, the skip meter, button and sparkle, a single completion, the
 * developer reload, the mouse layer's first position and the registry keys.
 */
#include "MiniGameTestSupport.h"

#include "animation/ParticleEmitter.h"
#include "animation/SpriteLayer.h"
#include "framework/widgets/ButtonWidget.h"
#include "game/minigames/MiniGameRegistry.h"
#include "game/minigames/alchemy/AlchemyGameRoom.h"
#include "game/minigames/codebreaker/CodeBreakerGameRoom.h"
#include "game/minigames/cups/CNBGameRoom.h"
#include "game/minigames/fusebox/FuzeBoxGameRoom.h"
#include "game/minigames/lineup/LineUpGameRoom.h"
#include "game/minigames/lockpicking/LockPickingGameRoom.h"
#include "game/minigames/movie/MovieRoom.h"
#include "game/minigames/puzzle/PuzzleGameRoom.h"
#include "game/minigames/shootout/ShootOutGameRoom.h"
#include "game/minigames/wordcross/WordCrossGameRoom.h"
#include "game/rooms/GameRoomFactory.h"
#include "game/rooms/nav/HOParticleSpot.h"

#include <filesystem>
#include <typeindex>
#include <typeinfo>

using GameScreens::MiniGameFrame;
using GameScreens::MiniGameRoom;

namespace
{
// StoryOverlay sits only in the repository; GameLayer is the custom layer a game draws on, and the
// Mouse layer carries the glow under the pointer.
const char* const kProbeLayout = R"(<?xml version="1.0"?>
<AnimationDisplay>
  <Repository><Sprite name="StoryOverlay" path="images/story" position="512,384"/></Repository>
  <Layer id="Back" coordsystem="Screen"><Layout><Sprite name="field" path="images/field" position="512,384"/></Layout></Layer>
  <CustomDrawLayer id="GameLayer"/>
  <Layer id="Mouse" coordsystem="Screen"><Layout><Sprite name="glow" path="images/dot"/></Layout></Layer>
</AnimationDisplay>
)";

// A mini-game of the frame alone: it counts its own ticks and the clicks that reach its game.
class ProbeRoom : public MiniGameRoom
{
public:
    // An empty layout skips loading, for rooms built only to check save paths. Otherwise the frame
    // points into this room's own copy of the path, which lives as long as the room.
    ProbeRoom(const MiniGameFrame& frame, const std::string& layout) : MiniGameRoom(frame), mLayout(layout)
    {
        if (mLayout.empty())
            return;
        mFrame.mLayout = mLayout.c_str();
        LoadLayout(mLayout);
    }
    // The old story overlay is dropped before the frame sets up again, so a reload builds the
    // intro anew rather than keeping the previous one.
    void SetupLayout() override
    {
        ForgetStoryOverlay();
        ++mSetups;
        MiniGameRoom::SetupLayout();
        if (mFrame.mStoryOverlay)
            MakeStoryOverlay();
    }
    // A click counts as the game's only when PauseAndIntroRules has not taken it.
    void MouseUpButton(int x, int y, int button, int clickCount) override
    {
        if (!PauseAndIntroRules())
            ++mGameClicks;
    }
    void GameTick() override { ++mGameTicks; }

    std::string mLayout;
    int mSetups = 0;
    int mGameClicks = 0;
    int mGameTicks = 0;
};

// The probe's music and hint key. saveName and fixed decide the save key, and story decides
// whether an intro shows.
MiniGameFrame Frame(const char* saveName, bool fixed, bool story = true)
{
    return MiniGameFrame{nullptr, "music/Minigame1.ogg", "IDS_PROBE_HINT", saveName, fixed, true, story, true, true};
}

class MiniGameRoomTest : public MiniGameTest::MiniGameFixture
{
protected:
    MiniGameRoomTest()
    {
        // Each picture is a width, a height and one ARGB colour filling it.
        mApp.mPictures["images/story"] = {600, 400, 0xFFE0D0A0};
        mApp.mPictures["images/field"] = {1024, 768, 0xFF304050};
        mApp.mPictures["images/dot"] = {8, 8, 0xFFFFFFFF};
        mLayout = Write("probe_layout.xml", kProbeLayout);
    }

    ProbeRoom* Probe(const MiniGameFrame& frame, const std::string& name = std::string())
    {
        return Enter(std::make_unique<ProbeRoom>(frame, mLayout), name);
    }

    std::string mLayout;
};
} // namespace

// A frame that is not fixed keys its save by the room file's stem and falls back to the save name
// when there is no file. A fixed frame always uses the save name, and a frame without a save name
// has no file.
TEST_F(MiniGameRoomTest, TheSaveFileIsKeyedByTheRoomsFileNameOrItsFixedName)
{
    struct Case
    {
        const char* mSaveName;
        bool mFixed;
        const char* mRoomName;
        const char* mExpectedKey;  // null: no file
    } const cases[] = {
        {"AlchemyGameRoom", false, "data/rooms/far/alchemy_lab.xml", "alchemy_lab_SaveState"},
        {"AlchemyGameRoom", false, "", "AlchemyGameRoom_SaveState"},
        {"CupsNBalls", true, "data/rooms/cups.xml", "CupsNBalls_SaveState"},
        {"CodeBreaker", true, "", "CodeBreaker_SaveState"},
        {nullptr, false, "data/movies/intro.xml", nullptr},
    };
    auto& profiles = GameState::ProfileDB::Instance();
    {
        // Without a current player no file is written anywhere.
        ProbeRoom room(Frame("AlchemyGameRoom", false), "");
        // No user exists yet, so the path is empty and no .sav file appears under the app data.
        room.LoadRoom("");
        EXPECT_EQ(room.GetSaveStatePath(), "");
        room.SaveRoomState();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mAppData))
            EXPECT_NE(entry.path().extension(), ".sav") << entry.path();
    }
    ASSERT_TRUE(profiles.NewUser("Ann"));
    for (const Case& c : cases)
    {
        ProbeRoom room(Frame(c.mSaveName, c.mFixed), "");
        room.LoadRoom(c.mRoomName);
        const std::string expected = c.mExpectedKey ? profiles.GetSavePath(c.mExpectedKey) : std::string();
        EXPECT_EQ(room.GetSaveStatePath(), expected) << c.mRoomName;
        room.SaveRoomState();
        if (!c.mExpectedKey)
            continue;
        // The file is there and empty; with a saved game it is read, and the game starts afresh.
        Lumo::Buffer file;
        // The buffer is filled first, so an empty buffer afterwards shows the read took the file's
        // content and did not simply leave an unfilled buffer.
        file.WriteLong(7);
        ASSERT_TRUE(mApp.ReadBufferFromFile(expected, &file, true)) << expected;
        EXPECT_TRUE(file.mBytes.empty());
    }
    // Even with a saved game flagged, the room shows its intro again and its hint timer is at 0.
    profiles.SetBool("USER_HAS_SAVE", true);
    ProbeRoom* room = Probe(Frame("AlchemyGameRoom", false), "lab");
    EXPECT_TRUE(room->IsShowingStory());
    EXPECT_EQ(room->GetHintTimer(), 0);
}

TEST_F(MiniGameRoomTest, EnteringSetsUpTheHUDTheMusicAndThePointer)
{
    Probe(Frame("Probe", true));
    // Entry hides the HUD and replaces the playlist with the frame's music before any click;
    // cursor 11 is the room's pointer.
    EXPECT_EQ(mServices.mCalls, (std::vector<std::string>{"HideHUD", "ClearPlayList", "Add music/Minigame1.ogg",
                                                          "NextSong"}));
    EXPECT_EQ(mApp.GetCursor(), 11);
    EXPECT_FALSE(mRoom->IsPaused());
    mServices.mCalls.clear();
    // The intro goes at a click, which brings the HUD's list mode back.
    Click(10, 10);
    EXPECT_EQ(mServices.mCalls, (std::vector<std::string>{"HOListMode", "ClearHOList"}));

    // Without an intro the HUD shows its list mode at once.
    mServices.mCalls.clear();
    Probe(Frame("Probe", true, false));
    EXPECT_EQ(mServices.mCalls[0], "HOListMode");
    EXPECT_EQ(mServices.mCalls[1], "ClearHOList");
}

// For 100 ticks the intro holds the game clock and the skip meter, which stays at kSkipTicks.
TEST_F(MiniGameRoomTest, TheIntroHoldsTheClockAndIgnoresClicksUntilItHasFaded)
{
    ProbeRoom* room = Probe(Frame("Probe", true));
    ASSERT_TRUE(room->IsShowingStory());
    Step(100);
    EXPECT_EQ(room->mGameTicks, 0);
    EXPECT_EQ(room->GetSkipTimer(), MiniGameRoom::kSkipTicks);
    // The dismissing click is not a game click; nor is any click of the 51 ticks of fade-out.
    Click(10, 10);
    EXPECT_FALSE(room->IsShowingStory());
    EXPECT_EQ(room->mGameClicks, 0);
    // 51 ticks of clicks with a step after each: none reaches the game while the overlay fades.
    for (int tick = 0; tick < 51; ++tick)
    {
        Click(10, 10);
        Step();
    }
    EXPECT_EQ(room->mGameClicks, 0);
    EXPECT_EQ(room->GetStoryOverlay(), nullptr) << "the clone goes once faded";
    EXPECT_EQ(room->mGameTicks, 1) << "the tick that ends the fade goes on to the game";
    Click(10, 10);
    EXPECT_EQ(room->mGameClicks, 1);
}

// A pause sets the cursor to 0 and freezes updates: after 500 ticks the skip meter is still 10
// ticks down, the hint timer stands at kHintTicks, and the game has had 10 ticks.
TEST_F(MiniGameRoomTest, PausedTheTimersStandAndAClickOnlyUnpauses)
{
    ProbeRoom* room = Probe(Frame("Probe", true, false));
    Step(10);
    room->ShowHint();
    room->SetPaused(true);
    EXPECT_EQ(mApp.GetCursor(), 0);
    const int count = room->mUpdateCount;
    Step(500);
    EXPECT_EQ(room->mUpdateCount, count);
    EXPECT_EQ(room->GetSkipTimer(), MiniGameRoom::kSkipTicks - 10);
    EXPECT_EQ(room->GetHintTimer(), MiniGameRoom::kHintTicks);
    EXPECT_EQ(room->mGameTicks, 10);
    Click(10, 10);
    EXPECT_FALSE(room->IsPaused());
    EXPECT_EQ(room->mGameClicks, 0);
    Click(10, 10);
    EXPECT_EQ(room->mGameClicks, 1);
}

TEST_F(MiniGameRoomTest, TheHintTextFadesInAndOut)
{
    // Over the first and last 50 ticks of the 600, alpha is 255 times the ticks elapsed over 50,
    // rounded down: 575 is 25 ticks in, so 255 * 25 / 50 gives 127. 600 itself and the middle give
    // 255.
    struct Case
    {
        int mTimer;
        int mAlpha;
    } const cases[] = {{600, 255}, {599, 5}, {575, 127}, {551, 249}, {550, 255}, {300, 255},
                       {50, 255},  {49, 249}, {25, 127},  {1, 5}};
    for (const Case& c : cases)
        EXPECT_EQ(MiniGameRoom::HintAlpha(c.mTimer), c.mAlpha) << c.mTimer;

    // A second ShowHint puts the timer back to 600, and 600 ticks later it reaches 0.
    ProbeRoom* room = Probe(Frame("Probe", true, false));
    room->ShowHint();
    Step(30);
    room->ShowHint();
    EXPECT_EQ(room->GetHintTimer(), 600) << "a new hint starts the text again";
    Step(600);
    EXPECT_EQ(room->GetHintTimer(), 0);
}

TEST_F(MiniGameRoomTest, TheSkipButtonAndItsSparkleComeOnceAtTheEndOfTheMeter)
{
    ProbeRoom* room = Probe(Frame("Probe", true, false));
    // One tick short of kSkipTicks neither the button nor the sparkle exists yet.
    Step(MiniGameRoom::kSkipTicks - 1);
    EXPECT_EQ(room->GetSkipButton(), nullptr);
    EXPECT_EQ(room->GetSkipSparkle(), nullptr);
    Step();
    Lumo::ButtonWidget* button = room->GetSkipButton();
    ASSERT_NE(button, nullptr);
    // A 96 by 32 button, centred on x 512 at the top edge.
    EXPECT_EQ(button->mX, 512 - 48);
    EXPECT_EQ(button->mY, 0);
    EXPECT_EQ(button->mWidth, 96);
    EXPECT_EQ(button->mHeight, 32);
    ASSERT_NE(room->GetSkipSparkle(), nullptr);
    EXPECT_TRUE(room->HasWidget(button));
    // The sparkle's new particles are born fainter tick by tick from the tick it is made, and it
    // goes after 255 ticks.
    EXPECT_EQ(room->GetSkipSparkleFade(), 254);
    // The fade falls by one a tick: 254 - 54 = 200. The emitter's starting alpha follows it as 200
    // / 255.
    Step(54);
    EXPECT_EQ(room->GetSkipSparkleFade(), 200);
    EXPECT_FLOAT_EQ(room->GetSkipSparkle()->GetEmitter()->mParams.mAlphaStart, 200.0f / 255.0f);
    // After 199 more ticks the fade is 1 and the sparkle is still there; the next tick removes it.
    Step(199);
    ASSERT_NE(room->GetSkipSparkle(), nullptr);
    Step();
    EXPECT_EQ(room->GetSkipSparkle(), nullptr);
    Step(1000);
    // Later ticks neither make another button nor add it to the widgets a second time.
    EXPECT_EQ(room->GetSkipButton(), button) << "made once";
    EXPECT_EQ(std::count(room->mWidgets.begin(), room->mWidgets.end(), button), 1);
}

// The filling meter looks like the button it becomes: a click on it neither skips nor reaches
// the game, and the room's pointer is drawn over it.
TEST_F(MiniGameRoomTest, TheFillingSkipMeterTakesNoClickAndLiesUnderThePointer)
{
    // A solid red 8 by 8 pointer, so a pixel under it shows whether the pointer is drawn over the
    // meter.
    Lumo::MemoryImage pointer(nullptr);
    pointer.Create(8, 8);
    std::fill(pointer.GetBits(), pointer.GetBits() + 64, 0xFFFF0000u);
    pointer.BitsChanged();
    IMAGE_CURSOR_POINTER = &pointer;
    ProbeRoom* room = Probe(Frame("Probe", true, false));
    Step(100);
    auto click = [this](int x, int y) {
        Manager().MouseMove(x, y);
        Manager().MouseDown(x, y, 1);
        Manager().MouseUp(x, y, 1);
    };
    // A click on the meter at 100 ticks neither reaches the game nor completes the room.
    click(512, 16);
    EXPECT_EQ(room->mGameClicks, 0);
    EXPECT_EQ(mServices.mCompletions, 0);
    click(512, 300);
    EXPECT_EQ(room->mGameClicks, 1);

    Manager().MouseMove(500, 16);
    // The pointer is drawn only while the mouse counts as inside the window.
    Manager().mMouseInWindow = true;
    EXPECT_TRUE(Near(At(Draw(), 500, 16), 0xFF0000u)) << std::hex << At(mScreen->GetBits(), 500, 16);
    IMAGE_CURSOR_POINTER = nullptr;

    // Once the button has come, it takes the click.
    RunToSkipButton();
    ClickSkipButton();
    EXPECT_EQ(mServices.mCompletions, 1);
}

// Without the skip picture the button still comes, but no sparkle does, and drawing with it must
// not fail.
TEST_F(MiniGameRoomTest, AMissingSkipPictureGivesAButtonWithoutSparkle)
{
    IMAGE_SKIP_BUTTON = nullptr;
    ProbeRoom* room = Probe(Frame("Probe", true, false));
    RunToSkipButton();
    ASSERT_NE(room->GetSkipButton(), nullptr);
    EXPECT_EQ(room->GetSkipSparkle(), nullptr);
    Step(10);
    Draw();
}

TEST_F(MiniGameRoomTest, EveryCompletionTriggerReportsOnce)
{
    ProbeRoom* room = Probe(Frame("Probe", true, false));
    RunToSkipButton();
    ClickSkipButton();
    EXPECT_EQ(mServices.mCompletions, 1);
    EXPECT_EQ(Count(SOUND_MOUSE_UP), 1);
    // A double click, and a later game completion during the fade, report nothing more.
    ClickSkipButton();
    room->CompleteRoom();
    EXPECT_EQ(mServices.mCompletions, 1);
    EXPECT_TRUE(room->IsCompleted());
}

TEST_F(MiniGameRoomTest, TheReloadKeyActsOnlyInDeveloperMode)
{
    // Without debug keys 'r' does nothing, and the count stays at the first setup.
    ProbeRoom* room = Probe(Frame("Probe", true));
    room->KeyChar('r');
    EXPECT_EQ(room->mSetups, 1);
    mApp.mDebugKeysEnabled = true;
    // This click dismisses the intro, so the intro showing after the reload proves it was made
    // anew.
    Click(1, 1);
    room->KeyChar('r');
    EXPECT_EQ(room->mSetups, 2);
    EXPECT_TRUE(room->IsShowingStory()) << "the intro picture is made anew";
    EXPECT_NE(room->GetDisplay()->FindSprite("field"), nullptr);
    mApp.mDebugKeysEnabled = false;
}

// The glow follows the mouse from the room's first frame, also when the room came in under a
// screen that took the mouse (a transition) and so heard of no move.
TEST_F(MiniGameRoomTest, TheMouseLayerIsDrawnWhereTheMouseIsFromTheFirstFrame)
{
    // A full-screen widget above the room takes the move to 300,200, so the room enters without
    // hearing of it.
    Lumo::Widget cover;
    cover.Resize(0, 0, 1024, 768);
    cover.mZOrder = 100;
    Manager().AddWidget(&cover);
    Manager().MouseMove(300, 200);
    ProbeRoom* room = Probe(Frame("Probe", true));
    Manager().RemoveWidget(&cover);
    LumoAnimation::CSprite* camera = room->GetDisplay()->GetLayer("Mouse")->GetCamera();
    Draw();
    // The mouse layer's camera already stands at the pointer on the first draw.
    EXPECT_EQ(camera->GetPosition(false), Lumo::FPoint(300, 200));
    Manager().MouseMove(420, 90);
    Draw();
    EXPECT_EQ(camera->GetPosition(false), Lumo::FPoint(420, 90));
}

TEST_F(MiniGameRoomTest, EveryKeyOfTheTenGamesMakesItsOwnGame)
{
    // Registers the creators that FindGameRoomCreator looks up by key.
    GameScreens::RegisterMiniGameRooms();
    using namespace GameScreens;
    const std::pair<const char*, std::type_index> games[] = {
        {"AlchemyGameRoom", typeid(AlchemyGameRoom)},
        {"CNBGameRoom", typeid(CNBGameRoom)},
        {"CodeBreakerGameRoom", typeid(CodeBreakerGameRoom)},
        {"FuzeBoxGameRoom", typeid(FuzeBoxGameRoom)},
        {"MovieRoom", typeid(MovieRoom)},
        {"SilhouetteGameRoom", typeid(LineUpGameRoom)},
        {"LockPickingGameRoom", typeid(LockPickingGameRoom)},
        {"PuzzleGameRoom", typeid(PuzzleGameRoom)},
        {"ShootOutGameRoom", typeid(ShootOutGameRoom)},
        {"WordCrossGameRoom", typeid(WordCrossGameRoom)},
    };
    for (const auto& [key, type] : games)
    {
        std::unique_ptr<GameRoom> room(FindGameRoomCreator(key));
        ASSERT_NE(room, nullptr) << key;
        EXPECT_EQ(std::type_index(typeid(*room)), type) << key;
    }
    // The line-up room is made under the key SilhouetteGameRoom only; its class name finds
    // nothing.
    EXPECT_EQ(FindGameRoomCreator("LineUpGameRoom"), nullptr);
}

// The meter never looks like the lit button before the button is there to take a click: its
// last eighth stays dim to the end. A press on the meter that is let go once the lit button has
// come under it is the button's click, and so is the first click on a button that came under a
// still pointer.
TEST_F(MiniGameRoomTest, TheSkipButtonTakesTheFirstClickOnceItLooksLit)
{
    // Just inside the right end of the 96-wide button, where the meter fills last.
    const int right = 512 + 48 - 2;
    const uint32_t lit = 0x4060A0u;
    ProbeRoom* room = Probe(Frame("Probe", true, false));
    Step(MiniGameRoom::kSkipTicks - 1);
    // One tick before the button, the meter's middle looks lit but its right end does not.
    EXPECT_TRUE(Near(At(Draw(), 500, 16), lit));
    EXPECT_FALSE(Near(At(Draw(), right, 16), lit)) << "lit a tick before the button";
    // The press starts on the meter; the button arrives during the held press, and the release
    // becomes its click.
    Manager().MouseMove(512, 16);
    Manager().MouseDown(512, 16, 1);
    Step();
    ASSERT_NE(room->GetSkipButton(), nullptr);
    Manager().MouseUp(512, 16, 1);
    EXPECT_EQ(mServices.mCompletions, 1);
    EXPECT_EQ(room->mGameClicks, 0);

    mServices.mCompletions = 0;
    // Here the pointer rests on the meter while the button comes, and the first click on it
    // completes the room.
    ProbeRoom* still = Probe(Frame("Probe", true, false));
    Manager().MouseMove(512, 16);
    Step(MiniGameRoom::kSkipTicks);
    ASSERT_NE(still->GetSkipButton(), nullptr);
    Manager().MouseDown(512, 16, 1);
    Manager().MouseUp(512, 16, 1);
    EXPECT_EQ(mServices.mCompletions, 1);
}
