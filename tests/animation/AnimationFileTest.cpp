/*
 * Tests that CAnimation reads animation XML into named sequences of key frames, chains and a play
 * list. The tests also check that it plays them over time against its decorated sprite tree, sends
 * script and sound cues to a listener, and writes itself back to XML. The fixture registers a red
 * and a blue 4x4 image. Most checks draw the animation and compare its pixels with those of plain
 * sprites placed where the sequence should have put them. Helpers read an animation from text,
 * find a sequence by id, and take one target's state from a key frame. The last tests load damaged
 * and mutated files and only require that loading, playing, drawing and writing complete.
 */
#include "SpriteTestSupport.h"

#include "animation/Animation.h"
#include "animation/SpriteFactory.h"

#include <memory>
#include <random>

using namespace LumoAnimation;
using SpriteTest::Solid;

namespace
{
class CueRecorder : public CAnimationScriptListener
{
public:
    // Scripts are stored as given and sounds with a "sound " prefix, in one list, so their
    // relative order can be checked.
    std::vector<std::string> mCues;
    void OnScript(const std::string& text) override { mCues.push_back(text); }
    void OnSound(const std::string& id) override { mCues.push_back("sound " + id); }
};

// Null when the text does not produce a CAnimation; tests assert against that.
CAnimation* ReadAnimation(const std::string& text) { return dynamic_cast<CAnimation*>(SpriteTest::ReadSprite(text)); }

// An absent id gives a shared empty sequence, so callers can hold a reference in either case.
const CAnimationSequence& SequenceOf(CAnimation& anim, const std::string& id)
{
    static const CAnimationSequence none;
    const auto found = anim.GetSequences().find(id);
    return found != anim.GetSequences().end() ? found->second : none;
}

// Returns the first state whose mName equals target exactly. A miss records a test failure and
// returns a default state.
CSpriteState FrameOf(const CAnimationKeyFrame& keyFrame, const std::string& target)
{
    for (const CSpriteState& frame : keyFrame.GetFrames())
    {
        if (frame.mName == target)
            return frame;
    }
    ADD_FAILURE() << "no frame for " << target;
    return CSpriteState();
}

// An arm and a leg: "Idle" sways the arm and loops; "walk" moves the leg, cues "step" half way
// and loops; "wave" lifts the arm; the chain "greet" is a wave and then walking.
const char* const kWalker = R"(<?xml version="1.0"?>
<Animation id="walker">
  <Sequences>
    <Sequence id="Idle">
      <KeyFrame time="0"><Frame target="arm" position="8,8"/><Frame target="leg" position="20,8"/></KeyFrame>
      <KeyFrame time="1"><Frame target="arm" position="8,12"/><Directive>!loop</Directive></KeyFrame>
    </Sequence>
    <Sequence id="walk">
      <KeyFrame time="0"><Frame target="arm" position="8,8"/><Frame target="leg" position="20,8"/></KeyFrame>
      <KeyFrame time="0.5"><Frame target="leg" position="24,8"/><Script>step</Script><Sound id="thud"/></KeyFrame>
      <KeyFrame time="1"><Frame target="leg" position="28,8"/><Directive>!loop</Directive></KeyFrame>
    </Sequence>
    <Sequence id="wave">
      <KeyFrame time="0"><Frame target="arm" position="8,8"/></KeyFrame>
      <KeyFrame time="0.5"><Frame target="arm" position="8,4"/></KeyFrame>
    </Sequence>
  </Sequences>
  <SequenceChains><Chain id="greet"><Step id="wave"/><Step id="walk"/></Chain></SequenceChains>
  <Sprite name="body">
    <Sprite name="arm" path="red.png"/>
    <Sprite name="leg" path="blue.png"/>
  </Sprite>
</Animation>
)";

class AnimationFile : public SpriteTest::SpriteFixture
{
protected:
    void SetUp() override
    {
        AddImage("red.png", Solid(4, 4, 0xFFFF0000));
        AddImage("blue.png", Solid(4, 4, 0xFF0000FF));
    }

