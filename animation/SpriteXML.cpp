// The sprite element vocabulary: the attributes of one state, the image attributes and the child
// elements of a sprite, read and written.
#include "animation/Sprite.h"
#include "animation/SpriteFactory.h"
#include "animation/SpriteMath.h"
#include "animation/SpriteServices.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"
#include "framework/graphics/DDImage.h"
#include "framework/graphics/FrameAnimation.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace LumoAnimation
{
namespace
{
// The element must not be null; unlike FindXMLAttribute there is no check.
const std::string* FindAttribute(const Lumo::XMLItem* element, const char* name)
{
    const auto found = element->mAttributes.find(name);
    return found == element->mAttributes.end() ? nullptr : &found->second;
}

// Case-insensitive; any other text, including "1" or "yes", reads as false.
bool IsTrue(const std::string& text) { return Lumo::ToLowerCase(text) == "true"; }

int ParseHexColor(const std::string& text)
{
    // Base 16 accepts an optional "0x" prefix, which is how WriteImageAttributes writes the
    // colour, so "0xFF00FF" reads back as 0xFF00FF.
    return static_cast<int>(static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 16)));
}

// ParseAnimType returns the index and WriteImageAttributes indexes by the stored type, so the
// order here must follow the type values.
const char* const kAnimNames[] = {"none", "once", "pingpong", "loop"}; // by FrameAnimType

int ParseAnimType(const std::string& text)
{
    const std::string lowered = Lumo::ToLowerCase(text);
    // Compared lower-cased, so "Loop" matches; unknown names fall back to FrameAnimNone.
    for (int type = 0; type < 4; ++type)
    {
        if (lowered == kAnimNames[type])
            return type;
    }
    return Lumo::FrameAnimNone;
}

std::string JoinInts(const std::vector<int>& values, size_t count)
{
    std::string text;
    // Stops at count or at the end of values: {1,2,3} with count 2 gives "1,2"; none gives empty
    // text.
    for (size_t i = 0; i < count && i < values.size(); ++i)
    {
        if (i > 0)
            text += ',';
        text += std::to_string(values[i]);
    }
    return text;
}

// The length the record would reach, counted wide: a record whose frames or total time would not
// fit an int is no animation.
bool AnimationFits(const Lumo::FrameAnimation& anim, int64_t celCount, int beginDelay, int endDelay)
{
    // Frames are the cels, at least 1; ping-pong plays them forth and back without repeating the
    // ends, so 10 cels give 18; a frame map replaces this with its own length.
    int64_t frames = std::max<int64_t>(celCount, 1);
    if (anim.mType == Lumo::FrameAnimPingPong && celCount > 1)
        frames = 2 * celCount - 2;
    if (!anim.mFrameMap.empty())
        frames = static_cast<int64_t>(anim.mFrameMap.size());
    // The longest single delay of any kind, at least 1, bounds every frame: 18 frames with a delay
    // of 200000000 give 3.6e9, over INT_MAX, so false.
    int64_t longest = std::max({anim.mFrameDelay, beginDelay, endDelay, 1});
    for (int delay : anim.mPerFrameDelays)
        longest = std::max<int64_t>(longest, delay);
    return frames * longest <= INT_MAX;
}
} // namespace

