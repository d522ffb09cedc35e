#pragma once

#include "animation/SpriteState.h"
#include "framework/base/types/Rect.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Lumo
{
class XMLItem;
class XMLParser;
class XMLWriter;
} // namespace Lumo

namespace LumoAnimation
{
class CSprite;

// How a key frame finds its targets: FindSprite under a root, or a faster table of the caller's.
using TargetFinder = std::function<CSprite*(const std::string& name)>;

// One target of an interpolation, resolved: the sprite, its state here and (or null) in the
// next key frame. Pointers into the two key frames' indexes.
struct TargetStep
{
    CSprite* mSprite;
    const CSpriteState* mFrom;
    const CSpriteState* mTo;
};

// How a set of named sprites look at one moment of a sequence: a whole state record per target,
// the record's name naming the target sprite.
class CAnimationKeyFrame
{
public:
    explicit CAnimationKeyFrame(float time = 0.0f);
    // The states of the whole subtree under root at this moment.
    CAnimationKeyFrame(CSprite* root, float time);
    CAnimationKeyFrame(const CAnimationKeyFrame&) = default;
    CAnimationKeyFrame& operator=(const CAnimationKeyFrame&) = default;
    virtual ~CAnimationKeyFrame() = default;

    virtual void ReadElement(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual void AddFrame(const CSpriteState& state);
    virtual void WriteElement(Lumo::XMLWriter* writer);
    virtual bool HasAttribute(Lumo::XMLItem* element, const std::string& name);
    virtual bool HasDirective() { return !mDirective.empty(); }
    virtual bool HasSound() { return !mSound.empty(); }
    virtual bool HasScript() { return !mScript.empty(); }
    virtual std::string GetDirective() { return mDirective; }
    virtual void SetDirective(const std::string& directive) { mDirective = directive; }
    virtual std::string GetScript() { return mScript; }
    virtual void SetScript(const std::string& script) { mScript = script; }
    virtual std::string GetSound() { return mSound; }
    virtual void SetSound(const std::string& sound) { mSound = sound; }
    virtual float GetTime() { return mTime; }
    virtual void SetTime(float time) { mTime = time; }
    // Moves the targets under root from this key frame's look towards next's by fraction.
    virtual void Apply(CSprite* root, CAnimationKeyFrame& next, float fraction);
    virtual void Capture(CSprite* sprite);
    virtual void RebuildIndex();
    // Gives every target under root its recorded state.
    virtual void ApplyStates(CSprite* root);
    virtual Lumo::FPoint LerpPoint(double x0, double y0, double x1, double y1, float fraction);

    const std::vector<CSpriteState>& GetFrames() const { return mFrames; }
    const std::map<std::string, CSpriteState>& GetTargetIndex() const { return mTargetIndex; }

    // ApplyStates and Apply with the targets found by the caller's finder; the plan holds the
    // targets of an Apply in index order, for RunPlan to move as often as wanted.
    void ApplyStatesWith(const TargetFinder& find);
    void PlanSteps(CAnimationKeyFrame& next, const TargetFinder& find, std::vector<TargetStep>& plan);
    void RunPlan(const std::vector<TargetStep>& plan, float fraction);

private:
    void ReadFrame(Lumo::XMLParser* parser, Lumo::XMLItem& item);

    std::string mDirective;
    std::string mSound;
    std::string mScript;
    std::vector<CSpriteState> mFrames;
    float mTime = 0.0f;
    std::map<std::string, CSpriteState> mTargetIndex;
};

// A named, time-ordered list of key frames.
class CAnimationSequence
{
public:
    CAnimationSequence() = default;
    CAnimationSequence(const CAnimationSequence&) = default;
    CAnimationSequence& operator=(const CAnimationSequence&) = default;
    virtual ~CAnimationSequence() = default;

    // The first key frame later than t, copied out; false (out untouched) when there is none.
    virtual bool GetNextKeyFrame(CAnimationKeyFrame& out, float t);
    // The last key frame at or before t, copied out; false (out untouched) when there is none.
    virtual bool GetPreviousKeyFrame(CAnimationKeyFrame& out, float t);
    virtual bool IsLooping();
    virtual std::string GetName() { return mName; }
    virtual void SetName(const std::string& name) { mName = name; }
    // This sequence played backwards from time t.
    virtual CAnimationSequence MakeReversed(float t);
    // This sequence led in by duration seconds from the current look of the sprites under root.
    virtual CAnimationSequence MakeBlendIn(CSprite* root, float duration);
    virtual bool HasAttribute(Lumo::XMLItem* element, const std::string& name);
    virtual void ReadElement(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    virtual void AddKeyFrame(const CAnimationKeyFrame& keyFrame);
    virtual void WriteElement(Lumo::XMLWriter* writer);

    const std::vector<CAnimationKeyFrame>& GetKeyFrames() const { return mKeyFrames; }

private:
    std::vector<CAnimationKeyFrame> mKeyFrames;
    std::string mName;
};
} // namespace LumoAnimation
