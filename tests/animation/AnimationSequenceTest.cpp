/*
 * Tests key frames and sequences on small sprite trees built in memory. Helpers build key frames
 * at given times with optional directives, sequences from lists of times, and a Figure with a root
 * and two named children. The tests cover how a sequence brackets a time with its previous and
 * next key frames. They check how Apply interpolates the animated fields of targets found in both
 * key frames, while ApplyStates sets the recorded state outright. They also cover how target names
 * are matched and how reversed, blended-in and captured key frames are built.
 */
#include "animation/AnimationSequence.h"
#include "animation/Sprite.h"
#include "animation/SpriteDecorator.h"
#include "framework/base/xml/XMLParser.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace LumoAnimation;

namespace
{
// Only the target name is set; every other field keeps its default until a test sets it.
CSpriteState State(const std::string& name)
{
    CSpriteState state;
    state.mName = name;
    return state;
}

CAnimationKeyFrame KeyFrame(float time, const std::string& directive = "")
{
    CAnimationKeyFrame keyFrame(time);
    keyFrame.SetDirective(directive);
    return keyFrame;
}

// Key frames are added in the order given, and the callers pass times in increasing order.
CAnimationSequence Sequence(std::initializer_list<float> times)
{
    CAnimationSequence sequence;
    for (float time : times)
        sequence.AddKeyFrame(KeyFrame(time));
    return sequence;
}

// A root with the children arm and leg.
struct Figure
{
    // The constructor passes true to AddChild, so mRoot owns both children and the raw pointers
    // stay valid as long as the figure does.
    CSprite mRoot;
    CSprite* mArm = new CSprite;
    CSprite* mLeg = new CSprite;
    Figure()
    {
        mRoot.SetName("root");
        // Capitalized so that records naming arm show that lookups ignore case.
        mArm->SetName("Arm");
        mLeg->SetName("leg");
        mRoot.AddChild(mArm, true);
        mRoot.AddChild(mLeg, true);
    }
};
} // namespace

// At a key frame's own time, the previous is that key frame and the next is the one after it.
// Before the first key frame there is no previous, and after the last there is no next.
TEST(AnimationSequence, PreviousAndNextBracketTheTime)
{
    CAnimationSequence three = Sequence({0.0f, 1.0f, 2.0f});
    CAnimationSequence single = Sequence({0.0f});
    struct Case
    {
        CAnimationSequence* mSequence;
        float mT;
        float mPrevious; // NAN: none
        float mNext;
    } cases[] = {
        {&three, 0.5f, 0.0f, 1.0f}, {&three, 1.0f, 1.0f, 2.0f}, {&three, 2.0f, 2.0f, NAN},
        {&three, -0.1f, NAN, 0.0f}, {&three, 0.0f, 0.0f, 1.0f}, {&single, 0.0f, 0.0f, NAN},
    };
    for (const Case& c : cases)
    {
        // -9 marks an untouched key frame; no case uses that time.
        CAnimationKeyFrame previous(-9.0f);
        CAnimationKeyFrame next(-9.0f);
        EXPECT_EQ(c.mSequence->GetPreviousKeyFrame(previous, c.mT), !std::isnan(c.mPrevious)) << c.mT;
        EXPECT_EQ(c.mSequence->GetNextKeyFrame(next, c.mT), !std::isnan(c.mNext)) << c.mT;
        // A search that finds nothing leaves the caller's key frame as it was.
        EXPECT_EQ(previous.GetTime(), std::isnan(c.mPrevious) ? -9.0f : c.mPrevious) << c.mT;
        EXPECT_EQ(next.GetTime(), std::isnan(c.mNext) ? -9.0f : c.mNext) << c.mT;
    }
}