    // Draws onto a fresh 40x24 canvas and returns every pixel, so two drawings compare as whole
    // vectors.
    std::vector<uint32_t> Pixels(CSprite* sprite)
    {
        auto canvas = SpriteTest::MakeCanvas(40, 24);
        Lumo::Graphics g(canvas.get());
        sprite->Draw(&g, false);
        return std::vector<uint32_t>(canvas->GetBits(), canvas->GetBits() + 40 * 24);
    }

    // The figure drawn by plain sprites at the given places.
    std::vector<uint32_t> Expected(double armX, double armY, double legX, double legY)
    {
        // A reference figure: the body at the default position, with the arm and leg as children
        // at the given coordinates, using the same images as the animation.
        CSprite body;
        auto* arm = new CSprite;
        arm->SetImage(Image("red.png"));
        arm->SetPosition(armX, armY, false);
        auto* leg = new CSprite;
        leg->SetImage(Image("blue.png"));
        leg->SetPosition(legX, legY, false);
        body.AddChild(arm, true);
        body.AddChild(leg, true);
        return Pixels(&body);
    }
};
} // namespace

TEST_F(AnimationFile, TheSampleFilePlaysItsDirectivesChainsAndCues)
{
    const std::string path = mFolder.WriteFile("walker.xml", kWalker);
    CAnimation anim;
    anim.LoadFile(path);
    CueRecorder cues;
    // Set before any update, so the cues of walk's middle key frame reach the recorder.
    anim.SetScriptListener(&cues);
    ASSERT_EQ(anim.GetSequences().size(), 3u);
    EXPECT_EQ(anim.GetName(), "body") << "names in the tree are the decorated sprite's";

    // Ticks of 25 keep the clock on exact quarters of a second.
    struct Step
    {
        const char* mPlay; // played before the tick, or null
        double mArmX, mArmY, mLegX, mLegY;
    } steps[] = {
        {nullptr, 8, 9, 20, 8},  // Idle, a quarter in
        {nullptr, 8, 10, 20, 8}, //
        {"greet", 8, 6, 20, 8},  // the wave, a quarter in
        {nullptr, 8, 8, 20, 8},  // the wave ends: walk starts from the play list
        {nullptr, 8, 8, 22, 8},
        {nullptr, 8, 8, 24, 8},  // half way: "step"
        {nullptr, 8, 8, 26, 8},
        {nullptr, 8, 8, 20, 8},  // looped
        {nullptr, 8, 8, 22, 8},
        {nullptr, 8, 8, 24, 8},  // "step" again
    };
    // Worked values. Idle moves the arm from y 8 at time 0 to y 12 at time 1, so a quarter in
    // gives 9 and half gives 10. Wave moves it from 8 to 4 in half a second, so a quarter in gives
    // 6. When wave reaches its last key frame, the chain's walk is drawn at its time 0. When walk
    // reaches time 1, !loop returns it to time 0, so the leg shows 20 rather than 28.
    int tick = 0;
    for (const Step& step : steps)
    {
        if (step.mPlay != nullptr)
            EXPECT_TRUE(anim.Play(step.mPlay, 0.0f));
        anim.Update(25.0f);
        EXPECT_EQ(Pixels(&anim), Expected(step.mArmX, step.mArmY, step.mLegX, step.mLegY)) << "tick " << tick;
        ++tick;
    }
    // Each pass through walk's time 0.5 gives the script and then the sound; the run passes there
    // twice.
    EXPECT_EQ(cues.mCues, (std::vector<std::string>{"step", "sound thud", "step", "sound thud"}));
}

