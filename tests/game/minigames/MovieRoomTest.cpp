/*
 * Tests for the movie room, which plays one animated scene read from an XML file and then ends.
 * Each test builds a room through Enter, which swaps out any earlier room in the widget manager,
 * and moves time forward with Step, one UpdateFrame per tick. CountingServices records completions
 * and the HUD and music requests, and SoundApp hands the room FakeSounds, so the tests can see
 * which cue files are loaded, which ids are freed and which samples are played.
 */
#include "MiniGameTestSupport.h"

#include "support/QuietSoundManager.h"
#include "game/minigames/movie/MovieRoom.h"

using GameScreens::MovieRoom;

namespace
{
// Sound ids handed out in order until none is left; it writes down every load and release.
class FakeSounds : public LumoTest::QuietSoundManager
{
public:
    // The name is recorded before the failure check, so failed loads appear in mLoads too; only a
    // successful load moves mNext on, so the first success uses id 200 and leaves 201 as the next
    // free one.
    bool LoadSound(int id, const std::string& name) override
    {
        mLoads.push_back(name);
        if (mFailing)
            return false;
        ++mNext;
        return true;
    }
    void ReleaseSound(int id) override { mReleased.push_back(id); }
    // Once mNext reaches mLimit no id is free; a limit of 200 with mNext at 200 means no id is
    // ever handed out.
    int GetFreeSoundId() override { return mNext < mLimit ? mNext : -1; }
    int GetNumSounds() override { return mNext; }

    // The first id handed out, which the cache test expects the bell cue to map to.
    int mNext = 200;
    int mLimit = 256;
    bool mFailing = false;
    std::vector<std::string> mLoads;
    std::vector<int> mReleased;
};

class SoundApp : public RoomTest::RoomTestApp
{
public:
    explicit SoundApp(Platform::ClockSource& clock) : RoomTestApp(clock) {}
    Lumo::SoundManager* GetSoundManager() override { return &mSounds; }
    FakeSounds mSounds;
};

// A scene of a sun that rises for two seconds with a bell cue, spelt two ways, and then stops.
const char* const kScene = R"(<?xml version="1.0"?>
<AnimationDisplay>
  <Layer id="Scene" coordsystem="Screen"><Layout>
    <Animation id="_root">
      <Sequences><Sequence id="Idle">
        <KeyFrame time="0"><Frame target="sun" position="100,600"/></KeyFrame>
        <KeyFrame time="0.5"><Frame target="sun" position="100,500"/><Sound id="sounds/Bell"/></KeyFrame>
        <KeyFrame time="1"><Frame target="sun" position="100,400"/><Sound id="SOUNDS/BELL"/></KeyFrame>
        <KeyFrame time="2"><Frame target="sun" position="100,300"/><Directive>!stop</Directive></KeyFrame>
      </Sequence></Sequences>
      <Sprite name="_root"><Sprite name="sun" path="images/dot" position="100,600"/></Sprite>
    </Animation>
  </Layout></Layer>
</AnimationDisplay>
)";

class MovieRoomTest : public ::testing::Test
{
protected:
    // mClock is declared before mApp, so it is already built when its reference is passed in.
    MovieRoomTest() : mClock(1000), mApp(mClock)
    {
        mApp.mPictures["images/dot"] = {16, 16, 0xFFFFFFFF};
        mScene = mFolder.WriteFile("scene.xml", kScene);
    }
    ~MovieRoomTest() override
    {
        // Widgets are removed from the manager before the room they point at is destroyed.
        mApp.mWidgetManager->RemoveAllWidgets(false, false);
        mRoom.reset();
        GameState::ProfileDB::Release();
    }

    MovieRoom* Enter(const std::string& file)
    {
        // The old room leaves the manager before the assignment below destroys it.
        if (mRoom)
            mApp.mWidgetManager->RemoveWidget(mRoom.get());
        mRoom = std::make_unique<MovieRoom>();
        mRoom->LoadRoom(file);
        mApp.mWidgetManager->AddWidget(mRoom.get());
        return mRoom.get();
    }
    // The two-second scene is still running after 150 ticks and has ended by 250, as the first
    // test checks.
    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            mApp.mWidgetManager->UpdateFrame();
    }

    TestSupport::TempFolder mFolder;
    Platform::FakeClock mClock;
    SoundApp mApp;
    MiniGameTest::CountingServices mServices;
    std::unique_ptr<MovieRoom> mRoom;
    std::string mScene;
};
} // namespace