TEST(AnimationSequence, ApplyInterpolatesTheAnimatableFields)
{
    // Worked values: alpha 266 to 20 at 0.5 gives 15, since only the low eight bits count (10 to
    // 20). Cel 300 to 302 gives 45 the same way (44 to 46). Alpha 255 to 0 gives 127 and r_shade
    // 10 to 20 at 0.75 gives 17, so fractions are dropped. Rotation 3 to -3 meets at 0 rather than
    // wrapping. Position is read back as x*1000+y: (15, -4).
    struct Case
    {
        const char* mWhat;
        void (*mSet)(CSpriteState& a, CSpriteState& b);
        float mFraction;
        double (*mGet)(CSprite& s);
        double mExpected;
    } cases[] = {
        {"alpha up", [](CSpriteState& a, CSpriteState& b) { a.mAlpha = 0, b.mAlpha = 255; }, 0.5f,
         [](CSprite& s) { return double(s.GetAlpha()); }, 127},
        {"alpha down", [](CSpriteState& a, CSpriteState& b) { a.mAlpha = 255, b.mAlpha = 0; }, 0.5f,
         [](CSprite& s) { return double(s.GetAlpha()); }, 127},
        {"alpha low bits", [](CSpriteState& a, CSpriteState& b) { a.mAlpha = 256 + 10, b.mAlpha = 20; }, 0.5f,
         [](CSprite& s) { return double(s.GetAlpha()); }, 15},
        {"cel low bits", [](CSpriteState& a, CSpriteState& b) { a.mAnimCel = 300, b.mAnimCel = 302; }, 0.5f,
         [](CSprite& s) { return double(s.GetAnimCel()); }, 45},
        {"r_shade", [](CSpriteState& a, CSpriteState& b) { a.mRShade = 10, b.mRShade = 20; }, 0.75f,
         [](CSprite& s) { return double(s.GetRShade()); }, 17},
        {"highlight", [](CSpriteState& a, CSpriteState& b) { a.mHighlight = 0, b.mHighlight = 100; }, 0.25f,
         [](CSprite& s) { return double(s.GetHighlight()); }, 25},
        {"rotation, no wrapping", [](CSpriteState& a, CSpriteState& b) { a.mRotation = 3.0, b.mRotation = -3.0; },
         0.5f, [](CSprite& s) { return double(s.GetRotationRadians()); }, 0.0},
        {"scale", [](CSpriteState& a, CSpriteState& b) { a.mScaleY = 1.0, b.mScaleY = 3.0; }, 0.25f,
         [](CSprite& s) { return double(s.GetScaleY()); }, 1.5},
        {"position", [](CSpriteState& a, CSpriteState& b) { a.mPosition = Lumo::FPoint(10, 0), b.mPosition = Lumo::FPoint(20, -8); },
         0.5f, [](CSprite& s) { return s.GetPosition(false).mX * 1000 + s.GetPosition(false).mY; }, 15000 - 4},
    };
    // A fresh figure for each case, so no applied value carries into the next case.
    for (const Case& c : cases)
    {
        Figure figure;
        CSpriteState a = State("arm");
        CSpriteState b = State("arm"); // the tree's sprite is "Arm": lookups ignore case
        c.mSet(a, b);
        CAnimationKeyFrame from(0.0f);
        CAnimationKeyFrame to(1.0f);
        from.AddFrame(a);
        to.AddFrame(b);
        from.Apply(&figure.mRoot, to, c.mFraction);
        EXPECT_NEAR(c.mGet(*figure.mArm), c.mExpected, 1e-6) << c.mWhat;
    }
}

TEST(AnimationSequence, ApplyLeavesTheOtherFieldsAndTargetsAlone)
{
    Figure figure;
    CSpriteState arm = State("arm");
    arm.mVisible = false;
    arm.mAdditive = true;
    arm.mAlpha = 0;
    CSpriteState leg = State("leg");
    leg.mAlpha = 40;
    CSpriteState nextArm = State("arm");
    nextArm.mAlpha = 200;
    CSpriteState ghost = State("ghost");
    CAnimationKeyFrame from(0.0f);
    CAnimationKeyFrame to(1.0f);
    from.AddFrame(arm);
    from.AddFrame(leg);
    to.AddFrame(nextArm);
    to.AddFrame(ghost);
    figure.mArm->SetVisible(true);

    // Midway from alpha 0 to 200 gives 100. Visibility and additive are not interpolated, leg has
    // no record in the next key frame, and ghost is in no tree, so nothing else changes.
    from.Apply(&figure.mRoot, to, 0.5f);
    EXPECT_EQ(figure.mArm->GetAlpha(), 100);
    EXPECT_TRUE(figure.mArm->IsVisible()) << "only ApplyStates sets visibility";
    EXPECT_FALSE(figure.mArm->GetAdditive());
    EXPECT_EQ(figure.mLeg->GetAlpha(), 40) << "a target missing from the next key frame keeps its state";

    // Sets the recorded state without a partner key frame, including visibility and additive
    // drawing.
    from.ApplyStates(&figure.mRoot);
    EXPECT_FALSE(figure.mArm->IsVisible());
    EXPECT_TRUE(figure.mArm->GetAdditive());
    EXPECT_EQ(figure.mArm->GetAlpha(), 0);
}

