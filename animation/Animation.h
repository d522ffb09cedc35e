#pragma once

#include "animation/AnimationSequence.h"
#include "animation/SpriteDecorator.h"

#include <deque>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace LumoAnimation
{
// Receives the cues of the key frames an animation reaches. Not owned by the animation: the
// listener clears itself from it before going away.
class CAnimationScriptListener
{
public:
    virtual ~CAnimationScriptListener() = default;
    virtual void OnScript(const std::string& text) {}
    virtual void OnSound(const std::string& id) {}
};

// Plays key-frame sequences on the sprite subtree it decorates. Driven by the ordinary sprite
// Update (elapsed in 10 ms ticks); the clock and all key-frame times count seconds. What follows
// the end of a sequence comes from the play list, or from the directive of its last key frame:
// "!stop", "!loop", "!pingpong", "!idle" or the name of a sequence or chain.
//
// The targets of the current pair of key frames are found once when the pair is sampled and then
// moved every tick; a change to the animated tree's structure (other than through RecordTarget
// or SetDecorated) is seen from the next key frame on.
class CAnimation : public CSpriteMarkDirtyDecorator
{
public:
    CAnimation();
    CAnimation(const CAnimation&) = delete;
    CAnimation& operator=(const CAnimation&) = delete;
    ~CAnimation() override;

    CSprite* Clone(bool deep) override;
    bool HitTest(int x, int y) override;
    bool HitTestPixels(int x, int y) override;
    void Update(float elapsed) override;
    // One "Animation" element; the parser stands just after its start tag.
    void ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element) override;
    void WriteElement(Lumo::XMLWriter* writer) override;
    void SetDecorated(CSprite* sprite, bool owned) override;

    // Starts the sequence or chain of that name; true when something started.
    virtual bool Play(const std::string& name, float blend);
    // Samples the current sequence at the clock and decides what follows its end.
    virtual void UpdateAnimation();
    virtual void ResetPlayback();
    virtual bool IsStopped() { return mStopped; }
    virtual CAnimationScriptListener* GetScriptListener() { return mScriptListener; }
    virtual void SetScriptListener(CAnimationScriptListener* listener) { mScriptListener = listener; }
    virtual void BeginRecording(const std::string& name);
    virtual void EndRecording();
    virtual void BeginKeyFrame(float time);
    virtual void EndKeyFrame();
    // Puts a mark-dirty decorator in front of the named sprite, so that key frames record it.
    virtual CSprite* RecordTarget(const std::string& name);
    virtual void RecordLoopDirective();
    virtual void RecordPingPongDirective();
    virtual void RecordStopDirective();
    virtual void ReadSequenceChains(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual void ReadPlayList(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual void ReadSequences(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    // Reads the file's first "Animation" element into this animation; a missing file changes
    // nothing, a damaged one keeps what was read before the damage.
    virtual void LoadFile(const std::string& path);
    virtual void IndexSprites(CSprite* sprite);

    float GetClock() const { return mClock; }
    const CAnimationSequence& GetCurrentSequence() const { return mCurrentSequence; }
    const std::map<std::string, CAnimationSequence>& GetSequences() const { return mSequences; }
    const std::map<std::string, std::vector<std::string>>& GetChains() const { return mChains; }
    const std::deque<std::string>& GetPlayList() const { return mPlayList; }
    const CAnimationSequence& GetRecordedSequence() const { return mRecordedSequence; }
    const std::map<std::string, CSprite*>& GetSpriteIndex() const { return mSpriteIndex; }

private:
    float LocalTime() const { return mClock - mStartTime; }
    // Samples both key frames of the current sequence at the local time; true when both exist.
    bool SamplePair();
    // The previous key frame's states on the tree, and its cues when wanted.
    void ApplyPrevious(bool scriptCue, bool soundCue);
    bool PlayIdle();
    // Sets the directive of the open key frame, or of a key frame of its own while recording.
    void RecordDirective(const char* directive);
    bool PlayFromList();
    float PairFraction();
    // The pre-order first sprite of each lower-cased name in the decorated tree, and the targets
    // of the current pair; both made on demand and dropped whenever either may be stale.
    CSprite* FindTarget(const std::string& name);
    void Invalidate();

    std::map<std::string, CAnimationSequence> mSequences;
    CAnimationSequence mCurrentSequence;
    float mStartTime = 0.0f;
    std::deque<std::string> mPlayList;
    std::map<std::string, std::vector<std::string>> mChains;
    std::map<std::string, CSprite*> mSpriteIndex;
    float mClock = 0.0f;
    bool mStarted = false;
    bool mStopped = false;
    CAnimationKeyFrame mPrevious;
    CAnimationKeyFrame mNext;
    CAnimationScriptListener* mScriptListener = nullptr;
    bool mRecording = false;
    bool mKeyFrameOpen = false;
    std::string mRecordingName;
    CAnimationSequence mRecordedSequence;
    CAnimationKeyFrame mRecordedKeyFrame;

    std::unordered_map<std::string, CSprite*> mTargets;
    bool mTargetsValid = false;
    std::vector<TargetStep> mPlan;
    bool mPlanValid = false;
};
} // namespace LumoAnimation