TEST_F(AnimationFile, KeyFramesAreCumulative)
{
    // Key frame 2 names only the arm's rotation. Key frame 3 has no time, names the arm as "ARM"
    // and "Arm", and uses a lowercase frame element.
    std::unique_ptr<CAnimation> anim(ReadAnimation(
        "<Animation><Sequences><Sequence id=\"s\">"
        "<KeyFrame time=\"0\"><Frame target=\"arm\" rotation=\"0\" alpha=\"7\"/><Frame target=\"leg\" alpha=\"0\"/>"
        "<Directive>!stop</Directive></KeyFrame>"
        "<KeyFrame time=\"1\"><Frame target=\"arm\" rotation=\"1.5\"/></KeyFrame>"
        "<KeyFrame><Frame target=\"ARM\" alpha=\"9\"/><frame target=\"Arm\" shade=\"3\"/></KeyFrame>"
        "</Sequence></Sequences></Animation>"));
    ASSERT_NE(anim, nullptr);
    const std::vector<CAnimationKeyFrame>& keyFrames = SequenceOf(*anim, "s").GetKeyFrames();
    ASSERT_EQ(keyFrames.size(), 3u);
    CAnimationKeyFrame second = keyFrames[1];
    // The second key frame keeps its own rotation but takes alpha 7 for the arm and 0 for the leg
    // from the first.
    EXPECT_EQ(FrameOf(second, "arm").mRotation, 1.5);
    EXPECT_EQ(FrameOf(second, "arm").mAlpha, 7);
    EXPECT_EQ(FrameOf(second, "leg").mAlpha, 0);
    EXPECT_EQ(second.GetDirective(), "") << "directives are not inherited";
    CAnimationKeyFrame third = keyFrames[2];
    EXPECT_EQ(third.GetTime(), 1.0f) << "a key frame without time keeps the one before";
    ASSERT_EQ(third.GetFrames().size(), 2u) << "targets differing in case share a record";
    EXPECT_EQ(FrameOf(third, "arm").mAlpha, 9);
    // Shade 3 came through the lowercase frame element and alpha 9 through "ARM", both into the
    // single arm record.
    EXPECT_EQ(FrameOf(third, "arm").mShade, 3);
}

TEST_F(AnimationFile, ListsChainsAndTextsReadAsWritten)
{
    // Two Sequences blocks both define "b". The play list names "walk", an empty entry, and "run"
    // by attribute. Chain c1 appears twice, with steps under arbitrary element names; c2 gives its
    // step as text.
    std::unique_ptr<CAnimation> anim(ReadAnimation(
        "<Animation>"
        "<Sequences><Sequence id=\"a\"><KeyFrame time=\"0\"/><KeyFrame time=\"0.5\"><Script>x &amp; y</Script>"
        "</KeyFrame></Sequence><Sequence id=\"b\"/></Sequences>"
        "<Sequences><Sequence id=\"b\"><KeyFrame time=\"2\"/></Sequence></Sequences>"
        "<PlayList><Sequence>walk</Sequence><Sequence></Sequence><Sequence id=\"run\"/></PlayList>"
        "<SequenceChains><Chain id=\"c1\"><x id=\"a\"/><y id=\"b\"/></Chain><Chain id=\"c2\">a</Chain>"
        "<Chain id=\"c1\"><z id=\"b\"/></Chain></SequenceChains>"
        "</Animation>"));
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(SequenceOf(*anim, "b").GetKeyFrames().size(), 1u) << "the later sequence of an id stays";
    CAnimationKeyFrame cue = SequenceOf(*anim, "a").GetKeyFrames()[1];
    // The entity is decoded on read and escaped again when written below.
    EXPECT_EQ(cue.GetScript(), "x & y");
    // The play list: no sequence "walk" or "run" exists, so the selection emptied it.
    EXPECT_TRUE(anim->GetPlayList().empty());
    // The later c1 replaces the earlier one. Steps are taken from their id whatever the element
    // name, and c2's text "a" becomes its single step.
    EXPECT_EQ(anim->GetChains().at("c1"), (std::vector<std::string>{"b"}));
    EXPECT_EQ(anim->GetChains().at("c2"), (std::vector<std::string>{"a"}));

    const std::string written = SpriteTest::WriteSprite(anim.get(), mFolder);
    EXPECT_NE(written.find("<Script>x &amp; y</Script>"), std::string::npos) << written;
}