// Attributes absent from the element keep their current values, so a key frame changes only what
// it names; the parser goes unused here.
void CSpriteState::ReadAttributes(Lumo::XMLParser*, Lumo::XMLItem* element)
{
    if (element == nullptr)
        return;
    if (const std::string* v = FindAttribute(element, "additive"))
        mAdditive = IsTrue(*v);
    if (const std::string* v = FindAttribute(element, "name"))
        mName = *v;
    if (const std::string* v = FindAttribute(element, "scale_x"))
        mScaleX = NarrowToFloat(ParseSpriteDouble(*v));
    if (const std::string* v = FindAttribute(element, "scale_y"))
        mScaleY = NarrowToFloat(ParseSpriteDouble(*v));
    if (const std::string* v = FindAttribute(element, "path"))
    {
        // The image is loaded as soon as "path" is seen, from the whole element, so its own image
        // attributes are read there whatever their order.
        mPath = *v;
        LoadImageFromAttributes(element);
    }
    if (const std::string* v = FindAttribute(element, "rotation_center"))
        mRotationCenter = ParsePoint(*v);
    if (const std::string* v = FindAttribute(element, "rotation"))
        mRotation = NarrowToFloat(ParseSpriteDouble(*v));
    if (const std::string* v = FindAttribute(element, "alpha"))
        mAlpha = ParseSpriteInt(*v);
    if (const std::string* v = FindAttribute(element, "shade"))
        mShade = ParseSpriteInt(*v);
    if (const std::string* v = FindAttribute(element, "highlight"))
        mHighlight = ParseSpriteInt(*v);
    if (const std::string* v = FindAttribute(element, "r_shade"))
        mRShade = ParseSpriteInt(*v);
    if (const std::string* v = FindAttribute(element, "g_shade"))
        mGShade = ParseSpriteInt(*v);
    if (const std::string* v = FindAttribute(element, "b_shade"))
        mBShade = ParseSpriteInt(*v);
    if (const std::string* v = FindAttribute(element, "position"))
        mPosition = ParsePoint(*v);
    if (const std::string* v = FindAttribute(element, "mirror_x"))
        mMirrorX = IsTrue(*v);
    if (const std::string* v = FindAttribute(element, "mirror_y"))
        mMirrorY = IsTrue(*v);
    if (const std::string* v = FindAttribute(element, "visible"))
        mVisible = IsTrue(*v);
    if (const std::string* v = FindAttribute(element, "anim_cel"))
        mAnimCel = ParseSpriteInt(*v);
    if (const std::string* v = FindAttribute(element, "clip_rect"))
    {
        // Within the coordinate limit, so that intersecting it with other rectangles stays defined.
        const Lumo::Rect rect = ParseRect(*v);
        auto limit = [](int value) { return std::min(kCoordinateLimit, std::max(-kCoordinateLimit, value)); };
        mClipRect = Lumo::Rect(limit(rect.mX), limit(rect.mY), limit(rect.mWidth), limit(rect.mHeight));
    }
    // Only presence counts: any value sets the flag, and an element without it does not clear it.
    if (FindAttribute(element, "clip_children") != nullptr)
        mClipChildren = true;
    // Decoded here to match the encoding that WriteStateAttributes applies before the writer's
    // own.
    if (const std::string* v = FindAttribute(element, "text"))
        mText = Lumo::XMLDecodeEntities(*v);
    if (const std::string* v = FindAttribute(element, "text_align"))
        mTextAlign = ParseSpriteInt(*v);
}

void CSpriteState::WriteElement(Lumo::XMLWriter* writer)
{
    if (writer == nullptr)
        return;
    writer->StartElement("SpriteKeyFrame");
    WriteStateAttributes(writer);
    writer->StopElement();
}

// Only what differs from the defaults; the text is encoded here and once more by the writer.
void CSpriteState::WriteStateAttributes(Lumo::XMLWriter* writer)
{
    // The name is always written, even the default "(null)".
    writer->WriteAttribute("name", mName);
    if (!mPath.empty())
        writer->WriteAttribute("path", mPath);
    // Written right after the path, and only when an image is loaded.
    WriteImageAttributes(writer);
    if (mRotation != 0.0)
        writer->WriteAttributeFloat("rotation", NarrowToFloat(mRotation));
    // Written when either coordinate is non-zero, as one "x,y" value.
    if (mRotationCenter.mX != 0.0 || mRotationCenter.mY != 0.0)
        writer->WriteAttribute("rotation_center", FormatPoint(mRotationCenter.mX, mRotationCenter.mY));
    if (mAlpha != 255)
        writer->WriteAttributeInt("alpha", mAlpha);
    if (mPosition.mX != 0.0 || mPosition.mY != 0.0)
        writer->WriteAttribute("position", FormatPoint(mPosition.mX, mPosition.mY));
    if (mShade != 255)
        writer->WriteAttributeInt("shade", mShade);
    if (mHighlight != 0)
        writer->WriteAttributeInt("highlight", mHighlight);
    if (mRShade != 255)
        writer->WriteAttributeInt("r_shade", mRShade);
    if (mGShade != 255)
        writer->WriteAttributeInt("g_shade", mGShade);
    if (mBShade != 255)
        writer->WriteAttributeInt("b_shade", mBShade);
    if (mAnimCel != 0)
        writer->WriteAttributeInt("anim_cel", mAnimCel);
    if (mScaleX != 1.0)
        writer->WriteAttributeFloat("scale_x", NarrowToFloat(mScaleX));
    if (mScaleY != 1.0)
        writer->WriteAttributeFloat("scale_y", NarrowToFloat(mScaleY));
    if (mMirrorX)
        writer->WriteAttribute("mirror_x", "true");
    if (mMirrorY)
        writer->WriteAttribute("mirror_y", "true");
    if (mAdditive)
        writer->WriteAttribute("additive", "true");
    if (!mVisible)
        writer->WriteAttribute("visible", "false");
    // Only a rectangle of positive width and height is written; one of negative size read from a
    // file is dropped on save.
    if (mClipRect.mWidth > 0 && mClipRect.mHeight > 0)
        writer->WriteAttribute("clip_rect",
                               FormatRect(mClipRect.mX, mClipRect.mY, mClipRect.mWidth, mClipRect.mHeight));
    // A bare attribute name, which ReadAttributes reads by presence.
    if (mClipChildren)
        writer->WriteAttributeName("clip_children");
    if (!mText.empty())
        writer->WriteAttribute("text", Lumo::XMLEncodeEntities(mText));
    if (mTextAlign != -1)
        writer->WriteAttributeInt("text_align", mTextAlign);
}