TEST(AnimationSequence, TheLaterOfTwoRecordsForOneTargetWins)
{
    Figure figure;
    CSpriteState first = State("leg");
    first.mAlpha = 10;
    CSpriteState second = State("leg");
    second.mAlpha = 90;
    CSpriteState next = State("leg");
    next.mAlpha = 90;
    CAnimationKeyFrame keyFrame(0.0f);
    keyFrame.AddFrame(first);
    keyFrame.AddFrame(second);
    CAnimationKeyFrame to(1.0f);
    to.AddFrame(next);

    // Both leg records are alpha records in one key frame. Had the first been used, Apply would
    // give 50 (10 to 90); 90 shows the second wins, and the index keeps one entry for the name.
    keyFrame.ApplyStates(&figure.mRoot);
    EXPECT_EQ(figure.mLeg->GetAlpha(), 90);
    figure.mLeg->SetAlpha(0);
    keyFrame.Apply(&figure.mRoot, to, 0.5f);
    EXPECT_EQ(figure.mLeg->GetAlpha(), 90);
    EXPECT_EQ(keyFrame.GetTargetIndex().size(), 1u);
}

TEST(AnimationSequence, AnIndexFollowsRecordsReadAgain)
{
    Figure figure;
    CAnimationKeyFrame keyFrame(0.0f);
    keyFrame.AddFrame(State("arm"));
    keyFrame.ApplyStates(&figure.mRoot); // builds the index
    // The copy carries the index built by ApplyStates. ReadElement replaces its records with one
    // of alpha 33, and Apply from the copy to itself at fraction 0 must find that new record.
    CAnimationKeyFrame copy = keyFrame;
    Lumo::XMLParser parser;
    parser.SetStringSource(std::string("<KeyFrame><Frame target=\"arm\" alpha=\"33\"/></KeyFrame>"));
    Lumo::XMLItem item;
    ASSERT_TRUE(parser.NextElement(&item));
    copy.ReadElement(&parser, &item);
    copy.Apply(&figure.mRoot, copy, 0.0f);
    EXPECT_EQ(figure.mArm->GetAlpha(), 33);
}

TEST(AnimationSequence, ReversedCopiesPlayBackwardsFromTheGivenTime)
{
    CAnimationSequence sequence;
    sequence.SetName("walk");
    sequence.AddKeyFrame(KeyFrame(-0.5f, "blend"));
    sequence.AddKeyFrame(KeyFrame(0.0f, "first"));
    sequence.AddKeyFrame(KeyFrame(1.0f, "middle"));
    sequence.AddKeyFrame(KeyFrame(3.0f, "!pingpong"));

    // The key frame at a negative time is dropped. Times are mirrored onto the start: 5+(3-3)=5,
    // 5+(3-1)=7, 5+(3-0)=8. The last key frame's directive moves to the new end, and the new first
    // key frame gets none.
    CAnimationSequence reversed = sequence.MakeReversed(5.0f);
    ASSERT_EQ(reversed.GetKeyFrames().size(), 3u);
    EXPECT_EQ(reversed.GetName(), "walk");
    const float times[] = {5.0f, 7.0f, 8.0f};
    const char* directives[] = {"", "middle", "!pingpong"};
    for (size_t i = 0; i < 3; ++i)
    {
        CAnimationKeyFrame keyFrame = reversed.GetKeyFrames()[i];
        EXPECT_EQ(keyFrame.GetTime(), times[i]);
        EXPECT_EQ(keyFrame.GetDirective(), directives[i]);
    }
    // Reversing the reversed copy keeps the directive on its end.
    CAnimationSequence again = reversed.MakeReversed(8.0f);
    CAnimationKeyFrame last = again.GetKeyFrames().back();
    EXPECT_EQ(last.GetDirective(), "!pingpong");
    EXPECT_EQ(last.GetTime(), 11.0f);
    // An empty sequence reverses to an empty one.
    EXPECT_TRUE(CAnimationSequence().MakeReversed(1.0f).GetKeyFrames().empty());
}