TEST_F(MovieRoomTest, TheScenePlaysToItsEndAndTheRoomCompletesOnce)
{
    MovieRoom* room = Enter(mScene);
    ASSERT_NE(room->GetAnimation(), nullptr);
    EXPECT_EQ(mServices.mCalls, (std::vector<std::string>{"HideHUD", "ClearPlayList", "Add music/Minigame1.ogg",
                                                          "NextSong"}));
    EXPECT_EQ(mApp.GetCursor(), 11);
    // Clicks do nothing; a pause does not stop the scene.
    room->MouseUpButton(10, 10, 0, 1);
    // The room is paused, yet the completion below still comes on time.
    room->SetPaused(true);
    Step(150);
    EXPECT_EQ(mServices.mCompletions, 0);
    Step(100);
    EXPECT_EQ(mServices.mCompletions, 1);
    EXPECT_EQ(room->GetAnimation(), nullptr);
    // Once the scene has ended, further ticks bring no second completion.
    Step(500);
    EXPECT_EQ(mServices.mCompletions, 1);
}

TEST_F(MovieRoomTest, CuesShareOneSoundWhateverTheirCaseAndReleaseItAtTheEnd)
{
    // Free-id limit, whether loads fail, the load names expected in order, the cache size and the
    // number of samples played.
    struct Case
    {
        int mLimit;
        bool mFailing;
        std::vector<std::string> mLoads;
        size_t mCached;
        int mPlays;
    } const cases[] = {
        {256, false, {"sounds/Bell"}, 1, 2},
        // No free id: nothing is loaded, cached or played.
        {200, false, {}, 0, 0},
        // A file that does not load is tried again at the next cue.
        {256, true, {"sounds/Bell", "SOUNDS/BELL"}, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh FakeSounds and a new room per case, so counters, ids and the cache all start
        // empty.
        mApp.mSounds = FakeSounds();
        mApp.mSounds.mLimit = c.mLimit;
        mApp.mSounds.mFailing = c.mFailing;
        mApp.mSamples.clear();
        MovieRoom* room = Enter(mScene);
        // 150 ticks pass both cues, at 0.5 and 1 seconds, but not the stop at 2.
        Step(150);
        EXPECT_EQ(mApp.mSounds.mLoads, c.mLoads);
        EXPECT_EQ(room->GetSoundCache().size(), c.mCached);
        EXPECT_EQ(static_cast<int>(mApp.mSamples.size()), c.mPlays);
        // The key is lower case, so both spellings share one entry and both cues play id 200 from
        // one load.
        if (c.mCached)
            EXPECT_EQ(room->GetSoundCache().at("sounds/bell"), 200);
    }
}

TEST_F(MovieRoomTest, ASceneWithoutARootAnimationEndsAtItsFirstUpdate)
{
    mFolder.WriteFile("plain.xml", "<AnimationDisplay><Layer id=\"Scene\"/></AnimationDisplay>");
    mFolder.WriteFile("damaged.xml", std::string(kScene).substr(0, 200));
    // none.xml is never written, plain.xml has no _root animation and damaged.xml is cut off after
    // 200 characters.
    for (const std::string file : {mFolder / "none.xml", mFolder / "plain.xml", mFolder / "damaged.xml"})
    {
        mServices.mCompletions = 0;
        Enter(file);
        // Ending is left to the first update rather than to LoadRoom.
        EXPECT_EQ(mServices.mCompletions, 0);
        Step(1);
        EXPECT_EQ(mServices.mCompletions, 1) << file;
        Step(10);
        EXPECT_EQ(mServices.mCompletions, 1);
    }
}

TEST_F(MovieRoomTest, TheReloadKeyReadsTheSceneAgainInDeveloperModeOnly)
{
    MovieRoom* room = Enter(mScene);
    Step(150);
    LumoAnimation::CAnimation* first = room->GetAnimation();
    // With developer keys off, the reload key leaves the same animation in place.
    room->KeyChar('r');
    EXPECT_EQ(room->GetAnimation(), first);
    mApp.mDebugKeysEnabled = true;
    room->KeyChar('r');
    ASSERT_NE(room->GetAnimation(), nullptr);
    Step(150);
    // 300 ticks have passed in all, but the reloaded scene restarted its timing at the key press.
    EXPECT_EQ(mServices.mCompletions, 0) << "the scene plays from its start";
    Step(100);
    EXPECT_EQ(mServices.mCompletions, 1);
}
