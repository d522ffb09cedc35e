#include "SpriteTestSupport.h"

#include "animation/Animation.h"
#include "animation/SpriteFactory.h"

#include <cmath>
#include <memory>

using namespace LumoAnimation;

namespace
{
// Counts the updates that reach it, so a test sees whether the subtree was updated.
class CountingSprite : public CSprite
{
public:
    int mUpdates = 0;
    void Update(float elapsed) override
    {
        ++mUpdates;
        CSprite::Update(elapsed);
    }
};

class PlaybackCueRecorder : public CAnimationScriptListener
{
public:
    std::vector<std::string> mCues;
    void OnScript(const std::string& text) override { mCues.push_back("script:" + text); }
    void OnSound(const std::string& id) override { mCues.push_back("sound:" + id); }
};

// An animation of a root with the children arm and leg, read from the sequences given; the
// root also holds a sprite that counts the updates of the subtree.
class Playback : public ::testing::Test
{
protected:
    std::unique_ptr<CAnimation> mAnim;
    CountingSprite* mCounter = nullptr;
    PlaybackCueRecorder mCues;

    void Load(const std::string& sequences, const std::string& extra = "")
    {
        const std::string text = "<Animation id=\"figure\"><Sequences>" + sequences + "</Sequences>" + extra +
                                 "<Sprite name=\"root\"><Sprite name=\"arm\"/><Sprite name=\"leg\"/></Sprite>"
                                 "</Animation>";
        mAnim.reset(dynamic_cast<CAnimation*>(SpriteTest::ReadSprite(text)));
        ASSERT_NE(mAnim, nullptr);
        mCounter = new CountingSprite;
        mCounter->SetName("counter");
        mAnim->GetDecorated()->AddChild(mCounter, true);
        mAnim->SetScriptListener(&mCues);
    }
    void Ticks(int count, float elapsed = 1.0f)
    {
        for (int i = 0; i < count; ++i)
            mAnim->Update(elapsed);
    }
    CSprite* Arm() { return FindSprite(mAnim->GetDecorated(), "arm"); }
    int ArmAlpha() { return Arm()->GetAlpha(); }
    std::string Current() { return CAnimationSequence(mAnim->GetCurrentSequence()).GetName(); }
};

// A sequence of key frames at the times given, the arm's alpha at each, the last one's directive.
std::string Seq(const std::string& id, std::vector<std::pair<float, int>> alphas, const std::string& directive = "",
                const std::string& firstCues = "")
{
    std::string text = "<Sequence id=\"" + id + "\">";
    for (size_t i = 0; i < alphas.size(); ++i)
    {
        text += "<KeyFrame time=\"" + std::to_string(alphas[i].first) + "\"><Frame target=\"arm\" alpha=\"" +
                std::to_string(alphas[i].second) + "\"/>";
        if (i == 0)
            text += firstCues;
        if (i + 1 == alphas.size() && !directive.empty())
            text += "<Directive>" + directive + "</Directive>";
        text += "</KeyFrame>";
    }
    return text + "</Sequence>";
}
} // namespace

TEST_F(Playback, TicksOfTenMillisecondsCountSeconds)
{
    Load(Seq("Idle", {{0, 0}, {10, 255}}));
    Ticks(100);
    EXPECT_NEAR(mAnim->GetClock(), 1.0f, 1e-4f);
    EXPECT_EQ(ArmAlpha(), 25);
    EXPECT_EQ(mCounter->mUpdates, 100);
}

TEST_F(Playback, LoopRestartsWithoutTheFirstKeyFramesCues)
{
    Load(Seq("Idle", {{0, 0}, {0.5f, 50}, {1, 100}}, "!loop", "<Script>start</Script>"));
    Ticks(25);
    EXPECT_EQ(ArmAlpha(), 25);
    Ticks(100); // through the end at local time 1 and into the second run
    EXPECT_EQ(Current(), "Idle");
    EXPECT_LT(ArmAlpha(), 50);
    EXPECT_FALSE(mAnim->IsStopped());
    for (const std::string& cue : mCues.mCues)
        EXPECT_NE(cue, "script:start");
}

TEST_F(Playback, PingPongRunsTheReversedCopyAndBackAgain)
{
    Load(Seq("Idle", {{0, 0}, {1, 100}, {2, 200}}, "!pingpong"));
    Ticks(250); // 2.5 s: half a second into the way back
    EXPECT_NEAR(ArmAlpha(), 150, 2);
    Ticks(100); // 3.5 s
    EXPECT_NEAR(ArmAlpha(), 50, 2);
    Ticks(100); // 4.5 s: reversed once more, on the way out again
    EXPECT_NEAR(ArmAlpha(), 50, 2);
    Ticks(100);
    EXPECT_NEAR(ArmAlpha(), 150, 2);
}

