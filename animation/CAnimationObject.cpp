/*
 * Implements the rooms' scene object: its geometry, hit tests, key frame editing and drawing. The
 * position is the image centre, and the bounds come from the cel size times the scales, saturated
 * to kCoordinateLimit. The corner polygon and the local/world mappings turn about the position,
 * while GetTransform turns about mRotationCenter. Every key frame edit ends in SyncTween, which
 * reloads the tween from mKeyFrames and updates it at the current scene time. Draw tints inside a
 * graphics state scope and draws a normal pass, then an additive highlight pass.
 */
#include "animation/CAnimationObject.h"

#include "animation/SpriteMath.h"
#include "framework/base/types/Transform.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>

namespace LumoAnimation
{
namespace
{
// The transform that turns points about (cx, cy) by the angle.
Lumo::Matrix3 RotationAbout(double angle, double cx, double cy)
{
    // Moving the centre to the origin before turning and back after makes (cx, cy) the one point
    // the rotation leaves in place.
    Lumo::Transform t;
    t.Translate(static_cast<float>(-cx), static_cast<float>(-cy));
    t.RotateRad(static_cast<float>(angle));
    t.Translate(static_cast<float>(cx), static_cast<float>(cy));
    return t.GetMatrix();
}

Lumo::Point MapPoint(const Lumo::Matrix3& m, double x, double y)
{
    const Lumo::Vector2 v = m.TransformPoint(static_cast<float>(x), static_cast<float>(y));
    // Each coordinate goes through SaturateToInt, so every mapped point is snapped to integers.
    return Lumo::Point(SaturateToInt(v.mX), SaturateToInt(v.mY));
}

// Cel width and height times the scales, as floats, saturating instead of leaving float's range.
void ScaledCelSize(const Lumo::Image& image, double scaleX, double scaleY, float& w, float& h)
{
    // The product is taken in double before narrowing, so a huge scale saturates instead of
    // becoming infinite.
    w = NarrowToFloat(image.GetCelWidth() * scaleX);
    h = NarrowToFloat(image.GetCelHeight() * scaleY);
}
} // namespace

// The tween is bound to this object from the start; the default name is "(null)".
CAnimationObject::CAnimationObject() : mTween(std::make_unique<CAnimationImageTween>(this)) { mName = "(null)"; }

// Both bases are default-constructed rather than copied, and the tween is built afresh for this
// object; CopyFrom then fills the state, key frames and loop flag.
CAnimationObject::CAnimationObject(const CAnimationObject& other)
    : CAnimationObjectState(), LuaComposite(), mTween(std::make_unique<CAnimationImageTween>(this))
{
    CopyFrom(other);
}

CAnimationObject& CAnimationObject::operator=(const CAnimationObject& other)
{
    // Self-assignment is skipped; it would only wipe the rotate-about state and the first key
    // time.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CAnimationObject::CopyFrom(const CAnimationObject& other)
{
    SetFromObject(other);
    mDecoration = other.mDecoration;
    mRedShade = other.mRedShade;
    mGreenShade = other.mGreenShade;
    mBlueShade = other.mBlueShade;
    // Rotate-about turns are not copied; the copy starts with none.
    ResetRotateAbout();
    // Key frames are copied before SyncTween so the new tween plays the other object's frames.
    mKeyFrames = other.mKeyFrames;
    mTween->SetLoop(other.mTween->GetLoop());
    SyncTween();
    mFirstKeyTime = 0.0f;
}

CAnimationObject::~CAnimationObject() { mTween.reset(); }

// 0.017453292 is pi/180, so 90 degrees gives about 1.5708 radians; the getter multiplies by
// 180/pi.
void CAnimationObject::SetRotationDegrees(float degrees) { SetRotationRadians(degrees * 0.017453292f); }

float CAnimationObject::GetRotationDegrees() const { return static_cast<float>(mRotation) * 57.29578f; }

void CAnimationObject::SetPosition(const Lumo::FPoint& position)
{
    mPosition = position;
    const Lumo::Image* image = mImage.GetImage();
    // With no image only the position is stored and the bounds stay as they were.
    if (image == nullptr)
        return;
    float w = 0.0f;
    float h = 0.0f;
    ScaledCelSize(*image, mScaleX, mScaleY, w, h);
    const int W = SaturateToInt(w, kCoordinateLimit);
    const int H = SaturateToInt(h, kCoordinateLimit);
    // Example: cel 100x40, scales 2 and 1, position (300, 200): W = 200, H = 40, bounds (200, 180,
    // 200, 40).
    SetBounds(SaturateToInt(position.mX - 0.5 * W, kCoordinateLimit),
              SaturateToInt(position.mY - 0.5 * H, kCoordinateLimit), W, H);
}

void CAnimationObject::SetXScale(float scale)
{
    mScaleX = scale;
    // Re-running SetPosition recomputes the bounds for the new scale.
    SetPosition(mPosition);
}

void CAnimationObject::SetYScale(float scale)
{
    mScaleY = scale;
    SetPosition(mPosition);
}

Lumo::Rect CAnimationObject::GetBounds() const
{
    const Lumo::Image* image = mImage.GetImage();
    // mBounds is used only when there is no image; otherwise the box is derived afresh from the
    // cel size, scales and position.
    if (image == nullptr)
        return mBounds;
    float w = 0.0f;
    float h = 0.0f;
    ScaledCelSize(*image, mScaleX, mScaleY, w, h);
    const int limit = kCoordinateLimit;
    return Lumo::Rect(SaturateToInt(mPosition.mX, limit) - SaturateToInt(0.5 * w, limit),
                      SaturateToInt(mPosition.mY, limit) - SaturateToInt(0.5 * h, limit), SaturateToInt(w, limit),
                      SaturateToInt(h, limit));
}

std::vector<Lumo::FPoint> CAnimationObject::GetCornerPolygon() const
{
    const Lumo::Rect b = GetBounds();
    // The fifth point repeats the first so the polygon is closed and callers can walk consecutive
    // pairs.
    std::vector<Lumo::FPoint> points = {
        {static_cast<double>(b.mX), static_cast<double>(b.mY)},
        {static_cast<double>(b.mX) + b.mWidth, static_cast<double>(b.mY)},
        {static_cast<double>(b.mX) + b.mWidth, static_cast<double>(b.mY) + b.mHeight},
        {static_cast<double>(b.mX), static_cast<double>(b.mY) + b.mHeight},
        {static_cast<double>(b.mX), static_cast<double>(b.mY)},
    };
    if (mRotation != 0.0)
    {
        // The corners turn about mPosition, not mRotationCenter.
        const Lumo::Matrix3 m = RotationAbout(mRotation, mPosition.mX, mPosition.mY);
        for (Lumo::FPoint& p : points)
        {
            const Lumo::Point q = MapPoint(m, p.mX, p.mY);
            p = Lumo::FPoint(q.mX, q.mY);
        }
    }
    return points;
}

bool CAnimationObject::IsPointInPolygon(int x, int y, const std::vector<Lumo::FPoint>& points) const
{
    // A winding-number test over consecutive point pairs: an edge crossing the point's row upward
    // with the point on its left adds one, one crossing downward with the point on its right
    // subtracts one. Fewer than two points give false. Example: square
    // (0,0),(10,0),(10,10),(0,10),(0,0) and point (5,5): only edge (10,0)-(10,10) counts, with c =
    // 50 > 0, so winding is 1 and the point is inside.
    int winding = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        const Lumo::FPoint& a = points[i];
        const Lumo::FPoint& b = points[i + 1];
        // c is the cross product of the edge and the point's offset from its start; only its sign
        // is used.
        const int c = SaturateToInt((b.mX - a.mX) * (y - a.mY) - (b.mY - a.mY) * (x - a.mX));
        if (a.mY <= y)
        {
            if (b.mY > y && c > 0)
                ++winding;
        }
        else if (b.mY <= y && c < 0)
        {
            --winding;
        }
    }
    return winding != 0;
}

bool CAnimationObject::HitTestPixels(int x, int y) const
{
    Lumo::MemoryImage* image = mImage.GetMemoryImage();
    if (image == nullptr)
        return false;
    // A zero scale shows nothing to hit; dividing by it would leave no point to test.
    if (mScaleX == 0.0 || mScaleY == 0.0)
        return false;
    // Undoes the draw steps in turn: the position, the rotation, the scale with its mirror sign,
    // then moves the origin to the image's top-left corner. Example: a 20x10 image at (100, 50),
    // unrotated, scale 1: screen (95, 48) becomes (95.5, 48.5), then (-4.5, -1.5), then pixel (5,
    // 3).
    Lumo::Transform t;
    t.Translate(static_cast<float>(-mPosition.mX), static_cast<float>(-mPosition.mY));
    t.RotateDeg(-GetRotationDegrees());
    t.Scale(static_cast<float>((mMirrorX ? -1.0 : 1.0) / mScaleX), static_cast<float>((mMirrorY ? -1.0 : 1.0) / mScaleY));
    t.Translate(image->GetWidth() * 0.5f, image->GetHeight() * 0.5f);
    // The screen pixel's centre, rounded down: a corner would land on the neighbouring image pixel
    // under a mirror, and truncation would fold the column left of the image onto its first one.
    const Lumo::Vector2 v = t.GetMatrix().TransformPoint(x + 0.5f, y + 0.5f);
    // A non-finite result is rejected before floor and the int conversion.
    if (!std::isfinite(v.mX) || !std::isfinite(v.mY))
        return false;
    const int ix = SaturateToInt(std::floor(v.mX));
    const int iy = SaturateToInt(std::floor(v.mY));
    if (ix < 0 || ix >= image->GetWidth() || iy < 0 || iy >= image->GetHeight())
        return false;
    const uint32_t* bits = image->GetBits();
    // The row offset is computed in size_t; the pixel counts as hit when the top byte of its
    // 32-bit value is non-zero.
    return bits != nullptr && (bits[static_cast<size_t>(iy) * image->GetWidth() + ix] >> 24) != 0;
}

Lumo::Point CAnimationObject::LocalToWorld(const Lumo::Point& p) const
{
    // Without rotation the point is returned untouched; WorldToLocal below always maps, even for a
    // zero angle.
    if (mRotation == 0.0)
        return p;
    return MapPoint(RotationAbout(mRotation, mPosition.mX, mPosition.mY), p.mX, p.mY);
}

Lumo::Point CAnimationObject::WorldToLocal(const Lumo::Point& p) const
{
    return MapPoint(RotationAbout(-mRotation, mPosition.mX, mPosition.mY), p.mX, p.mY);
}

CAnimationTransform CAnimationObject::GetTransform() const
{
    CAnimationTransform t;
    // Unlike the corner polygon, this transform turns about mRotationCenter.
    t.Translate(static_cast<float>(-mRotationCenter.mX), static_cast<float>(-mRotationCenter.mY));
    t.RotateRad(static_cast<float>(mRotation));
    t.Translate(static_cast<float>(mRotationCenter.mX), static_cast<float>(mRotationCenter.mY));
    return t;
}

void CAnimationObject::RotateAbout(float angle, double x, double y)
{
    // Adds a turn of angle radians about (x, y) to mRotateAbout, counts it, and zeroes mRotation
    // so the object's own rotation no longer adds to it.
    Lumo::Transform t;
    t.Translate(static_cast<float>(-x), static_cast<float>(-y));
    t.RotateRad(angle);
    t.Translate(static_cast<float>(x), static_cast<float>(y));
    mRotateAbout.Concatenate(t);
    ++mRotateAboutCount;
    mRotation = 0.0;
}

void CAnimationObject::ResetRotateAbout()
{
    mRotateAbout.Reset();
    mRotateAboutCount = 0;
}

void CAnimationObject::UpdateTween(float time)
{
    // The time is made finite before it is stored and handed to the tween.
    time = FiniteSceneTime(time);
    SetSceneTime(time);
    mTween->Update(time);
}

void CAnimationObject::RestartAnimation()
{
    // Rewinds to zero without updating the tween; the next UpdateTween moves it.
    mTween->SetStopped(false);
    SetSceneTime(0.0f);
}

void CAnimationObject::SyncTween()
{
    // mKeyFrames is public, so any direct edit of it must be followed by this call. Frames go to
    // the tween in vector order, and the update at the current time shows the new frames at once.
    mTween->ClearKeyFrames();
    for (const CAnimationObjectState& frame : mKeyFrames)
        mTween->AddKeyFrame(frame);
    mTween->SetStopped(false);
    mTween->Update(GetSceneTime());
}

void CAnimationObject::ClearAllKeyFrames()
{
    mKeyFrames.clear();
    mTween->ClearKeyFrames();
    // The first key time is left as it was.
    mTween->SetStopped(true);
}

void CAnimationObject::SaveKeyFrame(float time)
{
    // The scene time is set first so SetFromObject copies it into a new or updated frame.
    SetSceneTime(time);
    // The first key time is only lowered here, never raised.
    if (mKeyFrames.empty() || time < mFirstKeyTime)
        mFirstKeyTime = time;
    // An exactly equal time overwrites that frame; otherwise the frame goes before the first later
    // one, or to the end. Example: frames at 0 and 2, saving at 1 inserts between them, saving at
    // 2 overwrites.
    for (auto it = mKeyFrames.begin(); it != mKeyFrames.end(); ++it)
    {
        if (it->GetSceneTime() == time)
        {
            it->SetFromObject(*this);
            SyncTween();
            return;
        }
        if (it->GetSceneTime() > time)
        {
            CAnimationObjectState frame;
            frame.SetFromObject(*this);
            mKeyFrames.insert(it, frame);
            SyncTween();
            return;
        }
    }
    CAnimationObjectState frame;
    frame.SetFromObject(*this);
    frame.SetSceneTime(time);
    mKeyFrames.push_back(frame);
    SyncTween();
}

void CAnimationObject::DeleteKeyFrame(float time)
{
    // Times must match exactly; only the first match is removed, and no match leaves the tween
    // untouched.
    const auto found = std::find_if(mKeyFrames.begin(), mKeyFrames.end(),
                                    [time](const CAnimationObjectState& f) { return f.GetSceneTime() == time; });
    if (found == mKeyFrames.end())
        return;
    mKeyFrames.erase(found);
    SyncTween();
}

float CAnimationObject::GetNextKeyTime(float time) const
{
    // Returns the first frame in vector order later than time, or time itself when none is.
    for (const CAnimationObjectState& frame : mKeyFrames)
    {
        if (frame.GetSceneTime() > time)
            return frame.GetSceneTime();
    }
    return time;
}

float CAnimationObject::GetPreviousKeyTime(float time) const
{
    // Keeps the last frame in vector order earlier than time, or time itself when none is.
    float found = time;
    for (const CAnimationObjectState& frame : mKeyFrames)
    {
        if (frame.GetSceneTime() < time)
            found = frame.GetSceneTime();
    }
    return found;
}

void CAnimationObject::ResolveImages(CAnimationImageSource* source)
{
    // A null source leaves every image as it was.
    if (source == nullptr)
        return;
    mImage = source->GetSharedImage(mPath);
    for (CAnimationObjectState& frame : mKeyFrames)
        frame.mImage = source->GetSharedImage(frame.mPath);
    if (!mKeyFrames.empty())
        mFirstKeyTime = mKeyFrames.front().GetSceneTime();
    SyncTween();
    // SyncTween updates at the old scene time, then the restart rewinds to zero.
    RestartAnimation();
}

void CAnimationObject::DrawImagePass(Lumo::Graphics* g)
{
    // Draw has already checked that the image is not null.
    Lumo::Image* image = mImage.GetImage();
    Lumo::Transform t;
    // Mirroring is a negated scale; after the object's own scale, turn and move, the view scale
    // and origin of g are applied.
    t.Scale(static_cast<float>(mMirrorX ? -mScaleX : mScaleX), static_cast<float>(mMirrorY ? -mScaleY : mScaleY));
    t.RotateRad(static_cast<float>(mRotation));
    t.Translate(static_cast<float>(mPosition.mX), static_cast<float>(mPosition.mY));
    t.Scale(g->mScaleX, g->mScaleY);
    t.Translate(g->mScaleOrigX, g->mScaleOrigY);
    // Animated images pick their cel by scene time in hundredths of a second: 1.25 s gives 125.
    const int animTime = SaturateToInt(static_cast<double>(GetSceneTime()) * 100.0);
    const Lumo::Rect src = image->mFrameAnim ? image->GetAnimCelRect(animTime) : image->GetCelRect(0);
    g->DrawImageTransformF(image, t, src, 0.0f, 0.0f);
}

void CAnimationObject::Draw(Lumo::Graphics* g, bool drawPath)
{
    // Nothing is drawn for a null target, zero alpha, no image or a hidden object.
    if (g == nullptr || mAlpha == 0 || mImage.GetImage() == nullptr || !mVisible)
        return;
    const Lumo::GraphicsStateScope scope(g);
    g->SetDrawMode(mAdditive ? Lumo::DrawModeAdditive : Lumo::DrawModeNormal);
    // Each channel combines its own shade with the overall shade, clamped to 0..255: shade 200
    // with red 255 gives 200, with red 100 gives 45; shade 100 with red 100 gives 0.
    const auto channel = [this](int shade) { return std::clamp(shade + mShade - 255, 0, 255); };
    const int red = channel(mRedShade);
    const int green = channel(mGreenShade);
    const int blue = channel(mBlueShade);
    // Colourizing is switched on only when some value differs from its default, so a plain object
    // draws untinted.
    if (mAlpha != 255 || mShade != 255 || mRedShade != 255 || mGreenShade != 255 || mBlueShade != 255)
    {
        g->SetColorizeImages(true);
        g->SetColor(Lumo::Color(red, green, blue, mAlpha & 0xff));
    }
    // Before the first key time the object is not drawn.
    if (GetSceneTime() >= mFirstKeyTime)
        DrawImagePass(g);
    // The highlight repeats the pass additively with the same tint and the highlight as alpha,
    // brightening the image.
    if (mHighlight > 0)
    {
        g->SetColor(Lumo::Color(red, green, blue, mHighlight));
        g->SetColorizeImages(true);
        g->SetDrawMode(Lumo::DrawModeAdditive);
        if (GetSceneTime() >= mFirstKeyTime)
            DrawImagePass(g);
    }
    if (drawPath)
        mTween->DrawPath(g);
}

void CAnimationObject::DrawOutline(Lumo::Graphics* g, const Lumo::Color& color)
{
    if (g == nullptr)
        return;
    g->SetColor(color);
    const std::vector<Lumo::FPoint> points = GetCornerPolygon();
    // The polygon is mapped by the view scale and origin of g, as DrawImagePass does; the closing
    // point repeated at the end draws the last side.
    const auto sx = [g](double x) { return SaturateToInt(x * g->mScaleX + g->mScaleOrigX, kCoordinateLimit); };
    const auto sy = [g](double y) { return SaturateToInt(y * g->mScaleY + g->mScaleOrigY, kCoordinateLimit); };
    for (size_t i = 1; i < points.size(); ++i)
        g->DrawLine(sx(points[i - 1].mX), sy(points[i - 1].mY), sx(points[i].mX), sy(points[i].mY));
}
} // namespace LumoAnimation
