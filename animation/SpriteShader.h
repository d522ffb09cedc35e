#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo
{
class XMLItem;
class XMLWriter;
} // namespace Lumo

namespace LumoAnimation
{
class CSprite;

// An effect that moves the vertices of the distortion meshes under a target sprite. Time comes
// in update ticks (10 ms, fractions allowed).
class CSpriteShader
{
public:
    virtual ~CSpriteShader() = default;
    virtual void Apply(CSprite*) {}
    virtual void Update(float) {}
    virtual bool IsDone() { return false; }
    virtual void ReadElement(Lumo::XMLItem*) {}
    virtual void WriteElement(Lumo::XMLWriter*, const std::string&) {}
};

// Called once when its shader is done; the chain owns it and deletes it after the call.
class ShaderDoneCallback
{
public:
    virtual ~ShaderDoneCallback() = default;
    virtual void operator()() = 0;
};

// Shaders run in order on one target sprite, once per layer update; a shader that reports itself
// done is retired and its callback called.
class CSpriteShaderChain
{
public:
    explicit CSpriteShaderChain(CSprite* target);
    CSpriteShaderChain(const CSpriteShaderChain&) = delete;
    CSpriteShaderChain& operator=(const CSpriteShaderChain&) = delete;
    // Pending callbacks are deleted without being called.
    virtual ~CSpriteShaderChain();

    virtual void Update(float elapsed);
    // A callback for a shader that has one already is deleted: one callback per shader. A null
    // shader is not entered (its callback is deleted).
    virtual void AddShader(CSpriteShader* shader, ShaderDoneCallback* callback, bool owned);
    virtual void AddShader(CSpriteShader* shader, bool owned);
    // Unlinks the first entry of the shader and hands it to the caller; its callback stays.
    virtual CSpriteShader* RemoveShader(CSpriteShader* shader);
    // Deletes the owned shaders and empties the list.
    virtual void Clear();
    virtual CSprite* GetTarget();
    virtual void SetTarget(CSprite* target);
    virtual int GetShaderCount();
    // Several shaders as a "ShaderChain" element, a single one as its own element with "target".
    virtual void WriteElement(Lumo::XMLWriter* writer);

private:
    struct Entry
    {
        CSpriteShader* mShader;
        bool mOwned;
    };
    std::vector<Entry> mEntries;
    CSprite* mTarget;
    std::map<CSpriteShader*, std::unique_ptr<ShaderDoneCallback>> mCallbacks;
};

// Puts every mesh under the target back to its undistorted grid.
class CResetMeshShader : public CSpriteShader
{
public:
    void Apply(CSprite* target) override;
    void WriteElement(Lumo::XMLWriter* writer, const std::string& targetName) override;
};

// Moves every box mesh under the target towards a target size by a fixed step per update; width
// and height move along a straight line and arrive together. A negative target leaves that side
// alone.
class CBoxDMeshShader : public CSpriteShader
{
public:
    void Apply(CSprite* target) override;
    bool IsDone() override { return mDone; }
    void ReadElement(Lumo::XMLItem* element) override;
    void WriteElement(Lumo::XMLWriter* writer, const std::string& targetName) override;

    virtual float GetCurrentHeight(CSprite* sprite);
    virtual void SetTargetHeight(float height, float speed, bool finish);
    virtual float GetCurrentWidth(CSprite* sprite);
    virtual void SetTargetWidth(float width, float speed, bool finish);
    virtual float GetSpeed() { return mSpeed; }
    virtual void SetSpeed(float speed) { mSpeed = speed; }

    float GetTargetWidth() const { return mTargetWidth; }
    float GetTargetHeight() const { return mTargetHeight; }

private:
    float mTargetWidth = -1.0f;
    float mTargetHeight = -1.0f;
    float mSpeed = 1.0f;
    bool mDone = false;
    bool mFinish = false;
};

// Sways the pictures of the meshes sideways in a wave that runs over a screen-wide grid of
// breakpoints, each with a random phase.
class CUnderwaterDMeshShader : public CSpriteShader
{
public:
    // The two breakpoints around a coordinate and the weight of the upper one.
    struct Bracket
    {
        int mLower;
        int mUpper;
        float mWeight;
    };

    CUnderwaterDMeshShader() : CUnderwaterDMeshShader(false, 16) {}
    CUnderwaterDMeshShader(bool firstOnly, int count);

    void Update(float elapsed) override;
    void Apply(CSprite* target) override;
    void WriteElement(Lumo::XMLWriter* writer, const std::string& targetName) override;

    virtual Bracket FindColumn(float x);
    virtual Bracket FindRow(float y);

    float GetClock() const { return mClock; }
    const std::vector<float>& GetPhases() const { return mPhases; }

protected:
    bool mFirstOnly;
    std::vector<float> mPhases;
    std::vector<float> mColumns;
    std::vector<float> mRows;
    float mClock = 0.0f;

    static Bracket FindBracket(const std::vector<float>& breakpoints, float at);
    // The meshes the shader works on: all under the target, or the first one only.
    template <typename Visit>
    void ForEachMesh(CSprite* target, Visit visit);
};

// Lifts the pictures of the meshes in a wave that grows towards the bottom of the screen; the
// clock runs (speed + 1) times as fast as the underwater one.
class CWaterDMeshShader : public CUnderwaterDMeshShader
{
public:
    CWaterDMeshShader() : CUnderwaterDMeshShader(true, 16) {}

    void Update(float elapsed) override;
    void Apply(CSprite* target) override;
    void WriteElement(Lumo::XMLWriter* writer, const std::string& targetName) override;

private:
    float mSpeed = 2.0f;
};
} // namespace LumoAnimation
