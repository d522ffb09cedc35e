#pragma once

#include "animation/CAnimationObjectState.h"
#include "animation/CAnimationTween.h"
#include "framework/base/types/Color.h"
#include "scripting/LuaComposite.h"

#include <memory>
#include <vector>

namespace Lumo
{
class Graphics;
class MemoryImage;
} // namespace Lumo

namespace LumoAnimation
{
// Where an object finds the images of its paths when its owner resolves them (the rooms).
class CAnimationImageSource
{
public:
    virtual ~CAnimationImageSource() = default;
    virtual Lumo::SharedImageHandle GetSharedImage(const std::string& key) = 0;
};

// A scene object of the rooms: an image with its state, key frames a tween plays over scene
// time, hit tests, and a Lua composite that scripts keep their own fields on.
class CAnimationObject : public CAnimationObjectState, public LuaScript::LuaComposite
{
public:
    std::vector<CAnimationObjectState> mKeyFrames;
    std::unique_ptr<CAnimationImageTween> mTween;
    float mFirstKeyTime = 0.0f;
    CAnimationTransform mRotateAbout;
    int mRotateAboutCount = 0;
    bool mDecoration = false;
    int mRedShade = 255;
    int mGreenShade = 255;
    int mBlueShade = 255;

    CAnimationObject();
    // A copy has no Lua table and plays from its own first key: the rotate-about transform and
    // the first key time start afresh, the scene time is kept.
    CAnimationObject(const CAnimationObject& other);
    CAnimationObject& operator=(const CAnimationObject& other);
    // Lua's CAnimationObject{...}, with KeyFrame values as its key frames after its own look.
    explicit CAnimationObject(const luabind::object& table);
    ~CAnimationObject() override;

    // The "CAnimationObject" element with its key frames ("Item" and "Image" are read too).
    bool ReadXML(Lumo::XMLParser* parser, Lumo::XMLItem* item) override;
    bool WriteXML(Lumo::XMLWriter* writer) override;
    void WriteLua(std::ostream& stream) override;

    virtual bool IsPointInPolygon(int x, int y, const std::vector<Lumo::FPoint>& points) const;
    // The bounds' corners, closed, turned about the position by the rotation.
    virtual std::vector<Lumo::FPoint> GetCornerPolygon() const;
    virtual CAnimationTransform GetTransform() const;
    virtual void Draw(Lumo::Graphics* g, bool drawPath);
    virtual void DrawOutline(Lumo::Graphics* g, const Lumo::Color& color);
    virtual void ResolveImages(CAnimationImageSource* source);

    virtual void SetName(const std::string& name) { mName = name; }
    virtual std::string GetName() const { return mName; }
    virtual void SetImage(const Lumo::SharedImageHandle& image) { mImage = image; }
    virtual Lumo::MemoryImage* GetMemoryImage() const { return mImage.GetMemoryImage(); }
    virtual Lumo::SharedImageHandle GetImage() const { return mImage; }
    virtual void SetImagePath(const std::string& path) { mPath = path; }
    virtual std::string GetImagePath() const { return mPath; }
    virtual void SetBounds(int x, int y, int width, int height) { mBounds = Lumo::Rect(x, y, width, height); }
    virtual Lumo::Rect GetBounds() const;
    virtual void SetAlpha(int alpha) { mAlpha = alpha & 0xff; }
    virtual int GetAlpha() const { return mAlpha & 0xff; }
    virtual bool IsDecoration() const { return mDecoration; }
    virtual void SetDecoration(bool decoration) { mDecoration = decoration; }
    virtual void SetRotationRadians(float radians) { mRotation = radians; }
    virtual void SetRotationDegrees(float degrees);
    virtual float GetRotationRadians() const { return static_cast<float>(mRotation); }
    virtual float GetRotationDegrees() const;
    virtual Lumo::FPoint GetItemRotationCenter() const { return mRotationCenter; }
    virtual void SetItemRotationCenter(const Lumo::FPoint& centre) { mRotationCenter = centre; }
    // The position is the image centre; the bounds follow it.
    virtual void SetPosition(const Lumo::FPoint& position);
    virtual Lumo::FPoint GetPosition() const { return mPosition; }
    virtual float GetXScale() const { return static_cast<float>(mScaleX); }
    virtual float GetYScale() const { return static_cast<float>(mScaleY); }
    virtual void SetXScale(float scale);
    virtual void SetYScale(float scale);
    virtual bool isMirroredX() const { return mMirrorX; }
    virtual bool isMirroredY() const { return mMirrorY; }
    virtual void SetMirroredX(bool mirrored) { mMirrorX = mirrored; }
    virtual void SetMirroredY(bool mirrored) { mMirrorY = mirrored; }
    virtual int GetShade() const { return mShade; }
    virtual void SetShade(int shade) { mShade = shade & 0xff; }
    virtual int GetHighlight() const { return mHighlight; }
    virtual void SetHighlight(int highlight) { mHighlight = highlight & 0xff; }
    virtual void SetAdditive(bool additive) { mAdditive = additive; }
    virtual bool GetAdditive() const { return mAdditive; }
    virtual void ToggleAdditive() { mAdditive = !mAdditive; }
    virtual bool isVisible() const { return mVisible; }
    virtual void SetVisible(bool visible) { mVisible = visible; }
    virtual Lumo::Point LocalToWorld(const Lumo::Point& p) const;
    virtual Lumo::Point WorldToLocal(const Lumo::Point& p) const;

    // Moves the object to the scene time (seconds).
    virtual void UpdateTween(float time);
    virtual bool GetLoop() const { return mTween->GetLoop(); }
    virtual void SetLoop(bool loop) { mTween->SetLoop(loop); }
    virtual bool IsAnimationFinished() const { return mTween->IsStopped(); }
    virtual void SetAnimationFinished(bool finished) { mTween->SetStopped(finished); }
    virtual void RestartAnimation();
    virtual void ResetRotateAbout();
    virtual void RotateAbout(float angle, double x, double y);
    virtual int GetRotateAboutCount() const { return mRotateAboutCount; }
    virtual void ClearAllKeyFrames();
    virtual void SaveKeyFrame(float time);
    virtual void DeleteKeyFrame(float time);
    virtual void SyncTween();
    virtual bool ContainsClick(int x, int y) const { return IsPointInPolygon(x, y, GetCornerPolygon()); }
    virtual float GetPreviousKeyTime(float time) const;
    virtual float GetNextKeyTime(float time) const;
    virtual bool IsNotDecoration() const { return !mDecoration; }
    virtual bool HitTestPixels(int x, int y) const;

private:
    void CopyFrom(const CAnimationObject& other);
    void DrawImagePass(Lumo::Graphics* g);
};
} // namespace LumoAnimation