TEST_F(Playback, StopAppliesTheLastKeyFrameAndKeepsUpdatingTheSubtree)
{
    // The stop key frame carries a script and a sound; only the script is delivered.
    Load("<Sequence id=\"Idle\"><KeyFrame time=\"0\"><Frame target=\"arm\" alpha=\"0\"/></KeyFrame>"
         "<KeyFrame time=\"1\"><Frame target=\"arm\" alpha=\"100\"/><Script>done</Script><Sound id=\"bell\"/>"
         "<Directive>!stop</Directive></KeyFrame></Sequence>");
    Ticks(150);
    EXPECT_TRUE(mAnim->IsStopped());
    EXPECT_EQ(ArmAlpha(), 100);
    EXPECT_EQ(mCues.mCues, (std::vector<std::string>{"script:done"}));
    const int updates = mCounter->mUpdates;
    Ticks(10);
    EXPECT_EQ(mCounter->mUpdates, updates + 10);
    // Playing a playable name leaves the stopped state.
    EXPECT_TRUE(mAnim->Play("Idle", 0.0f));
    EXPECT_FALSE(mAnim->IsStopped());
}

TEST_F(Playback, WithoutADirectiveTheAnimationHoldsAndTheSubtreeRests)
{
    Load(Seq("Idle", {{0, 0}, {1, 100}}));
    Ticks(120);
    EXPECT_FALSE(mAnim->IsStopped());
    const int updates = mCounter->mUpdates;
    EXPECT_LT(updates, 120);
    Ticks(10);
    EXPECT_EQ(mCounter->mUpdates, updates);
}

TEST_F(Playback, DirectivesChooseWhatFollows)
{
    struct Case
    {
        const char* mDirective;
        const char* mExpected; // the sequence playing after the end
    } cases[] = {
        {"walk", "walk"},       // a name plays that sequence
        {"!idle", "idle"},      // "Idle" fails, "idle" plays
        {"!jump", "start"},     // unknown directives do nothing
        {"nowhere", "start"},   // a name of nothing does nothing
    };
    for (const Case& c : cases)
    {
        Load(Seq("start", {{0, 0}, {1, 10}}, c.mDirective) + Seq("walk", {{0, 20}, {1, 30}}) +
             Seq("idle", {{0, 40}, {1, 50}}, "!loop"),
             // Reading plays the first entry, the first update the second.
             "<PlayList><Sequence id=\"start\"/><Sequence id=\"start\"/></PlayList>");
        Ticks(150);
        EXPECT_EQ(Current(), c.mExpected) << c.mDirective;
    }
}

TEST_F(Playback, ChainsQueueTheirSequencesAndSkipNestedChains)
{
    Load(Seq("a", {{0, 10}, {1, 11}}) + Seq("b", {{0, 20}, {1, 21}}) + Seq("c", {{0, 30}, {1, 31}}) +
             Seq("Idle", {{0, 0}, {1, 1}}),
         "<SequenceChains><Chain id=\"run\"><Entry id=\"a\"/><Entry id=\"b\"/><Entry id=\"c\"/></Chain>"
         "<Chain id=\"b\">a</Chain></SequenceChains>");
    EXPECT_TRUE(mAnim->Play("run", 0.0f));
    EXPECT_EQ(Current(), "a");
    EXPECT_EQ(mAnim->GetPlayList(), (std::deque<std::string>{"c"}));
    Ticks(150);
    EXPECT_EQ(Current(), "c");
    EXPECT_FALSE(mAnim->Play("none", 0.0f));
    EXPECT_EQ(Current(), "c");
}

TEST_F(Playback, InitialSelectionTakesThePlayListThenIdleThenTableOrder)
{
    Load(Seq("a", {{0, 10}, {1, 11}}) + Seq("b", {{0, 20}, {1, 21}}),
         "<PlayList><Sequence id=\"a\"/><Sequence>b</Sequence><Sequence/></PlayList>");
    EXPECT_EQ(Current(), "a") << "reading plays the first entry";
    Ticks(1);
    EXPECT_EQ(Current(), "b") << "the first update selects again";

    Load(Seq("run", {{0, 10}, {1, 11}}) + Seq("jump", {{0, 20}, {1, 21}}));
    EXPECT_EQ(Current(), "jump");

    // Sequences that cannot start (one key frame, or a first key frame after 0) stop it.
    Load(Seq("late", {{0.5f, 10}, {1, 11}}) + Seq("single", {{0, 20}}));
    EXPECT_TRUE(mAnim->IsStopped());
    mAnim->ResetPlayback();
    EXPECT_FALSE(mAnim->IsStopped());
}