void CSpriteState::LoadImageFromAttributes(Lumo::XMLItem* element)
{
    // Reached from ReadAttributes whenever the element has "path"; an empty path returns before
    // any image setting changes.
    if (element == nullptr)
        return;
    if (const std::string* v = FindAttribute(element, "path"))
        mPath = *v;
    if (mPath.empty())
        return;

    auto has = [element](const char* name) { return FindAttribute(element, name) != nullptr; };
    auto intOr = [element](const char* name, int fallback) {
        const std::string* v = FindAttribute(element, name);
        return v != nullptr ? ParseSpriteInt(*v) : fallback;
    };
    // Presence flags, reset on every load, so an element without them turns them off.
    mNoPal = has("nopal");
    mNoAlpha = has("noalpha") ? 1 : 0;
    const std::string* alphaColor = FindAttribute(element, "alphacolor");
    // Without "alphacolor" the colour returns to 0xffffff, the value WriteImageAttributes leaves
    // out.
    mAlphaColor = alphaColor != nullptr ? ParseHexColor(*alphaColor) : 0xffffff;
    if (const std::string* v = FindAttribute(element, "alphaimage"))
        mAlphaImage = *v;
    if (const std::string* v = FindAttribute(element, "alphagrid"))
        mAlphaGrid = *v;
    if (const std::string* v = FindAttribute(element, "variant"))
        mVariant = *v;
    // "nobits" always purges, "nobits3d" only with 3D acceleration and "nobits2d" only without it.
    const bool purge = has("nobits") || (has("nobits3d") && IsSprite3DAccelerated()) ||
                       (has("nobits2d") && !IsSprite3DAccelerated());
    int rows = intOr("rows", 1);
    int cols = intOr("cols", 1);
    // An explicit "total" wins; otherwise rows times cols, multiplied in 64 bits so that large
    // grids cannot overflow.
    int64_t total = has("total") ? intOr("total", 0) : static_cast<int64_t>(rows) * cols;

    Lumo::FrameAnimation anim;
    int beginDelay = 0;
    int endDelay = 0;
    if (const std::string* v = FindAttribute(element, "anim"))
        anim.mType = ParseAnimType(*v);
    // Delays and the frame map are read only for a known animation type; otherwise they are
    // ignored.
    if (anim.mType != Lumo::FrameAnimNone)
    {
        anim.mFrameDelay = intOr("framedelay", 1);
        beginDelay = intOr("begindelay", 0);
        endDelay = intOr("enddelay", 0);
        if (const std::string* v = FindAttribute(element, "perframedelay"))
            ParseIntList(*v, anim.mPerFrameDelays);
        if (const std::string* v = FindAttribute(element, "framemap"))
        {
            ParseIntList(*v, anim.mFrameMap);
            mHasFrameMap = true;
        }
    }

    bool isNew = false;
    {
        // The alpha colour scope covers only the fetch of the shared image; isNew tells whether
        // this call created it.
        ScopedAlphaOnlyColor color(mAlphaColor);
        mImage = GetSpriteSharedImage(mPath, mVariant, &isNew);
    }
    Lumo::DDImage* image = mImage.GetDDImage();
    // Without an image the state fields read above stay set, but no cel grid, flags or animation
    // are applied.
    if (image == nullptr)
        return;

    // A grid finer than the image's pixels, or cels beyond it, would only lead outside the image.
    rows = std::min(std::max(rows, 1), std::max(image->mHeight, 1));
    cols = std::min(std::max(cols, 1), std::max(image->mWidth, 1));
    // The cel total is kept between 0 and the grid: total 20 on a 4x4 grid becomes 16, a negative
    // total becomes 0.
    total = std::min<int64_t>(std::max<int64_t>(total, 0), static_cast<int64_t>(rows) * cols);
    const int celCount = static_cast<int>(std::min<int64_t>(total, INT_MAX));
    if (anim.mType != Lumo::FrameAnimNone)
    {
        // An animation too long for an int is dropped to FrameAnimNone, so no frame animation is
        // attached below.
        if (AnimationFits(anim, celCount, beginDelay, endDelay))
            anim.Compute(celCount, beginDelay, endDelay);
        else
            anim.mType = Lumo::FrameAnimNone;
    }

    // The alpha files are merged once, by the load that made the image; the grid they are cut
    // to is the one these attributes give.
    if (isNew && (!mAlphaImage.empty() || !mAlphaGrid.empty()))
    {
        // Set before the merge because ApplyAlphaGrid cuts the image by mCelRows and mCelCols.
        image->mCelRows = rows;
        image->mCelCols = cols;
        image->mCelCount = celCount;
        if (!mAlphaImage.empty())
            ApplyAlphaImage(mAlphaImage, image);
        if (!mAlphaGrid.empty())
            ApplyAlphaGrid(mAlphaGrid, image);
    }

    // Recomputed after the alpha files may have changed the pixels.
    image->UpdateAlphaFlags();
    if (purge)
        image->mPurgeWanted = true;
    if (has("ddsurface"))
    {
        // Only an image left without alpha after the recount is marked for a DD surface and for
        // purging.
        image->UpdateAlphaFlags();
        if (!image->mHasAlpha)
        {
            image->mWantDDSurface = true;
            image->mPurgeWanted = true;
        }
    }
    // Palettized now when the image has no surface yet; otherwise it is only marked to be done
    // again.
    if (!mNoPal)
    {
        if (!image->mSurface)
            image->Palettize();
        else
            image->mRepalettize = true;
    }
    if (has("a4r4g4b4"))
        image->mTextureFlags |= Lumo::TextureFlagA4R4G4B4;
    if (has("a8r8g8b8"))
        image->mTextureFlags |= Lumo::TextureFlagA8R8G8B8;
    if (has("minsubdivide"))
        image->mTextureFlags |= Lumo::TextureFlagMinSubdivide;
    // The image gets its own copy of the computed animation.
    if (anim.mType != Lumo::FrameAnimNone)
        image->mFrameAnim = std::make_unique<Lumo::FrameAnimation>(anim);
    // Set on every load, of shared images too, so the grid of the last element read for that image
    // stays.
    image->mCelRows = rows;
    image->mCelCols = cols;
    image->mCelCount = celCount;
    // Purged last, after "nobits" and "ddsurface" have both had their say on mPurgeWanted.
    if (image->mPurgeWanted)
        image->PurgeBits();
}

