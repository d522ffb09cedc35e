// The state of an animation object and its key frame: number and point texts, the key-frame
// element, its Lua text line and the KeyFrame{...} table constructor.
#include "animation/CAnimationObjectState.h"

#include "animation/CAnimationObject.h"
#include "animation/CAnimationObjectLua.h"
#include "animation/SpriteMath.h"
#include "animation/SpriteServices.h"
#include "framework/base/util/NumberText.h"
#include "framework/base/util/StringUtils.h"
#include "framework/base/xml/XMLParser.h"
#include "framework/base/xml/XMLWriter.h"
#include "framework/graphics/FrameAnimation.h"
#include "framework/graphics/Image.h"

#include <luabind/object.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdint>
#include <memory>
#include <cmath>
#include <fstream>
#include <ostream>

namespace LumoAnimation
{
namespace
{
// The text after leading white space and one sign, when a digit or a decimal point follows.
const char* NumberStart(const std::string& text, bool& negative)
{
    // Skips leading white space before the sign check, casting to unsigned char so bytes above 127
    // stay valid input for isspace. For example, "  -3.5" sets negative and returns a pointer at
    // "3.5"; "abc" or a lone "-" returns nullptr.
    const char* p = text.c_str();
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // The sign is noted here and both '-' and '+' are stepped over, so from_chars only ever sees
    // the unsigned magnitude. The caller applies the sign afterwards, which treats "+2" and "-2"
    // the same way.
    negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p)) && *p != '.')
        return nullptr;
    return p;
}

// Compares case-insensitively, so "TRUE" and "True" count as true. Any other text, including "1"
// or "yes", gives false.
bool IsTrueText(const std::string& text) { return Lumo::ToLowerCase(text) == "true"; }
} // namespace

// Reading stops at the first character that cannot continue the number. For example, "  -2.5px"
// reads 2.5 and is negated to -2.5, while text that does not start with a digit or point gives 0.
double ReadDecimal(const std::string& text)
{
    bool negative = false;
    const char* p = NumberStart(text, negative);
    if (p == nullptr)
        return 0.0;
    double value = 0.0;
    // from_chars never looks at the locale; out-of-range texts leave 0.
    std::from_chars(p, text.c_str() + text.size(), value, std::chars_format::general);
    return negative ? -value : value;
}

int ReadInteger(const std::string& text) { return Lumo::ParseIntSaturated(text); }

// For example, a"b becomes "a\"b". A newline is written as a backslash followed by the real
// newline, which Lua reads back as a newline inside the string.
std::string LuaQuote(const std::string& text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        switch (c)
        {
        case '"':
        case '\\':
        case '\n':
            out += '\\';
            out += c;
            break;
        // A raw carriage return is written as the escape \r, so the Lua reader gives back the same
        // byte.
        case '\r':
            out += "\\r";
            break;
        // The nul byte uses the full three-digit escape so that a digit after it cannot extend the
        // escape. A nul followed by '7' is written as \0007, which reads back as those two bytes.
        case '\0':
            out += "\\000";
            break;
        default:
            out += c;
        }
    }
    out += '"';
    return out;
}

// A default-constructed std::ofstream that was never opened still reports good(), so that case has
// to be caught through the cast first.
bool IsWritableStream(std::ostream& stream)
{
    if (auto* file = dynamic_cast<std::ofstream*>(&stream); file != nullptr && !file->is_open())
        return false;
    return stream.good();
}

// imbue returns the locale it replaces, so mSaved captures the caller's locale in the same step
// that installs the classic one. The destructor restores it, which also happens when a writer
// returns early.
ClassicLocaleScope::ClassicLocaleScope(std::ostream& stream)
    : mStream(stream), mSaved(stream.imbue(std::locale::classic()))
{
}

ClassicLocaleScope::~ClassicLocaleScope() { mStream.imbue(mSaved); }

// find is used rather than operator[], which would insert an empty attribute. Because of this, the
// value lookups in ReadKeyFrameAttributes only run for names already present.
bool AnimationKeyFrame::HasAttribute(const Lumo::XMLItem* item, const std::string& name) const
{
    return item != nullptr && item->mAttributes.find(name) != item->mAttributes.end();
}

// The object is sliced to its state base and every field is copied, the image handle included. The
// scene time is then replaced by whatever the object's virtual GetSceneTime reports.
void CAnimationObjectState::SetFromObject(const CAnimationObject& object)
{
    *this = static_cast<const CAnimationObjectState&>(object);
    SetSceneTime(object.GetSceneTime());
}

