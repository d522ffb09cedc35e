/*
 * Draws the decorated sprite's current cel on a distortion mesh shaped as a box of a set stretch
 * width and height, with 2·granularity+2 lines on each axis. Setting a stretch size first checks
 * it against the cel through Fits, which may lower or raise the granularity, then rebuilds the
 * mesh. BuildMesh places the lines with BoxAxis and passes the arrays to FillGrid. Draw renders
 * the resulting draw list, or else the plain sprite with a magenta outline.
 */
#include "animation/BoxDMeshDecorator.h"

#include "animation/SpriteMath.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace LumoAnimation
{
namespace
{
// "%f" as the layout files write it; -1 when the text is no number.
float ParseStretch(const std::string& text)
{
    float value = -1.0f;
    // sscanf returns how many fields it converted; anything but 1 gives -1, the value BoxWidth and
    // BoxHeight treat as no stretch.
    if (std::sscanf(text.c_str(), "%f", &value) != 1)
        return -1.0f;
    return value;
}

float FiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
} // namespace

CBoxDMeshDecorator* FindBoxMeshDecorator(CSprite* sprite)
{
    return FindDecoratorOfClass<CBoxDMeshDecorator>(sprite);
}

void CollectBoxMeshDecorators(CSprite* sprite, std::vector<CBoxDMeshDecorator*>& list)
{
    CollectDecoratorsOfClass(sprite, list);
}

CBoxDMeshDecorator::CBoxDMeshDecorator()
{
    mCols = 2 * kMinGranularity + 2;
    mRows = 2 * kMinGranularity + 2;
    RebuildMesh();
}

CBoxDMeshDecorator::CBoxDMeshDecorator(const CBoxDMeshDecorator& other)
    : CDistortionMeshDecorator(other), mGranularity(other.mGranularity), mStretchWidth(other.mStretchWidth),
      mStretchHeight(other.mStretchHeight)
{
}

CBoxDMeshDecorator::~CBoxDMeshDecorator() = default;

std::string CBoxDMeshDecorator::GetDescription() { return "Box DMesh Decorator"; }

CSprite* CBoxDMeshDecorator::Clone(bool deep) { return CloneDecorator(*this, deep); }

int CBoxDMeshDecorator::GetGranularity() { return mGranularity; }

void CBoxDMeshDecorator::SetGranularity(int granularity)
{
    // The value is clamped to kMinGranularity..kMaxGranularity, and an unchanged value returns
    // before the line counts and mesh are rebuilt; granularity 3 gives 8 lines per axis.
    granularity = std::min(kMaxGranularity, std::max(kMinGranularity, granularity));
    if (granularity == mGranularity)
        return;
    mGranularity = granularity;
    SetCols(2 * granularity + 2);
    SetRows(2 * granularity + 2);
    RebuildMesh();
}

float CBoxDMeshDecorator::GetStretchHeight() { return mStretchHeight; }
float CBoxDMeshDecorator::GetStretchWidth() { return mStretchWidth; }

Lumo::Rect CBoxDMeshDecorator::CurrentCel()
{
    Lumo::Image* image = GetDecoratedImage();
    return image != nullptr ? SpriteCelRect(image, mDecorated->GetAnimCel()) : Lumo::Rect();
}

bool CBoxDMeshDecorator::Fits(float size, int celSize, int lines)
{
    // When there is no image, or the size is not positive (this includes NaN and the -1 no-stretch
    // value), the size always fits.
    if (GetDecoratedImage() == nullptr || !(size > 0.0f))
        return true;
    const double twice = 2.0 * celSize;
    // Tries each granularity below the current one, lowest first, and keeps the first whose step
    // 2·celSize/(2i+1) is under size. With a 64-pixel cel and size 20, i=2 gives 25.6 and i=3
    // gives about 18.3, so 3 is chosen if it lies in that range.
    for (int i = kMinGranularity; i < mGranularity; ++i)
    {
        if (static_cast<float>(twice / (2 * i + 1)) < size)
        {
            SetGranularity(i);
            return true;
        }
    }
    // Otherwise the current line count decides: with 8 lines and a 64-pixel cel, the size must
    // exceed 16.
    return lines > 0 && static_cast<float>(twice / lines) < size;
}

bool CBoxDMeshDecorator::FitsStretchWidth(float width) { return Fits(width, CurrentCel().mWidth, mCols); }

bool CBoxDMeshDecorator::FitsStretchHeight(float height) { return Fits(height, CurrentCel().mHeight, mRows); }

void CBoxDMeshDecorator::Stretch(float size, bool (CBoxDMeshDecorator::*fits)(float), float& field)
{
    // A NaN or infinite size becomes -1, which always fits and leaves the box at the cel's own
    // size.
    size = FiniteOr(size, -1.0f);
    if (!(this->*fits)(size))
    {
        // Granularity climbs one level at a time until the size fits or kMaxGranularity is
        // reached; the size is stored whether or not it ever fits.
        while (mGranularity < kMaxGranularity)
        {
            SetGranularity(mGranularity + 1);
            if ((this->*fits)(size))
                break;
        }
    }
    field = size;
    RebuildMesh();
}

void CBoxDMeshDecorator::SetStretchWidth(float width)
{
    Stretch(width, &CBoxDMeshDecorator::FitsStretchWidth, mStretchWidth);
}

void CBoxDMeshDecorator::SetStretchHeight(float height)
{
    Stretch(height, &CBoxDMeshDecorator::FitsStretchHeight, mStretchHeight);
}

float CBoxDMeshDecorator::BoxWidth(const Lumo::Rect& cel) const
{
    // A stretch that is not positive, such as -1, leaves the box the size of the cel.
    return mStretchWidth > 0.0f ? mStretchWidth : static_cast<float>(cel.mWidth);
}

float CBoxDMeshDecorator::BoxHeight(const Lumo::Rect& cel) const
{
    return mStretchHeight > 0.0f ? mStretchHeight : static_cast<float>(cel.mHeight);
}

namespace
{
// Positions and texture fractions of one axis of the box grid. The outer strips are one and a
// half geometry steps wide but sample one geometry step of texture, so the frame's border keeps
// its pixel size while the inner part stretches.
void BoxAxis(int lines, float box, float celStart, float celSize, float imageSize, std::vector<float>& pos,
             std::vector<float>& tex)
{
    const size_t n = static_cast<size_t>(lines);
    pos.assign(n, 0.0f);
    tex.assign(n, 0.0f);
    // With 6 lines, box 120 and a 60-pixel cel at 0 in a 60-pixel image: step is 20 and texStep is
    // 10, the positions are -60, -30, -10, 10, 30, 60, and the texture pixels are 0, 20, 25, 35,
    // 40, 60, each divided by imageSize.
    const float step = box / static_cast<float>(lines);
    const float texStep = celSize / static_cast<float>(lines);
    for (size_t j = 0; j < n; ++j)
    {
        pos[j] = -box / 2.0f + (static_cast<float>(j) + 0.5f) * step;
        tex[j] = (celStart + (static_cast<float>(j) + 0.5f) * texStep) / imageSize;
    }
    // The second and second-last texture lines sit one geometry step, not one texture step, inside
    // the cel's edges; the end lines are then pinned to the box edges and the cel edges.
    tex[1] = (celStart + step) / imageSize;
    tex[n - 2] = (celStart + celSize - step) / imageSize;
    pos[0] = -box / 2.0f;
    pos[n - 1] = box / 2.0f;
    tex[0] = celStart / imageSize;
    tex[n - 1] = (celStart + celSize) / imageSize;
}
} // namespace

void CBoxDMeshDecorator::BuildMesh()
{
    Lumo::Image* image = GetDecoratedImage();
    // Without a built mesh or an image there is nothing to fill, so the full RebuildMesh runs
    // instead.
    if (mResetMesh.empty() || mWorkingMesh.empty() || image == nullptr)
    {
        RebuildMesh();
        return;
    }
    const Lumo::Rect cel = CurrentCel();
    // Image sizes below 1 are raised to 1, so the texture fractions never divide by zero.
    const float width = static_cast<float>(std::max(image->mWidth, 1));
    const float height = static_cast<float>(std::max(image->mHeight, 1));
    std::vector<float> xs, us, ys, vs;
    BoxAxis(mBuiltCols, BoxWidth(cel), static_cast<float>(cel.mX), static_cast<float>(cel.mWidth), width, xs, us);
    BoxAxis(mBuiltRows, BoxHeight(cel), static_cast<float>(cel.mY), static_cast<float>(cel.mHeight), height, ys, vs);
    FillGrid(xs, ys, us, vs);
}

void CBoxDMeshDecorator::Draw(Lumo::Graphics* g, bool outline)
{
    RefreshDrawList(g);
    Lumo::Image* image = GetDecoratedImage();
    // The list needs more than two entries to draw; the graphics state is pushed so that the
    // additive mode ends with this call.
    if (mDrawList.size() > 2 && image != nullptr)
    {
        g->PushState();
        if (GetAdditive())
            g->SetDrawMode(Lumo::DrawModeAdditive);
        // An invisible decorated sprite skips only its triangles; the outline, debug mesh and
        // children are still drawn.
        if (mDecorated->IsVisible())
            DrawMeshTriangles(g, image);
        if (outline)
            DrawOutline(g, Lumo::Color(170, 170, 255));
        if (mDebugMesh)
            DrawDebugMesh(g);
        DrawChildren(g, outline);
        g->PopState();
        return;
    }
    // A box without a drawable mesh shows its decorated sprite and a magenta mark.
    if (mDecorated)
        mDecorated->Draw(g, outline);
    DrawOutline(g, Lumo::Color(255, 0, 255));
}

void CBoxDMeshDecorator::DrawChildren(Lumo::Graphics* g, bool outline)
{
    if (mDecorated == nullptr)
        return;
    g->PushState();
    if (mDecorated->GetClipChildren())
    {
        const Lumo::FPoint c = mDecorated->GetPosition(true);
        // The clip is centred on GetPosition(true) of the decorated sprite and sized by the stored
        // stretch values, not by BoxWidth and BoxHeight; each number is saturated to
        // kCoordinateLimit.
        g->SetClipRect(SaturateToInt(c.mX - mStretchWidth / 2.0, kCoordinateLimit),
                       SaturateToInt(c.mY - mStretchHeight / 2.0, kCoordinateLimit),
                       SaturateToInt(mStretchWidth, kCoordinateLimit), SaturateToInt(mStretchHeight, kCoordinateLimit));
    }
    mDecorated->DrawChildren(g, false);
    g->PopState();
}

std::vector<Lumo::FPoint> CBoxDMeshDecorator::GetCornerPolygon()
{
    std::vector<Lumo::FPoint> polygon;
    if (GetDecoratedImage() == nullptr)
        return polygon;
    const Lumo::Rect cel = CurrentCel();
    const int w = SaturateToInt(BoxWidth(cel), kCoordinateLimit);
    const int h = SaturateToInt(BoxHeight(cel), kCoordinateLimit);
    // Integer division truncates toward zero, so a width of 101 gives left -50 and a right edge at
    // 51.
    const int left = w / -2;
    const int top = h / -2;
    CSprite* parent = mDecorated->GetParent();
    // The corners go through the parent's world transform, or the identity when there is no
    // parent; the fifth corner repeats the first to close the outline.
    const Lumo::Matrix3 m = parent != nullptr ? parent->GetWorldTransform() : Lumo::Matrix3();
    const int corners[5][2] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}, {left, top}};
    polygon.reserve(5);
    for (const auto& corner : corners)
    {
        const Lumo::Vector2 p = m.TransformPoint(static_cast<float>(corner[0]), static_cast<float>(corner[1]));
        polygon.emplace_back(SaturateToInt(p.mX, kCoordinateLimit), SaturateToInt(p.mY, kCoordinateLimit));
    }
    return polygon;
}