void CSpriteState::WriteImageAttributes(Lumo::XMLWriter* writer)
{
    if (writer == nullptr)
        return;
    Lumo::DDImage* image = mImage.GetDDImage();
    if (image == nullptr)
        return;
    if (mNoPal)
        writer->WriteAttributeName("nopal");
    if (image->mTextureFlags & Lumo::TextureFlagA4R4G4B4)
        writer->WriteAttributeName("a4r4g4b4");
    if (image->mWantDDSurface)
        writer->WriteAttributeName("ddsurface");
    // Any purge request, whether from nobits3d, nobits2d or ddsurface, is written back as
    // "nobits".
    if (image->mPurgeWanted)
        writer->WriteAttributeName("nobits");
    if (image->mTextureFlags & Lumo::TextureFlagA8R8G8B8)
        writer->WriteAttributeName("a8r8g8b8");
    if (image->mTextureFlags & Lumo::TextureFlagMinSubdivide)
        writer->WriteAttributeName("minsubdivide");
    if (mNoAlpha)
        writer->WriteAttributeName("noalpha");
    if (!mAlphaImage.empty())
        writer->WriteAttribute("alphaimage", mAlphaImage);
    if (!mAlphaGrid.empty())
        writer->WriteAttribute("alphagrid", mAlphaGrid);
    if (mAlphaColor != 0xffffff)
        writer->WriteAttribute("alphacolor", Lumo::FormatString("0x%X", static_cast<unsigned>(mAlphaColor)));
    if (!mVariant.empty())
        writer->WriteAttribute("variant", mVariant);
    if (image->mCelRows != 1)
        writer->WriteAttributeInt("rows", image->mCelRows);
    if (image->mCelCols != 1)
        writer->WriteAttributeInt("cols", image->mCelCols);
    // Compared in 64 bits; "total" appears only when it differs from rows times cols.
    if (static_cast<int64_t>(image->mCelCount) != static_cast<int64_t>(image->mCelRows) * image->mCelCols)
        writer->WriteAttributeInt("total", image->mCelCount);
    const Lumo::FrameAnimation* anim = image->mFrameAnim.get();
    if (anim == nullptr)
        return;
    // A type outside the name table is written as "none".
    writer->WriteAttribute("anim", anim->mType >= 0 && anim->mType < 4 ? kAnimNames[anim->mType] : "none");
    const std::vector<int>& delays = anim->mPerFrameDelays;
    // Uniform when every delay but the first and last equals the frame delay; with fewer than
    // three delays the loop never runs.
    bool uniform = true;
    for (size_t i = 1; i + 1 < delays.size(); ++i)
        uniform = uniform && delays[i] == anim->mFrameDelay;
    if (uniform)
    {
        // Delays {5,2,2,2,7} with frame delay 2 give framedelay 2, begindelay 5 and enddelay 7,
        // with no list.
        if (anim->mFrameDelay != 1)
            writer->WriteAttributeInt("framedelay", anim->mFrameDelay);
        if (!delays.empty() && delays.front() != anim->mFrameDelay)
            writer->WriteAttributeInt("begindelay", delays.front());
        if (!delays.empty() && delays.back() != anim->mFrameDelay)
            writer->WriteAttributeInt("enddelay", delays.back());
    }
    else
    {
        writer->WriteAttribute("perframedelay", JoinInts(delays, delays.size()));
    }
    if (mHasFrameMap)
    {
        const std::vector<int>& map = anim->mFrameMap;
        // For ping-pong only the first (size+2)/2 entries are written: 8 entries give 5.
        const size_t count = anim->mType == Lumo::FrameAnimPingPong ? (map.size() + 2) / 2 : map.size();
        writer->WriteAttribute("framemap", JoinInts(map, count));
    }
}

