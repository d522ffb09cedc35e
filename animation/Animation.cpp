/*
 * Drives key-frame playback on the decorated sprite tree and records new key frames from it.
 * Update advances the clock. When the local time leaves the current pair of key frames,
 * UpdateAnimation resamples the pair or picks what follows, taking it from the play list, from the
 * directive of the last key frame, or from Play. Between those points the previous key frame
 * interpolates toward the next through a plan of target steps. That plan is built once per pair
 * from a lower-cased name lookup of the tree. Invalidate drops both the lookup and the plan
 * whenever the pair or the tree may have changed. Recording collects the states behind dirty
 * mark-dirty decorators into key frames of a sequence.
 */
#include "animation/Animation.h"

#include "framework/base/util/StringUtils.h"

#include <cmath>

namespace LumoAnimation
{
namespace
{
// The first sprite of each lower-cased name in pre-order, as FindSprite would meet it.
void CollectTargets(CSprite* sprite, std::unordered_map<std::string, CSprite*>& targets)
{
    if (sprite == nullptr)
        return;
    // emplace never overwrites, which is what keeps the earliest sprite of a name; the root is
    // entered before any child.
    targets.emplace(Lumo::ToLowerCase(sprite->GetName()), sprite);
    const int count = sprite->GetChildCount();
    for (int i = 0; i < count; ++i)
        CollectTargets(sprite->GetChild(i), targets);
}
} // namespace

CAnimation::CAnimation() : CSpriteMarkDirtyDecorator(nullptr, true) {}

CAnimation::~CAnimation() = default;

void CAnimation::SetDecorated(CSprite* sprite, bool owned)
{
    CSpriteMarkDirtyDecorator::SetDecorated(sprite, owned);
    // A new tree would leave the cached lookup and plan pointing at sprites of the old one, so
    // both are dropped.
    Invalidate();
}

void CAnimation::Invalidate()
{
    mTargetsValid = false;
    mPlanValid = false;
}

CSprite* CAnimation::FindTarget(const std::string& name)
{
    // The lookup is rebuilt only after Invalidate, so between invalidations each name costs one
    // hash lookup.
    if (!mTargetsValid)
    {
        mTargets.clear();
        CollectTargets(mDecorated, mTargets);
        mTargetsValid = true;
    }
    // Keys and query are both lower-cased, so "Arm" finds a sprite named "ARM".
    const auto found = mTargets.find(Lumo::ToLowerCase(name));
    return found != mTargets.end() ? found->second : nullptr;
}

CSprite* CAnimation::Clone(bool deep)
{
    // Playback and sequence state are copied field by field. The script listener, recording state,
    // sprite index, lookup and plan are not copied, and the clone's SetDecorated starts its lookup
    // and plan invalid.
    auto* clone = new CAnimation();
    clone->mPrevious = mPrevious;
    clone->mNext = mNext;
    clone->mSequences = mSequences;
    clone->mCurrentSequence = mCurrentSequence;
    clone->mStartTime = mStartTime;
    clone->mPlayList = mPlayList;
    clone->mChains = mChains;
    clone->mClock = mClock;
    clone->mStarted = mStarted;
    clone->mStopped = mStopped;
    if (mDecorated != nullptr)
        clone->SetDecorated(mDecorated->Clone(deep), true);
    return clone;
}

// Only the decorated sprite's children count: the decorated sprite is a frame, not a picture.
bool CAnimation::HitTest(int x, int y) { return mDecorated != nullptr && mDecorated->ChildAtPoint(x, y, false); }

bool CAnimation::HitTestPixels(int x, int y)
{
    return mDecorated != nullptr && mDecorated->ChildAtPoint(x, y, true);
}

// A fraction that is no number (a pair of equal times) counts as the end of the pair.
float CAnimation::PairFraction()
{
    // Example: previous at 1.0, next at 1.5 and local time 1.2 give 0.2 / 0.5 = 0.4. Equal times
    // divide by zero and give a NaN or an infinity.
    const float f = (LocalTime() - mPrevious.GetTime()) / (mNext.GetTime() - mPrevious.GetTime());
    return std::isfinite(f) ? f : 1.0f;
}

void CAnimation::Update(float elapsed)
{
    // The first update picks a sequence before any time passes. mStarted is still false there, so
    // UpdateAnimation tries the play list, then the idle names, then every sequence in name order.
    if (!mStarted)
    {
        UpdateAnimation();
        mStarted = true;
    }
    // elapsed counts 10 ms ticks and the clock seconds, so an elapsed of 5 adds 0.05. The clock
    // keeps running while stopped.
    mClock = mClock + elapsed / 100.0f;
    if (mStopped)
    {
        // A stopped animation moves nothing but still passes the update on to the decorated tree.
        CSpriteDecorator::Update(elapsed);
        return;
    }
    float f = PairFraction();
    // Outside [0, 1) the clock has left the current pair, so the pair is resampled or the
    // sequence's end is handled, and the fraction is taken again against the new pair.
    if (f >= 1.0f || f < 0.0f)
    {
        UpdateAnimation();
        f = PairFraction();
    }
    // Still at or past 1 means no later key frame was found: nothing is interpolated and, unlike
    // the stopped path, the decorated tree gets no update this tick.
    if (f >= 1.0f || mStopped)
        return;
    if (mDecorated != nullptr)
    {
        // SamplePair and ApplyPrevious invalidate the plan, so it is built once per pair and each
        // tick only runs it.
        if (!mPlanValid)
        {
            mPrevious.PlanSteps(mNext, [this](const std::string& name) { return FindTarget(name); }, mPlan);
            mPlanValid = true;
        }
        mPrevious.RunPlan(mPlan, f);
    }
    CSpriteDecorator::Update(elapsed);
}

bool CAnimation::SamplePair()
{
    // Invalidating first makes sure the new pair gets a fresh plan even when the tree is
    // unchanged.
    Invalidate();
    const float t = LocalTime();
    // The previous key frame is the last one at or before t, and the next is the first one after
    // t. Past the last key frame, only mPrevious is replaced (by short-circuit), and mNext keeps
    // the key frame it held, whose directive UpdateAnimation reads.
    return mCurrentSequence.GetPreviousKeyFrame(mPrevious, t) && mCurrentSequence.GetNextKeyFrame(mNext, t);
}

// The listener may change the tree, so the targets are looked up afresh afterwards.
void CAnimation::ApplyPrevious(bool scriptCue, bool soundCue)
{
    if (mDecorated == nullptr)
        return;
    mPrevious.ApplyStatesWith([this](const std::string& name) { return FindTarget(name); });
    if (mScriptListener != nullptr)
    {
        if (scriptCue && mPrevious.HasScript())
            mScriptListener->OnScript(mPrevious.GetScript());
        if (soundCue && mPrevious.HasSound())
            mScriptListener->OnSound(mPrevious.GetSound());
    }
    Invalidate();
}

// Play looks names up case-sensitively, hence the three spellings.
bool CAnimation::PlayIdle() { return Play("Idle", 0.0f) || Play("idle", 0.0f) || Play("IDLE", 0.0f); }

bool CAnimation::PlayFromList()
{
    while (!mPlayList.empty())
    {
        // Copied before pop_front destroys the element. Names that start nothing are dropped, and
        // the next name is tried.
        const std::string name = mPlayList.front();
        mPlayList.pop_front();
        if (Play(name, 0.0f))
            return true;
    }
    return false;
}

void CAnimation::UpdateAnimation()
{
    if (mStopped)
        return;
    if (!mStarted)
    {
        if (PlayFromList() || PlayIdle())
            return;
        for (const auto& entry : mSequences)
        {
            if (Play(entry.first, 0.0f))
                return;
        }
        // Nothing could start, so the animation stops instead of retrying on every tick.
        mStopped = true;
        return;
    }
    if (SamplePair())
    {
        // Still inside the sequence: the new previous key frame's states are set exactly, and its
        // script and sound cues fire as the boundary is crossed.
        ApplyPrevious(true, true);
        return;
    }
    // A queued name wins over the directive. With neither, the last key frame holds, and Update
    // comes back here every tick.
    if (PlayFromList() || !mNext.HasDirective())
        return;
    const std::string directive = mNext.GetDirective();
    if (directive[0] != '!')
    {
        // A directive without a leading '!' names a sequence or chain; if Play fails, nothing
        // changes and the same path is tried next tick.
        Play(directive, 0.0f);
        return;
    }
    const std::string lowered = Lumo::ToLowerCase(directive);
    if (lowered == "!stop")
    {
        // !stop makes the last key frame both halves of the pair and applies it, with its script
        // cue but not its sound cue.
        mPrevious = mNext;
        ApplyPrevious(true, false);
        mStopped = true;
    }
    else if (lowered == "!loop")
    {
        // mStartTime becomes the clock, so the overshoot past the end is dropped and the loop
        // restarts at local time 0.
        Play(mCurrentSequence.GetName(), 0.0f);
    }
    else if (lowered == "!pingpong")
    {
        // The reversed copy starts at the current local time and carries the end directive, so
        // !pingpong keeps alternating.
        mCurrentSequence = mCurrentSequence.MakeReversed(LocalTime());
        if (SamplePair())
            ApplyPrevious(true, false);
        else
            Play(mCurrentSequence.GetName(), 0.0f);
    }
    else if (lowered == "!idle")
    {
        // If no idle spelling exists, nothing changes, and the directive is met again next tick.
        PlayIdle();
    }
}

bool CAnimation::Play(const std::string& nameIn, float blend)
{
    const std::string name = nameIn; // may be an entry of a list this call changes
    // A NaN blend counts as none; MakeBlendIn also ignores blends that are not positive.
    if (std::isnan(blend))
        blend = 0.0f;
    const auto sequence = mSequences.find(name);
    if (sequence != mSequences.end())
    {
        // MakeBlendIn prepends the tree's current states at time -blend, and clock + blend makes
        // that frame "now". With blend 0.5, local time starts at -0.5 and reaches the sequence's
        // own time 0 half a second later.
        mCurrentSequence = sequence->second.MakeBlendIn(mDecorated, blend);
        mStartTime = mClock + blend;
        // At the end of the blended run, the queued name is played before the !loop directive is
        // read, and it restarts the sequence without the blend-in frame.
        if (blend > 0.0f && mCurrentSequence.IsLooping())
            mPlayList.push_back(name);
        // Play also restarts a stopped animation.
        mStopped = false;
        // If sampling fails (no key frame at or before local time 0 and after it), the name is
        // still tried as a chain below.
        if (SamplePair())
        {
            if (mDecorated != nullptr)
            {
                mPrevious.ApplyStatesWith([this](const std::string& target) { return FindTarget(target); });
                Invalidate();
            }
            return true;
        }
    }
    const auto chain = mChains.find(name);
    if (chain == mChains.end())
        return false;
    // Nested chains are left out, not expanded.
    mPlayList.clear();
    // A chain replaces the play list: its first entry plays at once, and each later one plays as
    // the sequence before it ends.
    for (const std::string& entry : chain->second)
    {
        if (mChains.count(entry) == 0)
            mPlayList.push_back(entry);
    }
    return PlayFromList();
}

void CAnimation::ResetPlayback()
{
    // Sequences, play list and current pair stay; the next Update picks a sequence afresh, as at
    // first start.
    mStartTime = 0.0f;
    mClock = 0.0f;
    mStarted = false;
    mStopped = false;
}

void CAnimation::IndexSprites(CSprite* sprite)
{
    if (sprite == nullptr)
        return;
    const std::string name = sprite->GetName();
    // Unlike the target lookup, names keep their case, unnamed sprites are skipped, and a later
    // sprite of a name replaces an earlier one.
    if (!name.empty())
        mSpriteIndex[name] = sprite;
    const int count = sprite->GetChildCount();
    for (int i = 0; i < count; ++i)
        IndexSprites(sprite->GetChild(i));
}

void CAnimation::BeginRecording(const std::string& name)
{
    // A recording in progress is ended first, closing its open key frame; the sequence it recorded
    // is then discarded.
    if (mRecording)
        EndRecording();
    mRecording = true;
    mRecordingName = name;
    mRecordedSequence = CAnimationSequence();
}

void CAnimation::EndRecording()
{
    if (mKeyFrameOpen)
        EndKeyFrame();
    mRecording = false;
}

void CAnimation::BeginKeyFrame(float time)
{
    if (!mRecording)
        return;
    if (mKeyFrameOpen)
        EndKeyFrame();
    mRecordedKeyFrame = CAnimationKeyFrame(time);
    mKeyFrameOpen = true;
}

void CAnimation::EndKeyFrame()
{
    std::vector<CSpriteMarkDirtyDecorator*> decorators;
    CollectMarkDirtyDecorators(mDecorated, decorators);
    for (CSpriteMarkDirtyDecorator* decorator : decorators)
    {
        // A key frame holds only the sprites behind decorators that report dirty.
        if (!decorator->IsDirty())
            continue;
        // The state recorded is that of the sprite beneath its decorators.
        if (CSprite* sprite = GetUndecoratedSprite(decorator))
            mRecordedKeyFrame.AddFrame(*sprite);
    }
    mRecordedSequence.AddKeyFrame(mRecordedKeyFrame);
    mKeyFrameOpen = false;
}

CSprite* CAnimation::RecordTarget(const std::string& name)
{
    CSprite* sprite = FindSprite(mDecorated, name);
    // A sprite that is missing or already wrapped is returned as it is.
    if (sprite == nullptr || FindMarkDirtyDecorator(sprite) != nullptr)
        return sprite;
    CSprite* parent = FindParentSprite(mDecorated, sprite);
    // A sprite with no parent in the tree cannot be swapped out and is returned unwrapped.
    if (parent == nullptr)
        return sprite;
    auto* decorator = new CSpriteMarkDirtyDecorator(sprite, true);
    parent->ReplaceChild(sprite, decorator);
    // Swapping the child changes the tree, so the target lookup is dropped. Callers should keep
    // the returned decorator, not the sprite.
    Invalidate();
    return decorator;
}

void CAnimation::RecordDirective(const char* directive)
{
    if (mKeyFrameOpen)
    {
        mRecordedKeyFrame.SetDirective(directive);
    }
    else if (mRecording)
    {
        // With no key frame open, a key frame of its own is made at the time of the last recorded
        // key frame, holding the directive and whatever is dirty then.
        BeginKeyFrame(mRecordedKeyFrame.GetTime());
        mRecordedKeyFrame.SetDirective(directive);
        EndKeyFrame();
    }
}

void CAnimation::RecordLoopDirective() { RecordDirective("!loop"); }

void CAnimation::RecordPingPongDirective() { RecordDirective("!pingpong"); }

void CAnimation::RecordStopDirective() { RecordDirective("!stop"); }
} // namespace LumoAnimation
