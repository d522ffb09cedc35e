/*
 * Holds a tree of sprites, each with an image, transform and colour state, and a list of children
 * flagged as owned or not. World transform, colour, clip rectangle and highlight are worked out on
 * every call by recursing up the parent links to the root. Drawing runs the other way: a sprite
 * pushes its state, draws its image and an optional additive highlight pass, then draws its
 * children under a state of their own. Child edits change a child's parent link only while that
 * link points at this sprite. Free functions search the tree in pre-order, comparing names without
 * regard to case.
 */
#include "animation/Sprite.h"

#include "animation/SpriteDecorator.h"
#include "animation/SpriteMath.h"
#include "animation/SpriteServices.h"
#include "framework/base/util/StringUtils.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"
#include "framework/rasteriser/TriangleDrawTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace LumoAnimation
{
namespace
{
// The parent colour a root sprite sees, so that a root's factors apply at full strength.
const Lumo::Color kWhite(255, 255, 255, 255);

// The shade sum is clamped to 0..255 before the parent's share scales it: a factor of 300 counts
// as 255.
int ColorFactor(int64_t factor, float parentShare)
{
    const int64_t clamped = std::min<int64_t>(255, std::max<int64_t>(0, factor));
    return SaturateToInt(static_cast<float>(clamped) * parentShare) & 0xff;
}
} // namespace

// Gives an empty rectangle for an empty grid or an out-of-range cel. Rows times columns is
// computed in int64 so that large grids cannot overflow.
Lumo::Rect SpriteCelRect(const Lumo::Image* image, int cel)
{
    if (image->mCelRows <= 0 || image->mCelCols <= 0 || cel < 0 ||
        static_cast<int64_t>(cel) >= static_cast<int64_t>(image->mCelRows) * image->mCelCols)
        return Lumo::Rect();
    return image->GetCelRect(cel);
}

// Each default-constructed sprite fills the shared triangle draw table before any of its drawing.
CSprite::CSprite() { Lumo::FillTriangleDrawTable(); }

// The copy takes the state and the parent pointer but no children, and the parent's child list
// does not gain it. Clone adds children only when it is asked for a deep copy.
CSprite::CSprite(const CSprite& other) : CSpriteState(other), mParent(other.mParent) {}

// Owned children are deleted. An unowned child is only detached, and only if its parent link still
// points here, since it may have been re-parented since.
CSprite::~CSprite()
{
    for (const SpriteChild& child : mChildren)
    {
        if (child.mSprite == nullptr)
            continue;
        if (child.mOwned)
            DeleteViaVirtualDestructor(child.mSprite);
        else if (child.mSprite->GetParent() == this)
            child.mSprite->SetParent(nullptr);
    }
    mChildren.clear();
    mParent = nullptr;
    mImage.Release();
}

// Appends without removing the sprite from any earlier parent's list, and adds it again if it is
// already present.
void CSprite::AddChild(CSprite* sprite, bool owned)
{
    if (sprite == nullptr)
        return;
    mChildren.push_back(SpriteChild{sprite, owned});
    sprite->SetParent(this);
}

// Index 0 and 1 both put the sprite first: the original numbering counts from 1 past 0.
void CSprite::InsertChild(CSprite* sprite, int index, bool owned)
{
    if (sprite == nullptr)
        return;
    const int count = static_cast<int>(mChildren.size());
    // Negative indices count from the end. With 3 children, -1 becomes 2, which gives position 1.
    // An index still below zero after this goes to position 0, and 4 appends.
    if (index < 0)
        index += count;
    if (index > count)
    {
        AddChild(sprite, owned);
        return;
    }
    const int position = index >= 1 ? index - 1 : 0;
    mChildren.insert(mChildren.begin() + position, SpriteChild{sprite, owned});
    sprite->SetParent(this);
}

// The index must be in range. The owned flag is dropped along with the entry, so this parent no
// longer deletes the sprite and the caller holds it.
CSprite* CSprite::DetachAt(size_t index)
{
    CSprite* sprite = mChildren[index].mSprite;
    mChildren.erase(mChildren.begin() + static_cast<std::ptrdiff_t>(index));
    if (sprite != nullptr && sprite->GetParent() == this)
        sprite->SetParent(nullptr);
    return sprite;
}

// Depth first: each child is tested, then its subtree, before the next sibling. The first match is
// detached from its direct parent only.
CSprite* CSprite::RemoveChildByName(const std::string& name)
{
    for (size_t i = 0; i < mChildren.size(); ++i)
    {
        CSprite* child = mChildren[i].mSprite;
        if (child == nullptr)
            continue;
        if (child->GetName() == name)
            return DetachAt(i);
        if (CSprite* found = child->RemoveChildByName(name))
            return found;
    }
    return nullptr;
}

CSprite* CSprite::RemoveChildAt(int index)
{
    if (index < 0)
        index += static_cast<int>(mChildren.size());
    if (index < 0 || index >= static_cast<int>(mChildren.size()))
        return nullptr;
    return DetachAt(static_cast<size_t>(index));
}

// Removes every entry for the sprite at this level, then recurses into the remaining children, so
// it is taken out at every depth. Owned entries are not deleted, and the sprite is returned even
// when it was not found.
CSprite* CSprite::RemoveChild(CSprite* sprite)
{
    if (sprite == nullptr)
        return nullptr;
    const auto end = std::remove_if(mChildren.begin(), mChildren.end(),
                                    [sprite](const SpriteChild& child) { return child.mSprite == sprite; });
    const bool removed = end != mChildren.end();
    mChildren.erase(end, mChildren.end());
    if (removed && sprite->GetParent() == this)
        sprite->SetParent(nullptr);
    for (const SpriteChild& child : mChildren)
    {
        if (child.mSprite != nullptr)
            child.mSprite->RemoveChild(sprite);
    }
    return sprite;
}

// Only the first entry that matches, at the shallowest level checked, changes its pointer. Its
// owned flag stays with the slot, and neither sprite's parent link is touched.
bool CSprite::ReplaceChild(CSprite* oldSprite, CSprite* newSprite)
{
    if (oldSprite == nullptr || newSprite == nullptr)
        return false;
    for (SpriteChild& child : mChildren)
    {
        if (child.mSprite == oldSprite)
        {
            child.mSprite = newSprite;
            return true;
        }
    }
    for (const SpriteChild& child : mChildren)
    {
        if (child.mSprite != nullptr && child.mSprite->ReplaceChild(oldSprite, newSprite))
            return true;
    }
    return false;
}

// Only direct children are tested, in list order, and the first hit wins. The per-pixel test runs
// only after the box test passes.
CSprite* CSprite::ChildAtPoint(int x, int y, bool pixelExact)
{
    for (const SpriteChild& child : mChildren)
    {
        CSprite* sprite = child.mSprite;
        if (sprite != nullptr && sprite->HitTest(x, y) && (!pixelExact || sprite->HitTestPixels(x, y)))
            return sprite;
    }
    return nullptr;
}

int CSprite::GetChildCount() { return static_cast<int>(mChildren.size()); }

CSprite* CSprite::GetChild(int index)
{
    if (index < 0 || index >= static_cast<int>(mChildren.size()))
        return nullptr;
    return mChildren[static_cast<size_t>(index)].mSprite;
}

CSprite* CSprite::GetParent() { return mParent; }

void CSprite::SetParent(CSprite* parent) { mParent = parent; }

// The clone shares this sprite's parent pointer. A deep clone recursively copies children and owns
// them.
CSprite* CSprite::Clone(bool deep)
{
    CSprite* clone = new CSprite(*this);
    CloneChildrenInto(clone, deep);
    return clone;
}

void CSprite::CloneChildrenInto(CSprite* clone, bool deep)
{
    if (!deep)
        return;
    for (const SpriteChild& child : mChildren)
    {
        if (child.mSprite != nullptr)
            clone->AddChild(child.mSprite->Clone(true), true);
    }
}

// Copies the listed state fields only: the image, name, path, parent and children stay as they
// were.
void CSprite::CopyStateFrom(const CSpriteState* other)
{
    if (other == nullptr)
        return;
    mClipRect = other->mClipRect;
    mRotation = other->mRotation;
    mAlpha = other->mAlpha;
    mPosition = other->mPosition;
    mScaleX = other->mScaleX;
    mScaleY = other->mScaleY;
    mShade = other->mShade;
    mHighlight = other->mHighlight;
    mAdditive = other->mAdditive;
    mMirrorX = other->mMirrorX;
    mMirrorY = other->mMirrorY;
    mVisible = other->mVisible;
    mRotationCenter = other->mRotationCenter;
    mAnimCel = other->mAnimCel;
    mClipChildren = other->mClipChildren;
    mRShade = other->mRShade;
    mGShade = other->mGShade;
    mBShade = other->mBShade;
    mText = other->mText;
    mTextAlign = other->mTextAlign;
}

// Winding number over the edges of a closed point list.
bool CSprite::IsPointInPolygon(double x, double y, const std::vector<Lumo::FPoint>& polygon)
{
    // The last point must repeat the first, since edges only join consecutive entries. The
    // half-open y tests count a vertex shared by two edges once, and an upward edge with the point
    // on its left adds 1.
    int winding = 0;
    for (size_t i = 0; i + 1 < polygon.size(); ++i)
    {
        const Lumo::FPoint& a = polygon[i];
        const Lumo::FPoint& b = polygon[i + 1];
        const int side = SaturateToInt((b.mX - a.mX) * (y - a.mY) - (x - a.mX) * (b.mY - a.mY));
        if (a.mY <= y && y < b.mY && side > 0)
            ++winding;
        else if (b.mY <= y && y < a.mY && side < 0)
            --winding;
    }
    return winding != 0;
}

std::vector<Lumo::FPoint> CSprite::GetCornerPolygon()
{
    std::vector<Lumo::FPoint> polygon;
    Lumo::Image* image = mImage.GetImage();
    if (image == nullptr)
        return polygon;
    // The box always uses cel 0's size, centred on the local origin: a width of 5 gives left -2
    // and right 3.
    const Lumo::Rect cel = SpriteCelRect(image, 0);
    const int left = -(cel.mWidth / 2);
    const int top = -(cel.mHeight / 2);
    const int right = left + cel.mWidth;
    const int bottom = top + cel.mHeight;
    const Lumo::Matrix3 world = GetWorldTransform();
    // The fifth corner repeats the first so that the polygon is closed for IsPointInPolygon and
    // for the outline.
    const int corners[5][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
    polygon.reserve(5);
    for (const auto& corner : corners)
    {
        const Lumo::Vector2 p = world.TransformPoint(static_cast<float>(corner[0]), static_cast<float>(corner[1]));
        polygon.emplace_back(SaturateToInt(p.mX, kCoordinateLimit), SaturateToInt(p.mY, kCoordinateLimit));
    }
    return polygon;
}

bool CSprite::HasColorFactors() const
{
    // Any factor other than 255 counts as a tint.
    return mAlpha != 255 || mShade != 255 || mRShade != 255 || mGShade != 255 || mBShade != 255;
}

void CSprite::Draw(Lumo::Graphics* g, bool outline)
{
    // A hidden or fully transparent sprite skips its whole subtree as well.
    if (mAlpha == 0 || !mVisible)
        return;
    // The sprite's clip, draw mode and colour stay pushed while its children draw, so they apply
    // to the children too.
    PushDrawState(g);
    DrawImage(g);
    DrawChildren(g, outline);
    g->PopState();
}

void CSprite::PushDrawState(Lumo::Graphics* g)
{
    g->PushState();
    g->ClipRect(GetEffectiveClipRect());
    if (mAdditive)
        g->SetDrawMode(Lumo::DrawModeAdditive);
    // Untinted sprites keep the colour of the enclosing state: an ancestor's tint reaches them.
    if (HasColorFactors())
    {
        g->SetColorizeImages(true);
        g->SetColor(GetWorldColor());
    }
}

// Returns true only after pushing a state, which the caller must pop. The highlight is the highest
// along the ancestors and becomes the alpha of an additive tint.
bool CSprite::PushHighlightState(Lumo::Graphics* g)
{
    const int highlight = GetWorldHighlight();
    if (highlight == 0)
        return false;
    g->PushState();
    g->SetColorizeImages(true);
    Lumo::Color color = GetWorldColor();
    color.mAlpha = highlight;
    g->SetColor(color);
    g->SetDrawMode(Lumo::DrawModeAdditive);
    return true;
}

void CSprite::DrawImage(Lumo::Graphics* g)
{
    Lumo::Image* image = mImage.GetImage();
    if (image == nullptr)
        return;
    const Lumo::Rect cel = SpriteCelRect(image, mAnimCel);
    const Lumo::Matrix3 world = GetWorldTransform();
    // The normal pass comes first; the highlight pass then draws the same cel additively over it.
    g->DrawImageMatrix(image, world, cel, 0, 0);
    if (!PushHighlightState(g))
        return;
    g->DrawImageMatrix(image, world, cel, 0, 0);
    g->PopState();
}

void CSprite::DrawChildren(Lumo::Graphics* g, bool outline)
{
    if (mChildren.empty())
        return; // nothing to draw under the saved state
    // A separate state keeps the children's clip from outliving them.
    g->PushState();
    if (mClipChildren)
    {
        // Without an image there is no box to clip to: the clip stays as it was.
        const std::vector<Lumo::FPoint> polygon = GetCornerPolygon();
        if (!polygon.empty())
        {
            const ScreenSize screen = GetScreenSize();
            // Minimums start at the screen size and maximums at 0, so the box only reaches past
            // those bounds one way: with corners from x -10 to 50, minX is -10 and maxX 50, but if
            // every corner lies left of 0, maxX stays 0.
            int minX = screen.mWidth;
            int minY = screen.mHeight;
            int maxX = 0;
            int maxY = 0;
            for (const Lumo::FPoint& p : polygon)
            {
                if (p.mX < minX)
                    minX = SaturateToInt(p.mX);
                if (p.mY < minY)
                    minY = SaturateToInt(p.mY);
                if (p.mX > maxX)
                    maxX = SaturateToInt(p.mX);
                if (p.mY > maxY)
                    maxY = SaturateToInt(p.mY);
            }
            // The width and height are taken in double so that maxX - minX cannot overflow int.
            g->ClipRect(minX, minY, SaturateToInt(static_cast<double>(maxX) - minX),
                        SaturateToInt(static_cast<double>(maxY) - minY));
        }
    }
    for (size_t i = 0; i < mChildren.size(); ++i)
    {
        if (CSprite* child = mChildren[i].mSprite)
            child->Draw(g, outline);
    }
    g->PopState();
}

// The corners are mapped through g's scale and scale origin before each line is drawn. Without an
// image the polygon is empty and nothing is drawn.
void CSprite::DrawOutline(Lumo::Graphics* g, const Lumo::Color& color)
{
    g->PushState();
    g->SetColor(color);
    const std::vector<Lumo::FPoint> polygon = GetCornerPolygon();
    auto mapX = [g](double x) { return SaturateToInt(x * g->mScaleX + g->mScaleOrigX, kCoordinateLimit); };
    auto mapY = [g](double y) { return SaturateToInt(y * g->mScaleY + g->mScaleOrigY, kCoordinateLimit); };
    for (size_t i = 0; i + 1 < polygon.size(); ++i)
        g->DrawLine(mapX(polygon[i].mX), mapY(polygon[i].mY), mapX(polygon[i + 1].mX), mapY(polygon[i + 1].mY));
    g->PopState();
}

void CSprite::SetName(const std::string& name) { mName = name; }
std::string CSprite::GetName() { return mName; }
void CSprite::SetImage(const Lumo::SharedImageHandle& image) { mImage = image; }
Lumo::SharedImageHandle CSprite::GetImage() { return mImage; }
void CSprite::SetPath(const std::string& path) { mPath = path; }
std::string CSprite::GetPath() { return mPath; }
void CSprite::SetClipRect(int x, int y, int width, int height) { mClipRect = Lumo::Rect(x, y, width, height); }

// A zero width or height means no clip of its own: the whole screen.
Lumo::Rect CSprite::GetClipRect()
{
    if (mClipRect.mWidth != 0 && mClipRect.mHeight != 0)
        return mClipRect;
    const ScreenSize screen = GetScreenSize();
    return Lumo::Rect(0, 0, screen.mWidth, screen.mHeight);
}

// Masking wraps instead of clamping: 256 stores 0 and -1 stores 255, unlike SetHighlight, which
// clamps.
void CSprite::SetAlpha(int alpha) { mAlpha = alpha & 0xff; }
int CSprite::GetAlpha() { return mAlpha & 0xff; }
std::string CSprite::GetText() { return mText; }
void CSprite::SetText(const std::string& text) { mText = text; }
int CSprite::GetTextAlign() { return mTextAlign; }
void CSprite::SetTextAlign(int align) { mTextAlign = align; }
int CSprite::GetAnimCel() { return mAnimCel; }

// A grid of no cels has nothing to count modulo: the cel is 0.
void CSprite::SetAnimCel(int cel)
{
    // The cel wraps by the image's cel count, so 7 with 5 cels gives 2. With no image set, the
    // value is stored as it is.
    if (cel < 0)
        cel = 0;
    if (const Lumo::Image* image = mImage.GetImage())
        cel = image->mCelCount > 0 ? cel % image->mCelCount : 0;
    mAnimCel = cel;
}

void CSprite::SetRotationRadians(float radians) { mRotation = radians; }
// The factor is pi over 180 as a float, and GetRotationDegrees multiplies by its reciprocal.
void CSprite::SetRotationDegrees(float degrees) { SetRotationRadians(degrees * 0.017453292f); }
float CSprite::GetRotationRadians() { return NarrowToFloat(mRotation); }
float CSprite::GetRotationDegrees() { return GetRotationRadians() * 57.29578f; }
Lumo::FPoint CSprite::GetRotationCenter() { return mRotationCenter; }
void CSprite::SetRotationCenter(double x, double y) { mRotationCenter = Lumo::FPoint(x, y); }

// Scale, then rotation about the centre, then translation, each step multiplied from the left.
// Written out, the steps keep every float operation the matrix products would make except the
// products with the identity's zeros and ones, so the result is the same to the bit.
Lumo::Matrix3 CSprite::GetLocalTransform() const
{
    // Mirroring negates the scale on that axis, so it composes with rotation and position like any
    // other scale.
    const float sx = NarrowToFloat(mMirrorX ? -mScaleX : mScaleX);
    const float sy = NarrowToFloat(mMirrorY ? -mScaleY : mScaleY);
    const float px = NarrowToFloat(mPosition.mX);
    const float py = NarrowToFloat(mPosition.mY);
    Lumo::Matrix3 local;
    // At exactly zero rotation the centre drops out and the translation is the position alone.
    if (mRotation == 0.0)
    {
        local.m[0][0] = sx;
        local.m[1][1] = sy;
        local.m[0][2] = px;
        local.m[1][2] = py;
        return local;
    }
    const float radians = NarrowToFloat(mRotation);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const float cx = NarrowToFloat(mRotationCenter.mX);
    const float cy = NarrowToFloat(mRotationCenter.mY);
    // Worked case: centre (10,0), c=0, s=1, unit scale and position 0 give m02=10 and m12=10, so
    // the point (10,0) maps to (0·10+10, -1·10+10) = (10,0), and the centre stays fixed.
    local.m[0][0] = c * sx;
    local.m[0][1] = s * sy;
    local.m[0][2] = c * -cx + s * -cy + cx + px;
    local.m[1][0] = -s * sx;
    local.m[1][1] = c * sy;
    local.m[1][2] = -s * -cx + c * -cy + cy + py;
    return local;
}

// Recurses to the root on every call, with the parent's matrix multiplied on the left, so the cost
// grows with the depth.
Lumo::Matrix3 CSprite::GetWorldTransform()
{
    const Lumo::Matrix3 local = GetLocalTransform();
    if (mParent == nullptr)
        return local;
    const Lumo::Matrix3 parent = mParent->GetWorldTransform();
    // A parent with a bottom row other than (0,0,1) takes the full matrix product.
    if (parent.m[2][0] != 0.0f || parent.m[2][1] != 0.0f || parent.m[2][2] != 1.0f)
        return parent * local;
    // Both are affine: the bottom rows add only exact zeros and ones.
    Lumo::Matrix3 world;
    for (int r = 0; r < 2; ++r)
    {
        world.m[r][0] = parent.m[r][0] * local.m[0][0] + parent.m[r][1] * local.m[1][0];
        world.m[r][1] = parent.m[r][0] * local.m[0][1] + parent.m[r][1] * local.m[1][1];
        world.m[r][2] = parent.m[r][0] * local.m[0][2] + parent.m[r][1] * local.m[1][2] + parent.m[r][2];
    }
    return world;
}

// Shade darkens every channel additively before the channel's own factor applies.
Lumo::Color CSprite::GetWorldColor()
{
    // Example: shade 200 gives -55, so an R factor of 255 becomes 200, and a parent red of 255
    // keeps it at 200.
    const Lumo::Color parent = mParent != nullptr ? mParent->GetWorldColor() : kWhite;
    const int64_t shade = static_cast<int64_t>(mShade) - 255;
    return Lumo::Color(ColorFactor(mRShade + shade, static_cast<float>(parent.mRed) / 255.0f),
                       ColorFactor(mGShade + shade, static_cast<float>(parent.mGreen) / 255.0f),
                       ColorFactor(mBShade + shade, static_cast<float>(parent.mBlue) / 255.0f),
                       SaturateToInt(static_cast<float>(mAlpha) * (static_cast<float>(parent.mAlpha) / 255.0f)) & 0xff);
}

// The intersection of this sprite's clip with every ancestor's.
Lumo::Rect CSprite::GetEffectiveClipRect()
{
    if (mParent == nullptr)
        return GetClipRect();
    return mParent->GetEffectiveClipRect().Intersection(GetClipRect());
}

int CSprite::GetWorldHighlight()
{
    // The larger of the sprite's own highlight and any ancestor's.
    const int own = mHighlight & 0xff;
    return mParent == nullptr ? own : std::max(own, mParent->GetWorldHighlight());
}

bool CSprite::GetClipChildren() { return mClipChildren; }
void CSprite::SetClipChildren(bool clip) { mClipChildren = clip; }

void CSprite::SetPosition(double x, double y, bool world)
{
    if (!world)
    {
        mPosition = Lumo::FPoint(x, y);
        return;
    }
    // A world position goes through the inverse of the parent's world transform. A root uses the
    // default matrix, the same one GetLocalTransform builds on.
    const Lumo::Matrix3 inverse = mParent != nullptr ? mParent->GetWorldTransform().Inverse() : Lumo::Matrix3();
    const Lumo::Vector2 p = inverse.TransformPoint(NarrowToFloat(x), NarrowToFloat(y));
    mPosition = Lumo::FPoint(p.mX, p.mY);
}

// The world position is where the local origin lands.
Lumo::FPoint CSprite::GetPosition(bool world) { return world ? LocalToWorldD(0, 0) : mPosition; }

float CSprite::GetScaleX() { return NarrowToFloat(mScaleX); }
float CSprite::GetScaleY() { return NarrowToFloat(mScaleY); }
void CSprite::SetScaleX(float scale) { mScaleX = scale; }
void CSprite::SetScaleY(float scale) { mScaleY = scale; }
bool CSprite::GetMirrorX() { return mMirrorX; }
bool CSprite::GetMirrorY() { return mMirrorY; }
void CSprite::SetMirrorX(bool mirror) { mMirrorX = mirror; }
void CSprite::SetMirrorY(bool mirror) { mMirrorY = mirror; }
int CSprite::GetShade() { return mShade; }
// Only the overall shade is masked. The R, G and B factors may leave 0..255 and are clamped later
// in ColorFactor.
void CSprite::SetShade(int shade) { mShade = shade & 0xff; }
int CSprite::GetRShade() { return mRShade; }
void CSprite::SetRShade(int shade) { mRShade = shade; }
int CSprite::GetGShade() { return mGShade; }
void CSprite::SetGShade(int shade) { mGShade = shade; }
int CSprite::GetBShade() { return mBShade; }
void CSprite::SetBShade(int shade) { mBShade = shade; }
int CSprite::GetHighlight() { return mHighlight & 0xff; }
void CSprite::SetHighlight(int highlight) { mHighlight = std::min(255, std::max(0, highlight)); }
void CSprite::SetAdditive(bool additive) { mAdditive = additive; }
bool CSprite::GetAdditive() { return mAdditive; }
void CSprite::ToggleAdditive() { mAdditive = !mAdditive; }
bool CSprite::IsVisible() { return mVisible; }
void CSprite::SetVisible(bool visible) { mVisible = visible; }

// Adding half the image's full size moves the origin to the top-left pixel, which matches
// HitTestPixels' row-major indexing.
Lumo::Point CSprite::WorldToLocal(int x, int y)
{
    const Lumo::Vector2 p =
        GetWorldTransform().Inverse().TransformPoint(NarrowToFloat(x), NarrowToFloat(y));
    const Lumo::Image* image = mImage.GetImage();
    const int halfWidth = image != nullptr ? image->mWidth / 2 : 0;
    const int halfHeight = image != nullptr ? image->mHeight / 2 : 0;
    return Lumo::Point(SaturateToInt(static_cast<double>(p.mX) + halfWidth),
                       SaturateToInt(static_cast<double>(p.mY) + halfHeight));
}

Lumo::Point CSprite::LocalToWorld(int x, int y)
{
    const Lumo::Vector2 p = GetWorldTransform().TransformPoint(NarrowToFloat(x), NarrowToFloat(y));
    return Lumo::Point(SaturateToInt(p.mX), SaturateToInt(p.mY));
}

Lumo::FPoint CSprite::WorldToLocalD(double x, double y)
{
    const Lumo::Vector2 p =
        GetWorldTransform().Inverse().TransformPoint(NarrowToFloat(x), NarrowToFloat(y));
    return Lumo::FPoint(p.mX, p.mY);
}

Lumo::FPoint CSprite::LocalToWorldD(double x, double y)
{
    const Lumo::Vector2 p = GetWorldTransform().TransformPoint(NarrowToFloat(x), NarrowToFloat(y));
    return Lumo::FPoint(p.mX, p.mY);
}

bool CSprite::HitTest(int x, int y) { return IsPointInPolygon(x, y, GetCornerPolygon()); }

// A pixel counts as a hit when its top byte, taken as alpha, is nonzero. Rows are mImage's width
// apart.
bool CSprite::HitTestPixels(int x, int y)
{
    Lumo::DDImage* image = mImage.GetDDImage();
    if (image == nullptr)
        return false;
    const Lumo::Point p = WorldToLocal(x, y);
    if (p.mX < 0 || p.mY < 0 || p.mX >= image->mWidth || p.mY >= image->mHeight)
        return false;
    const uint32_t* bits = image->GetBits();
    if (bits == nullptr)
        return false;
    return (bits[static_cast<size_t>(p.mY) * static_cast<size_t>(image->mWidth) + static_cast<size_t>(p.mX)] >>
            24) != 0;
}

// A sprite has nothing of its own to advance; it only passes the time on to its children.
void CSprite::Update(float elapsed)
{
    for (size_t i = 0; i < mChildren.size(); ++i)
    {
        if (CSprite* child = mChildren[i].mSprite)
            child->Update(elapsed);
    }
}

namespace
{
// The node, then each child's subtree in list order, until found says stop; the node it stopped at.
template <typename Found>
CSprite* WalkPreOrder(CSprite* node, const Found& found)
{
    // Stops at the first node found accepts, before visiting that node's children.
    if (found(node))
        return node;
    const int count = node->GetChildCount();
    for (int i = 0; i < count; ++i)
    {
        CSprite* child = node->GetChild(i);
        if (child == nullptr)
            continue;
        if (CSprite* stop = WalkPreOrder(child, found))
            return stop;
    }
    return nullptr;
}

} // namespace

CSprite* FindSprite(CSprite* root, const std::string& name)
{
    if (root == nullptr)
        return nullptr;
    // Both sides are lowered, so matching ignores case. The root itself may match.
    const std::string lowered = Lumo::ToLowerCase(name);
    return WalkPreOrder(root, [&lowered](CSprite* sprite) { return Lumo::ToLowerCase(sprite->GetName()) == lowered; });
}

void FindAllSprites(CSprite* root, const std::string& name, std::list<CSprite*>& list)
{
    if (root == nullptr)
        return;
    const std::string lowered = Lumo::ToLowerCase(name);
    // Returning false keeps the walk going, so every node is visited and the matches are listed in
    // pre-order.
    WalkPreOrder(root, [&lowered, &list](CSprite* sprite) {
        if (Lumo::ToLowerCase(sprite->GetName()) == lowered)
            list.push_back(sprite);
        return false;
    });
}

CSprite* FindParentSprite(CSprite* root, CSprite* sprite)
{
    if (root == nullptr || sprite == nullptr)
        return nullptr;
    // The parent link is used when it is set. Otherwise the walk returns the first node that lists
    // the sprite as a direct child.
    if (CSprite* parent = sprite->GetParent())
        return parent;
    return WalkPreOrder(root, [sprite](CSprite* node) {
        const int count = node->GetChildCount();
        for (int i = 0; i < count; ++i)
        {
            if (node->GetChild(i) == sprite)
                return true;
        }
        return false;
    });
}

CSprite* GetUndecoratedSprite(CSprite* sprite)
{
    // Unwraps nested decorators until a sprite that is not one remains. A null input returns null.
    while (auto* decorator = dynamic_cast<CSpriteDecorator*>(sprite))
        sprite = decorator->GetDecorated();
    return sprite;
}
} // namespace LumoAnimation
