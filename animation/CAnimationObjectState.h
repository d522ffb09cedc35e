#pragma once

#include "framework/base/types/Rect.h"
#include "framework/graphics/SharedImage.h"

#include <luabind/object_fwd.hpp>

#include <iosfwd>
#include <locale>
#include <string>


namespace Lumo
{
class Image;
class XMLItem;
class XMLParser;
class XMLWriter;
} // namespace Lumo

namespace LumoAnimation
{
class CAnimationObject;

// The number readings of every attribute and string value: the longest number at the start of
// the text after leading white space, 0 when there is none. The integer reading saturates.
double ReadDecimal(const std::string& text);
int ReadInteger(const std::string& text);
// A text between double quotes in the form Lua's "%q" gives, so that it reads back as the same
// bytes and never as code. Texts without quotes, backslashes or control bytes are only wrapped.
std::string LuaQuote(const std::string& text);

// A value stamped with a scene time, in seconds.
class AnimationKeyFrame
{
public:
    float mSceneTime = 0.0f;

    virtual ~AnimationKeyFrame() = default;
    virtual bool ReadXML(Lumo::XMLParser* parser, Lumo::XMLItem* item) = 0;
    virtual bool WriteXML(Lumo::XMLWriter* writer) = 0;
    virtual bool HasAttribute(const Lumo::XMLItem* item, const std::string& name) const;
    virtual float GetSceneTime() const { return mSceneTime; }
    virtual void SetSceneTime(float time) { mSceneTime = time; }
};

// Everything that describes an animation object at one moment; a key frame of an object is one
// of these, and the object itself derives from it.
class CAnimationObjectState : public AnimationKeyFrame
{
public:
    std::string mName;
    Lumo::SharedImageHandle mImage;
    std::string mPath;
    Lumo::Rect mBounds;
    double mRotation = 0.0; // radians
    int mAlpha = 255;
    Lumo::FPoint mPosition; // the image centre
    double mScaleX = 1.0;
    double mScaleY = 1.0;
    int mShade = 255;
    bool mAdditive = false;
    bool mMirrorX = false;
    bool mMirrorY = false;
    bool mVisible = true;
    Lumo::FPoint mRotationCenter;
    int mHighlight = 0;

    CAnimationObjectState() = default;
    CAnimationObjectState(const CAnimationObjectState&) = default;
    CAnimationObjectState& operator=(const CAnimationObjectState&) = default;
    // Lua's KeyFrame{...}: see the key list in the source. Anything but a table gives the
    // defaults with the name "(null)".
    explicit CAnimationObjectState(const luabind::object& table);

    // The object's current look, its scene time included.
    void SetFromObject(const CAnimationObject& object);

    bool ReadXML(Lumo::XMLParser* parser, Lumo::XMLItem* item) override;
    bool WriteXML(Lumo::XMLWriter* writer) override;

    virtual Lumo::Rect ParseRect(const std::string& text) const;
    virtual Lumo::FPoint ParsePoint(const std::string& text) const;
    virtual std::string FormatPoint(double x, double y) const;
    virtual std::string FormatRect(int x, int y, int width, int height) const;
    // The key frame's line of an object's Lua text; nothing unless the stream is open and good.
    virtual void WriteLua(std::ostream& stream);

protected:
    // The attributes of the key-frame element, applied to this state.
    void ReadKeyFrameAttributes(Lumo::XMLItem* item);
    // The optional pieces of the Lua text shared by the key frame and the object: rotation to
    // highlight, then scales, flags and the image's "rows", "cols" and "framedelay".
    void WriteLuaTurnAndColourPieces(std::ostream& stream) const;
    void WriteLuaScaleFlagAndImagePieces(std::ostream& stream) const;
};

// Cuts the image into a grid of cels and, when the delay is not -1, gives it a looping frame
// animation over every cel. The image is shared: every user of it sees the change.
void SetImageCels(Lumo::Image* image, int rows, int cols, int frameDelay);

// Numbers in the stream's Lua text in the "C" form for the life of the object.
class ClassicLocaleScope
{
public:
    explicit ClassicLocaleScope(std::ostream& stream);
    ~ClassicLocaleScope();
    ClassicLocaleScope(const ClassicLocaleScope&) = delete;
    ClassicLocaleScope& operator=(const ClassicLocaleScope&) = delete;

private:
    std::ostream& mStream;
    std::locale mSaved;
};

// False for a stream that cannot take the text: a file stream that is not open, or a failed one.
bool IsWritableStream(std::ostream& stream);
} // namespace LumoAnimation
