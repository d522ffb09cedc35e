#pragma once

#include "framework/base/types/Rect.h"
#include "framework/graphics/SharedImage.h"

#include <functional>
#include <string>
#include <vector>

namespace Lumo
{
class MemoryImage;
class XMLItem;
class XMLParser;
class XMLWriter;
} // namespace Lumo

namespace LumoAnimation
{
// The plain record of one sprite's drawable properties. Key-frame animation stores and applies
// whole records; CSprite adds the tree on top.
class CSpriteState
{
public:
    std::string mName = "(null)";
    Lumo::SharedImageHandle mImage;
    std::string mPath;
    Lumo::Rect mClipRect; // active only when width and height are both non-zero
    double mRotation = 0.0; // radians
    int mAlpha = 255;
    Lumo::FPoint mPosition;
    double mScaleX = 1.0;
    double mScaleY = 1.0;
    int mShade = 255;
    int mHighlight = 0;
    bool mAdditive = false;
    bool mMirrorX = false;
    bool mMirrorY = false;
    bool mVisible = true;
    Lumo::FPoint mRotationCenter; // in scaled local coordinates
    int mAnimCel = 0;
    int mNoAlpha = 0;
    std::string mAlphaImage;
    std::string mAlphaGrid;
    int mAlphaColor = 0xffffff;
    std::string mVariant;
    bool mHasFrameMap = false;
    bool mNoPal = false;
    bool mClipChildren = false;
    int mRShade = 255;
    int mGShade = 255;
    int mBShade = 255;
    std::string mText;
    int mTextAlign = -1;

    CSpriteState() = default;
    CSpriteState(const CSpriteState&) = default;
    CSpriteState& operator=(const CSpriteState&) = default;
    virtual ~CSpriteState() = default;

    virtual void Assign(const CSpriteState& other);
    virtual Lumo::Rect ParseRect(const std::string& text);
    virtual Lumo::FPoint ParsePoint(const std::string& text);
    virtual std::string FormatPoint(double x, double y);
    virtual std::string FormatRect(int x, int y, int width, int height);
    // The sprite attributes of the element; no child elements.
    virtual void ReadAttributes(Lumo::XMLParser* parser, Lumo::XMLItem* element);
    // A "SpriteKeyFrame" element with the attributes that differ from the defaults.
    virtual void WriteElement(Lumo::XMLWriter* writer);
    virtual void LoadImageFromAttributes(Lumo::XMLItem* element);
    virtual void WriteImageAttributes(Lumo::XMLWriter* writer);
    // The file's lowest byte becomes the image's alpha, when the sizes agree.
    virtual void ApplyAlphaImage(const std::string& fileName, Lumo::MemoryImage* image);
    // The same for an image of cels: the file is one cel large and serves every cel.
    virtual void ApplyAlphaGrid(const std::string& fileName, Lumo::MemoryImage* image);
    virtual bool HasAttribute(Lumo::XMLItem* element, const std::string& name);
    virtual void ParseIntList(const std::string& text, std::vector<int>& list);

protected:
    // The attributes of the sprite attribute table, in its order, into an open element.
    void WriteStateAttributes(Lumo::XMLWriter* writer);
};

// The element's attribute map holds the name.
bool HasXMLAttribute(const Lumo::XMLItem* element, const std::string& name);
// The attribute's value, or null when the element has no such attribute.
const std::string* FindXMLAttribute(const Lumo::XMLItem* element, const std::string& name);
// Hands every start element that follows to onStart until the end tag of elementName (compared
// exactly) or the end of the input; onStart may read the element's own nested elements.
void ReadChildElements(Lumo::XMLParser* parser, const std::string& elementName,
                       const std::function<void(Lumo::XMLItem& item)>& onStart);
// atoi and atof with the int range saturated: non-numeric text gives 0.
int ParseSpriteInt(const std::string& text);
double ParseSpriteDouble(const std::string& text);
} // namespace LumoAnimation