TEST_F(Playback, CuesComeWhenAKeyFrameBecomesPrevious)
{
    Load("<Sequence id=\"Idle\"><KeyFrame time=\"0\"><Script>first</Script></KeyFrame>"
         "<KeyFrame time=\"0.5\"><Script>swap</Script><Sound id=\"page\"/></KeyFrame>"
         "<KeyFrame time=\"1\"><Script>anim_done</Script><Directive>!stop</Directive></KeyFrame></Sequence>");
    Ticks(49);
    EXPECT_TRUE(mCues.mCues.empty()) << "Play delivers no cues";
    Ticks(2);
    EXPECT_EQ(mCues.mCues, (std::vector<std::string>{"script:swap", "sound:page"}));
    Ticks(50);
    EXPECT_EQ(mCues.mCues.back(), "script:anim_done");
    EXPECT_TRUE(mAnim->IsStopped());
}

// A failed Play can leave a pair of equal times; its fraction is no number and must not be applied.
TEST_F(Playback, AFractionThatIsNoNumberEndsThePair)
{
    Load(Seq("Idle", {{0, 0}, {1, 100}}) + Seq("one", {{1, 50}}));
    Ticks(50);
    Arm()->SetRotationRadians(0.25f);
    EXPECT_FALSE(mAnim->Play("one", -1.0f)); // local time 1: a previous key frame at 1, no next
    Ticks(3, 0.0f);
    Ticks(3);
    EXPECT_EQ(Arm()->GetRotationRadians(), 0.25f);
    EXPECT_FALSE(std::isnan(Arm()->GetRotationRadians()));
}

TEST_F(Playback, TargetsAreFoundAgainWhenTheTreeChangesBetweenKeyFrames)
{
    Load(Seq("Idle", {{0, 0}, {1, 100}, {2, 200}}));
    Ticks(50);
    // A new sprite of the target's name earlier in pre-order takes over at the next key frame.
    auto* other = new CSprite;
    other->SetName("ARM");
    mAnim->GetDecorated()->InsertChild(other, 0, true);
    Ticks(60);
    EXPECT_NEAR(other->GetAlpha(), 110, 1); // clock steps of 0.01 s are not exact in floats
}

TEST_F(Playback, RecordingCollectsTheDirtyTargets)
{
    Load(Seq("Idle", {{0, 0}, {1, 100}}));
    CSprite* arm = mAnim->RecordTarget("arm");
    ASSERT_NE(arm, nullptr);
    EXPECT_NE(FindMarkDirtyDecorator(arm), nullptr);
    EXPECT_EQ(mAnim->RecordTarget("arm"), arm) << "a target already decorated is not decorated again";
    EXPECT_EQ(mAnim->RecordTarget("nobody"), nullptr);

    mAnim->BeginRecording("wave");
    mAnim->BeginKeyFrame(0.5f);
    arm->SetAlpha(42);
    mAnim->EndKeyFrame();
    mAnim->RecordLoopDirective(); // no open key frame: one of its own
    mAnim->EndRecording();
    const std::vector<CAnimationKeyFrame>& recorded = mAnim->GetRecordedSequence().GetKeyFrames();
    ASSERT_EQ(recorded.size(), 2u);
    CAnimationKeyFrame first = recorded[0];
    ASSERT_EQ(first.GetFrames().size(), 1u);
    EXPECT_EQ(first.GetFrames()[0].mAlpha, 42);
    CAnimationKeyFrame second = recorded[1];
    EXPECT_EQ(second.GetDirective(), "!loop");
    EXPECT_EQ(second.GetTime(), 0.5f);
    EXPECT_EQ(mAnim->GetSequences().count("wave"), 0u);

    // Playback goes on through the decorator.
    Ticks(50);
    EXPECT_NEAR(ArmAlpha(), 50, 1);
}

TEST_F(Playback, ClonesCarryTheTablesAndTheirOwnSubtree)
{
    Load(Seq("Idle", {{0, 0}, {1, 100}}, "!loop"), "<SequenceChains><Chain id=\"c\">Idle</Chain></SequenceChains>");
    Ticks(30);
    std::unique_ptr<CAnimation> clone(dynamic_cast<CAnimation*>(mAnim->Clone(true)));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetScriptListener(), nullptr);
    EXPECT_EQ(clone->GetChains().size(), 1u);
    EXPECT_EQ(clone->GetClock(), mAnim->GetClock());
    ASSERT_NE(clone->GetDecorated(), mAnim->GetDecorated());
    clone->Update(20.0f);
    EXPECT_NEAR(FindSprite(clone->GetDecorated(), "arm")->GetAlpha(), 50, 1);
    EXPECT_NEAR(ArmAlpha(), 30, 1);
}

TEST_F(Playback, HitTestsLookOnlyAtTheDecoratedSpritesChildren)
{
    CAnimation empty;
    EXPECT_FALSE(empty.HitTest(0, 0));
    empty.SetDecorated(new CSprite, true);
    EXPECT_FALSE(empty.HitTest(0, 0));
    EXPECT_FALSE(empty.HitTestPixels(0, 0));
    empty.Update(1.0f); // nothing to play
    EXPECT_TRUE(empty.IsStopped());
}