TEST(AnimationSequence, BlendInStartsFromTheCurrentLook)
{
    Figure figure;
    figure.mArm->SetAlpha(50);
    CAnimationSequence sequence = Sequence({0.0f, 1.0f});
    sequence.SetName("wave");
    // A duration that is zero, negative or not a number adds no key frame.
    for (float duration : {0.0f, -1.0f, NAN})
        EXPECT_EQ(sequence.MakeBlendIn(&figure.mRoot, duration).GetKeyFrames().size(), 2u) << duration;

    // A positive duration adds a lead key frame at minus that duration, capturing the whole tree
    // root first. Arm's record is therefore second, under its name as written in the tree, with
    // its present alpha of 50.
    CAnimationSequence blended = sequence.MakeBlendIn(&figure.mRoot, 0.25f);
    ASSERT_EQ(blended.GetKeyFrames().size(), 3u);
    EXPECT_EQ(blended.GetName(), "wave");
    CAnimationKeyFrame lead = blended.GetKeyFrames()[0];
    EXPECT_EQ(lead.GetTime(), -0.25f);
    ASSERT_EQ(lead.GetFrames().size(), 3u);
    EXPECT_EQ(lead.GetFrames()[1].mName, "Arm");
    EXPECT_EQ(lead.GetFrames()[1].mAlpha, 50);
}

TEST(AnimationSequence, CaptureRecordsTheUndecoratedSubtreeInPreOrder)
{
    CSprite root;
    root.SetName("root");
    auto* body = new CSprite;
    body->SetName("body");
    auto* hand = new CSprite;
    hand->SetName("hand");
    body->AddChild(hand, true);
    root.AddChild(new CSpriteMarkDirtyDecorator(body, true), true);
    auto* tail = new CSprite;
    tail->SetName("tail");
    root.AddChild(tail, true);

    // Building a key frame from a sprite records the tree in pre-order. The decorator around body
    // adds no record of its own; body and its child hand follow the root directly.
    CAnimationKeyFrame keyFrame(&root, 2.0f);
    std::vector<std::string> names;
    for (const CSpriteState& frame : keyFrame.GetFrames())
        names.push_back(frame.mName);
    EXPECT_EQ(names, (std::vector<std::string>{"root", "body", "hand", "tail"}));
    EXPECT_EQ(keyFrame.GetTime(), 2.0f);
}

TEST(AnimationSequence, LoopingIgnoresCase)
{
    CAnimationSequence sequence;
    // An empty sequence has no last key frame and does not loop.
    EXPECT_FALSE(sequence.IsLooping());
    for (const char* directive : {"!LOOP", "!loop", "!Loop"})
    {
        CAnimationSequence looping;
        looping.AddKeyFrame(KeyFrame(0.0f));
        looping.AddKeyFrame(KeyFrame(1.0f, directive));
        EXPECT_TRUE(looping.IsLooping()) << directive;
    }
    // Only the last key frame's directive counts, so !loop on the first is overridden by !stop.
    sequence.AddKeyFrame(KeyFrame(0.0f, "!loop"));
    sequence.AddKeyFrame(KeyFrame(1.0f, "!stop"));
    EXPECT_FALSE(sequence.IsLooping());
}

TEST(AnimationSequence, LerpPointWorksInSinglePrecision)
{
    CAnimationKeyFrame keyFrame;
    // The expected x comes from float literals and float arithmetic, so the result must match the
    // float computation exactly rather than the double one.
    const Lumo::FPoint p = keyFrame.LerpPoint(0.1, 1e300, 0.3, -1e300, 0.5f);
    EXPECT_EQ(p.mX, static_cast<double>(0.1f + (0.3f - 0.1f) * 0.5f));
    EXPECT_FALSE(std::isnan(p.mY)); // huge values saturate to float's range, never undefined
}