void CSprite::ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element)
{
    // The sprite's own attributes come first, then its child elements up to the end tag of the
    // element's name.
    CSpriteState::ReadAttributes(parser, element);
    if (parser == nullptr || element == nullptr)
        return;
    ReadChildElements(parser, element->mValue, [this, parser](Lumo::XMLItem& item) {
        // An element naming an existing child refines it; the first such child reads it.
        const std::string lowered = Lumo::ToLowerCase(item.mValue);
        for (const SpriteChild& child : mChildren)
        {
            // Names are compared lower-cased, so the child's name matches in any case.
            if (child.mSprite != nullptr && Lumo::ToLowerCase(child.mSprite->GetName()) == lowered)
            {
                child.mSprite->ReadAttributes(parser, &item);
                return;
            }
        }
        // An element of no known key is passed over; its nested elements count as ours.
        if (CSprite* sprite = CreateSprite(item.mValue))
        {
            sprite->ReadAttributes(parser, &item);
            AddChild(sprite, true);
        }
    });
}

void CSprite::WriteElement(Lumo::XMLWriter* writer) { WriteSpriteElement(writer, "Sprite"); }

// State attributes go out before the children, each child writing its own element nested inside
// this one; null children are skipped.
void CSprite::WriteSpriteElement(Lumo::XMLWriter* writer, const char* elementName)
{
    if (writer == nullptr)
        return;
    writer->StartElement(elementName);
    WriteStateAttributes(writer);
    for (const SpriteChild& child : mChildren)
    {
        if (child.mSprite != nullptr)
            child.mSprite->WriteElement(writer);
    }
    writer->StopElement();
}
} // namespace LumoAnimation