TEST_F(AnimationFile, KeyFramesWrittenReadBackWhole)
{
    // The time is written with six decimals as 1.234568 and reads back as exactly that float.
    CAnimationKeyFrame keyFrame(1.2345678f);
    keyFrame.SetDirective("!loop");
    // Angle brackets in the sound check escaping in an attribute value.
    keyFrame.SetSound("s<1>");
    CSpriteState state;
    state.mName = "arm";
    state.mRotation = 0.1234567;
    state.mRotationCenter = Lumo::FPoint(1.5, -2.25);
    state.mAlpha = 12;
    state.mPosition = Lumo::FPoint(3.0000004, 4.5);
    state.mShade = 1;
    state.mHighlight = 2;
    state.mRShade = 3;
    state.mGShade = 4;
    state.mBShade = 5;
    state.mAnimCel = 6;
    state.mScaleX = 0.5;
    state.mScaleY = 2.0;
    state.mMirrorX = true;
    state.mMirrorY = true;
    state.mAdditive = true;
    state.mVisible = false;
    state.mClipRect = Lumo::Rect(1, 2, 3, 4);
    // Text and the clip rect are set only to show that they do not survive writing.
    state.mText = "not written";
    keyFrame.AddFrame(state);
    CAnimationSequence sequence;
    sequence.SetName("s");
    sequence.AddKeyFrame(keyFrame);
    CAnimation anim;

    const std::string path = mFolder / "keyframe.xml";
    {
        Lumo::XMLWriter writer;
        ASSERT_TRUE(writer.OpenFile(path));
        // No element is ended explicitly; the test relies on CloseFile to leave a file that loads
        // below.
        writer.StartElement("Animation");
        writer.StartElement("Sequences");
        sequence.WriteElement(&writer);
        ASSERT_TRUE(writer.CloseFile());
    }
    const std::string text = TestSupport::TempFolder::ReadFile(path);
    EXPECT_NE(text.find("time=\"1.234568\""), std::string::npos) << text;
    EXPECT_EQ(text.find("clip_rect"), std::string::npos);

    CAnimation back;
    back.LoadFile(path);
    const std::vector<CAnimationKeyFrame>& frames = SequenceOf(back, "s").GetKeyFrames();
    ASSERT_EQ(frames.size(), 1u);
    CAnimationKeyFrame read = frames[0];
    EXPECT_EQ(read.GetTime(), 1.234568f);
    EXPECT_EQ(read.GetDirective(), "!loop");
    EXPECT_EQ(read.GetSound(), "s<1>");
    const CSpriteState r = FrameOf(read, "arm");
    // Rotation comes back at float precision with six decimals: 0.1234567 is read as 0.123457f.
    // Likewise the position 3.0000004 returns as 3.0.
    EXPECT_EQ(r.mRotation, static_cast<double>(0.123457f));
    EXPECT_EQ(r.mRotationCenter.mX, 1.5);
    EXPECT_EQ(r.mRotationCenter.mY, -2.25);
    EXPECT_EQ(r.mPosition.mX, 3.0);
    EXPECT_EQ(r.mPosition.mY, 4.5);
    EXPECT_EQ((std::vector<int>{r.mAlpha, r.mShade, r.mHighlight, r.mRShade, r.mGShade, r.mBShade, r.mAnimCel}),
              (std::vector<int>{12, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(r.mScaleX, 0.5);
    EXPECT_EQ(r.mScaleY, 2.0);
    EXPECT_TRUE(r.mMirrorX && r.mMirrorY && r.mAdditive && !r.mVisible);
    // The clip rect is not written, so it reads back with width 0.
    EXPECT_EQ(r.mClipRect.mWidth, 0);
    EXPECT_EQ(r.mText, "");
}

TEST_F(AnimationFile, TheWholeElementWritesAndReadsBack)
{
    const std::string path = mFolder.WriteFile("walker.xml", kWalker);
    CAnimation anim;
    anim.LoadFile(path);
    const std::string written = SpriteTest::WriteSprite(&anim, mFolder);
    EXPECT_NE(written.find("<Animation id=\"walker\">"), std::string::npos) << written;
    EXPECT_EQ(written.find("Chain"), std::string::npos) << "chains and the play list are not written";

    CAnimation back;
    back.LoadFile(mFolder / "written.xml");
    EXPECT_EQ(back.GetSequences().size(), 3u);
    ASSERT_NE(back.GetDecorated(), nullptr);
    EXPECT_EQ(back.GetDecorated()->GetChildCount(), 2);
    // Writing the read-back copy gives the same text, so a write-read-write cycle is stable.
    EXPECT_EQ(SpriteTest::WriteSprite(&back, mFolder), written);
}

TEST_F(AnimationFile, RootNamesAndFactoryKeys)
{
    // The root is nested inside <x> and written in upper case, yet its sequence is found.
    const std::string path = mFolder.WriteFile("lower.xml", "<x><ANIMATION id=\"up\"><Sequences>"
                                                            "<Sequence id=\"s\"/></Sequences></ANIMATION></x>");
    CAnimation anim;
    anim.LoadFile(path);
    EXPECT_EQ(anim.GetSequences().size(), 1u) << "files accept the root name in any case";
    EXPECT_EQ(CreateSprite("animation"), nullptr) << "factory keys are exact";
    std::unique_ptr<CSprite> made(CreateSprite("Animation"));
    EXPECT_NE(dynamic_cast<CAnimation*>(made.get()), nullptr);

    CAnimation untouched;
    // A missing file leaves a fresh animation with no sequences.
    untouched.LoadFile(mFolder / "missing.xml");
    EXPECT_TRUE(untouched.GetSequences().empty());
}

// A later sprite element replaces the decorated sprite; the replaced one is deleted (the leak
// checker of the sanitizer build sees it otherwise).
TEST_F(AnimationFile, ALaterSpriteElementReplacesTheDecoratedSprite)
{
    // "first" and its child are dropped in favour of "second", which sits inside an unknown
    // element. The sprite index then lists only the replacement.
    std::unique_ptr<CAnimation> anim(ReadAnimation(
        "<Animation><Sprite name=\"first\"><Sprite name=\"kid\"/></Sprite><Unknown><Sprite name=\"second\"/>"
        "</Unknown></Animation>"));
    ASSERT_NE(anim, nullptr);
    ASSERT_NE(anim->GetDecorated(), nullptr);
    EXPECT_EQ(anim->GetDecorated()->GetName(), "second") << "unknown elements' content is read in their place";
    EXPECT_EQ(anim->GetSpriteIndex().count("first"), 0u);
    EXPECT_EQ(anim->GetSpriteIndex().count("second"), 1u);
}

TEST_F(AnimationFile, SourcesAreReadFirstAndCyclesAreCut)
{
    // base.xml sources top.xml and top.xml sources base.xml. top also nests an animation whose src
    // reaches top.xml again through a doubled slash.
    const std::string base = mFolder / "base.xml";
    const std::string top = mFolder / "top.xml";
    mFolder.WriteFile("base.xml", "<Animation src=\"" + top + "\"><Sequences><Sequence id=\"base\"/></Sequences>"
                                  "<Sprite name=\"from base\"/></Animation>");
    // The nested animation leads back to the file being read, by another spelling of its path.
    mFolder.WriteFile("top.xml", "<Animation src=\"" + base + "\"><Sequences><Sequence id=\"top\"/></Sequences>"
                                 "<Sprite name=\"holder\"><Animation src=\"" + mFolder.Path() +
                                     "//top.xml\"/></Sprite></Animation>");
    CAnimation anim;
    // Loading top reads base first, and base's source back to top is cut. Both sequences therefore
    // exist, and top's own "holder" sprite comes last and wins.
    anim.LoadFile(top);
    EXPECT_EQ(anim.GetSequences().count("base"), 1u);
    EXPECT_EQ(anim.GetSequences().count("top"), 1u);
    ASSERT_NE(anim.GetDecorated(), nullptr);
    EXPECT_EQ(anim.GetDecorated()->GetName(), "holder") << "the file's own sprite comes after its source's";
}

TEST_F(AnimationFile, DamagedFilesKeepWhatCameBefore)
{
    std::string cut = kWalker;
    // Keeps the first 12 characters of the wave tag, "<Sequence id". Idle and walk survive, and no
    // Sprite element is reached.
    cut.resize(cut.find("<Sequence id=\"wave\">") + 12);
    CAnimation anim;
    anim.LoadFile(mFolder.WriteFile("cut.xml", cut));
    EXPECT_EQ(anim.GetSequences().size(), 2u);
    EXPECT_EQ(anim.GetDecorated(), nullptr);
    anim.Update(1.0f); // read to no end: nothing was selected yet
    // After that update the current sequence is Idle.
    EXPECT_EQ(CAnimationSequence(anim.GetCurrentSequence()).GetName(), "Idle");

    // Numbers no float or int can hold saturate on their way to the sprites.
    std::unique_ptr<CAnimation> wild(ReadAnimation(
        "<Animation><Sequences><Sequence id=\"Idle\">"
        "<KeyFrame time=\"0\"><Frame target=\"arm\" position=\"1e300,-1e300\" rotation=\"nan\" alpha=\"99999999999\""
        " scale_x=\"1e39\" anim_cel=\"-5\"/></KeyFrame>"
        "<KeyFrame time=\"1e-45\"><Frame target=\"arm\" position=\"-1e300,inf\" rotation=\"-inf\"/></KeyFrame>"
        "<KeyFrame time=\"nan\"/><KeyFrame time=\"inf\"/>"
        "</Sequence></Sequences><Sprite><Sprite name=\"arm\" path=\"red.png\"/></Sprite></Animation>"));
    ASSERT_NE(wild, nullptr);
    // Five half-unit updates, each followed by a draw. The only requirement is that they complete
    // with these values.
    for (int i = 0; i < 5; ++i)
    {
        wild->Update(0.5f);
        Pixels(wild.get());
    }
}

// Seeded damage to the sample file: every variant loads, plays, draws and writes without fault.
TEST_F(AnimationFile, MutatedFilesNeverCrash)
{
    std::mt19937 random(29);
    const std::string original = kWalker;
    // XML-significant characters, so edits tend to break or reshape the markup rather than just
    // change text.
    const std::string alphabet = "<>/=\"!& a1.-";
    CueRecorder cues;
    for (int round = 0; round < 300; ++round)
    {
        std::string text = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e)
        {
            const size_t at = random() % text.size();
            // Overwrite one character, insert one, erase 1 to 16, or truncate.
            const unsigned op = random() % 4;
            const char c = alphabet[random() % alphabet.size()];
            if (op == 0)
                text[at] = c;
            else if (op == 1)
                text.insert(at, 1, c);
            else if (op == 2)
                text.erase(at, 1 + random() % 16);
            else
                text.resize(at);
        }
        CAnimation anim;
        anim.LoadFile(mFolder.WriteFile("mutated.xml", text));
        // Damaged script elements still have somewhere to send their cues.
        anim.SetScriptListener(&cues);
        for (int tick = 0; tick < 12; ++tick)
        {
            // Plays "greet" on the fifth tick whether or not the chain survived the edits.
            if (tick == 4)
                anim.Play("greet", 0.0f);
            anim.Update(15.0f);
        }
        Pixels(&anim);
        // Writing must complete for every variant; the written text is not checked.
        SpriteTest::WriteSprite(&anim, mFolder);
    }
}