// Fields are split on commas and read as saturating integers. For example, "10,20,30" gives
// (10,20,30,0), and anything after a fourth comma is never read.
Lumo::Rect CAnimationObjectState::ParseRect(const std::string& text) const
{
    int values[4] = {0, 0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 4 && start <= text.size(); ++i)
    {
        const size_t comma = text.find(',', start);
        // Without a further comma, substr takes the rest of the text as the last field.
        values[i] = ReadInteger(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return Lumo::Rect(values[0], values[1], values[2], values[3]);
}

// For example, "3.5, -2" gives (3.5,-2), because ReadDecimal skips the space. "7" gives (7,0), and
// "1,2,3" gives (1,2), since y stops at the second comma.
Lumo::FPoint CAnimationObjectState::ParsePoint(const std::string& text) const
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return Lumo::FPoint(ReadDecimal(text), 0.0);
    const size_t second = text.find(',', comma + 1);
    const std::string y = text.substr(comma + 1, second == std::string::npos ? std::string::npos : second - comma - 1);
    return Lumo::FPoint(ReadDecimal(text.substr(0, comma)), ReadDecimal(y));
}

// The buffer is split in two: x is written into the first half, and the comma and y go into the
// rest. The widest double in fixed form with six decimals needs about 317 characters, so each half
// has room. For example, (1.5,-2) gives "1.500000,-2.000000".
std::string CAnimationObjectState::FormatPoint(double x, double y) const
{
    // "%f,%f" without the locale: to_chars in fixed form with six decimals gives the same text.
    char buffer[2 * 330];
    char* end = std::to_chars(buffer, buffer + sizeof(buffer) / 2, x, std::chars_format::fixed, 6).ptr;
    *end++ = ',';
    end = std::to_chars(end, buffer + sizeof(buffer), y, std::chars_format::fixed, 6).ptr;
    return std::string(buffer, end);
}

std::string CAnimationObjectState::FormatRect(int x, int y, int width, int height) const
{
    return Lumo::FormatString("%i,%i,%i,%i", x, y, width, height);
}

// Booleans are written as "true" or "false", which IsTrueText reads back. Rotation and the scales
// are narrowed to float. The result is StopElement's result.
bool CAnimationObjectState::WriteXML(Lumo::XMLWriter* writer)
{
    if (writer == nullptr)
        return false;
    writer->StartElement("CAnimationObject_KeyFrame");
    writer->WriteAttributeFloat("scene_time", mSceneTime);
    writer->WriteAttribute("name", mName);
    writer->WriteAttribute("path", mPath);
    writer->WriteAttributeFloat("rotation", NarrowToFloat(mRotation));
    writer->WriteAttribute("rotation_center", FormatPoint(mRotationCenter.mX, mRotationCenter.mY));
    writer->WriteAttributeInt("alpha", mAlpha);
    writer->WriteAttribute("position", FormatPoint(mPosition.mX, mPosition.mY));
    writer->WriteAttributeInt("shade", mShade);
    writer->WriteAttributeInt("highlight", mHighlight);
    writer->WriteAttributeFloat("scale_x", NarrowToFloat(mScaleX));
    writer->WriteAttributeFloat("scale_y", NarrowToFloat(mScaleY));
    writer->WriteAttribute("mirror_x", mMirrorX ? "true" : "false");
    writer->WriteAttribute("mirror_y", mMirrorY ? "true" : "false");
    writer->WriteAttribute("additive", mAdditive ? "true" : "false");
    writer->WriteAttribute("visible", mVisible ? "true" : "false");
    return writer->StopElement();
}

// Only the scene time is reset before reading. An element without scene_time therefore gets 0,
// while every other missing attribute keeps the state's current value. The parser argument is not
// used.
bool CAnimationObjectState::ReadXML(Lumo::XMLParser*, Lumo::XMLItem* item)
{
    mSceneTime = 0.0f;
    ReadKeyFrameAttributes(item);
    return true;
}

// Each attribute is applied only when present. A path also loads its shared image. scene_time is
// applied last, through the virtual setter.
void CAnimationObjectState::ReadKeyFrameAttributes(Lumo::XMLItem* item)
{
    if (item == nullptr)
        return;
    const auto value = [item](const char* name) -> const std::string& { return item->mAttributes[name]; };
    const auto asFloat = [](const std::string& text) { return NarrowToFloat(ReadDecimal(text)); };
    if (HasAttribute(item, "additive"))
        mAdditive = IsTrueText(value("additive"));
    if (HasAttribute(item, "name"))
        mName = value("name");
    if (HasAttribute(item, "scale_x"))
        mScaleX = asFloat(value("scale_x"));
    if (HasAttribute(item, "scale_y"))
        mScaleY = asFloat(value("scale_y"));
    if (HasAttribute(item, "path"))
    {
        mPath = value("path");
        mImage = GetSpriteSharedImage(mPath, "", nullptr);
    }
    if (HasAttribute(item, "rotation_center"))
        mRotationCenter = ParsePoint(value("rotation_center"));
    if (HasAttribute(item, "rotation"))
        mRotation = asFloat(value("rotation"));
    if (HasAttribute(item, "alpha"))
        mAlpha = ReadInteger(value("alpha"));
    if (HasAttribute(item, "shade"))
        mShade = ReadInteger(value("shade"));
    if (HasAttribute(item, "highlight"))
        mHighlight = ReadInteger(value("highlight"));
    if (HasAttribute(item, "position"))
        mPosition = ParsePoint(value("position"));
    if (HasAttribute(item, "mirror_x"))
        mMirrorX = IsTrueText(value("mirror_x"));
    if (HasAttribute(item, "mirror_y"))
        mMirrorY = IsTrueText(value("mirror_y"));
    if (HasAttribute(item, "visible"))
        mVisible = IsTrueText(value("visible"));
    if (HasAttribute(item, "scene_time"))
        SetSceneTime(asFloat(value("scene_time")));
}

// Each piece is written only when it differs from the field's default (rotation 0, a zero centre,
// alpha and shade 255, highlight 0). A missing key in KeyFrame{...} then reads back as the same
// value. The centre is written as a quoted "x,y" text, which the table constructor passes to
// ParsePoint.
void CAnimationObjectState::WriteLuaTurnAndColourPieces(std::ostream& stream) const
{
    if (mRotation != 0.0)
        stream << "rotation = " << mRotation << ", ";
    if (mRotationCenter.mX != 0.0 || mRotationCenter.mY != 0.0)
        stream << "rotation_center = " << LuaQuote(FormatPoint(mRotationCenter.mX, mRotationCenter.mY)) << ", ";
    if (mAlpha != 255)
        stream << "alpha = " << mAlpha << ", ";
    if (mShade != 255)
        stream << "shade = " << mShade << ", ";
    if (mHighlight != 0)
        stream << "highlight = " << mHighlight << ", ";
}

// rows, cols and framedelay come from the shared image, not from the state. The table constructor
// hands them back to SetImageCels.
void CAnimationObjectState::WriteLuaScaleFlagAndImagePieces(std::ostream& stream) const
{
    if (mScaleX != 1.0)
        stream << "scale_x = " << mScaleX << ", ";
    if (mScaleY != 1.0)
        stream << "scale_y = " << mScaleY << ", ";
    if (mMirrorX)
        stream << "mirror_x = true, ";
    if (mMirrorY)
        stream << "mirror_y = true, ";
    if (mAdditive)
        stream << "additive = true, ";
    const Lumo::Image* image = mImage.GetImage();
    if (image == nullptr)
        return;
    if (image->mCelRows != 1)
        stream << "rows = " << image->mCelRows << ", ";
    if (image->mCelCols != 1)
        stream << "cols = " << image->mCelCols << ", ";
    if (image->mFrameAnim)
        stream << "framedelay = " << image->mFrameAnim->mFrameDelay << ", ";
}

// A typical line reads: \t\tKeyFrame{ time = 0.5, name = "a", path = "p.png", position =
// "1.000000,2.000000", visible = true }. Every optional piece ends with ", ", so visible can
// always close the table.
void CAnimationObjectState::WriteLua(std::ostream& stream)
{
    if (!IsWritableStream(stream))
        return;
    const ClassicLocaleScope classic(stream);
    stream << "\t\tKeyFrame{ ";
    stream << "time = " << mSceneTime << ", ";
    stream << "name = " << LuaQuote(mName) << ", ";
    stream << "path = " << LuaQuote(mPath) << ", ";
    stream << "position = " << LuaQuote(FormatPoint(mPosition.mX, mPosition.mY)) << ", ";
    WriteLuaTurnAndColourPieces(stream);
    WriteLuaScaleFlagAndImagePieces(stream);
    stream << "visible = " << (mVisible ? "true" : "false") << " }";
}

// Numeric keys accept either a Lua number or a number in text, so time = 0.5 and time = "0.5" both
// work. Flags accept a boolean or exactly the lower-case text "true", except additive, which must
// be a boolean. rows, cols and framedelay are held until after the walk, because Lua's visiting
// order may reach them before path.
CAnimationObjectState::CAnimationObjectState(const luabind::object& table) : mName("(null)")
{
    int rows = 1;
    int cols = 1;
    int frameDelay = -1;
    ForEachTablePair(table, [&](const std::string& key, const luabind::object& value) {
        switch (LuaValueType(value))
        {
        case LuaValue::String:
        {
            const std::string text = LuaString(value);
            if (key == "name")
                mName = text;
            else if (key == "path")
            {
                mPath = text;
                mImage = GetSpriteSharedImage(mPath, "", nullptr);
            }
            else if (key == "visible")
                mVisible = text == "true";
            else if (key == "mirror_x")
                mMirrorX = text == "true";
            else if (key == "mirror_y")
                mMirrorY = text == "true";
            else if (key == "rotation")
                mRotation = NarrowToFloat(ReadDecimal(text));
            else if (key == "scale_x")
                mScaleX = NarrowToFloat(ReadDecimal(text));
            else if (key == "scale_y")
                mScaleY = NarrowToFloat(ReadDecimal(text));
            else if (key == "time")
                mSceneTime = NarrowToFloat(ReadDecimal(text));
            else if (key == "alpha")
                mAlpha = ReadInteger(text);
            else if (key == "shade")
                mShade = ReadInteger(text);
            else if (key == "highlight")
                mHighlight = ReadInteger(text);
            else if (key == "position")
                mPosition = ParsePoint(text);
            else if (key == "rotation_center")
                mRotationCenter = ParsePoint(text);
            break;
        }
        case LuaValue::Boolean:
        {
            const bool flag = LuaBoolean(value);
            if (key == "visible")
                mVisible = flag;
            else if (key == "mirror_x")
                mMirrorX = flag;
            else if (key == "mirror_y")
                mMirrorY = flag;
            else if (key == "additive")
                mAdditive = flag;
            break;
        }
        case LuaValue::Number:
        {
            const double number = LuaNumber(value);
            if (key == "rotation")
                mRotation = number;
            else if (key == "alpha")
                mAlpha = SaturateToInt(number);
            else if (key == "shade")
                mShade = SaturateToInt(number);
            else if (key == "highlight")
                mHighlight = SaturateToInt(number);
            else if (key == "scale_x")
                mScaleX = NarrowToFloat(number);
            else if (key == "scale_y")
                mScaleY = NarrowToFloat(number);
            else if (key == "time")
                mSceneTime = NarrowToFloat(number);
            else if (key == "rows")
                rows = SaturateToInt(number);
            else if (key == "cols")
                cols = SaturateToInt(number);
            else if (key == "framedelay")
                frameDelay = SaturateToInt(number);
            break;
        }
        default:
            break;
        }
    });
    // Without a loaded image, rows, cols and framedelay are dropped. With a path but none of those
    // keys, the shared image still becomes a 1-by-1 grid.
    if (Lumo::Image* image = mImage.GetImage())
        SetImageCels(image, rows, cols, frameDelay);
}

// The image must not be null. For example, 4 rows and 3 columns give 12 cels. A zero or negative
// product gives a count of 1.
void SetImageCels(Lumo::Image* image, int rows, int cols, int frameDelay)
{
    image->mCelRows = rows;
    image->mCelCols = cols;
    // Counted wide: a grid or an animation whose length would not fit an int is cut to fit.
    const int64_t cels = std::clamp<int64_t>(static_cast<int64_t>(rows) * cols, 1, INT_MAX);
    image->mCelCount = static_cast<int>(cels);
    // With a delay of -1, the image keeps whatever frame animation it already had.
    if (frameDelay == -1)
        return;
    auto anim = std::make_unique<Lumo::FrameAnimation>();
    anim->mType = Lumo::FrameAnimLoop;
    // The delay is limited so that delay times cel count fits in an int. For 12 cels and a delay
    // of 100, the delay stays 100. A delay of 0 or below, other than -1, becomes 1.
    anim->mFrameDelay = static_cast<int>(std::clamp<int64_t>(frameDelay, 1, INT_MAX / cels));
    anim->mFrameCount = static_cast<int>(cels);
    anim->Compute(static_cast<int>(cels), 0, 0);
    image->mFrameAnim = std::move(anim);
}
} // namespace LumoAnimation