// The stretch sizes are set before the decorated sprite (and its image) is read, so reading
// never adjusts the granularity.
void CBoxDMeshDecorator::ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    if (element == nullptr)
        return;
    // Granularity is read before cols, so an explicit cols value overrides the count that
    // granularity sets; a stretch that cannot be read becomes -1.
    if (const std::string* granularity = FindXMLAttribute(element, "granularity"))
        SetGranularity(ParseSpriteInt(*granularity));
    if (const std::string* cols = FindXMLAttribute(element, "cols"))
        SetCols(ParseSpriteInt(*cols));
    if (const std::string* width = FindXMLAttribute(element, "stretch_width"))
        SetStretchWidth(ParseStretch(*width));
    if (const std::string* height = FindXMLAttribute(element, "stretch_height"))
        SetStretchHeight(ParseStretch(*height));
    // Once the decorated sprite is read, a stretch still at exactly -1 takes the current cel's
    // size.
    ReadMeshBody(parser, element, [this] {
        if (GetDecoratedImage() == nullptr)
            return;
        const Lumo::Rect cel = CurrentCel();
        if (mStretchHeight == -1.0f)
            mStretchHeight = static_cast<float>(cel.mHeight);
        if (mStretchWidth == -1.0f)
            mStretchWidth = static_cast<float>(cel.mWidth);
    });
}

void CBoxDMeshDecorator::WriteElement(Lumo::XMLWriter* writer)
{
    writer->StartElement("CBoxDMeshDecorator");
    // A granularity of 1 or lower is left out; stretch sizes are written only when there is an
    // image, and only when they differ from the cel's size.
    if (mGranularity > 1)
        writer->WriteAttributeInt("granularity", mGranularity);
    if (GetDecoratedImage() != nullptr)
    {
        const Lumo::Rect cel = CurrentCel();
        if (mStretchWidth != static_cast<float>(cel.mWidth))
            writer->WriteAttributeFloat("stretch_width", mStretchWidth);
        if (mStretchHeight != static_cast<float>(cel.mHeight))
            writer->WriteAttributeFloat("stretch_height", mStretchHeight);
    }
    CSpriteMarkDirtyDecorator::WriteElement(writer);
    writer->StopElement();
}
} // namespace LumoAnimation
